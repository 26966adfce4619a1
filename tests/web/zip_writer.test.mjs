// The page's zip writer, in Node, against Info-ZIP's unzip: every entry as given, names in any
// language, an empty file and an incompressible one; with ZIP64 fields on every entry and the end
// records, as past 4 GiB, and without. (A real 4.4 GB entry takes over a minute: see doc/page.md.) And
// the names the page gives the .zip's entries.
//
// Run by CTest (web/CMakeLists.txt), which sets STPCONV_NODE_MODULES, STPCONV_ZIP_WRITER and
// STPCONV_ZIP_NAMES.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';

const require = createRequire(join(process.env.STPCONV_NODE_MODULES, 'index.js'));
globalThis.fflate = require('fflate');
const { ZipWriter, crc32 } = require(process.env.STPCONV_ZIP_WRITER);

const work = mkdtempSync(join(tmpdir(), 'stpconv-zip-'));
after(() => rmSync(work, { recursive: true, force: true }));

test('crc32 is the one zip uses', () => {
  assert.equal(crc32(0, new TextEncoder().encode('123456789')), 0xcbf43926);
  assert.equal(crc32(crc32(0, new TextEncoder().encode('12345')), new TextEncoder().encode('6789')), 0xcbf43926);
  assert.equal(crc32(0, new Uint8Array(0)), 0);
});

// Bytes that do not compress: deflate stores them, a little larger.
function noise(size) {
  const bytes = new Uint8Array(size);
  let state = 12345;
  for (let i = 0; i < size; ++i) {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    bytes[i] = state >>> 24;
  }
  return bytes;
}

for (const forceZip64 of [false, true]) {
  test(`entries read back by unzip exactly, ${forceZip64 ? 'with' : 'without'} ZIP64 fields`, async () => {
    const files = {
      'values.stp': new TextEncoder().encode('NAME\tValue\r\nID\t7,8\r\n'.repeat(5000)),
      'empty.stp': new Uint8Array(0),
      'Z\u00e4hler_\u6e29\u5ea6.stp': new TextEncoder().encode('K\tV\r\n'),
      'noise.stp': noise(3 * 1024 * 1024 + 17),
    };
    const writer = new ZipWriter({ forceZip64 });
    for (const [name, bytes] of Object.entries(files)) await writer.add(name, new Blob([bytes]));
    const zip = Buffer.from(await writer.finish().arrayBuffer());
    const path = join(work, `${forceZip64 ? 'zip64' : 'plain'}.zip`);
    writeFileSync(path, zip);
    const check = spawnSync('unzip', ['-t', path], { encoding: 'utf8' });
    assert.equal(check.status, 0, check.stdout + check.stderr);
    for (const [name, bytes] of Object.entries(files)) {
      const read = spawnSync('unzip', ['-p', path, name], { maxBuffer: 1 << 26 });
      assert.equal(read.status, 0, `${name}: ${read.stderr}`);
      assert.ok(Buffer.from(bytes).equals(read.stdout), `${name}: other bytes`);
    }
    // The ZIP64 end record and its locator, exactly where asked for.
    const end64 = Buffer.from([0x50, 0x4b, 0x06, 0x06]);
    assert.equal(zip.includes(end64), forceZip64);
    const listing = spawnSync('unzip', ['-Zv', path], { encoding: 'utf8' }).stdout;
    assert.equal(/minimum software version required to extract:\s+4\.5/.test(listing), forceZip64);
  });
}

// Each entry's time as unzip reads it: the moment the .zip was made, in local time, to the even
// second below (MS-DOS keeps seconds halved), in every month and at the ends of the day and year.
test('entries bear the time the .zip was made, as unzip reads it', async () => {
  const moments = [[1980, 0, 1, 0, 0, 0], [2024, 1, 29, 12, 34, 57], [2026, 11, 31, 23, 59, 59],
    ...Array.from({ length: 12 }, (_, month) => [2031, month, 28 - month, month, 2 * month, month + 1])];
  for (const [year, month, day, hours, minutes, seconds] of moments) {
    const writer = new ZipWriter({ now: new Date(year, month, day, hours, minutes, seconds) });
    await writer.add('a.stp', new Blob([new TextEncoder().encode('K\tV\r\n')]));
    const path = join(work, 'timed.zip');
    writeFileSync(path, Buffer.from(await writer.finish().arrayBuffer()));
    const listed = spawnSync('unzip', ['-Z', '-T', path], { encoding: 'utf8' });
    assert.equal(listed.status, 0, listed.stderr);
    const two = (n) => String(n).padStart(2, '0');
    const expected = `${year}${two(month + 1)}${two(day)}.${two(hours)}${two(minutes)}${two(seconds - (seconds % 2))}`;
    assert.match(listed.stdout, new RegExp(`\\s${expected.replace('.', '\\.')}\\s+a\\.stp`), `made ${expected}:\n${listed.stdout}`);
  }
});

// The .zip's names: each one Windows can hold, unique to Windows and macOS, each change said.
test('zip names unpack anywhere, and say why they changed', () => {
  const { zipNames } = require(process.env.STPCONV_ZIP_NAMES);
  const cases = [
    [['a.stp', 'b.stp'], ['a.stp', 'b.stp']],
    [['A.stp', 'a.stp', 'a.STP'], ['A.stp', 'a (2).stp', 'a (3).STP']],
    [['caf\u00e9.stp', 'cafe\u0301.stp'], ['caf\u00e9.stp', 'cafe\u0301 (2).stp']],
    [['r 1:2.stp', 'a<b>|c*d?.stp', 'q"\\.stp', 'tab\t.stp'], ['r 1_2.stp', 'a_b__c_d_.stp', 'q__.stp', 'tab_.stp']],
    [['CON.stp', 'lpt1.stp', 'console.stp', 'nul'], ['_CON.stp', '_lpt1.stp', 'console.stp', '_nul']],
    [['end. ', 'x_.stp', 'x:.stp'], ['end__', 'x_.stp', 'x_ (2).stp']],
    // Windows' other device names: COM and LPT with a superscript digit, the console's, and any of
    // them with spaces before the extension.
    [['COM\u00b9.stp', 'lpt\u00b3.stp', 'CONIN$.stp', 'conout$.stp', 'CON .stp', 'com4 .x.stp', 'COM0.stp'],
      ['_COM\u00b9.stp', '_lpt\u00b3.stp', '_CONIN$.stp', '_conout$.stp', '_CON .stp', '_com4 .x.stp', 'COM0.stp']],
  ];
  for (const [names, want] of cases) assert.deepEqual(zipNames(names).map(({ name }) => name), want, names.join(' '));
  assert.deepEqual(zipNames(['A.stp', 'a.stp', 'r:1.stp', 'aux.stp', 'tab\t.stp', 'end.']).map(({ note }) => note), [
    null,
    'In the .zip as a (2).stp: A.stp is in it too, the same name to Windows and macOS.',
    'In the .zip as r_1.stp: Windows cannot hold : in a name.',
    'In the .zip as _aux.stp: Windows keeps the name aux for a device.',
    'In the .zip as tab_.stp: Windows cannot hold a TAB in a name.',
    'In the .zip as end_: Windows cannot end a name with a dot or a space.',
  ]);
});
