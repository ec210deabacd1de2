// The peer of the check's benchmark (bench/bench_places, figure "check"):
// thai-address-universal's splitAddress on the same generated addresses as
// ours. Prints one JSON object: { addresses: [text...], cold: [ms...], warm:
// [ms...] }: each address's split as the first of its code, and again.
//
//   node bench-split.mjs [--addresses N]
import * as universal from 'thai-address-universal';
import { makeAddresses, placesOf } from './addresses.mjs';

const arg = (name, fallback) => {
    const at = process.argv.indexOf(name);
    return at > 0 ? Number(process.argv[at + 1]) : fallback;
};
const perScript = arg('--addresses', 1000);

await universal.setEngMode(false);
const thai = universal.getDatabase();
await universal.setEngMode(true);
const english = universal.getDatabase();
const addresses = makeAddresses(placesOf(thai, english), perScript, 7);

// Each address split as the first of its postal code (the library keeps the
// places of each code it looked up; a switch of language clears that), and
// then once more with what it kept.
const cold = [], warm = [];
const time = async (text) => {
    const start = process.hrtime.bigint();
    await universal.splitAddress(text);
    return Number(process.hrtime.bigint() - start) / 1e6;
};
for (const a of addresses) {
    await universal.setEngMode(a.script !== 'en');
    await universal.setEngMode(a.script === 'en');
    cold.push(await time(a.text));
    warm.push(await time(a.text));
}
process.stdout.write(JSON.stringify({ addresses: addresses.map((a) => a.text), cold, warm }));
