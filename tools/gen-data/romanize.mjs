// A rough Thai -> RTGS romanisation, good enough to tell a plausible English
// place name from a garbled one. It knows the regular spelling rules, not the
// exceptions (silent letters of Pali and Sanskrit words, irregular inherent
// vowels), so it only flags names for a person to look at.

const CONSONANTS = 'กขฃคฅฆงจฉชซฌญฎฏฐฑฒณดตถทธนบปผฝพฟภมยรลวศษสหฬอฮ';
const INITIAL = {
    ก: 'k', ข: 'kh', ฃ: 'kh', ค: 'kh', ฅ: 'kh', ฆ: 'kh', ง: 'ng', จ: 'ch', ฉ: 'ch', ช: 'ch', ซ: 's',
    ฌ: 'ch', ญ: 'y', ฎ: 'd', ฏ: 't', ฐ: 'th', ฑ: 'th', ฒ: 'th', ณ: 'n', ด: 'd', ต: 't', ถ: 'th',
    ท: 'th', ธ: 'th', น: 'n', บ: 'b', ป: 'p', ผ: 'ph', ฝ: 'f', พ: 'ph', ฟ: 'f', ภ: 'ph', ม: 'm',
    ย: 'y', ร: 'r', ล: 'l', ว: 'w', ศ: 's', ษ: 's', ส: 's', ห: 'h', ฬ: 'l', อ: '', ฮ: 'h',
};
const FINAL = {
    ก: 'k', ข: 'k', ฃ: 'k', ค: 'k', ฅ: 'k', ฆ: 'k', ง: 'ng', จ: 't', ช: 't', ซ: 't', ฌ: 't',
    ญ: 'n', ฎ: 't', ฏ: 't', ฐ: 't', ฑ: 't', ฒ: 't', ณ: 'n', ด: 't', ต: 't', ถ: 't', ท: 't',
    ธ: 't', น: 'n', บ: 'p', ป: 'p', พ: 'p', ฟ: 'p', ภ: 'p', ม: 'm', ย: 'i', ร: 'n', ล: 'n',
    ว: 'o', ศ: 't', ษ: 't', ส: 't', ฬ: 'n',
};
const LEADING = 'เแโใไ';
const FOLLOWING = 'ะัาำิีึืุู็';
// Second letter of a true cluster -> the letters that may stand before it.
const CLUSTERS = { ร: 'กขคตปพบดฟ', ล: 'กขคปพผบฟ', ว: 'กขค' };
// Words common in place names whose reading the rules below get wrong.
const WORDS = [
    ['นคร', 'nakhon'], ['สวรรค์', 'sawan'], ['สาทร', 'sathon'], ['ภูมิ', 'phum'], ['ชาติ', 'chat'],
    ['ธาตุ', 'that'], ['เหตุ', 'het'], ['ราษฎร์', 'rat'], ['ราษฎร', 'ratsadon'], ['พระ', 'phra'],
    ['บวร', 'bowon'], ['ถาวร', 'thawon'], ['เกษม', 'kasem'], ['เกษตร', 'kaset'], ['นิคม', 'nikhom'],
    ['พัฒนา', 'phatthana'], ['วัฒนา', 'watthana'], ['พรหม', 'phrom'], ['โตนด', 'tanot'],
    ['สาคร', 'sakhon'], ['ฤทธิ์', 'rit'], ['กฤษ', 'krit'], ['ทรัพย์', 'sap'],
    ['จระเข้', 'chorakhe'], ['จรเข้', 'chorakhe'], ['พนม', 'phanom'], ['อุดร', 'udon'],
    ['อุบล', 'ubon'], ['อุตร', 'uttara'], ['ศรี', 'si'], ['สมุทร', 'samut'], ['แสลง', 'salaeng'],
];

const isConsonant = (c) => c !== undefined && CONSONANTS.includes(c);
const isLeading = (c) => c !== undefined && LEADING.includes(c);
const isFollowing = (c) => c !== undefined && FOLLOWING.includes(c);
const canBeFinal = (c) => c !== undefined && c in FINAL;
// ทร, ศร, สร, ซร read "s" and จร reads "ch" before a vowel.
const isCluster = (c, c2) => (c2 in CLUSTERS && CLUSTERS[c2].includes(c)) || (c2 === 'ร' && 'ทศสซจ'.includes(c));
// The marks after the consonant that complete a leading vowel.
const leadPart = (lead) => (lead === 'เ' ? 'าีืิ็ะ' : lead === 'ไ' || lead === 'ใ' ? '' : '็ะ');

// Romanises one Thai name (lower case, words run together as in Thai).
export function romanize(thai) {
    for (const [word, roman] of WORDS) {
        const at = thai.indexOf(word);
        if (at >= 0)
            return romanize(thai.slice(0, at)) + roman + romanize(thai.slice(at + word.length));
    }
    const s = thai
        .replace(/[่้๊๋ๆ]/g, '')
        .replace(/([ก-ฮ])[ทตด]ร์/g, '$1') // จันทร์, ศาสตร์: both letters are silent
        .replace(/[ก-ฮ][ิุ]?์/g, '');      // the letter under the silencer
    let out = '';
    let i = 0;

    // True when the letter at k is a vowel: a vowel mark, or อ standing for "o".
    const vowelAt = (k) => isFollowing(s[k]) || (s[k] === 'อ' && !isFollowing(s[k + 1]));

    // True when the consonant at j starts a syllable rather than closing one.
    const startsSyllable = (j) => {
        const x = s[j];
        const y = s[j + 1];
        const z = s[j + 2];
        if (!canBeFinal(x) || vowelAt(j + 1))
            return true;
        if (!isConsonant(y))
            return false;                            // บาง|
        if (isCluster(x, y) && vowelAt(j + 2))
            return true;                             // นา|กลาง
        if (y === 'ร' && z === 'ร')
            return true;                             // สุ|พรรณ
        if (vowelAt(j + 2))
            return false;                            // คน|ดี
        if (y === 'ร')
            return false;                            // เพชร: a silent ร after the final
        if (!isConsonant(z))
            return true;                             // นา|ดง
        if ((isCluster(y, z) && vowelAt(j + 3)) || (y === 'ห' && 'งญนมยรลว'.includes(z)))
            return false;                            // บ้าน|กลาง, บ้าน|หนอง
        if (y === 'ว' && !vowelAt(j + 3))
            return true;                             // นา|สวน
        // Three bare consonants before a vowel: the usual finals close the
        // syllable (ทุ่ง|สมอ), the others open one with "o" (สี|ชม|พู).
        return !'งนมกดบยวรพ'.includes(x) && (vowelAt(j + 3) || (isCluster(z, s[j + 3]) && vowelAt(j + 4)));
    };

    while (i < s.length) {
        let c = s[i];
        if (c === 'ฤ') {
            out += 'rue';
            ++i;
            if (s[i] === 'ๅ')
                ++i;
            continue;
        }
        let lead = '';
        if (isLeading(c)) {
            lead = c;
            c = s[++i];
        }
        if (!isConsonant(c)) {
            ++i;
            continue; // spaces, hyphens, stray marks
        }
        ++i;

        // Onset.
        let onset = INITIAL[c];
        const c2 = s[i];
        const after = s[i + 1];
        if (c === 'ห' && 'งญนมยรล'.includes(c2 ?? '#')
            && (lead ? !(c2 === 'ง' && !isConsonant(after) && !isFollowing(after))
                     : isFollowing(after) || isConsonant(after))) {
            onset = INITIAL[c2]; // silent leading h
            ++i;
        } else if (c === 'ห' && c2 === 'ว' && (isFollowing(after) || (lead && isConsonant(after)))) {
            onset = 'w';
            ++i;
        } else if (c === 'อ' && c2 === 'ย' && (lead || isFollowing(after))) {
            onset = 'y';
            ++i;
        } else if (lead && isConsonant(c2) && !isCluster(c, c2) && c !== 'ห'
                   && leadPart(lead).replace('า', '').includes(after ?? '#')) {
            out += onset + 'a'; // เสลี่ยม: sa-liam, the leading vowel belongs to the second letter
            onset = INITIAL[c2];
            ++i;
        } else if (isCluster(c, c2)
                   && (lead ? c2 !== 'ว' && (!vowelAt(i + 1) || leadPart(lead).includes(after))
                            : vowelAt(i + 1) || (c2 !== 'ว' && after === 'ว' && isConsonant(s[i + 2])))) {
            onset = 'ทศสซ'.includes(c) ? 's' : c === 'จ' ? 'ch' : onset + INITIAL[c2];
            ++i;
        }

        // Vowel.
        const a = s[i];
        const b = s[i + 1];
        let vowel = null;
        let open = false; // no final consonant may follow
        if (lead === 'เ') {
            if (a === 'า' && b === 'ะ') { vowel = 'o'; i += 2; open = true; }
            else if (a === 'า') { vowel = 'ao'; i += 1; open = true; }
            else if (a === 'ี' && b === 'ย') { vowel = 'ia'; i += 2; if (s[i] === 'ะ') { ++i; open = true; } }
            else if (a === 'ื' && b === 'อ') { vowel = 'uea'; i += 2; if (s[i] === 'ะ') { ++i; open = true; } }
            else if (a === 'ิ') { vowel = 'oe'; i += 1; }
            else if (a === 'อ' && !isFollowing(b)) { vowel = 'oe'; i += 1; open = true; }
            else if (a === 'ะ') { vowel = 'e'; i += 1; open = true; }
            else if (a === 'ย' && !isFollowing(b)) { vowel = 'oei'; i += 1; open = true; }
            else { vowel = 'e'; if (a === '็') i += 1; }
        } else if (lead === 'แ') {
            vowel = 'ae';
            if (a === 'ะ') { ++i; open = true; } else if (a === '็') ++i;
        } else if (lead === 'โ') {
            vowel = 'o';
            if (a === 'ะ') { ++i; open = true; }
        } else if (lead) {
            vowel = 'ai';
            open = true;
            if (a === 'ย' && !isFollowing(b)) ++i; // ไทย
        } else if (a === 'ั' && b === 'ว') { vowel = 'ua'; i += 2; }
        else if (a === 'ั' && b === 'ย' && !isFollowing(s[i + 2])) { vowel = 'ai'; i += 2; open = true; }
        else if (a === 'ั' || a === 'า') { vowel = 'a'; i += 1; }
        else if (a === 'ะ') { vowel = 'a'; i += 1; open = true; }
        else if (a === 'ำ') { vowel = 'am'; i += 1; open = true; }
        else if (a === 'ิ' || a === 'ี') { vowel = 'i'; i += 1; }
        else if (a === 'ึ') { vowel = 'ue'; i += 1; }
        else if (a === 'ื') { vowel = 'ue'; i += 1; if (s[i] === 'อ') ++i; }
        else if (a === 'ุ' || a === 'ู') { vowel = 'u'; i += 1; }
        else if (a === '็') { vowel = 'o'; i += 1; if (s[i] === 'อ') ++i; }
        else if (a === 'อ' && !isFollowing(b)) { vowel = 'o'; i += 1; }
        else if (a === 'ร' && b === 'ร') {
            vowel = 'a';
            i += 2;
            if (!isConsonant(s[i]) || startsSyllable(i)) { vowel = 'an'; open = true; }
        } else if (a === 'ว' && isConsonant(b) && !vowelAt(i + 2)) { vowel = 'ua'; i += 1; }

        if (vowel === null) {
            // No written vowel: "a" before a consonant that opens the next
            // syllable (สนาม) or a leading vowel (มโน), "o" before a closing one (คน).
            const x = s[i];
            if (isConsonant(x) && !startsSyllable(i)) {
                vowel = 'o';
            } else {
                vowel = isConsonant(x) || isLeading(x) ? 'a' : 'o';
                open = true;
            }
        }
        out += onset + vowel;

        // Final consonant.
        if (!open && isConsonant(s[i]) && !startsSyllable(i)) {
            out += FINAL[s[i]];
            ++i;
            if (s[i] === 'ร' && !vowelAt(i + 1))
                ++i; // เพชร, สมุทร
        }
    }
    return out.replace(/oo/g, 'o');
}

// A tiny model of RTGS spelling: every word must split into syllables made of
// an allowed onset, a vowel and an allowed final.
const ONSET = '(?:khw|khl|khr|kh|kl|kr|kw|k|ng|ch|d|th|tr|t|n|bl|br|b|phl|phr|ph|pl|pr|p|fr|fl|f|m|y|r|l|w|s|h)?';
const VOWEL = '(?:uea|uai|ue|ua|iao|ia|aeo|ae|ai|ao|a|eo|e|io|i|oei|oe|oi|o|ui|u)';
const CODA = '(?:ng|k|t|n|p|m)?';
const RTGS_WORD = new RegExp(`^(?:${ONSET}${VOWEL}${CODA})+$`);

const letters = (s) => s.toLowerCase().replace(/[^a-z]/g, '');

// Edit distance in which vowels and a lone "h" count half: romanisations
// disagree most on vowel length and aspiration, garbling changes consonants.
function weightedDistance(a, b) {
    const soft = (c) => 'aeiouh'.includes(c);
    const prev = new Array(b.length + 1);
    const cur = new Array(b.length + 1);
    prev[0] = 0;
    for (let j = 1; j <= b.length; ++j)
        prev[j] = prev[j - 1] + (soft(b[j - 1]) ? 0.5 : 1);
    for (let i = 1; i <= a.length; ++i) {
        const costA = soft(a[i - 1]) ? 0.5 : 1;
        cur[0] = prev[0] + costA;
        for (let j = 1; j <= b.length; ++j) {
            const costB = soft(b[j - 1]) ? 0.5 : 1;
            const sub = a[i - 1] === b[j - 1] ? 0 : (soft(a[i - 1]) && soft(b[j - 1]) ? 0.5 : 1);
            cur[j] = Math.min(prev[j] + costA, cur[j - 1] + costB, prev[j - 1] + sub);
        }
        for (let j = 0; j <= b.length; ++j)
            prev[j] = cur[j];
    }
    return prev[b.length];
}

// Null when `english` is a plausible romanisation of `thai`, else the reason.
export function looksGarbled(thai, english) {
    const bad = english.split(/[\s-]+/).filter((w) => w && !RTGS_WORD.test(w.toLowerCase()));
    if (bad.length > 0)
        return `not RTGS spelling: ${bad.join(' ')}`;
    const expected = romanize(thai);
    const got = letters(english);
    const distance = weightedDistance(expected, got);
    if (distance / Math.max(expected.length, got.length, 1) > 0.2 && distance >= 1.5)
        return `far from ${expected}`;
    return null;
}
