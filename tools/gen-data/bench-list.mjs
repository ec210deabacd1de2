// The peer of the list check's benchmark (bench/bench_checklist): writes a
// list of generated addresses (Thai and English, every second one with a
// part swapped for a wrong one) as CSV, and times thai-address-universal's
// splitAddress over the same addresses, one after the other on this one
// thread. Prints one JSON object: { addresses, seconds, cpuSeconds, file }.
//
//   node bench-list.mjs --addresses N --out FILE
import * as fs from 'node:fs';
import * as universal from 'thai-address-universal';
import { makeAddresses, placesOf } from './addresses.mjs';

const arg = (name, fallback) => {
    const at = process.argv.indexOf(name);
    return at > 0 ? process.argv[at + 1] : fallback;
};
const total = Number(arg('--addresses', 100000));
const out = arg('--out', 'list.csv');

await universal.setEngMode(false);
const thai = universal.getDatabase();
await universal.setEngMode(true);
const english = universal.getDatabase();
const addresses = makeAddresses(placesOf(thai, english), Math.ceil(total / 2), 11).slice(0, total);

const quoted = (s) => '"' + s.replace(/"/g, '""') + '"';
const lines = ['id,name,address'];
addresses.forEach((a, i) => lines.push(`${i + 1},${a.script === 'th' ? 'คุณลูกค้า' : 'Customer'} ${i + 1},${quoted(a.text)}`));
fs.writeFileSync(out, lines.join('\r\n') + '\r\n');

// The same addresses through splitAddress, each script under its own mode.
const start = process.hrtime.bigint();
const cpu = process.cpuUsage();
for (const script of ['th', 'en']) {
    await universal.setEngMode(script === 'en');
    for (const a of addresses)
        if (a.script === script)
            await universal.splitAddress(a.text);
}
const seconds = Number(process.hrtime.bigint() - start) / 1e9;
const used = process.cpuUsage(cpu);
const cpuSeconds = (used.user + used.system) / 1e6;
process.stdout.write(JSON.stringify({ addresses: addresses.length, seconds, cpuSeconds, file: out }));
