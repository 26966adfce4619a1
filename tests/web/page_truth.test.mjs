// The page tells the truth about every file and keeps the person's work: a file whose output lost
// data is converted with warnings, counted and shown apart, in plain words with one thing to do; a
// folder holds no .stp of a file until it is whole, and a page closed part-way leaves none; leaving
// with work unsaved asks first; a run can be stopped and says what it left; a .stp or a folder
// chosen as a file is told what it is; and the smaller things a person meets: the name heard first,
// one line of results, room for a finger.
//
// Run by CTest (web/CMakeLists.txt), as page.test.mjs, with the same variables.
import assert from 'node:assert/strict';
import { once } from 'node:events';
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import {
  chooseFolder, digest, lines, openPage, pauseBeforePiece, programOutputBeside, readFolder, recordStatus, results, resume,
  servedPage, untilPaused, untilSummary, withChosenFolder, withWorkerHook, work, writeFolder,
} from './harness.mjs';

function folderOf(files) {
  const folder = mkdtempSync(join(work, 'truth-'));
  for (const [name, bytes] of Object.entries(files)) {
    if (bytes === null) mkdirSync(join(folder, name));
    else writeFileSync(join(folder, name), bytes);
  }
  return folder;
}

const choose = async (page, folder, names) => (await page.$('#files')).uploadFile(...names.map((name) => join(folder, name)));
const utf16 = (text) => Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(text, 'utf16le')]);
const visibleEntries = (page) => page.$$eval('#results .entry', (items) => items.filter((item) => item.offsetParent !== null)
  .map((item) => item.dataset.file));

test('twenty files: three with warnings counted and filtered apart, each warning with a thing to do, a plain entry compact', async () => {
  const files = {};
  for (let i = 0; i < 16; ++i) files[`plain${String(i).padStart(2, '0')}.csv`] = lines(`K${i},V${i}\r\n`);
  Object.assign(files, {
    'lf-only.csv': lines('NAME,Pump\nID,7\n'),
    'utf16.csv': utf16('KEY,value\r\nOTHER,more\r\n'),
    'cr-only.csv': lines('NAME,Pump\rID,7\rTYPE,A\r'),
    'notes.txt': lines('AB,CD\r\n'),
  });
  const folder = folderOf(files);
  const { page, problems } = await openPage({ scripts: [[recordStatus]] });
  await page.setViewport({ width: 1280, height: 900 });
  await choose(page, folder, Object.keys(files));
  const shown = await results(page, 20);
  await page.waitForFunction(() => window.statusSaid.at(-1) === '16 converted, 3 with warnings, 1 failed.', { polling: 50 });
  await untilSummary(page, '16 converted, 3 with warnings, 1 failed');
  const byName = Object.fromEntries(shown.map((entry) => [entry.name, entry]));
  assert.deepEqual(byName['lf-only.csv'].warnings, ['lf-alone']);
  assert.deepEqual(byName['utf16.csv'].warnings, ['wide']);
  assert.deepEqual(byName['cr-only.csv'].warnings, ['cr-alone']);
  assert.equal(byName['cr-only.csv'].message, 'Converted into cr-only.stp, with 1 warning:');
  // Each warning says what happened, then one thing to do.
  const said = await page.$$eval('.entry[data-state="warned"] .notes li', (items) => items.map((item) => item.textContent));
  assert.equal(said.length, 3);
  for (const words of said) assert.match(words, /: .+\. (Save|Remove)[^.]*convert it again\.$/, words);
  // The filter shows exactly those three; the other filter exactly the failure.
  await page.click('#only-warnings');
  assert.deepEqual((await visibleEntries(page)).sort(), ['cr-only.csv', 'lf-only.csv', 'utf16.csv']);
  await page.click('#only-failures');
  assert.deepEqual(await visibleEntries(page), ['notes.txt']);
  await page.click('#only-failures');
  // A plainly converted entry is compact, its output and lines passed over one click away.
  const box = await page.$eval('.entry[data-file="plain00.csv"]', (item) => item.getBoundingClientRect().height);
  assert.ok(box <= 120, `a plain entry is ${box} px tall`);
  assert.equal(await page.$eval('.entry[data-file="plain00.csv"] .details', (details) => details.hidden), true);
  await page.click('.entry[data-file="plain00.csv"] button.details-toggle');
  assert.equal(await page.$eval('.entry[data-file="plain00.csv"] button.details-toggle', (button) => button.getAttribute('aria-expanded')), 'true');
  assert.equal(await page.$eval('.entry[data-file="plain00.csv"] pre.preview', (pre) => pre.offsetParent !== null), true);
  assert.deepEqual(problems, []);
  await page.close();
});

test('leaving with converted files neither downloaded nor in a .zip asks first; once they are, it does not', async () => {
  const folder = folderOf({ 'one.csv': lines('AB,CD\r\n'), 'two.csv': lines('EF,GH\r\n') });
  const { page, problems } = await openPage();
  await choose(page, folder, ['one.csv', 'two.csv']);
  await results(page, 2);
  // A person's touch, without which a browser asks nothing as a page is left.
  await page.mouse.click(2, 2);
  const asked = new Promise((resolve) => page.once('dialog', async (dialog) => {
    resolve(dialog.type());
    await dialog.dismiss();
  }));
  await page.close({ runBeforeUnload: true });
  assert.equal(await Promise.race([asked, once(page, 'close').then(() => 'left without a question')]), 'beforeunload');
  assert.equal(page.isClosed(), false);
  // Both in a .zip, downloaded: the page goes without a question.
  await page.click('#zip');
  await page.waitForSelector('#zip-link');
  let questions = 0;
  page.on('dialog', async (dialog) => {
    ++questions;
    await dialog.accept();
  });
  const closed = once(page, 'close');
  await page.close({ runBeforeUnload: true });
  await closed;
  assert.equal(questions, 0);
  assert.deepEqual(problems, []);
});

test('a .stp chosen as input is told it is converted already, and a folder chosen as a file that it is a folder', async () => {
  const folder = folderOf({ 'values.stp': lines('KEY\tvalue\r\n'), twenty: null });
  writeFileSync(join(folder, 'twenty', 'inside.csv'), lines('AB,CD\r\n'));
  const { page, problems } = await openPage();
  await choose(page, folder, ['values.stp', 'twenty']);
  const shown = await results(page, 2);
  assert.equal(shown[0].message, 'FAILED TO RECOGNIZE FILE TYPE: STP');
  assert.match(shown[0].todo, /^It is a converted file already: choose the file it was converted from/);
  assert.doesNotMatch(shown[0].todo, /Rename/);
  assert.equal(shown[1].message, 'FAILED TO OPEN FILE: twenty');
  assert.match(shown[1].todo, /^It is a folder, not a file: choose it with "Choose a folder"/);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a folder holds no .stp of a file until it is whole; a page closed part-way leaves none, and the next run leaves exactly inputs and outputs', async (t) => {
  const big = { repeat: 'KEY,a value of some length\r\n', times: 1_500_000 };  // three pieces
  const files = { 'big.csv': big, 'big.stp': lines('an older conversion\r\n'), 'small.typ': lines('AB:CD\r\n') };
  const { page, url } = await servedPage(t, [[withWorkerHook, pauseBeforePiece({ 'big.csv': 2 })]]);
  await writeFolder(page, files);
  await chooseFolder(page);
  await untilPaused(page);
  // Its first piece written, under a name of its own; the older .stp as it was.
  const during = await readFolder(page);
  assert.equal(during.get('big.stp'), digest(lines('an older conversion\r\n')));
  assert.equal([...during.keys()].filter((name) => /^big\.stp\.[0-9a-f]+\.stpconv-part$/.test(name)).length, 1, [...during.keys()].join(' '));
  // The tab closed part-way: the older .stp stays, the new one never came.
  await page.close();
  const { page: next } = await openPage({ url, scripts: [[withChosenFolder]] });
  t.after(() => next.close().catch(() => {}));
  assert.equal((await readFolder(next)).get('big.stp'), digest(lines('an older conversion\r\n')));
  // The folder converted again: the part left behind is gone, every output whole.
  await chooseFolder(next);
  await results(next, 2);
  const bigBytes = Buffer.from(big.repeat.repeat(big.times), 'latin1');
  const expected = new Map([['big.csv', bigBytes], ['small.typ', files['small.typ']]]);
  expected.set(...programOutputBeside('big.csv', bigBytes));
  expected.set(...programOutputBeside('small.typ', files['small.typ']));
  assert.deepEqual(await readFolder(next), new Map([...expected].sort(([a], [b]) => (a < b ? -1 : 1)).map(([name, bytes]) => [name, digest(bytes)])));
});

// The browser hands a page a dropped folder as a handle of the kind the picker gives: here the
// page's own folder stands in for it, as the picker's does in the other tests.
test('a folder dropped on the page is converted in place, as if chosen', async (t) => {
  const { page, problems } = await servedPage(t);
  await writeFolder(page, { 'dropped.csv': lines('AB,CD\r\n'), 'other.typ': lines('EF:GH\r\n') });
  const questions = [];
  page.once('dialog', async (dialog) => {
    questions.push(dialog.message());
    await dialog.accept();
  });
  await page.evaluate(async () => {
    const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle('chosen');
    DataTransferItem.prototype.getAsFileSystemHandle = function () { return Promise.resolve(folder); };
    DataTransferItem.prototype.webkitGetAsEntry = function () { return { isDirectory: true }; };
    const dropped = new DataTransfer();
    dropped.items.add(new File([], 'chosen'));
    // The question blocks the page's thread: the drop is dispatched and left to run.
    setTimeout(() => window.dispatchEvent(new DragEvent('drop', { dataTransfer: dropped, cancelable: true })));
  });
  const shown = await results(page, 2);
  assert.deepEqual(questions, ['Convert 2 files in chosen, writing 2 .stp files beside them?']);
  assert.deepEqual(shown.map((entry) => [entry.name, entry.state]), [['dropped.csv', 'done'], ['other.typ', 'done']]);
  const folder = await readFolder(page);
  assert.ok(folder.has('dropped.stp') && folder.has('other.stp'));
  assert.deepEqual(problems, []);
});

test('stopping a run keeps the list and says what was converted and what was not', async () => {
  const folder = folderOf({
    'a.csv': lines('AB,CD\r\n'), 'big.csv': lines('KEY,a value of some length\r\n'.repeat(1_500_000)),
    'c.csv': lines('EF,GH\r\n'), 'd.typ': lines('IJ:KL\r\n'),
  });
  const { page, problems } = await openPage({ scripts: [[recordStatus], [withWorkerHook, pauseBeforePiece({ 'big.csv': 2 })]] });
  await choose(page, folder, ['a.csv', 'big.csv', 'c.csv', 'd.typ']);
  await untilPaused(page);
  assert.equal(await page.$eval('#stop', (button) => button.hidden), false);
  await page.click('#stop');
  await resume(page);
  await untilSummary(page, '1 converted, 0 failed, 3 not converted');
  const shown = await results(page, 4);
  assert.deepEqual(shown.map((entry) => [entry.name, entry.state]), [['a.csv', 'done'], ['big.csv', 'stopped'], ['c.csv', 'stopped'], ['d.typ', 'stopped']]);
  assert.equal(shown[1].message, 'Not converted: the run was stopped before this file.');
  assert.equal(shown[1].todo, 'Choose it again to convert it.');
  assert.ok((await page.evaluate(() => window.statusSaid)).includes('Stopped: 1 converted, 0 failed, 3 not converted.'));
  assert.equal(await page.$eval('#stop', (button) => button.hidden), true);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a folder: names whose accents are composed apart are two, the question spells its counts, subfolders are hinted at', async (t) => {
  const { page, problems } = await servedPage(t, [[recordStatus]]);
  await writeFolder(page, { 'sub/deeper.csv': lines('AB,CD\r\n') });
  // Nothing to convert, so nothing asked: the folder is chosen, and the status speaks.
  await page.$eval('#folder', (button) => button.click());
  await page.waitForFunction(() => /^chosen holds/.test(document.getElementById('status').textContent), { polling: 50 });
  assert.equal(await page.$eval('#status', (p) => p.textContent),
    'chosen holds no .ztp, .wtw, .typ or .csv file, but its subfolders hold 1: tick "Include subfolders" to convert them.');
  const files = { 'caf\u00e9.csv': lines('NFC,ONE\r\n'), 'cafe\u0301.csv': lines('NFD,TWO\r\n') };
  await writeFolder(page, files);
  const questions = await chooseFolder(page);
  assert.deepEqual(questions, ['Convert 2 files in chosen, writing 2 .stp files beside them?']);
  const shown = await results(page, 2);
  assert.deepEqual(shown.map((entry) => entry.state), ['done', 'done']);
  const folder = await readFolder(page);
  for (const [name, bytes] of Object.entries(files)) {
    const [output, converted] = programOutputBeside(name, bytes);
    assert.equal(folder.get(output), digest(converted), output);
  }
  assert.deepEqual(problems, []);
});

test('the smaller things: an entry heard by its name, one line of results, a TAB called a TAB, and room for a finger on a phone', async () => {
  const folder = folderOf({ 'good.csv': lines('AB,CD\r\n'), 'notes.txt': lines('AB,CD\r\n') });
  const { page, problems } = await openPage();
  await choose(page, folder, ['good.csv', 'notes.txt']);
  await results(page, 2);
  await untilSummary(page, '1 converted, 1 failed');
  // A failed entry is named by its file, not by its button.
  const name = await page.$eval('.entry[data-file="notes.txt"]', (item) => document.getElementById(item.getAttribute('aria-labelledby')).textContent);
  assert.equal(name, 'notes.txt');
  assert.equal(await page.$eval('.entry[data-file="notes.txt"]', (item) => item.firstElementChild.tagName), 'H3');
  // The results are said once on the screen: the status, which says what the summary says, is for a screen reader.
  await page.waitForFunction(() => document.getElementById('status').textContent === '1 converted, 1 failed.', { polling: 50 });
  assert.ok(await page.$eval('#status', (p) => p.getBoundingClientRect().height <= 1));
  // The file input shows no name of its own beside the results: its button is its label.
  assert.ok(await page.$eval('#files', (input) => input.getBoundingClientRect().width <= 1));
  assert.equal(await page.$eval('label[for="files"]', (label) => label.textContent), 'Choose files');
  assert.equal(await page.$eval('.entry[data-file="good.csv"] .tab', (tab) => tab.title), 'a TAB');
  await page.setViewport({ width: 390, height: 844 });
  const small = await page.$$eval('button, a.download, label.button', (targets) => targets
    .filter((target) => target.offsetParent !== null && target.closest('footer') === null)
    .map((target) => [target.textContent.trim().slice(0, 30), target.getBoundingClientRect().height])
    .filter(([, height]) => height < 44));
  assert.deepEqual(small, []);
  assert.deepEqual(problems, []);
  await page.close();
});

