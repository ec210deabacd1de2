// Addresses as people write them, generated from the sub-district rows of
// thai-address-universal, for the oracle test (oracle.mjs) and the check's
// benchmark (bench-split.mjs): in Thai and in English, in several kinds
// (full words, short ones, Bangkok's and the seat's short names, a street or
// a village next to the place, on several lines, without blanks, Thai digits,
// ...), correct or with one part swapped for another real one.

// The library's rows as places: { th: {sub, district, province, code}, en: {...} }.
export function placesOf(thai, english) {
    const clean = (s) => String(s ?? '').trim();
    const places = [];
    for (let i = 0; i < thai.length; ++i) {
        const code = clean(thai[i].postal_code);
        if (!/^[0-9]{5}$/.test(code))
            continue;
        const side = (r) => ({ sub: clean(r.sub_district), district: clean(r.district), province: clean(r.province), code });
        places.push({ th: side(thai[i]), en: side(english[i]) });
    }
    return places;
}

// `perScript` addresses in each script, the same for the same seed:
// [{ script, kind, swapped, text, sub, district, province, code }], where
// sub..code are the place meant and swapped the part replaced (or null).
export function makeAddresses(places, perScript, seed) {
    let state = seed >>> 0;
    const random = () => {
        // mulberry32
        state = (state + 0x6d2b79f5) >>> 0;
        let t = state;
        t = Math.imul(t ^ (t >>> 15), t | 1);
        t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
    const pick = (list) => list[Math.floor(random() * list.length)];

    const bangkokTh = 'กรุงเทพมหานคร';
    const roadsTh = ['ห้วยแก้ว', 'สุขุมวิท', 'พหลโยธิน', 'ราชดำเนิน', 'เจริญกรุง'];
    const roadsEn = ['Huay Kaew', 'Sukhumvit', 'Phahonyothin', 'Ratchadamnoen', 'Charoen Krung'];
    const namesTh = ['นายสมชาย ใจดี', 'นางสาวมาลี ศรีสุข', 'คุณวิชัย'];
    const namesEn = ['Mr. Somchai Jaidee', 'Ms. Malee Srisuk', 'John Smith'];
    const house = () => `${1 + Math.floor(random() * 300)}${random() < 0.3 ? '/' + (1 + Math.floor(random() * 20)) : ''}`;
    const phone = () => `08${Math.floor(10000000 + random() * 89999999)}`;
    const thaiDigits = (s) => s.replace(/[0-9]/g, (d) => String.fromCharCode(0x0e50 + Number(d)));
    const mueangTh = (r) => r.district === `เมือง${r.province}` || r.district.startsWith('เมือง');
    const mueangEn = (r) => r.district.startsWith('Mueang ');

    const thaiKinds = {
        full: (r, bkk) => `${house()} ${bkk ? 'แขวง' : 'ตำบล'}${r.sub} ${bkk ? 'เขต' : 'อำเภอ'}${r.district} ${bkk ? '' : 'จังหวัด'}${r.province} ${r.code}`,
        short: (r, bkk) => `${house()} ${bkk ? 'แขวง' : 'ต.'}${r.sub} ${bkk ? 'เขต' : 'อ.'}${r.district} ${bkk ? '' : 'จ.'}${r.province} ${r.code}`,
        'short names': (r, bkk) => {
            const district = !bkk && mueangTh(r) ? 'เมือง' : r.district;
            const province = bkk ? pick(['กรุงเทพฯ', 'กรุงเทพ', 'กทม.']) : r.province;
            return `${house()} ${bkk ? 'แขวง' : 'ต.'}${r.sub} ${bkk ? 'เขต' : 'อ.'}${district} ${bkk ? '' : 'จ.'}${province} ${r.code}`;
        },
        street: (r, bkk) => `${house()} หมู่ ${1 + Math.floor(random() * 12)} ถนน${pick(roadsTh)} ${bkk ? 'แขวง' : 'ต.'}${r.sub} ${bkk ? 'เขต' : 'อ.'}${r.district} ${bkk ? '' : 'จ.'}${r.province} ${r.code} โทร ${phone()}`,
        lines: (r, bkk) => `${pick(namesTh)}\n${house()} ซอย ${1 + Math.floor(random() * 50)}\n${bkk ? 'แขวง' : 'ตำบล'}${r.sub} ${bkk ? 'เขต' : 'อำเภอ'}${r.district}\n${bkk ? '' : 'จังหวัด'}${r.province} ${r.code}\nโทร ${phone()}`,
        'no blanks': (r, bkk) => `${bkk ? 'แขวง' : 'ตำบล'}${r.sub}${bkk ? 'เขต' : 'อำเภอ'}${r.district}${bkk ? '' : 'จังหวัด'}${r.province}${r.code}`,
        'thai digits': (r, bkk) => thaiDigits(`${house()} ${bkk ? 'แขวง' : 'ต.'}${r.sub} ${bkk ? 'เขต' : 'อ.'}${r.district} ${bkk ? '' : 'จ.'}${r.province} ${r.code}`),
    };
    const englishKinds = {
        commas: (r) => `${house()} ${r.sub}, ${r.district}, ${r.province} ${r.code}`,
        words: (r, bkk) => `${house()} ${bkk ? 'Khwaeng' : 'Tambon'} ${r.sub}, ${bkk ? 'Khet' : 'Amphoe'} ${r.district}, ${r.province} ${r.code}`,
        'moo or soi': (r) => `${house()} ${pick(['Moo', 'Soi'])} ${1 + Math.floor(random() * 12)} ${r.sub}, ${r.district}, ${r.province} ${r.code}`,
        road: (r) => `${house()} ${pick(roadsEn)} Road ${r.sub}, ${r.district}, ${r.province} ${r.code}`,
        'short names': (r, bkk) => {
            const district = mueangEn(r) ? pick(['Muang', 'Mueang', `Muang ${r.district.slice(7)}`]) : r.district;
            const province = bkk ? pick(['BKK', 'Krung Thep']) : r.province;
            return `${house()} ${r.sub}, ${district}, ${province} ${r.code}`;
        },
        'words after': (r) => `${house()} ${r.sub} Sub-district, ${r.district} District, ${r.province} Province ${r.code}`,
        lines: (r) => `${pick(namesEn)}\n${house()} ${pick(roadsEn)} Road\n${r.sub}, ${r.district}\n${r.province} ${r.code}\nTel. ${phone()}`,
    };

    // Another real part, from a place of another province.
    function swap(p, script, part) {
        for (;;) {
            const other = pick(places);
            if (other.th.province === p.th.province)
                continue;
            const r = { ...p[script] };
            r[part] = other[script][part];
            return r;
        }
    }


    const addresses = [];
    for (const script of ['th', 'en']) {
        const kinds = script === 'th' ? thaiKinds : englishKinds;
        const names = Object.keys(kinds);
        for (let n = 0; n < perScript; ++n) {
            const p = pick(places);
            const r = p[script];
            const bkk = p.th.province === bangkokTh;
            const kind = names[n % names.length];
            const swapped = n % 2 === 0 ? null : pick(['sub', 'district', 'province', 'code']);
            const written = swapped ? swap(p, script, swapped) : r;
            // Bangkok's short names only where the address names Bangkok.
            const text = kinds[kind](written, bkk && [bangkokTh, 'Bangkok'].includes(written.province));
            addresses.push({ script, kind, swapped, text, ...r });
        }
    }
    return addresses;
}
