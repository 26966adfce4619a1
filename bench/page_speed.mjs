// Times the page converting the same inputs as the program, in alternating pairs (program, page,
// program, page ...): the program writing its .stp file, the page from the moment the file is
// handed to it until its .stp is ready to download. The figure is the median of the pair ratios
// page / program, with their spread; the page's time is broken down into reading the File,
// converting in the module, and making the Blob, as its worker measures them.
//
// Usage: node page_speed.mjs PAGE PROGRAM NODE_MODULES PAIRS INPUT...   (bench/page-speed runs it)
import { spawnSync } from 'node:child_process';
import { unlinkSync } from 'node:fs';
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

async function runPage(browser, input) {
  const page = await browser.newPage();
  await page.goto(pathToFileURL(resolve(pagePath)).href);
  const chooser = await page.$('#files');
  const started = process.hrtime.bigint();
  await chooser.uploadFile(input);
  await page.waitForFunction(() => document.querySelector('#results > li')?.dataset.state === 'done',
    { timeout: 600000, polling: 20 });
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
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
const rows = [];
for (const input of inputs) {
  const programRuns = [];
  const pageRuns = [];
  runProgram(input);
  await runPage(browser, input);  // once each first, so that neither pays for a cold cache alone
  for (let i = 0; i < pairs; ++i) {
    programRuns.push(runProgram(input));
    pageRuns.push(await runPage(browser, input));
  }
  const ratios = pageRuns.map((run, i) => run.seconds / programRuns[i]);
  rows.push({
    input: basename(input),
    program: median(programRuns),
    page: median(pageRuns.map((run) => run.seconds)),
    ratio: median(ratios),
    spread: spread(ratios),
    readFile: median(pageRuns.map((run) => run.readMs / 1000)),
    blob: median(pageRuns.map((run) => run.blobMs / 1000)),
    module: median(pageRuns.map((run) => (run.totalMs - run.readMs - run.blobMs) / 1000)),
    worker: median(pageRuns.map((run) => run.totalMs / 1000)),
    memory: Math.max(...pageRuns.map((run) => run.moduleMemoryBytes)),
  });
  process.stderr.write(`${basename(input)}: page / program ${rows.at(-1).ratio.toFixed(2)}\n`);
}
await browser.close();

console.log(`${pairs} pairs per input, the page in headless Chromium; times are medians in seconds.\n`);
console.log('| input | program s | page s | page / program | reading the File | converting (module) | making the Blob | rest (page, messages) | module memory |');
console.log('|---|---:|---:|---:|---:|---:|---:|---:|---:|');
for (const r of rows) {
  console.log(`| ${r.input} | ${r.program.toFixed(3)} | ${r.page.toFixed(3)} | ${r.ratio.toFixed(2)} ±${Math.round(100 * r.spread)} % | ` +
    `${r.readFile.toFixed(3)} | ${r.module.toFixed(3)} | ${r.blob.toFixed(3)} | ${(r.page - r.worker).toFixed(3)} | ` +
    `${(r.memory / 1048576).toFixed(0)} MiB |`);
}
