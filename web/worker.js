// The page's worker: converts the files the page sends, one at a time, off the page's own thread,
// with stpconv's engine compiled to WebAssembly (createStpconvSimd where the browser has
// WebAssembly SIMD, else createStpconvPortable), run by the engine's driver with the page's I/O:
// the chosen file, read a piece at a time, and the output kept as Blobs or written into the
// chosen folder. The modules, the engine's facts, its driver and PieceReader precede this file in
// the worker's source. Between pieces the worker returns to its event loop: only then does the
// browser let go of a piece read.
//
// Messages from the page: {batch: [file, ...]}, each {id, file, name} for a file chosen, or {id,
// handle, folder, name} for one in a chosen folder (its file handle, and the folder it lies in,
// where its output is written as it is made; the answer then holds no Blob), converted in the
// order sent; or {cancel: id} for a file the page no longer lists, which ends its conversion at
// its next step (or skips it) and answers {id, kind: 'cancelled'}.
// To the page: {kind: 'ready', variant} once the converter can convert, or {kind: 'unstartable',
// message} when it cannot; for each file {id, kind: 'started'}, {id, kind: 'writing', part} (the
// name its output is written under in its folder until whole), {id, kind: 'progress', done, size},
// then {id, kind: 'done', blob, outputName, outputBytes, inputBytes, preview, passedOver, lines,
// notes, timings, variant} or {id, kind: 'failed', message, what}: the message in the program's
// words, and what failed, as the engine names it ("open", "unknown-type", "create", "read",
// "write" or "memory"); or {id, kind: 'stopped', message} when the converter itself failed while
// converting it, after which it is not to be trusted with another file.
'use strict';

const kPreviewBytes = 16384;  // the start of the output shown on the page
const kProgressEveryMs = 150;

const cancelled = new Set();  // ids of files the page took off its list
const kCancelled = Symbol('cancelled');

const variant = typeof createStpconvSimd === 'function' && stpconvHasSimd() ? 'simd' : 'portable';
// Looked up at each call, so that a test's hook may stand in for it.
// eslint-disable-next-line prefer-const
let makeModule = (settings) => (variant === 'simd' ? createStpconvSimd : createStpconvPortable)(settings);
const driver = makeStpconvDriver({
  createModule: (settings) => makeModule(settings),
  facts: stpconvFacts,
  breathe: () => new Promise((resolve) => setTimeout(resolve, 0)),
});
let unstartable = false;
driver.ready().then(() => postMessage({ kind: 'ready', variant }), (error) => {
  unstartable = true;
  postMessage({ kind: 'unstartable', message: String(error?.message ?? error) });
});

// One file at a time, in the order the page sent them. A conversion that throws anything but its
// failure is the converter's own failure (the module trapped, say): the page is told, and stops
// this worker. No file after it is begun, so that none has an output opened in its folder when
// it stops.
let queue = Promise.resolve();
let converterStopped = false;
self.onmessage = ({ data }) => {
  if (data.cancel !== undefined) {
    cancelled.add(data.cancel);
    return;
  }
  for (const file of data.batch ?? [data]) {
    queue = queue.then(() => (converterStopped ? undefined : convert(file))).catch((error) => {
      if (unstartable) return;
      converterStopped = true;
      postMessage({ id: file.id, kind: 'stopped', message: String(error?.message ?? error) });
    });
  }
};

const utf8 = new TextDecoder('utf-8');

// The output file in a chosen folder. It is made once the input has opened and its type is
// known, as the program makes it, and written batch by batch while the next piece converts (at
// most kWritingAheadBytes waiting): each batch a Blob, which the browser writes from what it
// already holds, leaving more of the CPU to the conversion than being handed the bytes. It is
// written under a name of its own (NAME.stp.<random>.stpconv-part) and takes the .stp's name, by a
// move that replaces an older file at once, only when it is whole: until then no .stp of the new
// conversion is there, and an older one stays as it was. Dropped, the part goes; one a closed tab
// left behind goes when its folder is next converted (page_folder.js).
const kWritingAheadBytes = 32 * 1024 * 1024;

class FolderOutput {
  // The output, or null when it cannot be made: a folder stands at its name, say, or the folder
  // takes no new file. `onPart` is told the part's name once it is there.
  static async create(folder, name, onPart) {
    const inTheWay = await folder.getDirectoryHandle(name).then(() => true, () => false);
    if (inTheWay) return null;
    const random = Array.from(crypto.getRandomValues(new Uint8Array(6)), (byte) => byte.toString(16).padStart(2, '0')).join('');
    const output = new FolderOutput(folder, name, `${name}.${random}.stpconv-part`);
    try {
      output.handle = await folder.getFileHandle(output.part, { create: true });
      onPart(output.part);
      output.writable = await output.handle.createWritable();
      return output;
    } catch {
      await output.removePart();
      return null;
    }
  }

  constructor(folder, name, part) {
    this.folder = folder;
    this.name = name;
    this.part = part;
    this.handle = null;
    this.writable = null;
    this.writing = Promise.resolve();
    this.writingBytes = 0;
    this.failed = false;
  }

  queue(blob) {
    this.writingBytes += blob.size;
    this.writing = this.writing.then(async () => {
      if (!this.failed) await this.writable.write(blob).catch(() => { this.failed = true; });
      this.writingBytes -= blob.size;
    });
  }

  // With more than `most` bytes still to be written, waits until every one queued so far is (so
  // the file is written in long runs, not a batch at a time): false when a write failed.
  async writtenDownTo(most) {
    if (this.writingBytes > most) await this.writing;
    return !this.failed;
  }

  // Writes what is left, closes the part and puts it in the .stp's place: false when any of it failed.
  async close() {
    if (!(await this.writtenDownTo(0))) return false;
    if (!(await this.writable.close().then(() => true, () => false))) return false;
    this.writable = null;
    return this.handle.move(this.name).then(() => true, () => false);
  }

  async drop() {
    await this.writing;
    await this.writable?.abort().catch(() => {});
    await this.removePart();
  }

  async removePart() {
    await this.folder.removeEntry(this.part).catch(() => {});
  }
}

// The file as it is now: a file in a folder is opened again, as the program opens its input when
// it runs, so that one removed or changed since it was listed is found so; null when it cannot be.
async function openedFile({ file, handle }) {
  if (!handle) return file;
  return handle.getFile().catch(() => null);
}

function unchangedSince(handle, file) {
  return handle.getFile().then((now) => now.size === file.size && now.lastModified === file.lastModified, () => false);
}

function elapsed(since) {
  return performance.now() - since;
}

// The page's I/O for the engine: the file read a piece at a time, the output kept as Blobs (the
// browser's storage for them, not this worker's memory, whatever their size) or written into the
// folder, and a cancel from the page at any step.
function pageIo(message, job) {
  const { IoFailure } = driver;
  let lastProgress = performance.now();
  return {
    checkpoint() {
      if (cancelled.has(message.id)) throw kCancelled;
    },
    async openInput() {
      job.file = await openedFile(message);
      if (job.file === null) throw new IoFailure();
      job.pieces = new PieceReader(job.file);
    },
    async read() {
      job.pieces.release();  // the last piece is in the module now: the next is read meanwhile
      if (performance.now() - lastProgress >= kProgressEveryMs) {
        lastProgress = performance.now();
        postMessage({ id: message.id, kind: 'progress', done: job.pieces.offset, size: job.file.size });
      }
      const reading = performance.now();
      const bytes = await job.pieces.next();
      job.timings.readMs += elapsed(reading);
      if (bytes === null) throw new IoFailure();
      if (bytes.length > 0) return bytes;
      // A file in a folder replaced whole while it was read goes on being read as it was: the
      // file as it is now says so.
      if (message.handle && !(await unchangedSince(message.handle, job.file))) throw new IoFailure();
      return null;
    },
    async createOutput(name) {
      job.outputName = name;
      if (!message.folder) return;
      job.output = await FolderOutput.create(message.folder, utf8.decode(name), (part) => postMessage({ id: message.id, kind: 'writing', part }));
      if (job.output === null) throw new IoFailure();
    },
    async write(bytes) {
      const started = performance.now();
      const blob = new Blob([bytes]);
      if (job.output) job.output.queue(blob);
      else job.parts.push(blob);
      if (job.preview.length < kPreviewBytes) {
        const more = bytes.subarray(0, kPreviewBytes - job.preview.length);
        const preview = new Uint8Array(job.preview.length + more.length);
        preview.set(job.preview);
        preview.set(more, job.preview.length);
        job.preview = preview;
      }
      job.outputBytes += bytes.length;
      job.timings.blobMs += elapsed(started);
      if (job.output && !(await job.output.writtenDownTo(kWritingAheadBytes))) throw new IoFailure();
    },
    async closeOutput() {
      // The file is put in place only now, whole: closing it is its last write.
      if (job.output && !(await job.output.close())) throw new IoFailure();
    },
  };
}

async function convert(message) {
  const { id, name, folder } = message;
  if (cancelled.delete(id)) {
    postMessage({ id, kind: 'cancelled' });
    return;
  }
  postMessage({ id, kind: 'started' });
  const started = performance.now();
  const job = {
    file: null, pieces: null, parts: [], preview: new Uint8Array(0), outputBytes: 0, output: null, outputName: null,
    timings: { readMs: 0, blobMs: 0, totalMs: 0, moduleMemoryBytes: 0 },
  };
  let summary;
  try {
    const conversion = await driver.open({ name: new TextEncoder().encode(name) },
      { blockBytes: stpconvFacts.pageBlockBytes, census: true });
    summary = await driver.run(conversion, pageIo(message, job));
  } catch (error) {
    job.pieces?.close();
    await job.output?.drop();
    cancelled.delete(id);
    if (error === kCancelled) {
      postMessage({ id, kind: 'cancelled' });
    } else if (error?.kind) {
      postMessage({ id, kind: 'failed', message: error.message, what: error.kind });
    } else {
      throw error;
    }
    return;
  }
  job.pieces?.close();
  cancelled.delete(id);
  job.timings.totalMs = elapsed(started);
  job.timings.moduleMemoryBytes = driver.moduleBytes();
  const blobStarted = performance.now();
  const blob = folder ? null : new Blob(job.parts, { type: 'application/octet-stream' });
  job.timings.blobMs += elapsed(blobStarted);
  job.timings.totalMs += elapsed(blobStarted);
  postMessage({
    id, kind: 'done', blob, outputName: job.outputName, outputBytes: job.outputBytes, preview: job.preview,
    passedOver: summary.passedOverCount, lines: summary.passedOver, notes: summary.notes, timings: job.timings,
    inputBytes: job.file.size, variant,
  });
}
