// The page at ease for every person who uses it: thousands of files are one step, and the status
// says once that they are converting and once how it went; focus stays where a keyboard left it;
// the failures filter shows its state; long names wrap on the narrowest screen; the preview says
// what it shows; notes on the input say what its bytes will do; the .zip's names unpack anywhere
// and it shows how far it is; and screenshots of it all at a desktop's width, a phone's and at
// 200 % zoom.
//
// Run by CTest (web/CMakeLists.txt), as page.test.mjs, with the same variables and
// STPCONV_SCREENSHOT.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import {
  downloaded, examples, fflate, lines, openPage, programOn, recordStatus, results, withSlowZip, work,
} from './harness.mjs';

function folderOf(files) {
  const folder = mkdtempSync(join(work, 'ease-'));
  for (const [name, bytes] of Object.entries(files)) writeFileSync(join(folder, name), bytes);
  return folder;
}

async function choose(page, folder, names) {
  await (await page.$('#files')).uploadFile(...names.map((name) => join(folder, name)));
}

// Each of thousands of files converts (the browser's reading of a small file as a stream used to
// hang after about 5,000 of them).
test('10,000 files: each converts, the status speaks as they start and once they are done, and leads to the first failure', async () => {
  const files = {};
  for (let i = 0; i < 10000; ++i) files[i % 3500 === 1750 ? `bad${i}.txt` : `f${String(i).padStart(5, '0')}.csv`] = lines(`K${i},V\r\n`);
  const folder = folderOf(files);
  const { page, problems } = await openPage({ scripts: [[recordStatus]] });
  await choose(page, folder, Object.keys(files));
  await page.waitForFunction(() => document.getElementById('summary-text').textContent === '9,997 converted, 3 failed',
    { timeout: 600000, polling: 1000 });
  assert.deepEqual(await page.evaluate(() => window.statusSaid), ['Converting 10,000 files\u2026', '9,997 converted, 3 failed.']);
  await page.click('#first-failure');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.file), 'bad1750.txt');
  // The End key reaches the last entry, however many chunks of the list were never laid out.
  await page.evaluate(() => document.activeElement.blur());
  await page.keyboard.press('End');
  await page.waitForFunction(() => {
    const items = document.querySelectorAll('#results .entry');
    const box = items[items.length - 1].getBoundingClientRect();
    return box.top >= 0 && box.bottom <= window.innerHeight;
  }, { timeout: 10000, polling: 100 });
  // Scrolled up through a thousand entries at a quick flick's pace, the list shows entries wherever
  // it stops, their chunks laid out as they come into view. (How smoothly: bench/page-many.)
  const shown = await page.evaluate(async () => {
    const seen = [];
    for (let i = 0; i < 1000 && window.scrollY > 0; ++i) {
      window.scrollBy(0, -150);
      await new Promise((resolve) => requestAnimationFrame(resolve));
      if (i % 100 === 99) seen.push(document.elementFromPoint(640, window.innerHeight / 2)?.closest('.entry')?.dataset.file ?? null);
    }
    return seen;
  });
  assert.ok(shown.length >= 9 && shown.every((name) => name !== null), `entries in the middle of the window: ${shown.join(' ')}`);
  assert.deepEqual(problems, []);
  await page.close();
});

test('focus goes to the next entry after a remove or a cancel, and to the list\'s heading when none is left', async () => {
  const folder = folderOf({ 'a.csv': lines('AB,CD\r\n'), 'b.txt': lines('AB,CD\r\n'), 'c.csv': lines('AB,CD\r\n'),
    'big.csv': lines(`AB,${'x'.repeat(1000)}\r\n`.repeat(100000)) });
  const { page, problems } = await openPage();
  await choose(page, folder, ['a.csv', 'b.txt', 'c.csv']);
  await results(page, 3);
  const focused = () => page.evaluate(() => document.activeElement.dataset.file ?? document.activeElement.id);
  const wayToFailure = () => page.$eval('#first-failure', (button) => button.offsetParent !== null);
  assert.equal(await wayToFailure(), true);
  await page.focus('.entry[data-file="b.txt"] button.remove');
  await page.keyboard.press('Enter');
  assert.equal(await focused(), 'c.csv');
  // The summary is brought up to date as soon as the page's thread is free.
  await page.waitForFunction(() => document.getElementById('summary-text').textContent === '2 converted, 0 failed', { timeout: 10000 });
  assert.equal(await wayToFailure(), false, 'a way to the first failure, with none left');
  await page.focus('.entry[data-file="c.csv"] button.remove');
  await page.keyboard.press('Enter');
  assert.equal(await focused(), 'results-heading');
  // A cancel while converting, then all cleared.
  await choose(page, folder, ['big.csv', 'c.csv']);
  await page.waitForSelector('.entry[data-file="c.csv"]');
  await page.focus('.entry[data-file="big.csv"] button.remove');
  await page.keyboard.press('Enter');
  assert.equal(await focused(), 'c.csv');
  await results(page, 2);
  await page.focus('#clear');
  await page.keyboard.press('Enter');
  assert.equal(await focused(), 'results-heading');
  assert.deepEqual(problems, []);
  await page.close();
});

test('the failures filter looks pressed when it is, and says so when no file failed', async () => {
  const folder = folderOf({ 'a.csv': lines('AB,CD\r\n'), 'b.csv': lines('AB,CD\r\n') });
  const { page, problems } = await openPage();
  await choose(page, folder, ['a.csv', 'b.csv']);
  await results(page, 2);
  const look = () => page.$eval('#only-failures', (button) => [button.getAttribute('aria-pressed'), getComputedStyle(button).backgroundColor]);
  const [, unpressed] = await look();
  await page.click('#only-failures');
  const [pressed, pressedColour] = await look();
  assert.equal(pressed, 'true');
  assert.notEqual(pressedColour, unpressed);
  assert.equal(await page.$eval('#no-match', (p) => (p.hidden ? null : p.textContent)), 'No file failed.');
  assert.equal(await page.$eval('#first-failure', (button) => button.offsetParent), null, 'a way to a first failure, with none');
  // The other filter takes its place: one filter at a time.
  await page.click('#only-warnings');
  assert.deepEqual(await page.$$eval('.filter', (buttons) => buttons.map((button) => button.getAttribute('aria-pressed'))), ['false', 'true']);
  assert.equal(await page.$eval('#no-match', (p) => (p.hidden ? null : p.textContent)), 'No file has warnings.');
  await page.click('#only-warnings');
  assert.equal(await page.$eval('#no-match', (p) => p.hidden), true);
  assert.deepEqual(problems, []);
  await page.close();
});

test('long names wrap on a 320 px screen, and on a phone the summary is in view once files are chosen', async () => {
  const long = 'x'.repeat(200);
  const folder = folderOf({ [`${long}.csv`]: lines(`${long},${long}\r\n`), [`${long}.txt`]: lines('AB,CD\r\n'),
    'long-line.csv': lines(`KK,${'v'.repeat(20000)}\r\n`) });
  const { page, problems } = await openPage();
  await page.setViewport({ width: 390, height: 844 });
  await choose(page, folder, [`${long}.csv`, `${long}.txt`, 'long-line.csv']);
  await results(page, 3);
  const inView = await page.$eval('#summary', (summary) => {
    const box = summary.getBoundingClientRect();
    return box.top >= 0 && box.bottom <= window.innerHeight;
  });
  assert.ok(inView, 'the summary is not in view on a phone');
  await page.click('.entry[data-file="long-line.csv"] button.details-toggle');
  for (const width of [390, 320]) {
    await page.setViewport({ width, height: 700 });
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), `the page is wider than ${width} px`);
    // Nor is any text wider than its own box, where a list's chunk would clip it unseen.
    const overflowing = await page.$$eval('#status, #summary-text, #results h3, #results button, #results .state, #results p',
      (elements) => elements.filter((element) => !element.classList.contains('visually-hidden') && element.scrollWidth > element.clientWidth + 1)
        .map((element) => element.outerHTML.slice(0, 80)));
    assert.deepEqual(overflowing, [], `text wider than its box at ${width} px`);
    // The mark that says a cut line goes on is where the preview shows it, not scrolled away.
    const markShown = await page.$eval('.entry[data-file="long-line.csv"] pre.preview', (pre) => {
      const box = pre.getBoundingClientRect();
      const mark = pre.querySelector('.cut').getBoundingClientRect();
      return mark.right <= box.right && mark.bottom <= box.bottom && mark.left >= box.left;
    });
    assert.ok(markShown, `the cut mark is out of view at ${width} px`);
  }
  assert.deepEqual(problems, []);
  await page.close();
});

test('notes on the input: lines ending in LF alone, a NUL, a UTF-8 byte-order mark shown, a UTF-16 file by its mark or its NULs', async () => {
  const wide = (text, bom) => Buffer.concat([Buffer.from(bom ? [0xff, 0xfe] : []), Buffer.from(text, 'utf16le')]);
  const cases = {
    'lf.csv': { bytes: lines('AB,CD\nEF,GH\nIJ,KL\r\n'), notes: ['lf-alone'] },
    'nul.typ': { bytes: lines('AB:C\0D\r\nEF:GH\r\n'), notes: ['nul'] },
    'bom.csv': { bytes: Buffer.from('\ufeffKEY,value\r\n', 'utf8'), notes: ['utf8-bom'], preview: 'BOMKEY\u2192value' },
    'utf16.csv': { bytes: wide('KEY,value\r\nOTHER,more\r\n', true), notes: ['wide'] },
    'utf16-no-mark.csv': { bytes: wide('KEY,value\r\nOTHER,more\r\n', false), notes: ['wide'] },
    'clean.csv': { bytes: lines('AB,CD\r\n'), notes: [] },
  };
  const folder = folderOf(Object.fromEntries(Object.entries(cases).map(([name, c]) => [name, c.bytes])));
  const { page, problems } = await openPage();
  await choose(page, folder, Object.keys(cases));
  const shown = await results(page, Object.keys(cases).length);
  const notes = await page.$$eval('#results .entry', (items) => items.map((li) => Array.from(li.querySelectorAll('.notes li'),
    (note) => [note.dataset.note, note.textContent])));
  for (const [i, [name, c]] of Object.entries(cases).entries()) {
    assert.deepEqual(notes[i].map(([note]) => note), c.notes, name);
    if (c.preview) assert.equal(shown[i].preview, c.preview, name);
  }
  assert.equal(notes[0][0][1], '2 lines end with LF alone: the rules take each line\'s last character for a CR, so each lost a real one. ' +
    'Save the file with Windows line ends (CR LF) and convert it again.');
  assert.match(notes[3][0][1], /^The file is in UTF-16 \(little-endian\), as its byte-order mark says: /);
  assert.match(notes[4][0][1], /^The file is in UTF-16 \(little-endian\), as its NULs show: /);
  // Converted with warnings, the bytes the program's whatever the notes say.
  for (const [name, c] of Object.entries(cases)) assert.equal(shown.find((entry) => entry.name === name).state, c.notes.length > 0 ? 'warned' : 'done', name);
  assert.deepEqual(problems, []);
  await page.close();
});

test('the .zip\'s names unpack anywhere: unique in any case and composition, none Windows cannot hold, each change said', async () => {
  const body = lines('AB,CD\r\n');
  const names = ['caf\u00e9.csv', 'cafe\u0301.typ', 'ratio 1:2.csv', 'CON.csv', 'A.csv', 'a.typ', 'why?.ztp'];
  const folder = folderOf(Object.fromEntries(names.map((name) => [name, body])));
  const { page, problems, downloads } = await openPage();
  await choose(page, folder, names);
  await results(page, names.length);
  await page.click('#zip');
  const zip = fflate.unzipSync(new Uint8Array(await downloaded(downloads, 'stpconv.zip')));
  assert.deepEqual(Object.keys(zip).sort(), ['A.stp', '_CON.stp', 'a (2).stp', 'caf\u00e9.stp', 'cafe\u0301 (2).stp', 'ratio 1_2.stp', 'why_.stp'].sort());
  const said = await page.$$eval('#results .entry', (items) => Object.fromEntries(items.map((li) => [li.dataset.file,
    li.querySelector('.zip-name')?.textContent ?? null])));
  assert.deepEqual(said, {
    'caf\u00e9.csv': null,
    'cafe\u0301.typ': 'In the .zip as cafe\u0301 (2).stp: caf\u00e9.stp is in it too, the same name to Windows and macOS.',
    'ratio 1:2.csv': 'In the .zip as ratio 1_2.stp: Windows cannot hold : in a name.',
    'CON.csv': 'In the .zip as _CON.stp: Windows keeps the name CON for a device.',
    'A.csv': null,
    'a.typ': 'In the .zip as a (2).stp: A.stp is in it too, the same name to Windows and macOS.',
    'why?.ztp': 'In the .zip as why_.stp: Windows cannot hold ? in a name.',
  });
  assert.ok(Buffer.from(zip['ratio 1_2.stp']).equals(programOn('ratio 1:2.csv', body).output));
  assert.deepEqual(problems, []);
  await page.close();
});

test('the .zip shows how far it is and the time left', async () => {
  // Five files, each added 400 ms after the one before: past a second, the pace so far tells the time left.
  const names = ['a.csv', 'b.csv', 'c.csv', 'd.csv', 'e.csv'];
  const folder = folderOf(Object.fromEntries(names.map((name) => [name, lines('AB,CD\r\n')])));
  const { page, problems } = await openPage({ beforeLoad: withSlowZip, beforeLoadArgs: [[400]] });
  await choose(page, folder, names);
  await results(page, names.length);
  await page.click('#zip');
  await page.waitForFunction(() => /^\d+ % \u2013 about \d+ s left$/.test(document.getElementById('zip-progress-text')?.textContent ?? ''),
    { timeout: 60000, polling: 50 });
  await page.waitForSelector('#zip-link', { timeout: 120000 });
  assert.equal(await page.$('#zip-progress-text'), null);
  assert.deepEqual(problems, []);
  await page.close();
});

// Ten files, one failing and one with a note, at a desktop's width, a phone's and at 200 % zoom;
// in the build's folder, beside page.png.
test('screenshots after converting ten files, one failing, one with a note', async () => {
  const files = Object.fromEntries(Object.entries(examples).map(([name, bytes]) => [name, bytes]));
  Object.assign(files, {
    'Temperaturmessung_K\u00fchlhaus_3.csv': lines('Sensor,Wert\r\nT1,4.2\r\nT2,3.9\r\n'),
    'bare-line-ends.csv': lines('AB,CD\nEF,GH\n'),
    'notes.txt': lines('not a format\r\n'),
    'long.typ': lines(`KEY:${'v'.repeat(5000)}\r\n`),
    'alarms-2.wtw': lines('ALARM\r\nTank 4\r\n\r\nRESET\r\n\r\n'),
    'empty.ztp': Buffer.alloc(0),
  });
  const folder = folderOf(files);
  const { page, problems } = await openPage();
  await page.setViewport({ width: 1280, height: 900 });
  await choose(page, folder, Object.keys(files));
  assert.equal((await results(page, 10)).filter((entry) => entry.state === 'failed').length, 1);
  const shot = process.env.STPCONV_SCREENSHOT;
  if (shot) {
    // A whole page at once: every chunk of the list drawn, as scrolling through it draws each.
    await page.$$eval('#results .chunk', (chunks) => chunks.forEach((chunk) => { chunk.style.contentVisibility = 'visible'; }));
    mkdirSync(join(shot, '..'), { recursive: true });
    await page.screenshot({ path: shot.replace(/\.png$/, '-1280.png'), fullPage: true });
    await page.setViewport({ width: 390, height: 844 });
    await page.screenshot({ path: shot.replace(/\.png$/, '-390.png'), fullPage: true });
    await page.setViewport({ width: 640, height: 450, deviceScaleFactor: 2 });  // 1280 px at 200 %
    await page.screenshot({ path: shot.replace(/\.png$/, '-zoom200.png'), fullPage: true });
    await page.setViewport({ width: 390, height: 844 });
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
    await page.screenshot({ path: shot.replace(/\.png$/, '-390-dark.png'), fullPage: true });
  }
  assert.deepEqual(problems, []);
  await page.close();
});
