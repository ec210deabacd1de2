// Cases for the test that holds Velmora's finder and address check against
// the public npm address libraries (pinned in package.json), and what those
// libraries answer on them. Prints one JSON object on standard output:
//
//   { rows: [...], addresses: [...] }
//
// rows: every sub-district row of thai-address-universal, in Thai and in
// English: { script, sub, district, province, code, peer } where peer tells
// whether the library's own search by sub-district lists that row.
// addresses: generated addresses of a seeded sample of rows, in Thai and in
// English, written as people write them (kind), correct or with one part
// swapped for another real one (swapped: the part's name, else absent):
// { script, kind, swapped, text, sub, district, province, code, peer, peer2 }
// where sub..code are the place meant, peer whether thai-address-universal's
// splitAddress returns exactly that place, peer2 the same for
// thai-address-database (Thai only; null for English).
//
//   node oracle.mjs [--addresses N] [--seed S]
import * as universal from 'thai-address-universal';
import { makeAddresses, placesOf } from './addresses.mjs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
let database = null;
try {
    database = require('thai-address-database');
} catch {
    database = null; // the second library is optional here
}

const arg = (name, fallback) => {
    const at = process.argv.indexOf(name);
    return at > 0 ? Number(process.argv[at + 1]) : fallback;
};
const perScript = arg('--addresses', 1000);
const seed = arg('--seed', 20221);

await universal.setEngMode(false);
const thai = universal.getDatabase();
await universal.setEngMode(true);
const english = universal.getDatabase();
const places = placesOf(thai, english);
const clean = (s) => String(s ?? '').trim();

// ---- rows: does the library's own search list each row by its sub-district name?

const rows = [];
for (const script of ['th', 'en']) {
    await universal.setEngMode(script === 'en');
    const bySub = new Map();
    for (const p of places) {
        const r = p[script];
        if (!bySub.has(r.sub))
            bySub.set(r.sub, await universal.searchAddressBySubDistrict(r.sub, 100000));
        const found = bySub.get(r.sub).some((x) => clean(x.sub_district) === r.sub && clean(x.district) === r.district
            && clean(x.province) === r.province && clean(x.postal_code) === r.code);
        rows.push({ script, ...r, peer: found });
    }
}

// ---- addresses: what each library's split makes of them

function same(result, r) {
    if (!result)
        return false;
    return clean(result.sub_district ?? result.district_) === r.sub && clean(result.district) === r.district
        && clean(result.province) === r.province && clean(result.postal_code) === r.code;
}

function sameDatabase(result, r) {
    return !!result && clean(result.district) === r.sub && clean(result.amphoe) === r.district
        && clean(result.province) === r.province && clean(String(result.zipcode)) === r.code;
}

const addresses = [];
for (const a of makeAddresses(places, perScript, seed)) {
    await universal.setEngMode(a.script === 'en');
    const peer = same(await universal.splitAddress(a.text), a);
    let peer2 = null;
    if (a.script === 'th' && database) {
        try {
            peer2 = sameDatabase(database.splitAddress(a.text), a);
        } catch {
            peer2 = false;
        }
    }
    addresses.push({ ...a, peer, peer2 });
}

process.stdout.write(JSON.stringify({ rows, addresses }));
