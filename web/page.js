// The page: takes files from the file input, or dropped anywhere on it, has the worker convert
// each one with stpconv's own conversion, and shows each file's result: its .stp to download, its
// first output lines, and the lines its rule passed over, with why. Nothing leaves the browser.
'use strict';
(() => {
  const workerSource = document.getElementById('worker-source').textContent;
  const workerURL = URL.createObjectURL(new Blob([workerSource], { type: 'text/javascript' }));
  const results = document.getElementById('results');
  const status = document.getElementById('status');
  const zipButton = document.getElementById('zip');
  const drop = document.getElementById('drop');
  const decoder = new TextDecoder('utf-8');
  const kPreviewLines = 12;
  const grouping = new Intl.NumberFormat('en-US');
  const entries = new Map();  // id -> {item, state, progress, name, path, source}, and once converted {blob, outputName}
  const byKey = new Map();  // an entry's source's key -> the entry
  let nextId = 0;
  let pending = 0;
  let worker = null;
  // The converter: whether it has started, the file it is converting, and once it cannot convert
  // (it could not start, or stopped), why, which every file fails with until it is started again.
  const converter = { ready: false, inFlight: null, failure: null };
  let zipping = false;
  const summary = document.getElementById('summary');
  const summaryText = document.getElementById('summary-text');
  const onlyFailures = document.getElementById('only-failures');
  const restartButton = element('button', { id: 'restart', type: 'button', textContent: 'Start the converter again' });

  function element(tag, properties = {}, children = []) {
    const made = Object.assign(document.createElement(tag), properties);
    for (const child of children) made.append(child);
    return made;
  }

  // Text, with the characters that do not show made visible: a TAB as an arrow, any other
  // control character by its name (C1 controls, which Windows-1252 leaves for five bytes, by their
  // byte). Output lines keep their line breaks.
  const controlNames = { 0: 'NUL', 13: 'CR', 26: 'SUB', 27: 'ESC', 127: 'DEL' };
  function visibleText(text, outputLines) {
    const shown = document.createDocumentFragment();
    const pattern = outputLines ? /[\0-\x09\x0b-\x1f\x7f-\x9f]/g : /[\0-\x1f\x7f-\x9f]/g;
    let at = 0;
    for (const match of text.matchAll(pattern)) {
      shown.append(text.slice(at, match.index));
      const code = match[0].charCodeAt(0);
      const name = code === 9 ? '\u2192'
        : controlNames[code] ?? (code < 32 ? `^${String.fromCharCode(64 + code)}` : `x${code.toString(16).toUpperCase()}`);
      shown.append(element('span', { className: code === 9 ? 'tab' : 'ctl', textContent: name, title: `byte ${code}` }));
      at = match.index + 1;
    }
    shown.append(text.slice(at));
    return shown;
  }

  // A file's bytes as a text editor shows them: UTF-8 where all of them shown are valid UTF-8,
  // else Windows-1252. (A cut at the end of a piece may fall inside a character.)
  function textDecoderFor(pieces) {
    const strict = new TextDecoder('utf-8', { fatal: true });
    try {
      for (const piece of pieces) strict.decode(piece, { stream: true });
      return (bytes) => new TextDecoder('utf-8').decode(bytes, { stream: true });
    } catch {
      const windows1252 = new TextDecoder('windows-1252');
      return (bytes) => windows1252.decode(bytes);
    }
  }

  // Output lines split at CR LF: the whole ones, and the start of one the preview cut, if any.
  function splitLines(bytes) {
    const lines = [];
    let start = 0;
    for (let i = 0; i + 1 < bytes.length; ++i) {
      if (bytes[i] === 13 && bytes[i + 1] === 10) {
        lines.push(bytes.subarray(start, i));
        start = i + 2;
        ++i;
      }
    }
    return { lines, rest: bytes.subarray(start) };
  }

  const grouped = (count) => grouping.format(count);

  // A size in bytes, in KB, MB or GB (of 1,000) beyond a thousand, the exact count beside it.
  function sizeText(bytes) {
    if (bytes < 1000) return plural(bytes, 'byte', 'bytes');
    const units = ['KB', 'MB', 'GB', 'TB'];
    let unit = 0;
    let size = bytes / 1000;
    while (size >= 1000 && unit < units.length - 1) {
      size /= 1000;
      ++unit;
    }
    return `${size.toFixed(1)} ${units[unit]}, ${grouped(bytes)} bytes`;
  }

  function announce(text) {
    status.textContent = text;
  }

  function plural(count, one, many) {
    return `${grouping.format(count)} ${count === 1 ? one : many}`;
  }

  // Files to convert: each a File (chosen or dropped), or {handle, folder, path, name, key,
  // outputName, outputExisted} for one in a chosen folder, whose output is written beside it, or
  // such a file with `notConverted` saying why it is not. An entry is known by its key: a file
  // chosen by its name, one in a folder by the folder and its path there; chosen again, it
  // replaces its entry where it stands.
  function addFiles(files, note = 'Chosen again: this replaces its earlier entry.') {
    const list = Array.from(files, (chosen) => (chosen instanceof File
      ? { file: chosen, name: chosen.name, path: chosen.name, key: `file:${chosen.name}` } : chosen));
    if (list.length === 0) return;
    for (const source of list) {
      const { path, name } = source;
      const id = nextId++;
      const progress = element('progress', { max: Math.max(source.file?.size ?? 1, 1), value: 0 });
      progress.setAttribute('aria-label', `Converting ${name}`);
      const state = element('p', { className: 'state', textContent: 'Converting\u2026' });
      const remove = element('button', { type: 'button', className: 'remove', textContent: 'Cancel' });
      remove.setAttribute('aria-label', `Cancel ${name}`);
      const item = element('li', {}, [remove, element('h3', { textContent: path }), state, progress]);
      item.dataset.file = path;
      item.dataset.state = 'converting';
      const entry = { id, item, state, progress, name, path, source, remove };
      remove.addEventListener('click', () => {
        removeEntry(entry);
        announce(`${path}: removed.`);
      });
      const earlier = byKey.get(source.key);
      if (earlier) {
        earlier.item.replaceWith(item);
        removeEntry(earlier);
        if (note) state.after(element('p', { className: 'note', textContent: note }));
      } else {
        results.append(item);
      }
      entries.set(id, entry);
      byKey.set(source.key, entry);
      listChanged();
      if (source.notConverted) {
        showFailed(entry, { message: source.notConverted, what: 'same-output' });
      } else if (converter.failure) {
        showFailed(entry, converter.failure);
      } else {
        ++pending;
        const { file, handle, folder } = source;
        worker.postMessage(handle ? { id, handle, folder, name } : { id, file, name });
      }
    }
    announce(converter.failure?.message ?? `Converting ${plural(list.length, 'file', 'files')}\u2026`);
  }

  // Takes a file off the list; one still converting is cancelled.
  function removeEntry(entry) {
    if (entry.item.dataset.state === 'converting' && !converter.failure) {
      worker.postMessage({ cancel: entry.id });
      --pending;
    }
    entry.item.remove();
    if (entry.link) URL.revokeObjectURL(entry.link);
    entries.delete(entry.id);
    if (byKey.get(entry.source.key) === entry) byKey.delete(entry.source.key);
    listChanged();
  }

  // A .zip is of the files listed when it was made: once the list changes, its link goes.
  // The summary counts the list.
  function listChanged() {
    const counts = { done: 0, failed: 0, converting: 0 };
    for (const entry of entries.values()) ++counts[entry.item.dataset.state];
    const parts = [`${grouped(counts.done)} converted`, `${grouped(counts.failed)} failed`];
    if (counts.converting > 0) parts.push(`${grouped(counts.converting)} converting`);
    summaryText.textContent = parts.join(', ');
    summary.hidden = entries.size === 0;
    if (counts.failed === 0 && onlyFailures.getAttribute('aria-pressed') === 'true') onlyFailures.click();
    const link = document.getElementById('zip-link');
    if (link) {
      URL.revokeObjectURL(link.href);
      if (link.previousSibling?.nodeType === Node.TEXT_NODE) link.previousSibling.remove();  // the space before it
      link.remove();
    }
    zipButton.disabled = zipping || !Array.from(entries.values()).some((entry) => entry.blob);
  }

  function showDone(entry, result) {
    const { item, state, progress, name } = entry;
    const outputName = decoder.decode(result.outputName);
    entry.blob = result.blob;
    entry.outputName = outputName;
    progress.remove();
    if (result.blob) {
      state.textContent = result.outputBytes === 0 ? `Converted: ${outputName} is empty.` : `Converted into ${outputName}.`;
      entry.link = URL.createObjectURL(result.blob);
      const link = element('a', { className: 'download', href: entry.link, textContent: `Download ${outputName}` });
      link.download = outputName;
      item.append(element('p', {}, [link, ` (${sizeText(result.outputBytes)})`]));
    } else {
      state.textContent = `Converted into ${outputName}, written beside it (${sizeText(result.outputBytes)}).`;
    }
    const asText = textDecoderFor([result.preview, ...result.lines.map((line) => line.text)]);
    if (result.outputBytes > 0) {
      // The first lines, whole; where fewer, the start of the next, as far as the preview holds it.
      const { lines: whole, rest } = splitLines(result.preview);
      const shownLines = whole.slice(0, kPreviewLines).map((line) => asText(line));
      const complete = result.outputBytes === result.preview.length && whole.length <= kPreviewLines;
      let cut = false;
      if (shownLines.length < kPreviewLines && rest.length > 0) {
        shownLines.push(asText(rest[rest.length - 1] === 13 ? rest.subarray(0, -1) : rest));
        cut = true;
      }
      const pre = element('pre', { className: 'preview' });
      pre.append(visibleText(shownLines.join('\n'), true));
      if (cut) pre.append(element('span', { className: 'cut', textContent: '\u2026', title: 'the line goes on' }));
      pre.setAttribute('aria-label', `The first output lines of ${outputName}`);
      pre.tabIndex = 0;
      const heading = complete ? 'Its output:'
        : shownLines.length === 1 ? 'Its first output line:' : `Its first ${grouped(shownLines.length)} output lines:`;
      item.append(element('p', { textContent: heading }), pre);
    }
    const passedOver = element('p', { className: 'passed-count' });
    passedOver.dataset.passedOver = String(result.passedOver);
    passedOver.textContent = result.passedOver === 0
      ? 'The rule passed over no line.'
      : `The rule passed over ${plural(result.passedOver, 'line', 'lines')}` +
        (result.passedOver > result.lines.length ? `; the first ${result.lines.length}:` : ':');
    item.append(passedOver);
    if (result.lines.length > 0) {
      const body = element('tbody');
      for (const line of result.lines) {
        const text = element('td', { className: 'line-text' });
        text.append(visibleText(asText(line.text), false));
        if (line.cut) text.append('\u2026');
        const row = element('tr', {}, [element('td', { textContent: grouped(line.number) }), text,
          element('td', { textContent: decoder.decode(line.why) + (line.note ? ` (${line.note})` : '') })]);
        row.dataset.line = String(line.number);
        row.dataset.reason = String(line.reason);
        body.append(row);
      }
      const head = element('thead', {}, [element('tr', {}, [
        element('th', { scope: 'col', textContent: 'Line' }), element('th', { scope: 'col', textContent: 'Text' }),
        element('th', { scope: 'col', textContent: 'Why' })])]);
      const table = element('table', { className: 'passed' }, [
        element('caption', { textContent: `Lines of ${name} passed over` }), head, body]);
      item.append(table);
    }
    // How long reading the file, converting and making the Blob took, for bench/page-speed.
    item.dataset.timings = JSON.stringify(result.timings);
    item.dataset.variant = result.variant;  // which build converted it: simd or portable
    item.dataset.state = 'done';
    settled(entry);
    listChanged();
    return `${entry.path}: converted into ${outputName}` +
      (result.passedOver > 0 ? `, ${plural(result.passedOver, 'line', 'lines')} passed over.` : '.');
  }

  // A file no longer converting can only be removed.
  function settled(entry) {
    entry.remove.textContent = 'Remove';
    entry.remove.setAttribute('aria-label', `Remove ${entry.name}`);
  }

  // Under each failure, what to do about it, in one sentence: by what failed, as the converter
  // names it ("open", "read", ...), or as the page does (its converter, two files for one output).
  const kWhatToDo = {
    open: 'It was moved, changed or removed since it was chosen: choose it again from where it is now.',
    'unknown-type': 'Rename the file to end in .ztp, .wtw, .typ or .csv, as its lines are written, and choose it again.',
    read: 'It changed or could not be read while it was converted, and nothing was written: choose it again once it is complete.',
    memory: 'A line of it is longer than this browser lets the page hold: convert it with the stpconv program.',
    create: 'The browser could not make the .stp in its folder (a folder of that name is there, or writing is not allowed): ' +
      'clear the way, then choose the folder again.',
    write: 'Writing the .stp failed (the disk may be full) and the folder was left as it was: make room, then choose the folder again.',
    'same-output': 'Rename one of the two files, then choose the folder again.',
    unstartable: 'Choose "Start the converter again", or open the page in another browser.',
    stopped: 'Choose "Start the converter again" to convert it once more; should it stop again, convert this file with the stpconv program.',
    halted: 'Choose "Start the converter again" to convert it.',
  };
  // The failures that starting the converter again puts right.
  const kConverterFailures = new Set(['unstartable', 'stopped', 'halted']);

  // `result` is the worker's failure (the program's message and name, as bytes) or the page's own
  // ({message, what}).
  function showFailed(entry, result) {
    const { item, state, progress } = entry;
    progress.remove();
    const message = result.message instanceof Uint8Array
      ? decoder.decode(result.message) + decoder.decode(result.name) : result.message;
    state.textContent = message;
    const todo = kWhatToDo[result.what];
    if (todo) state.after(element('p', { className: 'what-to-do', textContent: todo }));
    item.dataset.state = 'failed';
    item.dataset.what = result.what;
    entry.failedBy = result.what;
    settled(entry);
    listChanged();
    return `${entry.path}: ${message}`;
  }

  function takeResult(event) {
    const result = event.data;
    if (result.kind === 'ready') {
      converter.ready = true;
      return;
    }
    if (result.kind === 'unstartable') {
      converterFailed(result.message);
      return;
    }
    if (result.kind === 'started') {
      converter.inFlight = result.id;
      return;
    }
    if (result.kind === 'stopped') {
      converterFailed(result.message);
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
      entry.progress.max = Math.max(result.size, 1);
      entry.progress.value = result.done;
      entry.state.textContent = `Converting\u2026 ${Math.floor((100 * result.done) / Math.max(result.size, 1))} %`;
      return;
    }
    const said = result.kind === 'done' ? showDone(entry, result) : showFailed(entry, result);
    --pending;
    announce(pending === 0 ? said : `${said} ${plural(pending, 'file', 'files')} still converting\u2026`);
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
      showFailed(stoppedIn, { message: `The converter stopped while converting this file: ${why}`, what: 'stopped' });
    }
    for (const entry of entries.values()) {
      if (entry.item.dataset.state === 'converting') showFailed(entry, converter.failure);
    }
    converter.inFlight = null;
    pending = 0;
    status.after(restartButton);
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
  restartButton.addEventListener('click', () => {
    const failed = Array.from(entries.values()).filter((entry) => kConverterFailures.has(entry.failedBy));
    restartButton.remove();
    startWorker();
    addFiles(failed.map((entry) => entry.source), null);
  });

  // Every converted file in one .zip, made by a worker of its own, a piece of each file at a time,
  // with its progress shown and a way to cancel it; the page's thread only waits.
  const zipWorkerURL = URL.createObjectURL(new Blob([document.getElementById('zip-worker-source').textContent],
    { type: 'text/javascript' }));
  const zipProgress = element('progress', { id: 'zip-progress', value: 0, max: 1 });
  zipProgress.setAttribute('aria-label', 'Making the .zip');
  const zipCancel = element('button', { id: 'zip-cancel', type: 'button', textContent: 'Cancel the .zip' });
  let zipWorker = null;

  function zipNames(done) {
    // Unique whatever the letter case: unzipped on Windows or macOS, A.stp and a.stp are one file.
    const used = new Set();
    return done.map((entry) => {
      let name = entry.outputName;
      for (let copy = 2; used.has(name.toLowerCase()); ++copy) name = entry.outputName.replace(/\.stp$/, ` (${copy}).stp`);
      used.add(name.toLowerCase());
      return { name, blob: entry.blob };
    });
  }

  function zipEnded() {
    zipWorker?.terminate();
    zipWorker = null;
    zipProgress.remove();
    zipCancel.remove();
    zipping = false;
    listChanged();
  }

  function zipAll() {
    const done = Array.from(entries.values()).filter((entry) => entry.blob);
    if (done.length === 0 || zipping) return;
    zipping = true;
    listChanged();
    announce(`Making a .zip of ${plural(done.length, 'file', 'files')}\u2026`);
    zipProgress.value = 0;
    zipButton.after(' ', zipProgress, ' ', zipCancel);
    zipWorker = new Worker(zipWorkerURL);
    zipWorker.onmessage = ({ data }) => {
      if (data.kind === 'progress') {
        zipProgress.value = data.done / Math.max(data.total, 1);
        return;
      }
      zipEnded();
      if (data.kind === 'failed') {
        announce(`The .zip failed: ${data.message}`);
        return;
      }
      // A file that finished meanwhile is not in it: made again, it will be.
      const now = Array.from(entries.values()).filter((entry) => entry.blob);
      if (now.length !== done.length || now.some((entry, i) => entry !== done[i])) {
        announce('The list changed while the .zip was made: choose "Download all as .zip" again.');
        return;
      }
      let link = document.getElementById('zip-link');
      if (!link) {
        link = element('a', { id: 'zip-link', className: 'download' });
        zipButton.after(' ', link);
      }
      if (link.href) URL.revokeObjectURL(link.href);
      link.href = URL.createObjectURL(data.blob);
      link.download = 'stpconv.zip';
      link.textContent = `Download stpconv.zip (${plural(done.length, 'file', 'files')})`;
      link.dataset.files = String(done.length);
      announce(`stpconv.zip is ready: ${plural(done.length, 'file', 'files')}.`);
      link.focus();
      link.click();
    };
    zipWorker.onerror = (event) => {
      event.preventDefault();
      zipEnded();
      announce(`The .zip failed: ${event.message}`);
    };
    zipWorker.postMessage({ files: zipNames(done) });
  }

  zipCancel.addEventListener('click', () => {
    zipEnded();
    announce('The .zip was cancelled.');
  });

  // A folder, converted in place where the browser lets a page write into one: every file of the
  // four types in it (and in its subfolders, if asked), each .stp written beside its file.
  const kConvertible = /\.(ztp|wtw|typ|csv)$/i;
  async function convertibleFiles(folder, withSubfolders, prefix = '') {
    const found = [];
    for await (const [name, handle] of folder.entries()) {
      if (handle.kind === 'file' && kConvertible.test(name)) {
        found.push({ handle, folder, name, path: `${prefix}${name}` });
      } else if (handle.kind === 'directory' && withSubfolders) {
        found.push(...await convertibleFiles(handle, true, `${prefix}${name}/`));
      }
    }
    return found.sort((a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0));
  }

  // The folders chosen so far, each with a key of its own: chosen again, a folder's files replace
  // their entries.
  const chosenFolders = [];
  async function keyOfFolder(folder) {
    for (const chosen of chosenFolders) {
      if (await chosen.folder.isSameEntry(folder)) return chosen.key;
    }
    chosenFolders.push({ folder, key: `folder${chosenFolders.length}` });
    return chosenFolders.at(-1).key;
  }

  // Names each file's output as the program names it (the input's name without its extension,
  // and .stp) and finds where two files would write one: then only the first by name is converted,
  // the other says why. Names that differ only in letter case or in how their accents are
  // composed are one name to many systems (Windows, macOS), so they are taken as one here.
  function planOutputs(found, key) {
    const writers = new Map();
    for (const file of found) {
      file.key = `${key}:${file.path}`;
      file.outputName = `${file.name.slice(0, file.name.lastIndexOf('.'))}.stp`;
      const outputPath = file.path.slice(0, file.path.length - file.name.length) + file.outputName;
      const same = outputPath.normalize('NFC').toLowerCase();
      const writer = writers.get(same);
      if (writer) {
        file.notConverted = `Not converted: ${writer.path} writes ${outputPath} too, and comes first by name.`;
        file.writer = writer;
      } else {
        writers.set(same, file);
      }
    }
  }

  // Notes whether each output is there already: the count of files it replaces.
  async function replacedCount(writing) {
    let count = 0;
    for (const file of writing) {
      const there = await file.folder.getFileHandle(file.outputName)
        .then(() => 'file', (error) => (error?.name === 'NotFoundError' ? null : 'other'));
      file.outputExisted = there !== null;
      if (there === 'file') ++count;
    }
    return count;
  }

  // The question asked before anything is written: how many files are converted, how many .stp
  // files that writes and replaces, and which files are not converted, by name.
  function folderQuestion(folder, writing, skipped, replaced) {
    let question = `Convert ${plural(writing.length, 'file', 'files')} in ${folder.name}, writing ` +
      `${plural(writing.length, '.stp file', '.stp files')} beside them` +
      (replaced > 0 ? `, of which ${grouped(replaced)} ${replaced === 1 ? 'replaces a file' : 'replace files'} already there?` : '?');
    if (skipped.length > 0) {
      const kNamed = 5;
      const named = skipped.slice(0, kNamed).map((file) => `${file.path} (as ${file.writer.path})`);
      const more = skipped.length > kNamed ? `, and ${grouped(skipped.length - kNamed)} more` : '';
      question += `\n\n${plural(skipped.length, 'file is', 'files are')} not converted, as a file before it by name ` +
        `writes the same .stp: ${named.join(', ')}${more}.`;
    }
    return question;
  }

  async function convertFolder() {
    let folder;
    try {
      folder = await window.showDirectoryPicker({ id: 'stpconv', mode: 'readwrite' });
    } catch {
      return;  // no folder chosen
    }
    announce(`Looking for .ztp, .wtw, .typ and .csv files in ${folder.name}\u2026`);
    const found = await convertibleFiles(folder, document.getElementById('subfolders').checked);
    if (found.length === 0) {
      announce(`${folder.name} holds no .ztp, .wtw, .typ or .csv file.`);
      return;
    }
    planOutputs(found, await keyOfFolder(folder));
    const writing = found.filter((file) => !file.notConverted);
    const replaced = await replacedCount(writing);
    if (!window.confirm(folderQuestion(folder, writing, found.filter((file) => file.notConverted), replaced))) {
      announce('Nothing was converted.');
      return;
    }
    addFiles(found, 'Chosen again: this replaces its earlier entry.');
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
  });
  document.getElementById('clear').addEventListener('click', () => {
    for (const entry of Array.from(entries.values())) removeEntry(entry);
    announce('The list is empty.');
  });

  document.getElementById('files').addEventListener('change', (event) => {
    addFiles(event.target.files);
    event.target.value = '';
  });
  zipButton.addEventListener('click', zipAll);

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
