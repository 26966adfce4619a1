// The page: takes files from the file input, dropped anywhere on it, or from a chosen or dropped
// folder, has the worker convert each one with stpconv's own engine, and keeps the list of them:
// each file's entry (page_entry.js) with its .stp and its warnings, a summary, a .zip of them all.
// Nothing leaves the browser. A thousand files are one step: their entries are made and sent to
// the worker a batch at a time, the summary is counted as files finish, not over the list, and the
// status speaks once an action begins and once it ends. A run can be stopped, and the page asks
// before it is left with work not yet saved.
'use strict';
(() => {
  const { element, grouped, plural, extensionList } = pageText;
  const workerURL = URL.createObjectURL(new Blob([document.getElementById('worker-source').textContent], { type: 'text/javascript' }));
  const results = document.getElementById('results');
  const resultsHeading = document.getElementById('results-heading');
  const status = document.getElementById('status');
  const firstFailureButton = document.getElementById('first-failure');
  const stopButton = document.getElementById('stop');
  const zipButton = document.getElementById('zip');
  const drop = document.getElementById('drop');
  const summary = document.getElementById('summary');
  const summaryText = document.getElementById('summary-text');
  const filters = { failed: document.getElementById('only-failures'), warned: document.getElementById('only-warnings') };
  const noMatch = document.getElementById('no-match');
  const restartButton = element('button', { id: 'restart', type: 'button', textContent: 'Start the converter again' });

  const entries = new Map();  // id -> entry: {id, name, path, source, state, item (once shown), ...}
  const byKey = new Map();  // an entry's source's key -> the entry
  // Entries by state: converting, done (converted cleanly), warned (converted, with warnings),
  // failed, and stopped (not converted: the run was stopped).
  const counts = { converting: 0, done: 0, warned: 0, failed: 0, stopped: 0 };
  let nextId = 0;
  let pending = 0;  // files sent to the worker, not yet answered
  let worker = null;
  // The converter: whether it has started, the file it is converting, and once it cannot convert
  // (it could not start, or stopped), why, which every file fails with until it is started again.
  const converter = { ready: false, inFlight: null, failure: null };
  // The files chosen since the page was last idle: how many, how each ended, and how many of them
  // replace an entry of the same file chosen before.
  let action = null;

  // The status speaks. A status that says what the summary shows is heard, not shown twice.
  function announce(text, { saidBySummary = false } = {}) {
    status.textContent = text;
    status.classList.toggle('visually-hidden', saidBySummary);
  }

  // ---- The list, shown and sent a batch at a time.

  // Entries waiting to be shown (and sent to the worker), in order; each may replace the item of
  // an earlier entry of its key, where it stands. And entries shown whose state has changed since.
  const waiting = [];
  const stale = new Set();
  let updating = false;
  let bringSummaryIntoView = false;
  const kBatchMs = 12;  // each batch a task of about this long, well below the 50 ms of a long one
  // Results are shown a batch at a time too, at most this often: every change to a long list
  // costs the browser a layout of it, which thousands of files finishing one by one would repeat.
  const kStaleEveryMs = 100;

  function updateList() {
    const started = performance.now();
    const timeLeft = () => performance.now() - started < kBatchMs;
    const added = [];
    const sends = [];
    while (waiting.length > 0 && timeLeft()) {
      const { entry, replacing } = waiting.shift();
      if (!entries.has(entry.id)) continue;  // removed meanwhile
      entry.item = itemOf(entry);
      if (replacing?.isConnected) replacing.replaceWith(entry.item);
      else added.push(entry.item);
      if (entry.state === 'converting') sends.push(messageFor(entry));
    }
    append(added);
    if (sends.length > 0) worker.postMessage({ batch: sends });
    for (const entry of stale) {
      if (!timeLeft()) break;
      stale.delete(entry);
      if (entry.item && entries.has(entry.id)) fillItem(entry, entry.item);
    }
    refresh();
    if (waiting.length === 0 && bringSummaryIntoView) {
      // Once the files chosen are listed, on a small screen, the status and the summary come into
      // view, with room for the summary to grow a row as buttons join it: the list's state at a glance.
      bringSummaryIntoView = false;
      const box = summary.getBoundingClientRect();
      if (!summary.hidden && (box.top < 0 || box.bottom > window.innerHeight * 0.75)) status.scrollIntoView({ block: 'start' });
    }
    if (waiting.length > 0 || stale.size > 0) {
      setTimeout(updateList, waiting.length > 0 ? 0 : kStaleEveryMs);
      return;
    }
    updating = false;
  }

  // The list's items, in chunks of 25: a chunk off the screen is not laid out at all
  // (content-visibility), and the browser's work for each change to the list is then that of the
  // chunks, not of every item (at 10,000 files, 100 ms and more a frame, item by item).
  const kChunkItems = 25;
  function append(items) {
    let chunk = results.lastElementChild;
    for (const item of items) {
      if (!chunk || chunk.childElementCount >= kChunkItems) {
        chunk = element('div', { className: 'chunk' });
        results.append(chunk);
        sizes.observe(chunk);
      }
      chunk.append(item);
      chunk.style.setProperty('--items', String(chunk.childElementCount));
    }
  }

  // How tall an entry is, on the average of the chunks laid out so far whose files are all done
  // (an entry still converting is shorter): a chunk not laid out is taken to be as tall as its
  // entries would be, so that the list's end is about where it will be. Read as the browser lays
  // the chunks out (measured: reading it from a chunk as it came into view made one frame in fifty
  // take 50 ms or more while scrolling 10,000 entries, against one in a hundred and fifty).
  const measured = new WeakMap();  // chunk -> {height, items}, as last laid out
  const laidOut = { height: 0, items: 0 };
  let entryHeight = 0;
  const sizes = new ResizeObserver((changes) => {
    for (const { target: chunk, borderBoxSize: [box] } of changes) {
      if (!chunk.isConnected || chunk.childElementCount === 0 || box.blockSize === 0) continue;
      if (chunk.querySelector('[data-state="converting"]')) continue;
      const before = measured.get(chunk) ?? { height: 0, items: 0 };
      const now = { height: box.blockSize, items: chunk.childElementCount };
      measured.set(chunk, now);
      laidOut.height += now.height - before.height;
      laidOut.items += now.items - before.items;
    }
    // Every entry inherits it, and restyles when it changes: changed only when it is off by a tenth.
    const average = laidOut.height / laidOut.items;
    if (laidOut.items > 0 && Math.abs(average - entryHeight) > entryHeight / 10) {
      entryHeight = average;
      results.style.setProperty('--entry-height', `${average.toFixed(1)}px`);
    }
  });

  // The End key goes to the list's last entry: the chunks near the end are laid out as it gets
  // there, and the end moves with them, so it goes on until the end stays where it is.
  window.addEventListener('keydown', (event) => {
    if (event.key !== 'End' || event.altKey || event.shiftKey || event.metaKey) return;
    if (event.target.closest?.('input, textarea, select, [contenteditable]') || entries.size === 0) return;
    event.preventDefault();
    (async () => {
      let still = 0;
      for (let tries = 0; tries < 60 && still < 3; ++tries) {
        const end = document.documentElement.scrollHeight - window.innerHeight;
        still = Math.abs(window.scrollY - end) <= 1 ? still + 1 : 0;
        window.scrollTo(0, end);
        await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      }
    })();
  });

  // Takes an item off the list, and its chunk with it once the chunk is empty.
  function takeOff(item) {
    const chunk = item.parentElement;
    item.remove();
    if (chunk?.classList.contains('chunk')) {
      if (chunk.childElementCount === 0) chunk.remove();
      else chunk.style.setProperty('--items', String(chunk.childElementCount));
    }
  }

  function updateSoon(delay = 0) {
    if (updating) return;
    updating = true;
    setTimeout(updateList, delay);
  }

  function messageFor({ id, name, source: { file, handle, folder } }) {
    return handle ? { id, handle, folder, name } : { id, file, name };
  }

  // A file chosen is known by its name, size and time: the same three are the same file chosen
  // again; two files of one name from two folders are two entries.
  const keyOfFile = (file) => `file:${file.name}:${file.size}:${file.lastModified}`;

  // Files to convert: each a File (chosen or dropped), or {handle, folder, path, name, key,
  // outputName, outputExisted} for one in a chosen folder, whose output is written beside it, or
  // such a file with `notConverted` saying why it is not. An entry is known by its key; chosen
  // again, it replaces its entry where it stands, with `note` under it.
  function addFiles(files, note = 'Chosen again: this replaces its earlier entry.') {
    const list = Array.from(files, (chosen) => (chosen instanceof File
      ? { file: chosen, name: chosen.name, path: chosen.name, key: keyOfFile(chosen) } : chosen));
    if (list.length === 0) return;
    if (pending === 0) action = { files: 0, done: 0, warned: 0, failed: 0, stopped: 0, only: null, replaced: 0 };
    action.files += list.length;
    action.only = action.files === 1 ? list[0] : null;
    for (const source of list) {
      const entry = { id: nextId++, name: source.name, path: source.path, source, state: 'converting', item: null };
      ++counts.converting;
      const earlier = byKey.get(source.key);
      entries.set(entry.id, entry);
      if (earlier) {
        entry.note = note;
        ++action.replaced;
        removeEntry(earlier, { keepItem: true });
        // Where the earlier one stands, or is still to stand.
        const slot = earlier.item ? -1 : waiting.findIndex((shown) => shown.entry === earlier);
        if (slot !== -1) waiting[slot] = { entry, replacing: waiting[slot].replacing };
        else waiting.push({ entry, replacing: earlier.item });
      } else {
        waiting.push({ entry, replacing: null });
      }
      byKey.set(source.key, entry);
      if (source.notConverted) {
        failed(entry, { message: source.notConverted, what: source.why });
      } else if (converter.failure) {
        failed(entry, converter.failure);
      } else {
        ++pending;
      }
    }
    bringSummaryIntoView = true;
    updateSoon();
    const replacing = action.replaced === 0 ? ''
      : ` ${plural(action.replaced, 'file', 'files')} chosen again ${action.replaced === 1 ? 'replaces its earlier entry' : 'replace their earlier entries'}.`;
    announce(converter.failure?.message ?? `Converting ${plural(list.length, 'file', 'files')}\u2026${replacing}`);
    if (pending === 0) actionEnded();
  }

  // The entry's item: its name, what it stands at, and a button to take it off the list (last,
  // so that the item is heard by its name first).
  function itemOf(entry) {
    const item = element('div', { className: 'entry', tabIndex: -1 });
    item.setAttribute('role', 'listitem');
    item.setAttribute('aria-labelledby', `name-${entry.id}`);
    item.entryId = entry.id;
    item.dataset.file = entry.path;
    const remove = element('button', { type: 'button', className: 'remove' });
    remove.addEventListener('click', () => {
      const next = nextShown(item);
      removeEntry(entry);
      announce(`${entry.path}: removed.`);
      (next ?? resultsHeading).focus();
    });
    const state = element('p', { className: 'state' });
    item.append(element('h3', { id: `name-${entry.id}`, textContent: entry.path }), state);
    if (entry.note) item.append(element('p', { className: 'note', textContent: entry.note }));
    item.append(remove);
    fillItem(entry, item);
    return item;
  }

  // The item after `item` that is shown (the failures or the warnings alone may be), in its chunk
  // or the next.
  function nextShown(item) {
    const after = (at) => at.nextElementSibling ?? at.parentElement.nextElementSibling?.firstElementChild ?? null;
    let next = after(item);
    while (next && next.offsetParent === null) next = after(next);
    return next;
  }

  // Shows the entry's state in its item: converting, converted (with or without warnings),
  // failed, or not converted.
  function fillItem(entry, item) {
    const state = item.querySelector('.state');
    const remove = item.querySelector('button.remove');
    item.dataset.state = entry.state;
    const label = entry.state === 'converting' ? 'Cancel' : 'Remove';
    remove.textContent = label;
    remove.setAttribute('aria-label', `${label} ${entry.name}`);
    if (entry.state === 'converting') {
      state.textContent = 'Converting\u2026';
      const progress = element('progress', { max: Math.max(entry.source.file?.size ?? 1, 1), value: 0 });
      progress.setAttribute('aria-label', `Converting ${entry.name}`);
      state.after(progress);
      return;
    }
    item.querySelector('progress')?.remove();
    if (entry.state === 'failed' || entry.state === 'stopped') {
      state.textContent = entry.message;
      item.dataset.what = entry.what;
      const todo = pageEntry.whatToDo(entry.what);
      if (todo) state.after(element('p', { className: 'what-to-do', textContent: todo }));
      return;
    }
    const shown = pageEntry.converted(entry.result, entry.name, entry.id);
    state.textContent = shown.state;
    const after = [];
    if (shown.warnings) after.push(shown.warnings);
    const actions = element('div', { className: 'actions' });
    if (shown.link) {
      // The link's address, made as a pointer or the keyboard comes to it, or as it is followed.
      const addressed = () => {
        entry.link ??= URL.createObjectURL(entry.blob);
        shown.link.href = entry.link;
      };
      for (const event of ['pointerenter', 'focus', 'click']) shown.link.addEventListener(event, addressed);
      shown.link.addEventListener('click', () => { entry.saved = true; });
      actions.append(shown.link, ...shown.parts);
    }
    // Its output and the lines passed over, one click away, made at the first.
    const details = element('div', { className: 'details', id: `details-${entry.id}`, hidden: true });
    const toggle = element('button', { type: 'button', className: 'details-toggle', textContent: 'Details: its output and the lines passed over' });
    toggle.setAttribute('aria-expanded', 'false');
    toggle.setAttribute('aria-controls', details.id);
    toggle.addEventListener('click', () => {
      if (details.childElementCount === 0) details.append(...shown.details());
      details.hidden = !details.hidden;
      toggle.setAttribute('aria-expanded', String(!details.hidden));
    });
    actions.append(toggle);
    after.push(actions, details);
    state.after(...after);
    // How long reading the file, converting and making the Blob took, for bench/page-speed.
    item.dataset.timings = JSON.stringify(entry.result.timings);
    item.dataset.variant = entry.result.variant;  // which build converted it: simd or portable
  }

  function settle(entry, state) {
    --counts[entry.state];
    ++counts[state];
    entry.state = state;
    if (entry.item) {
      stale.add(entry);
      updateSoon(kStaleEveryMs);
    }
    refreshSoon();
  }

  function converted(entry, result) {
    entry.result = result;
    entry.blob = result.blob;
    entry.saved = !result.blob;  // written beside its file, it is saved where it lies
    entry.outputName = new TextDecoder().decode(result.outputName);
    const warned = pageEntry.converted(result, entry.name, entry.id).warned;
    if (action) ++action[warned ? 'warned' : 'done'];
    settle(entry, warned ? 'warned' : 'done');
  }

  // A folder chosen as a file cannot be read from its first byte, and is the size a folder takes
  // on disk: the engine's word for it is the program's (it cannot be opened), the advice the page's.
  const looksLikeFolder = (file) => file instanceof File && file.type === '' && file.size > 0 && file.size % 4096 === 0;

  function failed(entry, result) {
    entry.message = result.message;
    entry.what = result.what;
    if (result.what === 'open' && entry.source.dropped === 'folder') entry.what = 'folder';
    if (result.what === 'open' && looksLikeFolder(entry.source.file)) entry.what = 'folder';
    // A .stp chosen as input is an output already, not a file misnamed.
    if (result.what === 'unknown-type' && entry.name.toLowerCase().endsWith(stpconvFacts.outputExtension)) entry.what = 'converted-already';
    if (action) ++action.failed;
    settle(entry, 'failed');
  }

  // Takes a file off the list; one still converting is cancelled. With `keepItem`, its item stays
  // until the entry replacing it takes its place.
  function removeEntry(entry, { keepItem = false } = {}) {
    if (entry.state === 'converting' && !converter.failure && !entry.source.notConverted) {
      worker.postMessage({ cancel: entry.id });
      --pending;
      if (action) --action.files;
    }
    if (!keepItem && entry.item) takeOff(entry.item);
    if (entry.link) URL.revokeObjectURL(entry.link);
    --counts[entry.state];
    entries.delete(entry.id);
    if (byKey.get(entry.source.key) === entry) byKey.delete(entry.source.key);
    refreshSoon();
    if (pending === 0 && action && !keepItem) actionEnded();
  }

  // ---- What the page says of the list: the summary, one kind of entry alone, the .zip's state.

  let refreshing = false;
  function refreshSoon() {
    if (refreshing) return;
    refreshing = true;
    setTimeout(refresh, 0);
  }

  // The counts in words: "17 converted, 3 with warnings, 1 failed"; warnings, files not converted
  // and files converting only where there are some.
  function countsSaid({ done, warned, failed: failures, stopped }, converting = 0) {
    const parts = [`${grouped(done)} converted`];
    if (warned > 0) parts.push(`${grouped(warned)} with warnings`);
    parts.push(`${grouped(failures)} failed`);
    if (stopped > 0) parts.push(`${grouped(stopped)} not converted`);
    if (converting > 0) parts.push(`${grouped(converting)} converting`);
    return parts.join(', ');
  }

  function refresh() {
    refreshing = false;
    summaryText.textContent = countsSaid(counts, counts.converting);
    summary.hidden = entries.size === 0;
    stopButton.hidden = counts.converting === 0;
    // Once the last failure is removed, the way to it goes too.
    if (counts.failed === 0) firstFailureButton.hidden = true;
    const shown = Object.entries(filters).find(([, button]) => button.getAttribute('aria-pressed') === 'true')?.[0] ?? null;
    noMatch.textContent = shown === 'failed' ? 'No file failed.' : 'No file has warnings.';
    noMatch.hidden = !(shown !== null && counts[shown] === 0 && entries.size > 0);
    zip.refresh();
  }

  // An action has ended (every file it chose has converted, failed or been stopped): the status
  // says how it went, once, and where a file failed, the way to the first failure is offered.
  function actionEnded() {
    const ended = action;
    action = null;
    if (ended.files === 0) return;
    const entry = ended.only ? byKey.get(ended.only.key) : null;
    if (entry && entry.state === 'done') {
      announce(`${entry.path}: converted into ${entry.outputName}.`);
    } else if (entry && entry.state === 'warned') {
      announce(`${entry.path}: converted into ${entry.outputName}, with warnings.`);
    } else if (entry && entry.state === 'failed') {
      announce(`${entry.path}: ${entry.message}`);
    } else {
      const said = countsSaid(ended);
      announce(`${ended.stopped > 0 ? 'Stopped: ' : ''}${said}.`, { saidBySummary: ended.stopped === 0 && said === countsSaid(counts, counts.converting) });
    }
    firstFailureButton.hidden = ended.failed === 0;
  }

  // The list's first failed entry, as the list stands (its item may not show it yet).
  firstFailureButton.addEventListener('click', () => {
    const first = Array.from(results.querySelectorAll('.entry'), (item) => entries.get(item.entryId)).find((entry) => entry?.state === 'failed');
    if (!first) return;
    if (stale.delete(first)) fillItem(first, first.item);
    first.item.scrollIntoView({ block: 'start' });
    first.item.focus();
  });

  // Stops the run: every file still to convert is cancelled, and stays on the list, not converted.
  stopButton.addEventListener('click', () => {
    for (const entry of entries.values()) {
      if (entry.state !== 'converting') continue;
      worker.postMessage({ cancel: entry.id });
      --pending;
      entry.message = 'Not converted: the run was stopped before this file.';
      entry.what = 'run-stopped';
      if (action) ++action.stopped;
      settle(entry, 'stopped');
    }
    if (pending === 0 && action) actionEnded();
    refresh();
    resultsHeading.focus();
  });

  // ---- The converter.

  function takeResult(event) {
    const result = event.data;
    if (result.kind === 'ready') {
      converter.ready = true;
      return;
    }
    if (result.kind === 'unstartable' || result.kind === 'stopped') {
      converterFailed(result.message);
      return;
    }
    if (result.kind === 'started') {
      converter.inFlight = result.id;
      return;
    }
    if (result.kind === 'writing') {
      // The file it writes the output into before it is whole, to remove should the converter stop.
      const entry = entries.get(result.id);
      if (entry) entry.part = result.part;
      return;
    }
    if (result.id === converter.inFlight && result.kind !== 'progress') converter.inFlight = null;
    if (result.kind === 'cancelled') {
      // The worker let go of a file taken off the list; counted for the tests.
      results.dataset.cancelled = String(Number(results.dataset.cancelled ?? 0) + 1);
      return;
    }
    const entry = entries.get(result.id);
    if (!entry || entry.state !== 'converting') return;  // a file no longer listed, or stopped
    if (result.kind === 'progress') {
      const progress = entry.item?.querySelector('progress');
      if (!progress) return;
      progress.max = Math.max(result.size, 1);
      progress.value = result.done;
      entry.item.querySelector('.state').textContent = `Converting\u2026 ${Math.floor((100 * result.done) / Math.max(result.size, 1))} %`;
      return;
    }
    if (result.kind === 'done') converted(entry, result);
    else failed(entry, result);
    if (--pending === 0 && action) actionEnded();
  }

  // The converter cannot go on: it could not start (a browser without WebAssembly, say), or it
  // stopped while converting a file (it failed in a way of its own, or ran out of memory). It is
  // stopped for good, and every file waiting fails, and so does every file added later, rather
  // than wait for ever, until it is started again. Each says which of the two happened.
  function converterFailed(reason) {
    worker.terminate();
    const why = reason || 'the browser gave no reason';
    const stoppedIn = converter.ready ? entries.get(converter.inFlight) ?? null : null;
    if (!converter.ready) {
      converter.failure = { message: `The converter could not start here: ${why}`, what: 'unstartable' };
    } else {
      const where = stoppedIn ? stoppedIn.path : 'a file no longer listed';
      converter.failure = { message: `Not converted: the converter stopped while converting ${where}.`, what: 'halted' };
    }
    if (stoppedIn) {
      dropUnfinishedOutput(stoppedIn);
      failed(stoppedIn, { message: `The converter stopped while converting this file: ${why}`, what: 'stopped' });
    }
    for (const entry of entries.values()) {
      if (entry.state === 'converting') failed(entry, converter.failure);
    }
    converter.inFlight = null;
    pending = 0;
    status.after(restartButton);
    if (action) actionEnded();
    announce(stoppedIn ? `The converter stopped while converting ${stoppedIn.path}: ${why}` : converter.failure.message);
  }

  // A converter stopped while it wrote into a folder leaves the file it was writing, under a name
  // of its own (never the .stp's, which only a whole output takes): it is removed here, once the
  // browser has let go of the stopped converter's hold on it (measured: within 0.2 s). A converter
  // started again meanwhile writes under a name of its own, which this never touches.
  async function dropUnfinishedOutput({ source, part }) {
    if (!source.folder || !part) return;
    for (let tries = 0; tries < 50; ++tries) {
      const removed = await source.folder.removeEntry(part).then(() => true, (error) => error?.name === 'NotFoundError');
      if (removed) return;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }

  function startWorker() {
    converter.ready = false;
    converter.inFlight = null;
    converter.failure = null;
    worker = new Worker(workerURL);
    worker.onmessage = takeResult;
    worker.onerror = (event) => {
      event.preventDefault();
      converterFailed(event.message);
    };
  }
  startWorker();

  // Started again, the converter takes each file that failed because of it, as it was: a file in
  // a folder is converted in place again.
  const kConverterFailures = new Set(['unstartable', 'stopped', 'halted']);
  restartButton.addEventListener('click', () => {
    const again = Array.from(entries.values()).filter((entry) => kConverterFailures.has(entry.what));
    restartButton.remove();
    startWorker();
    addFiles(again.map((entry) => entry.source), null);
  });

  // ---- Leaving the page: asked first while files convert, or while converted files are neither
  // downloaded nor in a .zip made of them, as a reload would lose them.

  const unsaved = () => Array.from(entries.values()).some((entry) => entry.blob && !entry.saved);
  window.addEventListener('beforeunload', (event) => {
    if (counts.converting === 0 && !unsaved()) return;
    event.preventDefault();
    event.returnValue = '';
  });

  // ---- Every converted file in one .zip.

  const zip = makeZip();

  // The .zip, made by a worker of its own, a piece of each file at a time, with its progress and
  // the time left shown and a way to cancel it; the page's thread only waits. A .zip made stays
  // offered for the files it holds, saying so when the list has changed since.
  function makeZip() {
    const zipWorkerURL = URL.createObjectURL(new Blob([document.getElementById('zip-worker-source').textContent],
      { type: 'text/javascript' }));
    const progress = element('progress', { id: 'zip-progress', value: 0, max: 1 });
    progress.setAttribute('aria-label', 'Making the .zip');
    const progressText = element('span', { id: 'zip-progress-text' });
    const cancel = element('button', { id: 'zip-cancel', type: 'button', textContent: 'Cancel the .zip' });
    const link = element('a', { id: 'zip-link', className: 'download' });
    const holdsNote = element('p', { id: 'zip-note', className: 'note' });
    let zipWorker = null;
    let made = null;  // the entries the .zip offered holds

    const convertedEntries = () => Array.from(entries.values()).filter((entry) => entry.blob);

    function ended() {
      zipWorker?.terminate();
      zipWorker = null;
      progress.remove();
      progressText.remove();
      cancel.remove();
      refreshSoon();
    }

    // How far it is: the share done, and the time left at the pace so far.
    function showProgress(done, total, started) {
      const share = done / Math.max(total, 1);
      progress.value = share;
      const seconds = (performance.now() - started) / 1000;
      const left = share > 0.01 && seconds > 1 ? ` \u2013 about ${Math.ceil((seconds / share) * (1 - share))} s left` : '';
      progressText.textContent = `${Math.floor(share * 100)} %${left}`;
    }

    function offer(blob, zipped) {
      if (link.href) URL.revokeObjectURL(link.href);
      link.href = URL.createObjectURL(blob);
      link.download = 'stpconv.zip';
      link.textContent = `Download stpconv.zip (${plural(zipped.length, 'file', 'files')})`;
      link.dataset.files = String(zipped.length);
      made = zipped;
      for (const entry of zipped) entry.saved = true;
      zipButton.after(' ', link);
      link.after(holdsNote);
      refresh();
      announce(`stpconv.zip is ready: ${plural(zipped.length, 'file', 'files')}.`);
      link.focus();
      link.click();
    }

    // Each entry whose name in the .zip is not its .stp's own says so.
    function noteNames(zipped, names) {
      zipped.forEach((entry, i) => {
        entry.item?.querySelector('.zip-name')?.remove();
        if (names[i].note) entry.item?.querySelector('.actions')?.before(element('p', { className: 'note zip-name', textContent: names[i].note }));
      });
    }

    function start() {
      const zipped = convertedEntries();
      if (zipped.length === 0 || zipWorker) return;
      announce(`Making a .zip of ${plural(zipped.length, 'file', 'files')}\u2026`);
      progress.value = 0;
      progressText.textContent = '0 %';
      zipButton.after(' ', progress, ' ', progressText, ' ', cancel);
      const names = zipNames(zipped.map((entry) => entry.outputName));
      const started = performance.now();
      zipWorker = new Worker(zipWorkerURL);
      zipWorker.onmessage = ({ data }) => {
        if (data.kind === 'progress') {
          showProgress(data.done, data.total, started);
          return;
        }
        ended();
        if (data.kind === 'failed') {
          announce(`The .zip failed: ${data.message}`);
          return;
        }
        noteNames(zipped, names);
        offer(data.blob, zipped);
      };
      zipWorker.onerror = (event) => {
        event.preventDefault();
        ended();
        announce(`The .zip failed: ${event.message}`);
      };
      zipWorker.postMessage({ files: zipped.map((entry, i) => ({ name: names[i].name, blob: entry.blob })) });
      refresh();
    }

    // The button, while no .zip is being made and a file is converted; the offered .zip's note.
    function refreshZip() {
      zipButton.disabled = zipWorker !== null || convertedEntries().length === 0;
      if (!made) return;
      const listed = convertedEntries();
      const newer = listed.filter((entry) => !made.includes(entry)).length;
      const gone = made.filter((entry) => !entries.has(entry.id)).length;
      const said = [];
      if (newer > 0) said.push(`${plural(newer, 'file', 'files')} converted since ${newer === 1 ? 'is' : 'are'} not in it`);
      if (gone > 0) said.push(`it holds ${plural(gone, 'file', 'files')} no longer listed`);
      holdsNote.textContent = said.length === 0 ? '' : `${said.join('; ')}: choose "Download all as .zip" to make it again.`;
      holdsNote.hidden = said.length === 0;
    }

    // The list cleared: the .zip goes with it.
    function clear() {
      if (link.href) URL.revokeObjectURL(link.href);
      link.removeAttribute('href');
      link.remove();
      holdsNote.remove();
      made = null;
    }

    cancel.addEventListener('click', () => {
      ended();
      announce('The .zip was cancelled.');
    });
    zipButton.addEventListener('click', start);
    return { refresh: refreshZip, clear };
  }

  // ---- Where the files come from: chosen, dropped, or a chosen or dropped folder.

  // Converts the files of a folder in place, beside themselves, once asked. Part files a page
  // closed part-way left in it go first, unless this page is converting there now.
  async function convertFolderInPlace(folder) {
    announce(`Looking for ${extensionList.replace(' or ', ' and ')} files in ${folder.name}\u2026`);
    const withSubfolders = document.getElementById('subfolders').checked;
    const { files: found, parts, inSubfolders } = await pageFolder.scan(folder, withSubfolders);
    const converting = Array.from(entries.values()).some((entry) => entry.state === 'converting' && entry.source.folder);
    if (!converting) await pageFolder.removeLeftParts(parts);
    if (found.length === 0) {
      announce(inSubfolders > 0
        ? `${folder.name} holds no ${extensionList} file, but its subfolders hold ${grouped(inSubfolders)}: tick "Include subfolders" to convert them.`
        : `${folder.name} holds no ${extensionList} file.`);
      return;
    }
    pageFolder.planOutputs(found, await pageFolder.keyOf(folder));
    const replaced = await pageFolder.replacedCount(found.filter((file) => !file.notConverted));
    const writing = found.filter((file) => !file.notConverted);
    if (!window.confirm(pageFolder.question(folder, writing, found.filter((file) => file.notConverted), replaced))) {
      announce('Nothing was converted.');
      return;
    }
    addFiles(found);
  }

  async function chooseFolder() {
    let folder;
    try {
      folder = await window.showDirectoryPicker({ id: 'stpconv', mode: 'readwrite' });
    } catch {
      return;  // no folder chosen
    }
    await convertFolderInPlace(folder);
  }
  const foldersInPlace = 'showDirectoryPicker' in window;
  if (foldersInPlace) {
    document.getElementById('folder-choice').hidden = false;
    document.getElementById('folder').addEventListener('click', () => {
      chooseFolder().catch((error) => announce(`The folder could not be read: ${error.message}`));
    });
  }

  for (const [kind, button] of Object.entries(filters)) {
    button.addEventListener('click', () => {
      const on = button.getAttribute('aria-pressed') !== 'true';
      for (const [otherKind, other] of Object.entries(filters)) {
        const pressed = otherKind === kind && on;
        other.setAttribute('aria-pressed', String(pressed));
        results.classList.toggle(`only-${otherKind}`, pressed);
      }
      refresh();
    });
  }
  document.getElementById('clear').addEventListener('click', () => {
    waiting.length = 0;
    stale.clear();
    for (const entry of Array.from(entries.values())) removeEntry(entry);
    zip.clear();
    firstFailureButton.hidden = true;
    announce('The list is empty.');
    resultsHeading.focus();
  });

  document.getElementById('files').addEventListener('change', (event) => {
    addFiles(event.target.files);
    event.target.value = '';
  });

  // Files dropped anywhere on the page. A folder dropped is converted in place where the browser
  // hands the page the folder itself; where it does not, the page says what to do.
  let dragDepth = 0;
  const carriesFiles = (event) => Array.from(event.dataTransfer?.types ?? []).includes('Files');
  window.addEventListener('dragenter', (event) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    ++dragDepth;
    drop.hidden = false;
  });
  window.addEventListener('dragover', (event) => {
    if (carriesFiles(event)) event.preventDefault();
  });
  window.addEventListener('dragleave', () => {
    if (--dragDepth <= 0) {
      dragDepth = 0;
      drop.hidden = true;
    }
  });
  window.addEventListener('drop', (event) => {
    event.preventDefault();
    dragDepth = 0;
    drop.hidden = true;
    // What the drop holds is to be asked for now, while the event lasts.
    const items = Array.from(event.dataTransfer?.items ?? []).filter((item) => item.kind === 'file');
    const handles = items.map((item) => (foldersInPlace ? item.getAsFileSystemHandle?.() ?? null : null));
    const isFolder = items.map((item) => item.webkitGetAsEntry?.()?.isDirectory === true);
    const files = Array.from(event.dataTransfer?.files ?? []);
    addFiles(files.filter((file, i) => !isFolder[i]));
    const folders = files.filter((file, i) => isFolder[i]).map((file) => [file.name, handles[files.indexOf(file)]]);
    dropFolders(folders).catch((error) => announce(`The folder could not be read: ${error.message}`));
  });

  async function dropFolders(folders) {
    for (const [name, handle] of folders) {
      const folder = await handle;
      if (folder?.kind === 'directory' && (await folder.requestPermission({ mode: 'readwrite' })) === 'granted') {
        await convertFolderInPlace(folder);
      } else {
        announce(foldersInPlace
          ? `${name} is a folder: choose it with "Choose a folder" to convert the files in it, each beside itself.`
          : `${name} is a folder: this browser converts files only, so choose the files in it.`);
      }
    }
  }
})();
