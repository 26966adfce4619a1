// Times the page choosing many small files at once, two builds of it in alternating rounds on the
// same files: the longest task of the page's own thread from the moment the files are handed to
// it until the last one is converted (a task of 50 ms or more is a "long task" to the browser:
// the page does not answer meanwhile), and how long that takes.
//
// Usage: node page_many.mjs PAGE BASELINE_PAGE NODE_MODULES ROUNDS WORK_DIR REPORT COUNT...
import { mkdirSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const [pagePath, baselinePath, nodeModules, roundsText, work, report, ...countTexts] = process.argv.slice(2);
const rounds = Number(roundsText);
const counts = countTexts.map(Number);
const puppeteer = createRequire(join(resolve(nodeModules), 'index.js'))('puppeteer-core');

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const spread = (values) => (Math.max(...values) - Math.min(...values)) / 2 / median(values);

// COUNT small files, of lines the rule keeps, in a folder of their own.
function filesOf(count) {
  const folder = join(work, `files-${count}`);
  mkdirSync(folder, { recursive: true });
  const paths = [];
  for (let i = 0; i < count; ++i) {
    const path = join(folder, `f${String(i).padStart(5, '0')}.csv`);
    writeFileSync(path, `KEY${i},value ${i}\r\nOTHER,${i}\r\n`);
    paths.push(path);
  }
  return paths;
}

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--no-first-run', '--disable-sync',
    '--disable-background-networking', '--disable-component-update'],
});
const version = await browser.version();

// One round: the page given the files; the seconds until all are converted, and the longest the
// page's own thread was busy at a stretch meanwhile: its handling of the files chosen (which runs
// at the end of the browser's own task of handing them over, not counted), or any task after it.
async function timeOnce(path, files) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => {
    window.longest = 0;
    window.chosenAt = Infinity;
    window.handling = 0;
    window.handOver = 0;
    // Around every handler of the change: first (capturing) and last (bubbling to the window).
    window.addEventListener('change', () => { window.chosenAt = performance.now(); }, true);
    window.addEventListener('change', () => { window.handling = performance.now() - window.chosenAt; });
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) {
        if (entry.startTime >= window.chosenAt) window.longest = Math.max(window.longest, entry.duration);
        else window.handOver = Math.max(window.handOver, entry.duration);
      }
    }).observe({ type: 'longtask' });
  });
  await page.setViewport({ width: 1280, height: 900 });
  await page.goto(pathToFileURL(resolve(path)).href);
  const input = await page.$('#files');
  const started = performance.now();
  await input.uploadFile(...files);
  // Every file converted, as the summary counts them; looked at seldom, the list being long.
  // A page that stops converting (for a minute, nothing more converted) is timed no further.
  const want = `${files.length.toLocaleString('en-US')} converted, 0 failed`;
  let stopped = null;
  for (let said, last = '', since = performance.now(); (said = await page.evaluate(() => document.getElementById('summary-text')?.textContent)) !== want;) {
    if (said !== last) [last, since] = [said, performance.now()];
    if (performance.now() - since > 60000) {
      stopped = said;
      break;
    }
    await new Promise((wait) => setTimeout(wait, 250));
  }
  const seconds = (performance.now() - started) / 1000;
  const { longest, handling, handOver } = await page.evaluate(() => ({ longest: window.longest, handling: window.handling, handOver: window.handOver }));
  const slowFrames = stopped ? null : await slowFramesScrolling(page);
  await page.close();
  return { seconds, longest: Math.max(longest, handling), handOver, stopped, slowFrames };
}

// From the end of the list, scrolling up through up to a thousand entries at a quick flick's pace
// (150 px a frame, 9,000 px a second), the list's chunks laid out as they come into view: how many
// frames took 50 ms or more, of how many.
async function slowFramesScrolling(page) {
  await page.evaluate(() => document.activeElement?.blur());
  await page.keyboard.press('End');
  await page.waitForFunction(() => window.scrollY > 0 && window.innerHeight + window.scrollY >= document.body.scrollHeight - 2,
    { polling: 100 });
  const frames = await page.evaluate(async () => {
    const took = [];
    let last = performance.now();
    for (let i = 0; i < 1000 && window.scrollY > 0; ++i) {
      window.scrollBy(0, -150);
      await new Promise((resolve) => requestAnimationFrame(resolve));
      const now = performance.now();
      took.push(now - last);
      last = now;
    }
    return took;
  });
  return { slow: frames.filter((frame) => frame >= 50).length, of: frames.length };
}

const rows = [];
for (const count of counts) {
  const files = filesOf(count);
  const runs = { page: [], baseline: [] };
  for (let round = 0; round < rounds; ++round) {
    runs.baseline.push(await timeOnce(baselinePath, files));
    runs.page.push(await timeOnce(pagePath, files));
    console.log(`${count} files, round ${round + 1}: baseline ${runs.baseline.at(-1).seconds.toFixed(2)} s${runs.baseline.at(-1).stopped ? ' (stopped)' : ''} ` +
      `(longest task ${runs.baseline.at(-1).longest.toFixed(0)} ms), page ${runs.page.at(-1).seconds.toFixed(2)} s ` +
      `(longest task ${runs.page.at(-1).longest.toFixed(0)} ms)`);
  }
  const said = (which) => {
    const stopped = runs[which].find((run) => run.stopped);
    if (stopped) return `stopped at "${stopped.stopped}" | | | `;
    const seconds = runs[which].map((run) => run.seconds);
    const longest = runs[which].map((run) => run.longest);
    const handOver = runs[which].map((run) => run.handOver);
    const slow = runs[which].map((run) => run.slowFrames.slow);
    return `${median(seconds).toFixed(2)} s ±${(100 * spread(seconds)).toFixed(0)} % | ${median(longest).toFixed(0)} ms ` +
      `(at most ${Math.max(...longest).toFixed(0)}) | ${median(handOver).toFixed(0)} ms | ` +
      `${median(slow)} of ${runs[which][0].slowFrames.of} (at most ${Math.max(...slow)})`;
  };
  rows.push(`| ${count.toLocaleString('en-US')} | ${said('page')} | ${said('baseline')} |`);
}
await browser.close();

const text = `${version}, headless, 1280 × 900; ` +
  `files of two short CSV lines on tmpfs, chosen at once through the file input; ${rounds} rounds, the two builds ` +
  'alternating. Time: from handing the files to the page until its summary counts every one converted, median ± half ' +
  'the range. Longest task: the longest the page\'s own thread was busy at a stretch with the page\'s work: its ' +
  'handling of the files chosen, or any task after it (0 when none reached the 50 ms the browser reports), median, ' +
  'and the most of any round. Handing over: the browser\'s own task of giving the page the files, before the page ' +
  'handles them (the test driver\'s way of choosing files, which no page can shorten). A page that converted ' +
  'nothing more for a minute is said to have stopped, where. Slow frames: then, from the end of the list, scrolling ' +
  'up 150 px a frame through up to a thousand entries, the frames of 50 ms or more, median and the most of any round ' +
  '(drawn without a GPU, as headless here, even a page laid out whole drops an occasional frame).\n\n' +
  '| files | this page: time | longest task | handing over | slow frames | the earlier commit: time | longest task | handing over | slow frames |\n' +
  '|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n' + rows.join('\n') + '\n';
writeFileSync(report, text);
console.log(text);
