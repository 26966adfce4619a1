// The page when things go wrong, in a chosen folder and with files chosen: whatever happens (a
// cancel at any moment, a file removed or changed after the question or while it is read, two
// files for one output, a converter that dies or traps mid-file, a full disk, no memory for a
// line), the folder is left as it was or holds the program's bytes, and each entry says what
// happened and what to do, in one sentence. Chosen again, a folder's or a file's entries replace
// the ones before; the converter started again converts in place what it left.
//
// Run by CTest (web/CMakeLists.txt), as page.test.mjs, with the same variables.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, unlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import {
  chooseFolder, digest, lines, openPage, pauseBeforePiece, programOn, programOutputBeside, readFolder, removeFromFolder,
  recordStatus, results, resume, secondTab, servedPage, untilPaused, untilStates, withWorkerHook, work, writeFolder,
} from './harness.mjs';

// A file of six pieces (the page reads 16 MiB at a time, and reads up to two ahead), made in the page.
const kLarge = { repeat: 'KEY,a value of some length\r\n', times: 3_600_000 };
let large = null;
const largeBytes = () => (large ??= Buffer.from(kLarge.repeat.repeat(kLarge.times), 'latin1'));

// The folder as written, and beside each input named in `converted` the program's .stp of it:
// path -> the SHA-256 of its bytes, as readFolder gives it.
function withOutputs(files, converted) {
  const expected = new Map(Object.entries(files).map(([path, content]) => [path, Buffer.isBuffer(content) ? content : largeBytes()]));
  for (const path of converted) expected.set(...programOutputBeside(path, expected.get(path)));
  return new Map([...expected].sort(([a], [b]) => (a < b ? -1 : 1)).map(([path, bytes]) => [path, digest(bytes)]));
}

function assertFolder(actual, expected, what) {
  assert.deepEqual([...actual.keys()], [...expected.keys()], `${what}: the files in the folder`);
  for (const [path, hash] of expected) assert.ok(actual.get(path) === hash, `${what}: ${path} is not as expected`);
}

const cancelled = (page, count) => page.waitForSelector(`#results[data-cancelled="${count}"]`, { timeout: 120000 });
const states = (shown) => shown.map((entry) => [entry.name, entry.state, entry.what]);

test('a cancel at the start, in the middle or at the end of a file leaves the folder as it was', async (t) => {
  const files = {
    'big.csv': kLarge, 'queued.csv': lines('AB,CD\r\n'), 'end.csv': lines('EF,GH\r\n'), 'end.stp': lines('older\r\n'),
    'fresh.typ': lines('IJ:KL\r\n'), 'kept.csv': lines('MN,OP\r\n'),
  };
  // The converter waits in the middle of big.csv (its first piece written), and at the end of
  // end.csv and fresh.typ (all of it written, the file not yet closed).
  const { page, problems } = await servedPage(t, [[withWorkerHook, pauseBeforePiece({ 'big.csv': 2, 'end.csv': 2, 'fresh.typ': 2 })]]);
  await writeFolder(page, files);
  await chooseFolder(page);
  await untilPaused(page, 1);
  // At the start: a file still waiting; in the middle: the file being converted.
  await page.click('.entry[data-file="queued.csv"] button.remove');
  await page.click('.entry[data-file="big.csv"] button.remove');
  await resume(page);
  for (const [count, name] of [[2, 'end.csv'], [3, 'fresh.typ']]) {
    await untilPaused(page, count);
    await page.click(`.entry[data-file="${name}"] button.remove`);
    await resume(page);
  }
  await cancelled(page, 4);
  assert.deepEqual(states(await results(page, 1)), [['kept.csv', 'done', null]]);
  assertFolder(await readFolder(page), withOutputs(files, ['kept.csv']), 'after the cancels');
  assert.deepEqual(problems, []);
});

test('a file removed or changed after the question, or while it is read, as the program would find it', async (t) => {
  const files = {
    'gone.csv': lines('AB,CD\r\n'), 'changed.typ': lines('AB:CD\r\n'), 'changing.csv': kLarge,
    'changing.stp': lines('older\r\n'), 'kept.ztp': lines('an event\r\nAB,CD\r\n'),
  };
  const { page, problems, url } = await servedPage(t, [[withWorkerHook, pauseBeforePiece({ 'changing.csv': 2 })]]);
  await writeFolder(page, files);
  const changedTo = lines('NEW:BYTES\r\nAND:MORE\r\n');
  // While the question is asked, another tab removes one file and rewrites another.
  const other = await secondTab(url);
  t.after(() => other.close());
  await chooseFolder(page, async () => {
    await removeFromFolder(other, 'gone.csv');
    await writeFolder(other, { 'changed.typ': changedTo });
    return true;
  });
  // And one is rewritten while it is read.
  await untilPaused(page);
  await writeFolder(page, { 'changing.csv': lines('SHORT,NOW\r\n') });
  await resume(page);
  const shown = await results(page, 4);
  assert.deepEqual(states(shown), [['changed.typ', 'done', null], ['changing.csv', 'failed', 'read'],
    ['gone.csv', 'failed', 'open'], ['kept.ztp', 'done', null]]);
  assert.equal(shown[1].message, 'FAILED TO READ FILE: changing.csv');
  assert.equal(shown[2].message, 'FAILED TO OPEN FILE: gone.csv');
  assert.match(shown[1].todo, /^It changed or could not be read while it was converted/);
  assert.match(shown[2].todo, /^It was moved, changed or removed since it was chosen/);
  const expected = withOutputs({ ...files, 'changed.typ': changedTo, 'changing.csv': lines('SHORT,NOW\r\n') }, ['changed.typ', 'kept.ztp']);
  expected.delete('gone.csv');
  assertFolder(await readFolder(page), expected, 'after the changes');
  assert.deepEqual(problems, []);
});

test('two files for one .stp: the question names them, only the first by name is converted, a folder in the way is not replaced', async (t) => {
  const files = {
    'x.CSV': lines('FIRST,ONE\r\n'), 'x.csv': lines('SECOND,ONE\r\n'), 'x.typ': lines('THIRD:ONE\r\n'),
    'A.typ': lines('UPPER:CASE\r\n'), 'a.csv': lines('LOWER,CASE\r\n'), 'y.csv': lines('ALONE,HERE\r\n'),
    'blocked.csv': lines('AB,CD\r\n'), 'blocked.stp/inside.txt': lines('a folder named as the output\r\n'),
  };
  const { page, problems } = await servedPage(t);
  await writeFolder(page, files);
  const questions = await chooseFolder(page);
  const shown = await results(page, 7);
  assert.deepEqual(questions, ['Convert 3 files in chosen, writing 3 .stp files beside them?\n\n' +
    '3 files are not converted, as a file before each by name writes the same .stp: a.csv (as A.typ), x.csv (as x.CSV), x.typ (as x.CSV).' +
    '\n\n1 file is not converted, as a folder stands where its .stp would go: blocked.csv (blocked.stp).']);
  assert.deepEqual(states(shown), [['A.typ', 'done', null], ['a.csv', 'failed', 'same-output'], ['blocked.csv', 'failed', 'folder-in-the-way'],
    ['x.CSV', 'done', null], ['x.csv', 'failed', 'same-output'], ['x.typ', 'failed', 'same-output'], ['y.csv', 'done', null]]);
  assert.equal(shown[4].message, 'Not converted: x.CSV writes x.stp too, and comes first by name.');
  assert.equal(shown[4].todo, 'Rename one of the two files, then choose the folder again.');
  assert.equal(shown[2].message, 'Not converted: a folder named blocked.stp stands where its .stp would go.');
  assert.equal(shown[2].todo, 'Move or rename that folder, then choose the folder again.');
  assertFolder(await readFolder(page), withOutputs(files, ['A.typ', 'x.CSV', 'y.csv']), 'after converting');
  assert.deepEqual(problems, []);
});

test('the folder or a file chosen again replaces its entries where they stand, and counts anew', async (t) => {
  const files = { 'one.csv': lines('AB,CD\r\n'), 'two.typ': lines('AB:CD\r\n'), 'three.stp/in-the-way': lines('x') };
  files['three.csv'] = lines('EF,GH\r\n');
  const { page, problems } = await servedPage(t, [[recordStatus]]);
  await writeFolder(page, files);
  const summary = () => page.$eval('#summary-text', (p) => p.textContent);
  await chooseFolder(page);
  assert.deepEqual(states(await results(page, 3)), [['one.csv', 'done', null], ['three.csv', 'failed', 'folder-in-the-way'], ['two.typ', 'done', null]]);
  assert.equal(await summary(), '2 converted, 1 failed');
  // The way cleared and a file edited, the folder chosen again: the same three entries.
  await removeFromFolder(page, 'three.stp/in-the-way');
  await removeFromFolder(page, 'three.stp');
  await writeFolder(page, { 'one.csv': lines('EDITED,NOW\r\n') });
  await chooseFolder(page);
  const shown = await results(page, 3);
  assert.deepEqual(states(shown), [['one.csv', 'done', null], ['three.csv', 'done', null], ['two.typ', 'done', null]]);
  assert.deepEqual(shown.map((entry) => entry.note), Array(3).fill('Chosen again: this replaces its earlier entry.'));
  assert.equal(await summary(), '3 converted, 0 failed');
  assert.equal((await readFolder(page)).get('one.stp'), digest(programOn('one.csv', lines('EDITED,NOW\r\n')).output));

  // A file chosen again as it was: its entry is replaced, and the status says so. Another file of
  // the same name (from another folder, or the same one changed since) keeps an entry of its own,
  // and its .stp a name of its own in the .zip.
  const folder = mkdtempSync(join(work, 'again-'));
  mkdirSync(join(folder, 'other'));
  writeFileSync(join(folder, 'chosen.csv'), lines('OLD,ONE\r\n'));
  writeFileSync(join(folder, 'other', 'chosen.csv'), lines('NEW,ONE\r\nAND,MORE\r\n'));
  await (await page.$('#files')).uploadFile(join(folder, 'chosen.csv'));
  await results(page, 4);
  await (await page.$('#files')).uploadFile(join(folder, 'chosen.csv'));
  await page.waitForFunction(() => window.statusSaid.includes('chosen.csv: converted into chosen.stp.'), { polling: 50 });
  assert.ok((await page.evaluate(() => window.statusSaid)).includes('Converting 1 file\u2026 1 file chosen again replaces its earlier entry.'));
  let again = await results(page, 4);
  assert.equal(again[3].note, 'Chosen again: this replaces its earlier entry.');
  await (await page.$('#files')).uploadFile(join(folder, 'other', 'chosen.csv'));
  again = await results(page, 5);
  assert.deepEqual(again.slice(3).map((entry) => [entry.name, entry.note, entry.preview]),
    [['chosen.csv', 'Chosen again: this replaces its earlier entry.', 'OLD\u2192ONE'], ['chosen.csv', null, 'NEW\u2192ONE\nAND\u2192MORE']]);
  assert.deepEqual(problems, []);
});

// A converter that dies: an error nobody catches, or its module trapping, while it converts big.csv.
const kDeaths = {
  'an uncaught error': `(() => {
    const next = PieceReader.prototype.next;
    PieceReader.prototype.next = async function () {
      this.testCalls = (this.testCalls ?? 0) + 1;
      if (this.file.name === 'big.csv' && this.testCalls === 2) {
        setTimeout(() => { throw new Error('died on purpose'); });
        return new Promise(() => {});
      }
      return next.call(this);
    };
  })();`,
  'its module trapping': `replaceInModule('_stpconv_report', (report) => {
    const inputRead = Object.fromEntries(stpconvFacts.events)['input-read'];
    let calls = 0;
    return (conversion, event, size) => {
      if (event === inputRead && size > 1000 && ++calls === 2) throw new WebAssembly.RuntimeError('memory access out of bounds, on purpose');
      return report(conversion, event, size);
    };
  });`,
};

// The part file holding what it wrote is removed by the page, which may still be removing it when
// the converter is started again: the one started again writes a part of its own.
const kRestarts = {
  'after the page has cleaned up': async (page) => page.waitForFunction(async () => {
    const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle('chosen');
    for await (const [name] of folder.entries()) if (name.endsWith('.stpconv-part')) return false;
    return true;
  }, { polling: 50 }),
  'at once': async () => {},
};

for (const [death, hook] of Object.entries(kDeaths)) {
  for (const [when, cleanedUp] of Object.entries(kRestarts)) {
    test(`a converter that dies mid-file (${death}) leaves no .stp, and started again ${when} converts in place`, async (t) => {
      const files = { 'before.csv': lines('AB,CD\r\n'), 'big.csv': kLarge, 'later.typ': lines('EF:GH\r\n'), 'later.stp': lines('older\r\n') };
      const { page, problems } = await servedPage(t, [[withWorkerHook, hook]]);
      await writeFolder(page, files);
      await chooseFolder(page);
      let shown = await results(page, 3);
      assert.deepEqual(states(shown), [['before.csv', 'done', null], ['big.csv', 'failed', 'stopped'], ['later.typ', 'failed', 'halted']]);
      assert.match(shown[1].message, /^The converter stopped while converting this file: .*on purpose/);
      assert.match(shown[1].todo, /^Choose "Start the converter again" to convert it once more/);
      assert.equal(shown[2].message, 'Not converted: the converter stopped while converting big.csv.');
      assert.equal(shown[2].todo, 'Choose "Start the converter again" to convert it.');
      assert.ok(!(await readFolder(page)).has('big.stp'), 'a .stp of a file the converter did not finish');
      await cleanedUp(page);
      await page.click('#restart');
      await untilStates(page, [['before.csv', 'done'], ['big.csv', 'done'], ['later.typ', 'done']]);
      assert.equal(await page.$('#restart'), null);
      // Whatever the page was still removing of the first converter's, the folder holds the inputs
      // and their outputs, whole, and nothing else.
      await page.waitForFunction(async () => {
        const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle('chosen');
        for await (const [name] of folder.entries()) if (name.endsWith('.stpconv-part')) return false;
        return true;
      }, { polling: 50, timeout: 10000 });
      assertFolder(await readFolder(page), withOutputs(files, ['before.csv', 'big.csv', 'later.typ']), 'after starting it again');
      assert.ok(problems.every((problem) => /on purpose/.test(problem)), problems.join('\n'));
    });
  }
}

test('a disk that fills while writing, and a line too long for memory: the folder as it was, and why', async (t) => {
  const files = { 'full.csv': kLarge, 'full.stp': lines('older\r\n'), 'fresh.csv': kLarge, 'huge.typ': lines(`KEY:${'v'.repeat(5000)}\r\n`), 'huge.stp': lines('older\r\n') };
  // No memory can be had for huge.typ's block: the module is asked for more than it can give.
  const noMemory = `(() => {
    let huge = 0;
    replaceInModule('_stpconv_open_file', (open, stpconv) => (name, size, settings) => {
      const isHuge = new TextDecoder().decode(stpconv.HEAPU8.subarray(name, name + size)) === 'huge.typ';
      const blockBytes = stpconvFacts.records.settings.fields.blockBytes[0];
      if (isHuge) new DataView(stpconv.HEAPU8.buffer).setUint32(settings + blockBytes, 0xfff00000, true);
      const conversion = open(name, size, settings);
      if (isHuge) huge = conversion;
      return conversion;
    });
    replaceInModule('_stpconv_read_space', (readSpace) => (conversion, wanted) => readSpace(conversion, conversion === huge ? 0xfff00000 : wanted));
  })();`;
  const { page, problems, url } = await servedPage(t, [[withWorkerHook, noMemory]]);
  await writeFolder(page, files);
  // The page's storage may hold what it holds now and 8 MB more: less than either output.
  const session = await page.createCDPSession();
  const used = await page.evaluate(async () => (await navigator.storage.estimate()).usage);
  await session.send('Storage.overrideQuotaForOrigin', { origin: new URL(url).origin, quotaSize: used + 8e6 });
  await chooseFolder(page);
  const shown = await results(page, 3);
  assert.deepEqual(states(shown), [['fresh.csv', 'failed', 'write'], ['full.csv', 'failed', 'write'], ['huge.typ', 'failed', 'memory']]);
  assert.deepEqual(shown.map((entry) => entry.message), ['FAILED TO WRITE FILE : fresh.stp', 'FAILED TO WRITE FILE : full.stp',
    'OUT OF MEMORY: huge.typ']);
  assert.match(shown[0].todo, /^Writing the \.stp failed \(the disk may be full\) and the folder was left as it was/);
  assert.match(shown[2].todo, /^A line of it is longer than this browser lets the page hold/);
  await session.send('Storage.overrideQuotaForOrigin', { origin: new URL(url).origin });
  assertFolder(await readFolder(page), withOutputs(files, []), 'after the failures');
  assert.deepEqual(problems, []);
});

test('files chosen: one removed since fails to open, one changed while read fails to read', async () => {
  const { page, problems } = await openPage({ scripts: [[withWorkerHook, pauseBeforePiece({ 'changing.csv': 2 })]] });
  const folder = mkdtempSync(join(work, 'chosen-'));
  writeFileSync(join(folder, 'changing.csv'), largeBytes());
  writeFileSync(join(folder, 'gone.csv'), lines('AB,CD\r\n'));
  writeFileSync(join(folder, 'kept.csv'), lines('EF,GH\r\n'));
  await (await page.$('#files')).uploadFile(...['changing.csv', 'gone.csv', 'kept.csv'].map((name) => join(folder, name)));
  await untilPaused(page);
  unlinkSync(join(folder, 'gone.csv'));
  writeFileSync(join(folder, 'changing.csv'), lines('SHORT,NOW\r\n'));
  await resume(page);
  const shown = await results(page, 3);
  assert.deepEqual(states(shown), [['changing.csv', 'failed', 'read'], ['gone.csv', 'failed', 'open'], ['kept.csv', 'done', null]]);
  assert.deepEqual(shown.map((entry) => entry.message), ['FAILED TO READ FILE: changing.csv', 'FAILED TO OPEN FILE: gone.csv',
    'Converted into kept.stp.']);
  assert.deepEqual(problems, []);
});
