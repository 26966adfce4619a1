// Times the page converting the same inputs as the program, in alternating rounds (program, page,
// copy, program, page, copy ...): the program writing its .stp file, the page from the moment the
// file is handed to it until its .stp is ready to download, and the browser's plain copy, the
// floor for a page of this shape: a worker that reads the file with the page's own reader and
// stores each piece as a Blob, as the page stores its output, converting nothing. The figures are
// the medians of the rounds' ratios page / program and page / copy, with their spread; the page's
// time is broken down into reading the File, converting in the module, and making the Blob, as its
// worker measures them.
//
// Usage: node page_speed.mjs PAGE PROGRAM NODE_MODULES PAIRS INPUT...   (bench/page-speed runs it)
import { spawnSync } from 'node:child_process';
import { readFileSync, unlinkSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { basename, dirname, join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const [pagePath, program, nodeModules, pairsText, ...inputs] = process.argv.slice(2);
const pairs = Number(pairsText);
const puppeteer = createRequire(join(resolve(nodeModules), 'index.js'))('puppeteer-core');

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const spread = (values) => (Math.max(...values) - Math.min(...values)) / 2 / median(values);

function runProgram(input) {
  const output = input.replace(/\.[^.]*$/, '.stp');
  try {
    unlinkSync(output);
  } catch {}
  const started = process.hrtime.bigint();
  const run = spawnSync(resolve(program), [basename(input)], { cwd: dirname(input), stdio: ['ignore', 'ignore', 'inherit'] });
  if (run.status !== 0) throw new Error(`${program} failed on ${input}`);
  return Number(process.hrtime.bigint() - started) / 1e9;
}

// The plain copy's page: a file input, and a worker that reads each file chosen with the page's
// PieceReader and keeps every piece as a Blob, then hands on one Blob of them all, as the page does.
function writeCopyPage(folder) {
  const worker = `${readFileSync(new URL('../web/piece_reader.js', import.meta.url), 'utf8')}
self.onmessage = async ({ data: file }) => {
  const started = performance.now();
  const timings = { readMs: 0, blobMs: 0, totalMs: 0, moduleMemoryBytes: 0 };
  const pieces = new PieceReader(file);
  const parts = [];
  for (;;) {
    const reading = performance.now();
    const bytes = await pieces.next();
    timings.readMs += performance.now() - reading;
    if (bytes === null) throw new Error('the file cannot be read');
    if (bytes.length === 0) break;
    const storing = performance.now();
    parts.push(new Blob([bytes]));
    timings.blobMs += performance.now() - storing;
  }
  const storing = performance.now();
  const blob = new Blob(parts, { type: 'application/octet-stream' });
  timings.blobMs += performance.now() - storing;
  timings.totalMs = performance.now() - started;
  postMessage({ blob, timings });
};`;
  const page = `<!doctype html><meta charset="utf-8"><title>copy</title>
<input type="file" id="files"><ul id="results"></ul>
<script type="text/plain" id="worker-source">${worker}</script>
<script>
const worker = new Worker(URL.createObjectURL(new Blob([document.getElementById('worker-source').textContent])));
document.getElementById('files').onchange = (event) => worker.postMessage(event.target.files[0]);
const item = document.createElement('li');
worker.onerror = () => {
  item.dataset.state = 'failed';
  document.getElementById('results').append(item);
};
worker.onmessage = ({ data }) => {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(data.blob);
  item.append(link);
  item.dataset.timings = JSON.stringify(data.timings);
  item.dataset.state = 'done';
  document.getElementById('results').append(item);
};
</script>`;
  if (worker.toLowerCase().includes('</script')) throw new Error('the reader holds </script');
  const path = join(folder, 'copy.html');
  writeFileSync(path, page);
  return path;
}

async function runPage(browser, pagePath, input) {
  const page = await browser.newPage();
  await page.goto(pathToFileURL(resolve(pagePath)).href);
  const chooser = await page.$('#files');
  const started = process.hrtime.bigint();
  await chooser.uploadFile(input);
  await page.waitForFunction(() => ['done', 'failed'].includes(document.querySelector('#results > li')?.dataset.state),
    { timeout: 600000, polling: 20 });
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  if (await page.$eval('#results > li', (li) => li.dataset.state) !== 'done') {
    throw new Error(`${basename(pagePath)} failed on ${input}`);
  }
  const timings = await page.$eval('#results > li', (li) => JSON.parse(li.dataset.timings));
  await page.close();
  return { seconds, ...timings };
}

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--no-first-run', '--disable-sync',
    '--disable-background-networking', '--disable-component-update'],
});
const copyPath = writeCopyPage(dirname(resolve(inputs[0])));
const rows = [];
for (const input of inputs) {
  const programRuns = [];
  const pageRuns = [];
  const copyRuns = [];
  // Once each first, so that none pays for a cold cache alone.
  runProgram(input);
  await runPage(browser, pagePath, input);
  await runPage(browser, copyPath, input);
  for (let i = 0; i < pairs; ++i) {
    programRuns.push(runProgram(input));
    pageRuns.push(await runPage(browser, pagePath, input));
    copyRuns.push(await runPage(browser, copyPath, input));
  }
  const ratios = pageRuns.map((run, i) => run.seconds / programRuns[i]);
  const copyRatios = pageRuns.map((run, i) => run.seconds / copyRuns[i].seconds);
  rows.push({
    input: basename(input),
    program: median(programRuns),
    page: median(pageRuns.map((run) => run.seconds)),
    copy: median(copyRuns.map((run) => run.seconds)),
    ratio: median(ratios),
    spread: spread(ratios),
    copyRatio: median(copyRatios),
    copySpread: spread(copyRatios),
    copyRead: median(copyRuns.map((run) => run.readMs / 1000)),
    copyBlob: median(copyRuns.map((run) => run.blobMs / 1000)),
    readFile: median(pageRuns.map((run) => run.readMs / 1000)),
    blob: median(pageRuns.map((run) => run.blobMs / 1000)),
    module: median(pageRuns.map((run) => (run.totalMs - run.readMs - run.blobMs) / 1000)),
    worker: median(pageRuns.map((run) => run.totalMs / 1000)),
    memory: Math.max(...pageRuns.map((run) => run.moduleMemoryBytes)),
  });
  process.stderr.write(`${basename(input)}: page / program ${rows.at(-1).ratio.toFixed(2)}, ` +
    `page / copy ${rows.at(-1).copyRatio.toFixed(2)}\n`);
}
await browser.close();

console.log(`${pairs} rounds per input, the page and the copy in headless Chromium; times are medians in seconds.\n`);
console.log('| input | program s | page s | copy s | page / program | page / copy | page: reading the File | converting (module) | making the Blob | rest (page, messages) | copy: reading | copy: making the Blob | module memory |');
console.log('|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|');
const percent = (value) => `±${Math.round(100 * value)} %`;
for (const r of rows) {
  console.log(`| ${r.input} | ${r.program.toFixed(3)} | ${r.page.toFixed(3)} | ${r.copy.toFixed(3)} | ` +
    `${r.ratio.toFixed(2)} ${percent(r.spread)} | ${r.copyRatio.toFixed(2)} ${percent(r.copySpread)} | ` +
    `${r.readFile.toFixed(3)} | ${r.module.toFixed(3)} | ${r.blob.toFixed(3)} | ${(r.page - r.worker).toFixed(3)} | ` +
    `${r.copyRead.toFixed(3)} | ${r.copyBlob.toFixed(3)} | ${(r.memory / 1048576).toFixed(0)} MiB |`);
}
