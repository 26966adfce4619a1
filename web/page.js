// The page: takes files from the file input, dropped anywhere on it, or from a chosen folder, has
// the worker convert each one with stpconv's own conversion, and keeps the list of them: each
// file's entry (page_entry.js) with its .stp, a summary, a .zip of them all. Nothing leaves the
// browser. A thousand files are one step: their entries are made and sent to the worker a batch
// at a time, the summary is counted as files finish, not over the list, and the status speaks
// once an action begins and once it ends.
'use strict';
(() => {
  const { element, grouped, plural, extensionList } = pageText;
  const workerURL = URL.createObjectURL(new Blob([document.getElementById('worker-source').textContent], { type: 'text/javascript' }));
  const results = document.getElementById('results');
  const resultsHeading = document.getElementById('results-heading');
  const status = document.getElementById('status');
  const firstFailureButton = document.getElementById('first-failure');
  const zipButton = document.getElementById('zip');
  const drop = document.getElementById('drop');
  const summary = document.getElementById('summary');
  const summaryText = document.getElementById('summary-text');
  const onlyFailures = document.getElementById('only-failures');
  const noFailure = document.getElementById('no-failure');
  const restartButton = element('button', { id: 'restart', type: 'button', textContent: 'Start the converter again' });

  const entries = new Map();  // id -> entry: {id, name, path, source, state, item (once shown), ...}
  const byKey = new Map();  // an entry's source's key -> the entry
  const counts = { converting: 0, done: 0, failed: 0 };
  let nextId = 0;
  let pending = 0;  // files sent to the worker, not yet answered
  let worker = null;
  // The converter: whether it has started, the file it is converting, and once it cannot convert
  // (it could not start, or stopped), why, which every file fails with until it is started again.
  const converter = { ready: false, inFlight: null, failure: null };
  // The files chosen since the page was last idle: how many, and how many converted and failed.
  let action = null;

  function announce(text) {
    status.textContent = text;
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

  // The list's items, in chunks of a hundred: a chunk off the screen is not laid out at all
  // (content-visibility), and the browser's work for each change to the list is then that of the
  // chunks, not of every item (at 10,000 files, 100 ms and more a frame, item by item).
  const kChunkItems = 100;
  function append(items) {
    let chunk = results.lastElementChild;
    for (const item of items) {
      if (!chunk || chunk.childElementCount >= kChunkItems) {
        chunk = element('div', { className: 'chunk' });
        results.append(chunk);
      }
      chunk.append(item);
    }
  }

  // Takes an item off the list, and its chunk with it once the chunk is empty.
  function takeOff(item) {
    const chunk = item.parentElement;
    item.remove();
    if (chunk?.classList.contains('chunk') && chunk.childElementCount === 0) chunk.remove();
  }

  function updateSoon(delay = 0) {
    if (updating) return;
    updating = true;
    setTimeout(updateList, delay);
  }

  function messageFor({ id, name, source: { file, handle, folder } }) {
    return handle ? { id, handle, folder, name } : { id, file, name };
  }

  // Files to convert: each a File (chosen or dropped), or {handle, folder, path, name, key,
  // outputName, outputExisted} for one in a chosen folder, whose output is written beside it, or
  // such a file with `notConverted` saying why it is not. An entry is known by its key: a file
  // chosen by its name, one in a folder by the folder and its path there; chosen again, it
  // replaces its entry where it stands, with `note` under it.
  function addFiles(files, note = 'Chosen again: this replaces its earlier entry.') {
    const list = Array.from(files, (chosen) => (chosen instanceof File
      ? { file: chosen, name: chosen.name, path: chosen.name, key: `file:${chosen.name}` } : chosen));
    if (list.length === 0) return;
    if (pending === 0) action = { files: 0, done: 0, failed: 0, only: null };
    action.files += list.length;
    action.only = action.files === 1 ? list[0] : null;
    for (const source of list) {
      const entry = { id: nextId++, name: source.name, path: source.path, source, state: 'converting', item: null };
      ++counts.converting;
      const earlier = byKey.get(source.key);
      entries.set(entry.id, entry);
      if (earlier) {
        entry.note = note;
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
        failed(entry, { message: source.notConverted, what: 'same-output' });
      } else if (converter.failure) {
        failed(entry, converter.failure);
      } else {
        ++pending;
      }
    }
    bringSummaryIntoView = true;
    updateSoon();
    announce(converter.failure?.message ?? `Converting ${plural(list.length, 'file', 'files')}\u2026`);
    if (pending === 0) actionEnded();
  }

  // The entry's item: its name, what it stands at, and a button to take it off the list.
  function itemOf(entry) {
    const item = element('div', { className: 'entry', tabIndex: -1 });
    item.setAttribute('role', 'listitem');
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
    item.append(remove, element('h3', { id: `name-${entry.id}`, textContent: entry.path }), state);
    if (entry.note) item.append(element('p', { className: 'note', textContent: entry.note }));
    fillItem(entry, item);
    return item;
  }

  // The item after `item` that is shown (the failures alone may be), in its chunk or the next.
  function nextShown(item) {
    const after = (at) => at.nextElementSibling ?? at.parentElement.nextElementSibling?.firstElementChild ?? null;
    let next = after(item);
    while (next && next.offsetParent === null) next = after(next);
    return next;
  }

  // Shows the entry's state in its item: converting, converted or failed.
  function fillItem(entry, item) {
    const [remove, , state] = item.children;
    item.dataset.state = entry.state;
    const label = entry.state === 'converting' ? 'Cancel' : 'Remove';
    remove.textContent = label;
    remove.setAttribute('aria-label', `${label} ${entry.name}`);
    if (entry.state === 'converting') {
      state.textContent = 'Converting\u2026';
      const progress = element('progress', { max: Math.max(entry.source.file?.size ?? 1, 1), value: 0 });
      progress.setAttribute('aria-label', `Converting ${entry.name}`);
      item.append(progress);
      return;
    }
    item.querySelector('progress')?.remove();
    if (entry.state === 'failed') {
      state.textContent = entry.message;
      item.dataset.what = entry.what;
      const todo = pageEntry.whatToDo(entry.what);
      if (todo) state.after(element('p', { className: 'what-to-do', textContent: todo }));
      return;
    }
    const shown = pageEntry.converted(entry.result, entry.name, entry.id);
    if (shown.link) {
      // The link's address, made as a pointer or the keyboard comes to it, or as it is followed.
      const addressed = () => {
        entry.link ??= URL.createObjectURL(entry.blob);
        shown.link.href = entry.link;
      };
      for (const event of ['pointerenter', 'focus', 'click']) shown.link.addEventListener(event, addressed);
    }
    state.textContent = shown.state;
    item.append(...shown.parts);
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
    entry.outputName = new TextDecoder().decode(result.outputName);
    if (action) ++action.done;
    settle(entry, 'done');
  }

  function failed(entry, result) {
    entry.message = result.message;
    entry.what = result.what;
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

  // ---- What the page says of the list: the summary, the failures alone, the .zip's state.

  let refreshing = false;
  function refreshSoon() {
    if (refreshing) return;
    refreshing = true;
    setTimeout(refresh, 0);
  }

  function refresh() {
    refreshing = false;
    const parts = [`${grouped(counts.done)} converted`, `${grouped(counts.failed)} failed`];
    if (counts.converting > 0) parts.push(`${grouped(counts.converting)} converting`);
    summaryText.textContent = parts.join(', ');
    summary.hidden = entries.size === 0;
    // Once the last failure is removed, the way to it goes too.
    if (counts.failed === 0) firstFailureButton.hidden = true;
    noFailure.hidden = !(onlyFailures.getAttribute('aria-pressed') === 'true' && counts.failed === 0 && entries.size > 0);
    zip.refresh();
  }

  // An action has ended (every file it chose has converted or failed): the status says how it went,
  // once, and where a file failed, the way to the first failure is offered.
  function actionEnded() {
    const { files, done, failed: failures, only } = action;
    action = null;
    if (files === 0) return;
    const entry = only ? byKey.get(only.key) : null;
    if (entry && entry.state === 'done') {
      announce(`${entry.path}: converted into ${entry.outputName}.`);
    } else if (entry && entry.state === 'failed') {
      announce(`${entry.path}: ${entry.message}`);
    } else {
      announce(`${grouped(done)} converted, ${grouped(failures)} failed.`);
    }
    firstFailureButton.hidden = failures === 0;
  }

  // The list's first failed entry, as the list stands (its item may not show it yet).
  firstFailureButton.addEventListener('click', () => {
    const first = Array.from(results.querySelectorAll('.entry'), (item) => entries.get(item.entryId)).find((entry) => entry?.state === 'failed');
    if (!first) return;
    if (stale.delete(first)) fillItem(first, first.item);
    first.item.scrollIntoView({ block: 'start' });
    first.item.focus();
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
    if (result.id === converter.inFlight && result.kind !== 'progress') converter.inFlight = null;
    if (result.kind === 'cancelled') {
      // The worker let go of a file taken off the list; counted for the tests.
      results.dataset.cancelled = String(Number(results.dataset.cancelled ?? 0) + 1);
      return;
    }
    const entry = entries.get(result.id);
    if (!entry) return;  // a file no longer listed
    if (result.kind === 'progress') {
      const progress = entry.item?.querySelector('progress');
      if (!progress) return;
      progress.max = Math.max(result.size, 1);
      progress.value = result.done;
      entry.item.children[2].textContent = `Converting\u2026 ${Math.floor((100 * result.done) / Math.max(result.size, 1))} %`;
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

  // A converter stopped while it wrote into a folder leaves a file of its own there, empty: the
  // browser drops what it wrote with it, but a file made for its output is removed here, once the
  // browser has let go of the stopped converter's hold on it (measured: within 0.2 s).
  async function dropUnfinishedOutput({ source }) {
    if (!source.folder || source.outputExisted !== false) return;
    for (let tries = 0; tries < 50; ++tries) {
      const removed = await source.folder.removeEntry(source.outputName).then(() => true, (error) => error?.name === 'NotFoundError');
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
        if (names[i].note) entry.item?.append(element('p', { className: 'note zip-name', textContent: names[i].note }));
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
      zipButton.disabled = zipWorker !== null || counts.done === 0;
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

  // ---- Where the files come from: chosen, dropped, or a chosen folder.

  async function convertFolder() {
    let folder;
    try {
      folder = await window.showDirectoryPicker({ id: 'stpconv', mode: 'readwrite' });
    } catch {
      return;  // no folder chosen
    }
    announce(`Looking for ${extensionList.replace(' or ', ' and ')} files in ${folder.name}\u2026`);
    const found = await pageFolder.files(folder, document.getElementById('subfolders').checked);
    if (found.length === 0) {
      announce(`${folder.name} holds no ${extensionList} file.`);
      return;
    }
    pageFolder.planOutputs(found, await pageFolder.keyOf(folder));
    const writing = found.filter((file) => !file.notConverted);
    const replaced = await pageFolder.replacedCount(writing);
    if (!window.confirm(pageFolder.question(folder, writing, found.filter((file) => file.notConverted), replaced))) {
      announce('Nothing was converted.');
      return;
    }
    addFiles(found);
  }
  if ('showDirectoryPicker' in window) {
    document.getElementById('folder-choice').hidden = false;
    document.getElementById('folder').addEventListener('click', () => {
      convertFolder().catch((error) => announce(`The folder could not be read: ${error.message}`));
    });
  }

  onlyFailures.addEventListener('click', () => {
    const on = onlyFailures.getAttribute('aria-pressed') !== 'true';
    onlyFailures.setAttribute('aria-pressed', String(on));
    results.classList.toggle('only-failures', on);
    refresh();
  });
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

  // Files dropped anywhere on the page.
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
    addFiles(event.dataTransfer?.files ?? []);
  });
})();
