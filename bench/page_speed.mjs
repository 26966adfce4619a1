// Times the page converting the same inputs as the program, in alternating rounds (program, page,
// copy, portable page, program, page ...), each command on the same input in the same state:
// - the program writing its .stp file (removed before each run);
// - the page, from the moment the file is handed to it until its .stp is ready to download;
// - the browser's plain copy, the floor for a page of this shape: a worker that reads the file with
//   the page's own reader and stores each piece as a Blob, as the page stores its output,
//   converting nothing;
// - the page built with the portable kernels only, against which the SIMD kernels were chosen;
// - the page converting a folder in place (the input in the browser's origin-private folder, the
//   page served from a local address), from the answer to its question until its .stp is written;
// - the folder's plain copy, the floor for that: the same reader, each piece written into a file
//   beside the input as a Blob, as the page writes its output.
// Then the .zip of one 300 MB file's output, a few times, with the longest the page's own thread
// was kept busy (its longest task) while it was made: with nothing else running, and again with a
// busy process on every processor beside the browser.
// The figures are the medians of the rounds' ratios, with their spread, and the CPU time of the
// program and of all the browser's processes; the page's time is broken down into waiting for the
// File (which a worker of the reader's own reads meanwhile), converting in the module, and making
// the Blob, as its worker measures them.
//
// Usage: node page_speed.mjs PAGE PORTABLE_PAGE PROGRAM NODE_MODULES ROUNDS INPUT...
//   BENCH_ZIP_INPUT=file   the input whose output's .zip is timed (bench/page-speed runs it so)
//   BENCH_ZIP_ROUNDS=n     how many times it is zipped (default 3): the median time, and the
//                          longest task of any round
import { spawn, spawnSync } from 'node:child_process';
import { availableParallelism } from 'node:os';
import { createServer } from 'node:http';
import { readdirSync, readFileSync, statSync, unlinkSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { basename, dirname, join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const [pagePath, portablePath, program, nodeModules, roundsText, ...inputs] = process.argv.slice(2);
const rounds = Number(roundsText);
const puppeteer = createRequire(join(resolve(nodeModules), 'index.js'))('puppeteer-core');

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const spread = (values) => (Math.max(...values) - Math.min(...values)) / 2 / median(values);

// CPU time from /proc, in seconds: [user, system] of a process, and of its children waited for.
const clockTicks = Number(spawnSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).stdout) || 100;
function cpuOf(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  // The fields after the command name, which may hold spaces, start with the third (state).
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ').map(Number);
  return { ppid: fields[1], own: [fields[11] / clockTicks, fields[12] / clockTicks],
    children: [fields[13] / clockTicks, fields[14] / clockTicks] };
}

// [user, system] of every process of the browser's, by process id.
function browserCpu(browserPid) {
  const processes = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      processes.set(Number(entry), cpuOf(entry));
    } catch {}  // it ended meanwhile
  }
  const inBrowser = (pid) => pid === browserPid || (processes.has(pid) && pid > 1 && inBrowser(processes.get(pid).ppid));
  return new Map([...processes].filter(([pid]) => inBrowser(pid)).map(([pid, cpu]) => [pid, cpu.own]));
}

// The CPU the browser's processes used between two readings.
function cpuBetween(before, after) {
  const used = [0, 0];
  for (const [pid, cpu] of after) {
    const earlier = before.get(pid) ?? [0, 0];
    used[0] += cpu[0] - earlier[0];
    used[1] += cpu[1] - earlier[1];
  }
  return used;
}

// The most memory any of the browser's renderers (the tabs' processes) has held, in bytes.
function rendererPeak() {
  let peak = 0;
  for (const entry of readdirSync('/proc')) {
    try {
      if (!readFileSync(`/proc/${entry}/cmdline`, 'utf8').includes('--type=renderer')) continue;
      const found = /VmHWM:\s+(\d+) kB/.exec(readFileSync(`/proc/${entry}/status`, 'utf8'));
      if (found) peak = Math.max(peak, Number(found[1]) * 1024);
    } catch {}
  }
  return peak;
}

function runProgram(input) {
  const output = input.replace(/\.[^.]*$/, '.stp');
  try {
    unlinkSync(output);
  } catch {}
  const before = cpuOf(process.pid).children;
  const started = process.hrtime.bigint();
  const run = spawnSync(resolve(program), [basename(input)], { cwd: dirname(input), stdio: ['ignore', 'ignore', 'inherit'] });
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  if (run.status !== 0) throw new Error(`${program} failed on ${input}`);
  const after = cpuOf(process.pid).children;
  return { seconds, cpu: [after[0] - before[0], after[1] - before[1]] };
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
item.className = 'entry';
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

// The folder's plain copy, in a page of its own: each piece of the chosen folder's input written
// into input.stp beside it as a Blob, as the page writes its output.
const folderCopyPage = (reader) => `<!doctype html><meta charset="utf-8"><title>folder copy</title>
<button id="folder">copy</button><ul id="results"></ul>
<script type="text/plain" id="worker-source">${reader}
self.onmessage = async ({ data: folder }) => {
  const started = performance.now();
  const timings = { readMs: 0, blobMs: 0, totalMs: 0, moduleMemoryBytes: 0 };
  for await (const [name, handle] of folder.entries()) {
    if (!name.startsWith('input.') || name.endsWith('.stp')) continue;
    const writable = await (await folder.getFileHandle('input.stp', { create: true })).createWritable();
    const pieces = new PieceReader(await handle.getFile());
    for (;;) {
      const reading = performance.now();
      const bytes = await pieces.next();
      timings.readMs += performance.now() - reading;
      if (bytes.length === 0) break;
      const writing = performance.now();
      await writable.write(new Blob([bytes]));
      timings.blobMs += performance.now() - writing;
    }
    await writable.close();
  }
  timings.totalMs = performance.now() - started;
  postMessage(timings);
};</script>
<script>
const worker = new Worker(URL.createObjectURL(new Blob([document.getElementById('worker-source').textContent])));
document.getElementById('folder').onclick = async () => worker.postMessage(await window.showDirectoryPicker());
worker.onmessage = ({ data }) => {
  const item = document.createElement('li');
  item.className = 'entry';
  item.dataset.timings = JSON.stringify(data);
  item.dataset.state = 'done';
  document.getElementById('results').append(item);
};
</script>`;

// Pages from a local address, where the browser gives each origin a folder of its own: the page,
// and the folder's copy.
async function serve(pages) {
  const server = createServer((request, response) => {
    const body = pages[request.url];
    response.writeHead(body ? 200 : 404, { 'content-type': 'text/html' });
    response.end(body ?? '');
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return { server, origin: `http://127.0.0.1:${server.address().port}` };
}

// The origin's folder "chosen", holding INPUT alone, copied in from disk through a file input;
// the picker gives that folder.
async function folderPage(browser, url, input) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => {
    window.showDirectoryPicker = async () => (await navigator.storage.getDirectory()).getDirectoryHandle('chosen', { create: true });
  });
  await page.goto(url);
  const chooser = await page.evaluateHandle(() => {
    const element = Object.assign(document.createElement('input'), { type: 'file', id: 'bench-input' });
    document.body.append(element);
    return element;
  });
  await chooser.uploadFile(input);
  await page.evaluate(async () => {
    const root = await navigator.storage.getDirectory();
    await root.removeEntry('chosen', { recursive: true }).catch(() => {});
    const folder = await root.getDirectoryHandle('chosen', { create: true });
    const file = document.getElementById('bench-input').files[0];
    const writable = await (await folder.getFileHandle(file.name, { create: true })).createWritable();
    await file.stream().pipeTo(writable);
  });
  // The page asks once before it writes; it is timed from the answer, as the copy from its start.
  page.on('dialog', (dialog) => {
    page.answered = process.hrtime.bigint();
    dialog.accept();
  });
  return page;
}

async function runFolder(browser, url, input) {
  const page = await folderPage(browser, url, input);
  const cpuBefore = browserCpu(browser.process().pid);
  const started = process.hrtime.bigint();
  await page.click('#folder');
  await page.waitForFunction(() => ['done', 'failed'].includes(document.querySelector('#results .entry')?.dataset.state),
    { timeout: 600000, polling: 20 });
  const seconds = Number(process.hrtime.bigint() - (page.answered ?? started)) / 1e9;
  const cpu = cpuBetween(cpuBefore, browserCpu(browser.process().pid));
  if (await page.$eval('#results .entry', (li) => li.dataset.state) !== 'done') throw new Error(`${url} failed on ${input}`);
  const timings = await page.$eval('#results .entry', (li) => JSON.parse(li.dataset.timings));
  await page.close();
  return { seconds, cpu, peak: 0, ...timings };
}

// The .zip of INPUT's output: how long it takes, and the longest task of the page's own thread
// meanwhile (the page stays responsive while no task is long).
async function zipStall(browser, pagePath, input) {
  const page = await browser.newPage();
  await page.goto(pathToFileURL(resolve(pagePath)).href);
  await (await page.$('#files')).uploadFile(input);
  await page.waitForFunction(() => document.querySelector('#results .entry')?.dataset.state === 'done',
    { timeout: 600000, polling: 50 });
  await page.evaluate(() => {
    window.longest = 0;
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.longest = Math.max(window.longest, entry.duration);
    }).observe({ type: 'longtask' });
  });
  const started = process.hrtime.bigint();
  await page.click('#zip');
  await page.waitForSelector('#zip-link', { timeout: 600000 });
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  const longest = await page.evaluate(() => window.longest);
  await page.close();
  return { seconds, longest };
}

async function runPage(browser, pagePath, input) {
  const page = await browser.newPage();
  await page.goto(pathToFileURL(resolve(pagePath)).href);
  const chooser = await page.$('#files');
  const cpuBefore = browserCpu(browser.process().pid);
  const started = process.hrtime.bigint();
  await chooser.uploadFile(input);
  await page.waitForFunction(() => ['done', 'failed'].includes(document.querySelector('#results .entry')?.dataset.state),
    { timeout: 600000, polling: 20 });
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  const cpu = cpuBetween(cpuBefore, browserCpu(browser.process().pid));
  const peak = rendererPeak();
  if (await page.$eval('#results .entry', (li) => li.dataset.state) !== 'done') {
    throw new Error(`${basename(pagePath)} failed on ${input}`);
  }
  const timings = await page.$eval('#results .entry', (li) => JSON.parse(li.dataset.timings));
  await page.close();
  return { seconds, cpu, peak, ...timings };
}

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--no-first-run', '--disable-sync',
    '--disable-background-networking', '--disable-component-update'],
});
const copyPath = writeCopyPage(dirname(resolve(inputs[0])));
const reader = readFileSync(new URL('../web/piece_reader.js', import.meta.url), 'utf8');
const { server, origin } = await serve({ '/page.html': readFileSync(pagePath), '/copy.html': folderCopyPage(reader) });
const commands = {
  program: (input) => runProgram(input),
  page: (input) => runPage(browser, pagePath, input),
  copy: (input) => runPage(browser, copyPath, input),
  portable: (input) => runPage(browser, portablePath, input),
  folder: (input) => runFolder(browser, `${origin}/page.html`, input),
  folderCopy: (input) => runFolder(browser, `${origin}/copy.html`, input),
};
const rows = [];
for (const input of inputs) {
  const runs = Object.fromEntries(Object.keys(commands).map((name) => [name, []]));
  // Once each first, so that none pays for a cold cache alone.
  for (const command of Object.values(commands)) await command(input);
  for (let i = 0; i < rounds; ++i) {
    for (const [name, command] of Object.entries(commands)) runs[name].push(await command(input));
  }
  const of = (name, field) => median(runs[name].map(field));
  const ratio = (name, other, field = (run) => run.seconds) => {
    const ratios = runs[name].map((run, i) => field(run) / field(runs[other][i]));
    return `${median(ratios).toFixed(2)} ±${Math.round(100 * spread(ratios))} %`;
  };
  const moduleSeconds = (run) => (run.totalMs - run.readMs - run.blobMs) / 1000;
  const seconds = (name) => of(name, (run) => run.seconds).toFixed(3);
  const cpu = (name) => `${of(name, (run) => run.cpu[0]).toFixed(2)} + ${of(name, (run) => run.cpu[1]).toFixed(2)}`;
  rows.push({
    input: basename(input),
    times: [seconds('program'), cpu('program'), seconds('page'), cpu('page'), seconds('copy'), cpu('copy'),
      ratio('page', 'program'), ratio('page', 'copy')],
    folders: [seconds('folder'), cpu('folder'), seconds('folderCopy'), cpu('folderCopy'), ratio('folder', 'program'),
      ratio('folderCopy', 'program'), ratio('folder', 'folderCopy')],
    parts: [of('page', (run) => run.readMs / 1000).toFixed(3), of('page', moduleSeconds).toFixed(3),
      of('page', (run) => run.blobMs / 1000).toFixed(3), of('page', (run) => run.seconds - run.totalMs / 1000).toFixed(3),
      of('copy', (run) => run.readMs / 1000).toFixed(3), of('copy', (run) => run.blobMs / 1000).toFixed(3),
      of('portable', moduleSeconds).toFixed(3), ratio('page', 'portable', moduleSeconds),
      `${(Math.max(...runs.page.map((run) => run.moduleMemoryBytes)) / 1048576).toFixed(0)} MiB`,
      `${(Math.max(...runs.page.map((run) => run.peak)) / 1048576).toFixed(0)} MiB`],
  });
  process.stderr.write(`${basename(input)}: page / program ${rows.at(-1).times[6]}, page / copy ${rows.at(-1).times[7]}, ` +
    `folder / program ${rows.at(-1).folders[4]}, folder / its copy ${rows.at(-1).folders[6]}\n`);
}
server.close();
const zipInput = process.env.BENCH_ZIP_INPUT;
const zipRounds = Number(process.env.BENCH_ZIP_ROUNDS ?? 3);
const zips = [];
for (let round = 0; zipInput && round < zipRounds; ++round) zips.push(await zipStall(browser, pagePath, zipInput));
// Again with the machine loaded: a busy process on every processor beside the browser.
const loadedZips = [];
if (zipInput) {
  const busy = Array.from({ length: availableParallelism() }, () => spawn(process.execPath, ['-e', 'for (;;) {}'], { stdio: 'ignore' }));
  try {
    for (let round = 0; round < zipRounds; ++round) loadedZips.push(await zipStall(browser, pagePath, zipInput));
  } finally {
    for (const loop of busy) loop.kill();
  }
}
await browser.close();

const table = (heads, field) => {
  console.log(`| input | ${heads.join(' | ')} |`);
  console.log(`|---|${heads.map(() => '---:').join('|')}|`);
  for (const row of rows) console.log(`| ${row.input} | ${row[field].join(' | ')} |`);
};
console.log(`${rounds} rounds per input, the page and the copy in headless Chromium; times are medians in seconds; ` +
  "CPU is user + system seconds, the program's own and all the browser's processes' for the page and the copy.\n");
table(['program s', 'CPU', 'page s', 'CPU', 'copy s', 'CPU', 'page / program', 'page / copy'], 'times');
console.log("\nWhere the page's time goes, as its worker measures it, beside the copy's and the portable kernels' " +
  "(the page built without SIMD); memory: the module's, and the most any tab's process held.\n");
table(['page: waiting for the File', 'converting (module)', 'making the Blob', 'rest (page, messages)', 'copy: waiting for the File',
  'copy: making the Blob', 'portable: converting (module)', 'module: SIMD / portable', 'module memory', 'tab process peak'], 'parts');
console.log('\nA folder converted in place (the input in the origin-private folder), beside the same folder ' +
  'copied piece by piece into its .stp with nothing converted.\n');
table(['folder s', 'CPU', 'folder copy s', 'CPU', 'folder / program', 'folder copy / program', 'folder / folder copy'], 'folders');
const saidOfZips = (runs, load) => {
  const seconds = runs.map((zip) => zip.seconds);
  const longest = Math.max(...runs.map((zip) => zip.longest));
  return `\nThe .zip of ${basename(zipInput)}'s output (${(statSync(zipInput).size / 1e6).toFixed(0)} MB), ${load}, ` +
    `${runs.length} rounds: ${median(seconds).toFixed(2)} s ±${Math.round(spread(seconds) * 100)} %; ` +
    (longest === 0 ? "no task of the page's own thread took 50 ms or more in any round."
      : `the page's own thread was busy for ${Math.round(longest)} ms at most at a time, in any round.`);
};
if (zips.length > 0) {
  console.log(saidOfZips(zips, 'nothing else running'));
  console.log(saidOfZips(loadedZips, `with ${availableParallelism()} busy processes beside it, one for each processor`));
}
