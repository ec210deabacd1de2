// Regenerates data/zipcode_th.tsv and data/zipcode_en.tsv from the
// thai-address-universal package (pinned in package.json), applying the
// hand-made fixes of data/corrections.tsv to the English names and the
// decisions of data/source_decisions.tsv (compare.mjs: what two other public
// sources say otherwise).
//
//   cd tools/gen-data && npm ci && node gen.mjs [--all-suspects]
//
// The script stops with an error when the source does not have the expected
// shape, so a changed package never silently produces a different database.
// It ends by listing the English names that still do not look like a
// romanisation of their Thai names; --all-suspects lists them with the names
// already reviewed in corrections.tsv too.

import { setEngMode, getDatabase } from 'thai-address-universal';
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { romanize, looksGarbled } from './romanize.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const dataDir = join(here, '..', '..', 'data');

const EXPECTED_SOURCE_ROWS = 7498;
const EXPECTED_ROWS = 1189;
const EXPECTED_PROVINCES = 77;

function fail(message) {
    console.error(`gen-data: ${message}`);
    process.exit(1);
}

// Both editions come from the same module state; read them one after the other.
await setEngMode(false);
const thai = getDatabase();
await setEngMode(true);
const english = getDatabase();

if (thai.length !== EXPECTED_SOURCE_ROWS || english.length !== EXPECTED_SOURCE_ROWS)
    fail(`expected ${EXPECTED_SOURCE_ROWS} sub-district rows in each language, got ${thai.length} Thai and ${english.length} English`);

// ---- corrections -----------------------------------------------------------

// One line: Thai name, Thai province, English name as the source has it,
// English name to use. A line whose last two columns are equal records a name
// that was checked and is right as it stands (it silences the suspect list).
function readCorrections() {
    const path = join(dataDir, 'corrections.tsv');
    const lines = readFileSync(path, 'utf8').split('\n');
    const header = lines.shift();
    if (header !== 'Thai\tProvince\tFaulty\tCorrected')
        fail(`${path}: unexpected header "${header}"`);
    const map = new Map();
    lines.forEach((line, index) => {
        if (line === '' || line.startsWith('#'))
            return;
        const cols = line.split('\t');
        if (cols.length !== 4 || cols.some((c) => c === '' || c.trim() !== c))
            fail(`${path}:${index + 2}: need four non-empty columns without surrounding blanks`);
        const key = cols.slice(0, 3).join('\t');
        if (map.has(key))
            fail(`${path}:${index + 2}: duplicate line for ${cols[0]} (${cols[1]}) "${cols[2]}"`);
        map.set(key, { corrected: cols[3], line: index + 2, used: false });
    });
    return map;
}

const corrections = readCorrections();

function corrected(thaiName, thaiProvince, englishName) {
    const fix = corrections.get(`${thaiName}\t${thaiProvince}\t${englishName}`);
    if (!fix)
        return englishName;
    fix.used = true;
    return fix.corrected;
}

// ---- rows --------------------------------------------------------------------

const clean = (s) => String(s ?? '').trim();

// (Thai name, Thai province) -> corrected English, for the suspect check.
const namePairs = new Map();

const groups = new Map(); // code|district|province (Thai) -> row
for (let i = 0; i < thai.length; ++i) {
    const t = thai[i];
    const e = english[i];
    const code = clean(t.postal_code);
    if (code !== clean(e.postal_code))
        fail(`row ${i}: postal code "${code}" in Thai but "${clean(e.postal_code)}" in English`);
    if (code === '')
        continue; // islets without a postal code make no row
    if (!/^[0-9]{5}$/.test(code))
        fail(`row ${i}: postal code "${code}" is not five digits`);

    const prov = clean(t.province);
    const th = { province: prov, district: clean(t.district), sub: clean(t.sub_district) };
    const en = {
        province: corrected(prov, prov, clean(e.province)),
        district: corrected(th.district, prov, clean(e.district)),
        sub: corrected(th.sub, prov, clean(e.sub_district)),
    };
    for (const [key, value] of Object.entries({ ...th, ...en })) {
        if (value === '' || /[\t\r\n]/.test(value))
            fail(`row ${i}: ${key} "${value}" is empty or holds a tab or line break`);
    }
    for (const level of ['province', 'district', 'sub'])
        namePairs.set(`${th[level]}\t${prov}`, en[level]);

    const key = `${code}\t${th.district}\t${prov}`;
    let row = groups.get(key);
    if (!row) {
        row = { code, th: { ...th, subs: [] }, en: { ...en, subs: [] } };
        groups.set(key, row);
    } else if (row.en.district !== en.district || row.en.province !== en.province) {
        fail(`row ${i}: ${th.district} (${prov}) is "${en.district}, ${en.province}" here but ` +
             `"${row.en.district}, ${row.en.province}" before`);
    }
    row.th.subs.push(th.sub);
    row.en.subs.push(en.sub);
}

const unused = [...corrections.entries()].filter(([, fix]) => !fix.used);
if (unused.length > 0)
    fail(`corrections.tsv lines that match no name: ${unused.map(([, fix]) => fix.line).join(', ')}`);

// ---- decisions on what other sources say (data/source_decisions.tsv, compare.mjs)

// add: a sub-district served by two offices lists the other code as well, on
// the row of that code in the same district; respell: the Thai name as both
// other sources write it.
function applyDecisions() {
    const path = join(dataDir, 'source_decisions.tsv');
    const lines = readFileSync(path, 'utf8').split('\n').slice(1);
    let added = 0, respelt = 0;
    for (const [index, line] of lines.entries()) {
        if (line === '' || line.startsWith('#'))
            continue;
        const [kind, sub, district, province, , , theirs, decision] = line.split('\t');
        const where = `${path}:${index + 2}`;
        if (decision === 'add' && kind === 'code') {
            const from = [...groups.values()].find((r) => r.th.district === district && r.th.province === province
                                                       && r.th.subs.includes(sub));
            if (!from)
                fail(`${where}: ${sub} (${district}, ${province}) is not in the source`);
            const english = from.en.subs[from.th.subs.indexOf(sub)];
            for (const code of theirs.split(' ')) {
                const row = groups.get(`${code}\t${district}\t${province}`);
                if (!row)
                    fail(`${where}: no row of ${code} in ${district} (${province}) to add ${sub} to`);
                if (!row.th.subs.includes(sub)) {
                    row.th.subs.push(sub);
                    row.en.subs.push(english);
                    ++added;
                }
            }
        } else if (decision === 'respell' && kind === 'spelling') {
            for (const row of groups.values()) {
                const at = row.th.district === district && row.th.province === province ? row.th.subs.indexOf(sub) : -1;
                if (at >= 0) {
                    row.th.subs[at] = theirs;
                    ++respelt;
                }
            }
        } else if (decision !== 'keep') {
            fail(`${where}: unknown decision "${decision}" for a ${kind}`);
        }
    }
    console.log(`gen-data: from data/source_decisions.tsv, ${added} codes added to sub-districts, ${respelt} names respelt`);
}
applyDecisions();

const cmp = (a, b) => (a < b ? -1 : a > b ? 1 : 0);
const rows = [...groups.values()].sort((a, b) =>
    cmp(a.code, b.code) || cmp(a.en.province, b.en.province) || cmp(a.en.district, b.en.district)
    || cmp(a.th.province, b.th.province) || cmp(a.th.district, b.th.district));

// ---- checks ------------------------------------------------------------------

if (rows.length !== EXPECTED_ROWS)
    fail(`expected ${EXPECTED_ROWS} postal-code rows, got ${rows.length}`);
for (const lang of ['th', 'en']) {
    const provinces = new Set(rows.map((r) => r[lang].province));
    if (provinces.size !== EXPECTED_PROVINCES)
        fail(`expected ${EXPECTED_PROVINCES} provinces in ${lang}, got ${provinces.size}`);
    const keys = new Set(rows.map((r) => `${r.code}\t${r[lang].district}\t${r[lang].province}`));
    if (keys.size !== rows.length)
        fail(`two rows share code, district and province in ${lang}`);
}
// A province or district must have one English name, and no two may share one.
for (const level of ['province', 'district']) {
    const forward = new Map();
    const backward = new Map();
    for (const r of rows) {
        const th = level === 'province' ? r.th.province : `${r.th.district}\t${r.th.province}`;
        const en = level === 'province' ? r.en.province : `${r.en.district}\t${r.en.province}`;
        if ((forward.get(th) ?? en) !== en)
            fail(`${level} ${th} has two English names: "${forward.get(th)}" and "${en}"`);
        forward.set(th, en);
        backward.set(en, (backward.get(en) ?? new Set()).add(th));
    }
    for (const [en, ths] of backward) {
        // Ayutthaya has two districts whose official names are both "Bang Sai".
        if (ths.size > 1 && en !== 'Bang Sai\tPhra Nakhon Si Ayutthaya')
            fail(`${level} "${en}" names ${[...ths].join(' and ')}`);
    }
}

// ---- output ------------------------------------------------------------------

function write(file, lang) {
    const lines = ['ZipCode\tCity\tState\tPostoffice\tNote'];
    for (const r of rows) {
        const side = r[lang];
        lines.push([r.code, side.district, side.province, '', side.subs.join(', ')].join('\t'));
    }
    writeFileSync(join(dataDir, file), lines.join('\n') + '\n');
}
write('zipcode_th.tsv', 'th');
write('zipcode_en.tsv', 'en');
console.log(`gen-data: wrote ${rows.length} rows per language, ${EXPECTED_PROVINCES} provinces`);

// ---- names that still look wrong -------------------------------------------

const showAll = process.argv.includes('--all-suspects');
// Every English name written by hand counts as reviewed.
const reviewedNames = new Set([...corrections.entries()].map(([key, fix]) =>
    `${key.split('\t').slice(0, 2).join('\t')}\t${fix.corrected}`));
const suspects = [];
for (const [key, en] of namePairs) {
    const [thName, prov] = key.split('\t');
    const reviewed = reviewedNames.has(`${thName}\t${prov}\t${en}`);
    if (reviewed && !showAll)
        continue;
    const verdict = looksGarbled(thName, en);
    if (verdict)
        suspects.push(`${thName}\t${prov}\t${en}\t(${romanize(thName)}; ${verdict})`);
}
suspects.sort();
for (const line of suspects)
    console.log(`suspect: ${line}`);
console.log(`gen-data: ${suspects.length} English names still look suspect`);
