// The page's worker: converts the files the page sends, one at a time, with stpconv's own
// conversion compiled to WebAssembly (createStpconvSimd where the browser has WebAssembly SIMD,
// else createStpconvPortable; they precede this file in the worker's source, as PieceReader does),
// off the page's own thread. It reads each file in pieces and feeds them to the program's batch
// loop one by one, returning to its event loop between them: only then does the browser let go of
// a piece read.
//
// Messages from the page: {batch: [file, ...]}, each {id, file, name} for a file chosen, or {id,
// handle, folder, name} for one in a chosen folder (its file handle, and the folder it lies in,
// where its output is written as it is made; the answer then holds no Blob), converted in the
// order sent; or {cancel: id} for a file the page no longer lists,
// which ends its conversion at the next piece (or skips it) and answers {id, kind: 'cancelled'}.
// To the page: {kind: 'ready', variant} once the converter can convert, or {kind: 'unstartable',
// message} when it cannot; for each file {id, kind: 'started'}, {id, kind: 'progress', done, size},
// then {id, kind: 'done', blob, outputName, outputBytes, inputBytes, preview, passedOver, lines,
// notes, timings, variant} or {id, kind: 'failed', message, name, what}: the message and the name as
// bytes, and what failed ("open", "unknown-type", "create", "read", "write" or "memory"); or
// {id, kind: 'stopped', message} when the converter itself failed while converting it, after
// which it is not to be trusted with another file.
'use strict';

const kPreviewBytes = 16384;  // the start of the output shown on the page
const kProgressEveryMs = 150;

let job = null;  // the file being converted, and what its conversion gave so far
const cancelled = new Set();  // ids of files the page took off its list

function elapsed(since) {
  return performance.now() - since;
}

const callbacks = {
  // Each batch of output becomes a Blob of its own at once, so that the output lives in the
  // browser's storage for Blobs, not in this worker's memory, whatever its size; written into a
  // folder, that Blob goes to the file (see FolderOutput).
  takeOutput(bytes) {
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
  },
  takeFailure(message, name, what) {
    job.failure = { message, name, what };
  },
  takeOutputName(name) {
    job.outputName = name;
  },
  takePassedOverCount(count) {
    job.passedOver = count;
  },
  takeNote(name, words) {
    job.notes.push({ name, words });
  },
  takePassedOverLine(number, text, cut, reason, why, name, note) {
    job.lines.push({ number, text, cut, reason, why, note });
  },
};

// The smallest module that uses a SIMD instruction (a v128 constant): it validates only where
// WebAssembly SIMD is there.
const kSimdProbe = new Uint8Array([
  0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11,
]);
const variant = typeof createStpconvSimd === 'function' && WebAssembly.validate(kSimdProbe) ? 'simd' : 'portable';
const module = (variant === 'simd' ? createStpconvSimd : createStpconvPortable)(callbacks);
let unstartable = false;
module.then(() => postMessage({ kind: 'ready', variant }), (error) => {
  unstartable = true;
  postMessage({ kind: 'unstartable', message: String(error?.message ?? error) });
});

// One file at a time, in the order the page sent them. A conversion that throws is the
// converter's own failure (the module trapped, say): the page is told, and stops this worker.
// No file after it is begun, so that none has an output opened in its folder when it stops.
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

// Calls use(pointer, size) with `bytes` put into the module's memory for the call.
function withBytesInModule(stpconv, bytes, use) {
  const pointer = stpconv._malloc(bytes.length + 1) >>> 0;
  if (pointer === 0) throw new Error('no memory for a name');
  stpconv.HEAPU8.set(bytes, pointer);
  try {
    return use(pointer, bytes.length);
  } finally {
    stpconv._free(pointer);
  }
}

const utf8 = new TextDecoder('utf-8');

// The output file in a chosen folder. It is made once the input has opened and its type is
// known, as the program makes it, and written batch by batch while the next piece converts (at
// most kWritingAheadBytes waiting): each batch a Blob, which the browser writes from what it
// already holds, leaving more of the CPU to the conversion than being handed the bytes. The
// browser writes into a file of its own and puts it in place only when it is closed, so an older
// file stays whole until then; dropped, the output leaves the folder as it was: an older file
// untouched, a file made for it removed.
const kWritingAheadBytes = 32 * 1024 * 1024;

class FolderOutput {
  // The output, or null when the file cannot be made or opened for writing.
  static async create(folder, name) {
    const output = new FolderOutput(folder, name);
    // Anything but "not found" leaves whatever is there alone: a folder of that name, say.
    output.existed = await folder.getFileHandle(name).then(() => true, (error) => error?.name !== 'NotFoundError');
    try {
      const handle = await folder.getFileHandle(name, { create: true });
      output.writable = await handle.createWritable();
      return output;
    } catch {
      await output.removeIfMade();
      return null;
    }
  }

  constructor(folder, name) {
    this.folder = folder;
    this.name = name;
    this.existed = true;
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

  // Writes what is left and puts the file in place: false when any of it failed.
  async close() {
    if (!(await this.writtenDownTo(0))) return false;
    return this.writable.close().then(() => true, () => false);
  }

  async drop() {
    await this.writing;
    await this.writable.abort().catch(() => {});
    await this.removeIfMade();
  }

  async removeIfMade() {
    if (!this.existed) await this.folder.removeEntry(this.name).catch(() => {});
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

async function convert(message) {
  const { id, name, folder } = message;
  if (cancelled.delete(id)) {
    postMessage({ id, kind: 'cancelled' });
    return;
  }
  const stpconv = await module;
  postMessage({ id, kind: 'started' });
  const started = performance.now();
  job = {
    id, parts: [], preview: new Uint8Array(0), outputBytes: 0, output: null,
    failure: null, outputName: null, passedOver: 0, lines: [], notes: [],
    timings: { readMs: 0, blobMs: 0, totalMs: 0, moduleMemoryBytes: 0 },
  };
  const nameBytes = new TextEncoder().encode(name);
  let conversion = 0;  // handed to every call for this file; 0 once it has ended
  const failed = () => {
    conversion = 0;
    return 'failed';
  };
  // Where the conversion stands: 'converting', 'failed' (the module has given the failure) or 'cancelled'.
  let status = 'converting';
  const file = await openedFile(message);
  const pieces = file ? new PieceReader(file) : null;
  // In the program's order: the input is opened (its first piece read) before anything is
  // made, so that a file gone or unreadable fails to open and leaves nothing behind; then its
  // type is known, and its output made.
  let reading = performance.now();
  let bytes = pieces ? await pieces.next() : null;
  job.timings.readMs += elapsed(reading);
  if (bytes === null) {
    withBytesInModule(stpconv, nameBytes, (pointer, size) => stpconv._stpconv_open_failed(pointer, size));
    status = failed();
  } else {
    conversion = withBytesInModule(stpconv, nameBytes, (pointer, size) => stpconv._stpconv_begin(pointer, size)) >>> 0;
    if (conversion === 0) status = failed();
  }
  if (status === 'converting' && folder) {
    job.output = await FolderOutput.create(folder, utf8.decode(job.outputName));
    if (job.output === null) {
      stpconv._stpconv_abandon(conversion);
      outputFailed(stpconv, true);
      status = failed();
    }
  }
  let lastProgress = started;
  while (status === 'converting' && bytes.length > 0) {
    if (cancelled.has(id)) {
      status = 'cancelled';
      break;
    }
    // No memory to take the piece into, or to hold a line, ends the conversion with its failure.
    const at = stpconv._stpconv_piece(conversion, bytes.length) >>> 0;
    if (at === 0) {
      status = failed();
      break;
    }
    stpconv.HEAPU8.set(bytes, at);
    const size = bytes.length;
    pieces.release();  // the module holds the piece now: the next is read meanwhile
    if (stpconv._stpconv_feed(conversion, size) !== 0) {
      status = failed();
      break;
    }
    if (job.output && !(await job.output.writtenDownTo(kWritingAheadBytes))) {
      stpconv._stpconv_abandon(conversion);
      outputFailed(stpconv, false);
      status = failed();
      break;
    }
    if (performance.now() - lastProgress >= kProgressEveryMs) {
      lastProgress = performance.now();
      postMessage({ id, kind: 'progress', done: pieces.offset, size: file.size });
    }
    reading = performance.now();
    bytes = await pieces.next();
    job.timings.readMs += elapsed(reading);
    if (bytes === null) {
      stpconv._stpconv_unreadable(conversion);
      status = failed();
    }
  }
  pieces?.close();
  // A file in a folder replaced whole while it was read goes on being read as it was: the file
  // as it is now says so.
  if (status === 'converting' && message.handle && !(await unchangedSince(message.handle, file))) {
    stpconv._stpconv_unreadable(conversion);
    status = failed();
  }
  if (cancelled.delete(id) && status !== 'failed') status = 'cancelled';
  if (status === 'converting') {
    const finishFailed = stpconv._stpconv_finish(conversion) !== 0;
    conversion = 0;  // finished or failed, it has ended
    if (finishFailed) status = 'failed';
  }
  // The file is put in place only now, whole: closing it is its last write.
  if (status === 'converting' && job.output && !(await job.output.close())) {
    outputFailed(stpconv, false);
    status = failed();
  }
  if (status !== 'converting') {
    if (conversion !== 0) stpconv._stpconv_abandon(conversion);
    await job.output?.drop();
  }
  answer(stpconv, id, status, started, file, folder);
}

// The output file could not be created, or written: the failure, in the program's words.
function outputFailed(stpconv, creating) {
  withBytesInModule(stpconv, job.outputName, (pointer, size) => stpconv._stpconv_output_failed(creating ? 1 : 0, pointer, size));
}

function answer(stpconv, id, status, started, file, folder) {
  job.timings.totalMs = elapsed(started);
  job.timings.moduleMemoryBytes = stpconv.HEAPU8.length;  // all the memory the module holds
  if (status === 'cancelled') {
    postMessage({ id, kind: 'cancelled' });
  } else if (status === 'failed') {
    postMessage({ id, kind: 'failed', ...job.failure });
  } else {
    const blobStarted = performance.now();
    const blob = folder ? null : new Blob(job.parts, { type: 'application/octet-stream' });
    job.timings.blobMs += elapsed(blobStarted);
    job.timings.totalMs += elapsed(blobStarted);
    postMessage({
      id, kind: 'done', blob, outputName: job.outputName, outputBytes: job.outputBytes, preview: job.preview,
      passedOver: job.passedOver, lines: job.lines, notes: job.notes, timings: job.timings, inputBytes: file.size, variant,
    });
  }
  job = null;
}
