// The page in Chromium, beside the Linux program: every file it converts gives the program's
// bytes, every failure the program's message; it names exactly the lines the program leaves out;
// files dropped on it convert too, and all of them come as one .zip; it loads and sends nothing;
// axe-core finds no violation; and screenshots of it after converting, at a desktop's and a phone's width.
//
// Run by CTest (web/CMakeLists.txt), which sets STPCONV_PAGE, STPCONV_NATIVE (the Linux program),
// STPCONV_NODE_MODULES, CHROMIUM and STPCONV_SCREENSHOT.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, unlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import {
  axeViolations, chooseFolder, digest, downloaded, examples, fflate, lines, openPage, programOn, programOutputBeside,
  readFolder, results, servedPage, shownAs, untilStates, untilSummary, withBrokenWorker, withoutSimd, withSlowZip, work,
  writeFolder,
} from './harness.mjs';

// Converts the files on the page and checks each against the program, byte for byte: every file
// as the .zip of all of them holds it (a browser lets a page start only so many downloads), and
// the first through its own link.
// With `portable`, the page runs as in an engine without WebAssembly SIMD.
async function expectTheProgramsBytes(cases, { portable = false } = {}) {
  const { page, problems, downloads } = await openPage(portable ? { beforeLoad: withoutSimd } : {});
  const folder = mkdtempSync(join(work, 'inputs-'));
  for (const c of cases) writeFileSync(join(folder, c.name), c.bytes);
  const input = await page.$('#files');
  await input.uploadFile(...cases.map((c) => join(folder, c.name)));
  const shown = await results(page, cases.length);
  await page.click('#zip');
  const zip = fflate.unzipSync(new Uint8Array(await downloaded(downloads, 'stpconv.zip')));
  let linkChecked = false;
  for (const [i, c] of cases.entries()) {
    const program = programOn(c.name, c.bytes);
    const entry = shown[i];
    assert.equal(entry.name, c.name);
    if (program.output === null) {
      assert.equal(entry.state, 'failed', `${c.name}: the program failed, the page did not`);
      assert.equal(entry.message, program.stdout.toString('utf8'), `${c.name}: the message`);
      continue;
    }
    // Converted, with warnings where the output lost data or is empty (the notes' own tests say which).
    assert.ok(['done', 'warned'].includes(entry.state), `${c.name}: ${entry.message}`);
    assert.equal(entry.variant, portable ? 'portable' : 'simd', `${c.name}: the build that converted it`);
    assert.equal(entry.download, program.outputName);
    assert.ok(program.output.equals(Buffer.from(zip[entry.download] ?? [])), `${c.name}: the page's .stp differs from the program's`);
    if (!linkChecked) {
      // Its link has its address once it is about to be followed.
      const link = `.entry[data-file="${c.name.replace(/["\\]/g, '\\$&')}"] a.download`;
      assert.equal(await page.$eval(link, (a) => a.getAttribute('href')), '#');
      await page.click(link);
      assert.match(await page.$eval(link, (a) => a.getAttribute('href')), /^blob:/);
      assert.ok(program.output.equals(await downloaded(downloads, entry.download)), `${c.name}: its link`);
      linkChecked = true;
    }
  }
  assert.deepEqual(problems, []);
  await page.close();
}

test('every format, edge bytes and an empty file give the program\'s bytes, with SIMD and without', async () => {
  const examples = ['values.csv', 'settings.typ', 'events.ztp', 'alarms.wtw'].map((name) => ({
    name: `example-${name}`, bytes: readFileSync(join(import.meta.dirname, '..', '..', 'examples', name)),
  }));
  const edges = [];
  for (const extension of ['csv', 'typ', 'ztp', 'wtw']) {
    const separator = extension === 'typ' ? ':' : ',';
    edges.push({
      name: `edges-${extension}.${extension}`,  // one stem each: the .stp files are downloaded side by side
      bytes: lines(`M${separator}first\r\n`, `NU${separator}L\0x\r\n`, `\0AB${separator}CD\r\n`, `EOF${separator}\x1a\r\n`,
        `FF${separator}\xff\xfe\r\n`, `CR${separator}a\rb\r\n`, `KEY${separator}${separator}\r\n`, '\r\n',
        `ONE${separator}1\n`, `LAST${separator}no line end`),
    });
    edges.push({ name: `empty-${extension}.${extension}`, bytes: Buffer.alloc(0) });
  }
  await expectTheProgramsBytes([...examples, ...edges]);
  await expectTheProgramsBytes([...examples, ...edges], { portable: true });
});

test('names in any language, and unknown extensions, as the program names and reports them', async () => {
  const body = lines('AB,CD\r\nEF:GH\r\nIJ,KL\r\n');
  await expectTheProgramsBytes([
    { name: 'Z\u00e4hler_\u6e29\u5ea6.csv', bytes: body },
    { name: '\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac.TYP', bytes: body },
    { name: '\u6570\u636e \ud83d\udcc8.Wtw', bytes: body },
    { name: '\u0421\u0442\u0440\u0430\u043d\u0438\u0446\u0430.ztp', bytes: body },
    { name: 'notes.txt', bytes: body },
    { name: 'no extension', bytes: body },
    { name: 'data.c\u00e4v', bytes: body },
  ]);
});

// The page reads a file 16 MiB at a time (kPieceBytes, web/piece_reader.js), into a block as large.
const kPiece = 16 * 1024 * 1024;

test('files larger than a piece, with lines across the cuts and one longer than a piece, with SIMD and without', async () => {
  const parts = [];
  for (let i = 0, size = 0; size < kPiece + kPiece / 4; ++i) {
    parts.push(`key${i},${'v'.repeat((i * 37) % 1500)}\r\n`);
    size += parts.at(-1).length;
  }
  const csv = parts.join('');
  const long = `LONG:${'w'.repeat(kPiece + 1000)}\r\nAB:CD\r\n`;
  parts.length = 0;
  for (let i = 0, size = 0; size < kPiece + kPiece / 8; ++i) {
    parts.push(`first ${i}\r\n${i % 7 === 0 ? '' : `second ${i}`}\r\n`);
    size += parts.at(-1).length;
  }
  const wtw = parts.join('');
  const cases = [
    { name: 'large-csv.csv', bytes: lines(csv) },
    { name: 'long-line.typ', bytes: lines(long) },
    { name: 'large-wtw.wtw', bytes: lines(wtw) },
  ];
  await expectTheProgramsBytes(cases);
  await expectTheProgramsBytes(cases, { portable: true });
});

test('the lines the page says were passed over are exactly those the program leaves out', async () => {
  // Reasons: 0 no separator, 1 fewer than 2 characters before it, 2 it is the last character,
  // 3 a line with no text before its last character cannot start a pair, 4 no line after it to pair with.
  const cases = [
    { name: 'passed.csv', bytes: lines('NAME,Value\r\n1,2,3\r\nNOTE\r\n,AB\r\nKEY,'), want: ['2=1', '3=0', '4=1', '5=2'] },
    { name: 'passed.typ', bytes: lines('AB,CD\r\nAB:CD\r\nA:B\r\n\r\n'), want: ['1=0', '3=1', '4=0'] },
    { name: 'passed.ztp', bytes: lines('no comma, kept\r\nK,V\r\nNOTE\r\nAB\0,CD\r\n'), want: ['2=1', '3=0', '4=0'] },
    { name: 'passed.wtw', bytes: lines('ALARM\r\nTank\r\n\r\nRESET\r\n\r\n\r\nLAST'), want: ['3=3', '6=3', '7=4'] },
    { name: 'clean.csv', bytes: lines('AB,CD\r\nEF,GH\r\n'), want: [] },
  ];
  const { page, problems } = await openPage();
  const folder = mkdtempSync(join(work, 'passed-'));
  for (const c of cases) writeFileSync(join(folder, c.name), c.bytes);
  await (await page.$('#files')).uploadFile(...cases.map((c) => join(folder, c.name)));
  const shown = await results(page, cases.length);
  // Why, in the words the program's rules give, naming each type's own separator.
  const separators = { csv: 'comma', typ: 'colon', ztp: 'comma', wtw: null };
  const why = (reason, separator) => [`no ${separator}`, `fewer than 2 characters before the first ${separator}`,
    `the ${separator} is the line's last character, which every line drops`, 'a line with no text before its last character cannot start a pair',
    'the last line has no line after it to pair with'][reason];
  for (const [i, c] of cases.entries()) {
    assert.deepEqual(shown[i].lines, c.want, c.name);
    assert.equal(shown[i].passedOver, c.want.length, c.name);
    const separator = separators[c.name.slice(-3)];
    const text = c.bytes.toString('latin1');
    const inputLines = text.split('\n');
    const nulNote = (row) => (inputLines[parseInt(row, 10) - 1].includes('\0') ? ' (its text ends at its first NUL)' : '');
    assert.deepEqual(shown[i].whys, c.want.map((row) => why(Number(row.split('=')[1]), separator) + nulNote(row)), c.name);
    // Each row shows its line as read, and the entry the program's output lines.
    assert.deepEqual(shown[i].lineTexts, c.want.map((row) => shownAs(inputLines[parseInt(row, 10) - 1])), c.name);
    const output = programOn(c.name, c.bytes).output.toString('latin1');
    assert.equal(shown[i].preview, shownAs(output.split('\r\n').slice(0, -1).join('\n')), `${c.name}: its output lines`);
    // The program's own count: every line that no output line was made of (a WTW output line is
    // made of two), but the empty line after the last LF, which none of these pairs.
    const outputLines = output.split('\r\n').length - 1;
    const used = c.name.endsWith('.wtw') ? 2 * outputLines : outputLines;
    const unwritten = text === '' || text.endsWith('\n') ? 1 : 0;
    assert.equal(shown[i].passedOver, text.split('\n').length - used - unwritten, `${c.name}: the program's count`);
  }
  assert.deepEqual(problems, []);
  await page.close();
});

test('the preview: whole lines or a cut one, TAB shown, 8-bit text as an editor shows it, grouped numbers', async () => {
  const long = `KK,${'v'.repeat(20000)}\r\n`;
  const many = (count) => Array.from({ length: count }, (_, i) => `K${i},V${i}\r\n`).join('');
  const cases = [
    // A first line longer than the preview holds: its start, cut where a screen holds it, and said so.
    { name: 'long.csv', bytes: lines(long, 'AB,CD\r\n'), heading: 'The first 200 characters of its first output line, which goes on:',
      preview: `KK\u2192${'v'.repeat(200 - 3)}\u2026` },
    { name: 'long-after.csv', bytes: lines('AB,CD\r\n', long), heading: 'Its first output line, and the first 200 characters of the next, which goes on:',
      preview: `AB\u2192CD\nKK\u2192${'v'.repeat(200 - 3)}\u2026` },
    // Thirteen lines: the first twelve, whole; twelve: all of them.
    { name: 'thirteen.csv', bytes: lines(many(13)), heading: 'Its first 12 output lines:',
      preview: many(12).replace(/,/g, '\u2192').replace(/\r\n$/, '').replace(/\r\n/g, '\n') },
    { name: 'twelve.csv', bytes: lines(many(12)), heading: 'Its output:',
      preview: many(12).replace(/,/g, '\u2192').replace(/\r\n$/, '').replace(/\r\n/g, '\n') },
    // Bytes 128-255 that are not UTF-8 are Windows-1252 text; valid UTF-8 is UTF-8.
    { name: 'latin.typ', bytes: Buffer.from([...Buffer.from('Caf'), 0xe9, ...Buffer.from(':'), 0x80, 0x81, 13, 10]),
      heading: 'Its output:', preview: 'Caf\u00e9\u2192\u20acx81' },
    { name: 'utf8.typ', bytes: Buffer.from('Gr\u00fc\u00dfe:\u65e5\u672c\r\n', 'utf8'), heading: 'Its output:',
      preview: 'Gr\u00fc\u00dfe\u2192\u65e5\u672c' },
  ];
  const { page, problems } = await openPage();
  const folder = mkdtempSync(join(work, 'preview-'));
  for (const c of cases) writeFileSync(join(folder, c.name), c.bytes);
  // A passed-over line far down a file, and a size past a thousand bytes, grouped.
  writeFileSync(join(folder, 'far.csv'), lines(many(1233), 'NOTE\r\n'));
  await (await page.$('#files')).uploadFile(...cases.map((c) => join(folder, c.name)), join(folder, 'far.csv'));
  const shown = await results(page, cases.length + 1);
  for (const [i, c] of cases.entries()) {
    assert.equal(shown[i].state, 'done', c.name);
    assert.equal(shown[i].previewHeading, c.heading, c.name);
    assert.equal(shown[i].preview, c.preview, c.name);
  }
  const far = shown[cases.length];
  assert.deepEqual(far.lineNumbers, ['1,234']);
  const size = programOn('far.csv', lines(many(1233), 'NOTE\r\n')).output.length;
  assert.ok(size > 10000 && size < 100000);
  assert.match(far.size, new RegExp(`^Download far\\.stp \\(${(size / 1000).toFixed(1)} KB, ${size.toLocaleString('en-US')} bytes\\)$`));
  assert.deepEqual(problems, []);
  await page.close();
});

test('a converter that cannot start fails every file, later ones too, and can be started again', async () => {
  // The page's first worker is one that throws as it starts; any later one is the page's own.
  const { page, problems } = await openPage({ beforeLoad: withBrokenWorker, beforeLoadArgs: [1] });
  const folder = mkdtempSync(join(work, 'broken-'));
  writeFileSync(join(folder, 'first.csv'), lines('AB,CD\r\n'));
  writeFileSync(join(folder, 'later.typ'), lines('AB:CD\r\n'));
  await (await page.$('#files')).uploadFile(join(folder, 'first.csv'));
  let shown = await results(page, 1);
  assert.equal(shown[0].state, 'failed');
  assert.match(shown[0].message, /^The converter could not start here: .*broken on purpose/);
  await (await page.$('#files')).uploadFile(join(folder, 'later.typ'));
  shown = await results(page, 2);
  assert.deepEqual(shown.map((entry) => entry.state), ['failed', 'failed']);
  assert.equal(shown[1].message, shown[0].message);
  // Started again, each entry converts where it stands; the entries shown until then are the failed ones.
  await page.click('#restart');
  await untilStates(page, [['first.csv', 'done'], ['later.typ', 'done']]);
  assert.equal(await page.$('#restart'), null);
  // The uncaught error of the broken worker is the one problem expected.
  assert.ok(problems.every((problem) => /broken on purpose/.test(problem)), problems.join('\n'));
  await page.close();
});

test('a .zip made stays offered for the files it holds, and says when newer ones are not in it', async () => {
  const { page, problems, downloads } = await openPage();
  const folder = mkdtempSync(join(work, 'zip-list-'));
  writeFileSync(join(folder, 'one.csv'), lines('AB,CD\r\n'));
  writeFileSync(join(folder, 'two.csv'), lines('EF,GH\r\n'));
  await (await page.$('#files')).uploadFile(join(folder, 'one.csv'));
  await results(page, 1);
  await page.click('#zip');
  await page.waitForSelector('#zip-link');
  assert.equal(await page.$eval('#zip-link', (link) => link.textContent), 'Download stpconv.zip (1 file)');
  assert.deepEqual(Object.keys(fflate.unzipSync(new Uint8Array(await downloaded(downloads, 'stpconv.zip')))), ['one.stp']);
  unlinkSync(join(downloads, 'stpconv.zip'));
  const note = () => page.$eval('#zip-note', (p) => (p.hidden ? null : p.textContent));
  assert.equal(await note(), null);
  await (await page.$('#files')).uploadFile(join(folder, 'two.csv'));
  await results(page, 2);
  await page.waitForFunction(() => !document.getElementById('zip-note').hidden);
  assert.equal(await page.$eval('#zip-link', (link) => link.textContent), 'Download stpconv.zip (1 file)');
  assert.equal(await note(), '1 file converted since is not in it: choose "Download all as .zip" to make it again.');
  assert.equal(await page.$eval('#zip', (button) => button.disabled), false);
  await page.click('#zip');
  await page.waitForSelector('#zip-link[data-files="2"]');
  assert.equal(await note(), null);
  const zip = fflate.unzipSync(new Uint8Array(await downloaded(downloads, 'stpconv.zip')));
  assert.deepEqual(Object.keys(zip).sort(), ['one.stp', 'two.stp']);
  assert.deepEqual(problems, []);
  await page.close();
});

test('many files: a summary, only the failures, what to do, the same file replaced, remove, cancel, clear', async () => {
  const { page, problems } = await openPage();
  const folder = mkdtempSync(join(work, 'many-'));
  writeFileSync(join(folder, 'good.csv'), lines('AB,CD\r\n'));
  writeFileSync(join(folder, 'notes.txt'), lines('AB,CD\r\n'));
  writeFileSync(join(folder, 'README'), lines('AB,CD\r\n'));
  writeFileSync(join(folder, 'small.typ'), lines('AB:CD\r\n'));
  writeFileSync(join(folder, 'big.csv'), lines(`AB,${'x'.repeat(1000)}\r\n`.repeat(100000)));
  const upload = async (...names) => (await page.$('#files')).uploadFile(...names.map((name) => join(folder, name)));
  const summary = () => page.$eval('#summary', (element) => (element.hidden ? null : element.querySelector('p').textContent));
  const visible = () => page.$$eval('#results .entry', (items) => items.filter((li) => li.offsetParent !== null)
    .map((li) => li.dataset.file));

  await upload('good.csv', 'notes.txt', 'README');
  let shown = await results(page, 3);
  assert.deepEqual(shown.map((entry) => entry.state), ['done', 'failed', 'failed']);
  assert.equal(shown[2].message, programOn('README', lines('AB,CD\r\n')).stdout.toString('latin1'));
  await untilSummary(page, '1 converted, 2 failed');
  const todo = await page.$$eval('.what-to-do', (hints) => hints.map((hint) => hint.textContent));
  assert.deepEqual(todo, Array(2).fill('Rename the file to end in .ztp, .wtw, .typ or .csv, as its lines are written, and choose it again.'));
  await page.click('#only-failures');
  assert.deepEqual(await visible(), ['notes.txt', 'README']);
  await page.click('#only-failures');
  assert.deepEqual(await visible(), ['good.csv', 'notes.txt', 'README']);

  // The same file again replaces its entry, where it was.
  await upload('good.csv');
  await page.waitForFunction(() => document.getElementById('status').textContent === 'good.csv: converted into good.stp.', { polling: 50 });
  await untilStates(page, [['good.csv', 'done'], ['notes.txt', 'failed'], ['README', 'failed']]);
  await page.click('.entry[data-file="notes.txt"] button.remove');
  assert.deepEqual((await results(page, 2)).map((entry) => entry.name), ['good.csv', 'README']);
  await untilSummary(page, '1 converted, 1 failed');

  // A file cancelled while it converts is gone, and the next converts.
  await upload('big.csv');
  await page.waitForSelector('.entry[data-file="big.csv"] button.remove');
  await page.click('.entry[data-file="big.csv"] button.remove');
  await upload('small.typ');
  await page.waitForSelector('#results[data-cancelled="1"]', { timeout: 60000 });
  shown = await results(page, 3);
  assert.deepEqual(shown.map((entry) => [entry.name, entry.state]), [['good.csv', 'done'], ['README', 'failed'], ['small.typ', 'done']]);
  await untilSummary(page, '2 converted, 1 failed');

  await page.click('#clear');
  assert.equal((await page.$$('#results .entry')).length, 0);
  assert.equal(await summary(), null);
  assert.equal(await page.$eval('#zip', (button) => button.disabled), true);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a folder converted in place: every format, subfolders, a .stp replaced, the program\'s bytes, and axe-core finds no violation', async (t) => {
  const { page, problems } = await servedPage(t);
  const files = { ...examples };
  files['sub/EDGES.CSV'] = lines('NU,L\0x\r\nFF,\xff\xfe\r\nCR,a\rb\r\n\r\nLAST,no line end');
  files['sub/deeper/empty.wtw'] = Buffer.alloc(0);
  files['values.stp'] = lines('an older conversion, to be replaced\r\n');
  files['notes.txt'] = lines('AB,CD\r\n');
  await writeFolder(page, files);
  await page.click('#subfolders');
  const questions = await chooseFolder(page);
  const shown = await results(page, 6);
  assert.deepEqual(questions, ['Convert 6 files in chosen, writing 6 .stp files beside them, of which 1 replaces a file already there?']);
  assert.deepEqual(shown.map((entry) => [entry.name, entry.state]), [
    ['alarms.wtw', 'done'], ['events.ztp', 'done'], ['settings.typ', 'done'], ['sub/EDGES.CSV', 'warned'],
    ['sub/deeper/empty.wtw', 'warned'], ['values.csv', 'done']]);
  assert.deepEqual(shown.map((entry) => entry.warnings), [[], [], [], ['cr-alone', 'nul'], ['empty'], []]);
  // What the folder holds now, every file read back: the inputs, and beside each its .stp.
  const expected = new Map(Object.entries(files));
  for (const path of Object.keys(files).filter((name) => /\.(csv|typ|ztp|wtw)$/i.test(name))) {
    expected.set(...programOutputBeside(path, files[path]));
  }
  assert.deepEqual(await readFolder(page), new Map([...expected].sort(([a], [b]) => (a < b ? -1 : 1))
    .map(([path, bytes]) => [path, digest(bytes)])));
  assert.deepEqual(await axeViolations(page), []);
  assert.deepEqual(problems, []);
});

test('the .zip is made off the page\'s thread, with its progress, and can be cancelled', async () => {
  // The first .zip takes as long as the test needs to see it being made; the second is made at once.
  const { page, problems, downloads } = await openPage({ beforeLoad: withSlowZip, beforeLoadArgs: [[3600000]] });
  const folder = mkdtempSync(join(work, 'zip-cancel-'));
  const big = lines(`AB,${'x'.repeat(1000)}\r\n`.repeat(60000));
  writeFileSync(join(folder, 'big.csv'), big);
  await (await page.$('#files')).uploadFile(join(folder, 'big.csv'));
  await results(page, 1);
  await page.click('#zip');
  await page.waitForSelector('#zip-progress');
  assert.equal(await page.$eval('#zip', (button) => button.disabled), true);
  // A file finishing meanwhile leaves the button as it is: one .zip at a time.
  writeFileSync(join(folder, 'small.csv'), lines('AB,CD\r\n'));
  await (await page.$('#files')).uploadFile(join(folder, 'small.csv'));
  await results(page, 2);
  assert.equal(await page.$eval('#zip', (button) => button.disabled), true);
  await page.click('#zip-cancel');
  assert.equal(await page.$eval('#status', (status) => status.textContent), 'The .zip was cancelled.');
  assert.equal(await page.$('#zip-progress'), null);
  assert.equal(await page.$('#zip-link'), null);
  assert.equal(await page.$eval('#zip', (button) => button.disabled), false);
  // Made again, to its end.
  await page.click('#zip');
  await page.waitForSelector('#zip-link', { timeout: 120000 });
  const zip = fflate.unzipSync(new Uint8Array(await downloaded(downloads, 'stpconv.zip')));
  assert.ok(Buffer.from(zip['big.stp']).equals(programOn('big.csv', big).output));
  assert.deepEqual(Object.keys(zip).sort(), ['big.stp', 'small.stp']);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a .zip that fails says so, and the button works again', async () => {
  // The page's second worker, its zip worker, is one that throws as it starts.
  const { page, problems } = await openPage({ beforeLoad: withBrokenWorker, beforeLoadArgs: [2] });
  const folder = mkdtempSync(join(work, 'zip-fails-'));
  writeFileSync(join(folder, 'one.csv'), lines('AB,CD\r\n'));
  await (await page.$('#files')).uploadFile(join(folder, 'one.csv'));
  await results(page, 1);
  await page.click('#zip');
  await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('The .zip failed: '));
  assert.match(await page.$eval('#status', (status) => status.textContent), /broken on purpose/);
  assert.equal(await page.$eval('#zip', (button) => button.disabled), false);
  assert.equal(await page.$('#zip-progress'), null);
  assert.ok(problems.every((problem) => /broken on purpose/.test(problem)), problems.join('\n'));
  await page.close();
});

test('the page shows stpconv\'s licence and the notices of all it holds, which name its commit', async () => {
  const { page, problems } = await openPage();
  const shown = await page.$$eval('#licences pre', (blocks) => blocks.map((block) => block.textContent));
  assert.deepEqual(shown, [readFileSync(process.env.STPCONV_LICENSE, 'utf8'),
    readFileSync(process.env.STPCONV_NOTICES, 'utf8')]);
  const version = await page.$eval('.version', (element) => element.textContent);
  assert.match(shown[1], new RegExp(`^stpconv ${version.replace(/\./g, '\\.')}: .*\\bcommit [0-9a-f]{40}\\b.*fflate`, 's'));
  assert.deepEqual(problems, []);
  await page.close();
});

test('dropped files convert, all files come as one .zip, axe-core finds no violation, and a screenshot', async () => {
  const { page, problems, downloads } = await openPage();
  const folder = mkdtempSync(join(work, 'dropped-'));
  const files = {
    'values.csv': readFileSync(join(import.meta.dirname, '..', '..', 'examples', 'values.csv')),
    'alarms.wtw': lines('ALARM HIGH\r\nTank 4\r\n\r\nRESET\r\n\r\nLAST'),
    'notes.txt': lines('not a format\r\n'),
    // The same name as values.csv's in another letter case: one file, once unzipped on Windows.
    'VALUES.csv': lines('AB,CD\r\n'),
  };
  for (const [name, bytes] of Object.entries(files)) writeFileSync(join(folder, name), bytes);
  const session = await page.createCDPSession();
  const data = { items: [], files: Object.keys(files).map((name) => join(folder, name)), dragOperationsMask: 1 };
  for (const type of ['dragEnter', 'dragOver', 'drop']) {
    await session.send('Input.dispatchDragEvent', { type, x: 400, y: 300, data });
  }
  const shown = await results(page, 4);
  assert.deepEqual(shown.map((entry) => entry.state), ['done', 'done', 'failed', 'done']);
  assert.equal(shown[2].message, 'FAILED TO RECOGNIZE FILE TYPE: TXT');

  await page.click('#zip');
  const zip = fflate.unzipSync(new Uint8Array(await downloaded(downloads, 'stpconv.zip')));
  assert.deepEqual(Object.keys(zip).sort(), ['VALUES (2).stp', 'alarms.stp', 'values.stp']);
  assert.ok(Buffer.from(zip['VALUES (2).stp']).equals(programOn('VALUES.csv', files['VALUES.csv']).output));
  assert.ok(Buffer.from(zip['values.stp']).equals(programOn('values.csv', files['values.csv']).output));
  assert.ok(Buffer.from(zip['alarms.stp']).equals(programOn('alarms.wtw', files['alarms.wtw']).output));

  await page.click('#licences summary');
  assert.deepEqual(await axeViolations(page), []);
  // Every control can be reached from the keyboard.
  const reached = new Set();
  for (let i = 0; i < 12; ++i) {
    await page.keyboard.press('Tab');
    reached.add(await page.evaluate(() => document.activeElement?.id || document.activeElement?.className));
  }
  assert.ok(reached.has('files') && reached.has('zip'), [...reached].join(' '));
  await page.click('#licences summary');  // closed again for the screenshot
  // A whole page at once: every chunk of the list drawn, as scrolling through it draws each.
  await page.$$eval('#results .chunk', (chunks) => chunks.forEach((chunk) => { chunk.style.contentVisibility = 'visible'; }));
  if (process.env.STPCONV_SCREENSHOT) await page.screenshot({ path: process.env.STPCONV_SCREENSHOT, fullPage: true });
  // At a phone's width, nothing is wider than the screen; and its screenshot beside.
  await page.setViewport({ width: 390, height: 844 });
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= 390), 'the page is wider than a phone');
  if (process.env.STPCONV_SCREENSHOT) {
    await page.screenshot({ path: process.env.STPCONV_SCREENSHOT.replace(/\.png$/, '-phone.png'), fullPage: true });
  }
  assert.deepEqual(problems, []);
  await page.close();
});
