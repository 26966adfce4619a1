// What the page's tests share: Chromium, driven by puppeteer-core, with the page opened from disk
// or from a local address; the Linux program to compare with; the page's results as it shows them;
// workers replaced or given hooks; and a folder of the page's own (the origin-private file
// system) standing in for one the user chooses.
//
// The tests are run by CTest (web/CMakeLists.txt), which sets STPCONV_PAGE, STPCONV_NATIVE (the
// Linux program), STPCONV_NODE_MODULES and CHROMIUM.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before } from 'node:test';
import { pathToFileURL } from 'node:url';

export const require = createRequire(join(process.env.STPCONV_NODE_MODULES, 'index.js'));
const puppeteer = require('puppeteer-core');
export const fflate = require('fflate');
const axeSource = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

export const work = mkdtempSync(join(tmpdir(), 'stpconv-page-'));
let browser;

before(async () => {
  browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--no-first-run', '--disable-sync',
      '--disable-background-networking', '--disable-component-update'],
  });
});

after(async () => {
  await browser?.close();
  rmSync(work, { recursive: true, force: true });
});

// The page, opened from disk, refusing every request outside file:, data: and blob:, and
// saving downloads into a folder of its own.
// `beforeLoad` (given `beforeLoadArgs`) runs before the page's own script, and so does each
// [function, ...arguments] of `scripts`.
export async function openPage({
  beforeLoad, beforeLoadArgs = [], scripts = [], url = pathToFileURL(process.env.STPCONV_PAGE).href,
} = {}) {
  const page = await browser.newPage();
  if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad, ...beforeLoadArgs);
  for (const [script, ...args] of scripts) await page.evaluateOnNewDocument(script, ...args);
  const problems = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error}`));
  page.on('console', (message) => {
    if (message.type() === 'error' || message.type() === 'warning') problems.push(`console: ${message.text()}`);
  });
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    if (/^(file|data|blob):/.test(request.url()) || request.url() === url) {
      request.continue();
    } else {
      problems.push(`request: ${request.url()}`);
      request.abort();
    }
  });
  const downloads = mkdtempSync(join(work, 'downloads-'));
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await page.setViewport({ width: 1000, height: 900 });
  await page.goto(url);
  return { page, problems, downloads };
}

// A second tab of the same page, to change its folder while the first one waits.
export async function secondTab(url) {
  const page = await browser.newPage();
  await page.goto(url);
  return page;
}

// What axe-core finds wrong with the page as it stands, and what it leaves for a person to review.
export async function axeViolations(page) {
  await page.evaluate(axeSource);
  return page.evaluate(async () => {
    // Entries off the screen are laid out only once near it (content-visibility): axe judges
    // colours where things are drawn, so every entry is drawn for it.
    for (const chunk of document.querySelectorAll('#results .chunk')) chunk.style.contentVisibility = 'visible';
    const found = await window.axe.run(document);
    const said = (kind) => (v) => `${kind}${v.id}: ${v.help} (${v.nodes.map((n) => `${n.target} ${n.any[0]?.message ?? ''}`).join(', ')})`;
    return [...found.violations.map(said('')), ...found.incomplete.map(said('to review: '))];
  });
}

// Waits until every entry has finished converting; returns what each shows.
export async function results(page, count) {
  await page.waitForFunction((n) => {
    const items = document.querySelectorAll('#results .entry');
    return items.length === n && Array.from(items).every((li) => li.dataset.state !== 'converting');
  }, { timeout: 300000, polling: 100 }, count);
  return page.$$eval('#results .entry', (items) => items.map((li) => {
    // Its details, made when first shown, shown for the reading and closed again.
    const toggle = li.querySelector('button.details-toggle[aria-expanded="false"]');
    toggle?.click();
    toggle?.click();
    // Text as shown: a TAB's arrow, which the style draws, as the character it is.
    const shown = (node) => {
      if (!node) return '';
      const copy = node.cloneNode(true);
      for (const tab of copy.querySelectorAll('.tab')) tab.replaceWith('\u2192');
      return copy.textContent;
    };
    const link = li.querySelector('a.download');
    return {
      name: li.dataset.file,
      state: li.dataset.state,
      what: li.dataset.what ?? null,
      message: li.querySelector('.state').textContent,
      todo: li.querySelector('.what-to-do')?.textContent ?? null,
      note: li.querySelector('.note')?.textContent ?? null,
      download: link?.getAttribute('download') ?? null,
      href: link?.getAttribute('href') ?? null,
      passedOver: Number(li.querySelector('.passed-count')?.dataset.passedOver ?? NaN),
      lines: Array.from(li.querySelectorAll('tr[data-line]'), (row) => `${row.dataset.line}=${row.dataset.reason}`),
      lineTexts: Array.from(li.querySelectorAll('tr[data-line] .line-text'), shown),
      preview: shown(li.querySelector('pre.preview')),
      variant: li.dataset.variant,
      previewHeading: li.querySelector('pre.preview')?.previousElementSibling?.textContent ?? '',
      size: link ? link.textContent + (li.querySelector('.actions .size')?.textContent ?? '') : '',
      warnings: Array.from(li.querySelectorAll('.notes li'), (note) => note.dataset.note),
      lineNumbers: Array.from(li.querySelectorAll('tr[data-line] td:first-child'), (cell) => cell.textContent),
      whys: Array.from(li.querySelectorAll('tr[data-line] td:last-child'), (cell) => cell.textContent),
    };
  }));
}

// Waits until the entries are `expected`, each [name, state] in the list's order: the effect of
// an action that changes entries already shown (a restart, a file chosen again).
export async function untilStates(page, expected) {
  await page.waitForFunction((want) => JSON.stringify(Array.from(document.querySelectorAll('#results .entry'),
    (item) => [item.dataset.file, item.dataset.state])) === want, { timeout: 300000, polling: 50 }, JSON.stringify(expected));
}

// Waits until the summary says `text`.
export async function untilSummary(page, text) {
  await page.waitForFunction((want) => !document.getElementById('summary').hidden
    && document.getElementById('summary-text').textContent === want, { timeout: 300000, polling: 50 }, text);
}

// Waits until the browser has saved `name` whole in `folder`, and returns its bytes.
export async function downloaded(folder, name) {
  const path = join(folder, name);
  for (let waited = 0; waited < 60000; waited += 50) {
    if (existsSync(path) && !readdirSync(folder).some((file) => file.endsWith('.crdownload'))) {
      return readFileSync(path);
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`${name} was never downloaded (the folder holds: ${readdirSync(folder).join(', ')})`);
}

// The Linux program on the same file: its output file (when it wrote one) and what it printed.
export function programOn(name, bytes) {
  const folder = mkdtempSync(join(work, 'program-'));
  writeFileSync(join(folder, name), bytes);
  const run = spawnSync(process.env.STPCONV_NATIVE, [name], { cwd: folder, input: '', maxBuffer: 1 << 30 });
  assert.equal(run.status, 0);
  const outputs = readdirSync(folder).filter((file) => file.endsWith('.stp'));
  const output = outputs.length === 1 ? readFileSync(join(folder, outputs[0])) : null;
  rmSync(folder, { recursive: true, force: true });
  return { output, outputName: outputs.length === 1 ? outputs[0] : null, stdout: run.stdout };
}

// The program's output for the file at PATH in a folder (slashes between its parts), under the name
// the program gives it beside its input.
export function programOutputBeside(path, bytes) {
  const { output, outputName } = programOn(path.split('/').at(-1), bytes);
  return [path.slice(0, path.lastIndexOf('/') + 1) + outputName, output];
}

// Run before the page's own script: notes each text the status takes, in window.statusSaid, so
// that a test sees what it said however soon it said something else.
export function recordStatus() {
  window.statusSaid = [];
  document.addEventListener('DOMContentLoaded', () => {
    const status = document.getElementById('status');
    new MutationObserver(() => window.statusSaid.push(status.textContent)).observe(status, { childList: true, characterData: true, subtree: true });
  });
}

// Run before the page's own script: its converter is started with WebAssembly.validate answering
// false, as in an engine without WebAssembly SIMD, whose probe for it fails.
export function withoutSimd() {
  const RealWorker = window.Worker;
  let converter = true;  // the first worker the page starts; the zip worker comes later
  window.Worker = function Worker(url, options) {
    if (converter) {
      const source = document.getElementById('worker-source').textContent;
      url = URL.createObjectURL(new Blob(['WebAssembly.validate = () => false;\n', source], { type: 'text/javascript' }));
    }
    converter = false;
    return new RealWorker(url, options);
  };
}

// Run before the page's own script, given `which`: the page's `which`th worker (1 its converter,
// 2 its zip worker, in the order the page starts them) is one that throws as it starts.
export function withBrokenWorker(which) {
  const RealWorker = window.Worker;
  let started = 0;
  window.Worker = function Worker(url, options) {
    if (++started === which) url = URL.createObjectURL(new Blob(['throw new Error("broken on purpose")']));
    return new RealWorker(url, options);
  };
}

// Run before the page's own script, given `delays`: the page's zip workers, the first, the second
// and so on, wait delays[0], delays[1]... milliseconds before each file they add (none where the
// list has no number), so that a test sees a .zip being made however fast the machine.
export function withSlowZip(delays) {
  const RealWorker = window.Worker;
  let started = 0;
  let zips = 0;
  window.Worker = function Worker(url, options) {
    // The page's first worker is its converter; the zip workers come later.
    if (++started > 1) {
      const delay = delays[zips++];
      if (delay !== undefined) {
        const source = document.getElementById('zip-worker-source').textContent;
        const slow = `const addNow = ZipWriter.prototype.add;
          ZipWriter.prototype.add = async function (...args) {
            await new Promise((resolve) => setTimeout(resolve, ${delay}));
            return addNow.apply(this, args);
          };`;
        url = URL.createObjectURL(new Blob([source, '\n', slow], { type: 'text/javascript' }));
      }
    }
    return new RealWorker(url, options);
  };
}

// Run before the page's own script, given a hook's source: the page's first converter runs the
// hook after its own source (where the worker's names, PieceReader and its module among them,
// are in reach). What the hook posts as {kind: 'test-…'} is noted in window.testEvents, and
// window.testConverter is that converter, to post to the hook. A converter started again later
// runs without it.
export function withWorkerHook(hook) {
  const RealWorker = window.Worker;
  let first = true;
  window.testEvents = [];
  window.Worker = function Worker(url, options) {
    if (!first) return new RealWorker(url, options);
    first = false;
    const source = document.getElementById('worker-source').textContent;
    // replaceInModule(name, (original, module) => replacement) puts a function of the converter's
    // module in place of one it exports (which the module's own first call would otherwise put
    // back), in every module the converter makes from then on.
    const helpers = `function replaceInModule(name, replace) {
      const make = makeModule;
      makeModule = (settings) => make(settings).then((stpconv) => {
        const replacement = replace(stpconv[name], stpconv);
        Object.defineProperty(stpconv, name, { get: () => replacement, set: () => {} });
        return stpconv;
      });
    }`;
    const worker = new RealWorker(URL.createObjectURL(new Blob([source, '\n', helpers, '\n', hook], { type: 'text/javascript' })), options);
    worker.addEventListener('message', ({ data }) => {
      if (String(data?.kind).startsWith('test-')) window.testEvents.push(data.kind);
    });
    window.testConverter = worker;
    return worker;
  };
}

// A hook for withWorkerHook: the converter waits before reading the `call`th piece of each file
// named in `pauses` ({name: call}; the first piece is read by the first call, the end by the call
// after the last piece), says {kind: 'test-paused'}, and goes on when the page posts
// {testResume: true}.
export function pauseBeforePiece(pauses) {
  return `(() => {
    const pauses = ${JSON.stringify(pauses)};
    const waiting = [];
    const take = self.onmessage;
    self.onmessage = (event) => (event.data.testResume ? waiting.shift()?.() : take(event));
    const next = PieceReader.prototype.next;
    PieceReader.prototype.next = async function () {
      this.testCalls = (this.testCalls ?? 0) + 1;
      if (pauses[this.file.name] === this.testCalls) {
        postMessage({ kind: 'test-paused' });
        await new Promise((resolve) => waiting.push(resolve));
      }
      return next.call(this);
    };
  })();`;
}

// Waits until the converter has paused `count` times in all.
export async function untilPaused(page, count = 1) {
  await page.waitForFunction((n) => window.testEvents.filter((kind) => kind === 'test-paused').length >= n,
    { timeout: 120000, polling: 50 }, count);
}

export async function resume(page) {
  await page.evaluate(() => window.testConverter.postMessage({ testResume: true }));
}

export function lines(...texts) {
  return Buffer.from(texts.join(''), 'latin1');
}

// Text as the page shows it: the control characters these tests use, by name, and a TAB as an arrow.
export function shownAs(text) {
  return text.replace(/\r/g, 'CR').replace(/\0/g, 'NUL').replace(/\t/g, '\u2192');
}

export const examples = Object.fromEntries(['values.csv', 'settings.typ', 'events.ztp', 'alarms.wtw']
  .map((name) => [name, readFileSync(join(import.meta.dirname, '..', '..', 'examples', name))]));

// The page from a local address, where the browser gives pages a folder of their own (the
// origin-private file system), and its folder "chosen" standing for the one the picker would
// give; `scripts` run before the page's own, as openPage's. Ends with the test.
export async function servedPage(t, scripts = []) {
  const html = readFileSync(process.env.STPCONV_PAGE);
  const server = createServer((request, response) => response.end(html));
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => server.close());
  const url = `http://127.0.0.1:${server.address().port}/stpconv.html`;
  const opened = await openPage({ url, scripts: [[withChosenFolder], ...scripts] });
  t.after(() => opened.page.close().catch(() => {}));  // the test may have closed it
  return { ...opened, url };
}

// Run before the page's own script: the picker gives the page's folder "chosen".
export function withChosenFolder() {
  window.showDirectoryPicker = async () => (await navigator.storage.getDirectory()).getDirectoryHandle('chosen', { create: true });
}

// Writes files into the page's folder "chosen", by path: each the bytes given, or
// {repeat: text, times: n} for a large one made in the page.
export async function writeFolder(page, files) {
  const given = Object.entries(files).map(([path, bytes]) => [path, Buffer.isBuffer(bytes) ? bytes.toString('base64') : bytes]);
  await page.evaluate(async (entries) => {
    const root = await (await navigator.storage.getDirectory()).getDirectoryHandle('chosen', { create: true });
    for (const [path, content] of entries) {
      const parts = path.split('/');
      let folder = root;
      for (const part of parts.slice(0, -1)) folder = await folder.getDirectoryHandle(part, { create: true });
      const writable = await (await folder.getFileHandle(parts.at(-1), { create: true })).createWritable();
      if (typeof content === 'string') {
        await writable.write(Uint8Array.from(atob(content), (c) => c.charCodeAt(0)));
      } else {
        const block = new TextEncoder().encode(content.repeat.repeat(Math.max(1, Math.floor((1 << 20) / content.repeat.length))));
        const size = content.repeat.length * content.times;
        const blocks = Array(Math.floor(size / block.length)).fill(block);
        await writable.write(new Blob([...blocks, block.subarray(0, size % block.length)]));
      }
      await writable.close();
    }
  }, given);
}

export async function removeFromFolder(page, path) {
  await page.evaluate(async (parts) => {
    let folder = await (await navigator.storage.getDirectory()).getDirectoryHandle('chosen');
    for (const part of parts.slice(0, -1)) folder = await folder.getDirectoryHandle(part);
    await folder.removeEntry(parts.at(-1));
  }, path.split('/'));
}

// What the page's folder "chosen" holds, every file read back: path -> the SHA-256 of its bytes,
// in hex (a large file need not cross to the test whole).
export async function readFolder(page) {
  const held = await page.evaluate(async () => {
    const found = [];
    // A file the page is writing (a part file mid-conversion) may change between taking its
    // snapshot and reading it, which the browser refuses: it is read again once it holds still.
    async function bytesOf(handle) {
      for (let attempt = 1; ; ++attempt) {
        try {
          return await (await handle.getFile()).arrayBuffer();
        } catch (error) {
          if (error.name !== 'NotReadableError' || attempt === 100) throw error;
          await new Promise((resolve) => setTimeout(resolve, 20));
        }
      }
    }
    async function walk(folder, prefix) {
      for await (const [name, handle] of folder.entries()) {
        if (handle.kind === 'directory') {
          await walk(handle, `${prefix}${name}/`);
        } else {
          const hash = new Uint8Array(await crypto.subtle.digest('SHA-256', await bytesOf(handle)));
          found.push([`${prefix}${name}`, Array.from(hash, (byte) => byte.toString(16).padStart(2, '0')).join('')]);
        }
      }
    }
    await walk(await (await navigator.storage.getDirectory()).getDirectoryHandle('chosen', { create: true }), '');
    return found;
  });
  return new Map(held.sort(([a], [b]) => (a < b ? -1 : 1)));
}

// The SHA-256 of `bytes`, in hex, as readFolder gives it.
export function digest(bytes) {
  return createHash('sha256').update(bytes).digest('hex');
}

// Chooses the folder, answering the page's question with await answer(question), which may change
// the folder meanwhile; the question asked, once it has been.
export async function chooseFolder(page, answer = async () => true) {
  const questions = [];
  const answered = new Promise((resolve) => {
    page.once('dialog', async (dialog) => {
      questions.push(dialog.message());
      if (await answer(dialog.message())) await dialog.accept();
      else await dialog.dismiss();
      resolve();
    });
  });
  // The question blocks the page's thread: the button is clicked from inside the page.
  await page.$eval('#folder', (button) => button.click());
  await answered;
  await page.waitForFunction(() => !/^Looking for /.test(document.getElementById('status').textContent), { polling: 50 });
  return questions;
}
