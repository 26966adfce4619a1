// The page's worker: converts the files the page sends, one at a time, with stpconv's own
// conversion compiled to WebAssembly (createStpconvSimd where the browser has WebAssembly SIMD,
// else createStpconvPortable; they precede this file in the worker's source, as PieceReader does), off the page's own thread. It reads each file in pieces and feeds
// them to the program's batch loop one by one, returning to its event loop between them: only then
// does the browser let go of a piece read.
//
// Messages from the page: {id, file, name, folder}, or {cancel: id} for a file the page no longer lists,
// which ends its conversion at the next piece (or skips it) and answers {id, kind: 'cancelled'}.
// With a folder (a directory handle the page may write into), the output is written into it as a
// file of the output's name, as it is made, and the answer holds no Blob. To the page: {id, kind: 'progress', done, size}, then
// {id, kind: 'done', blob, outputName, outputBytes, inputBytes, preview, passedOver, lines, timings,
// variant}
// or {id, kind: 'failed', message, name}: the message and the name as bytes (a failure of the
// worker itself, as text alone).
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
  // folder, that Blob goes to the file (see queueWrite).
  takeOutput(bytes) {
    const started = performance.now();
    const blob = new Blob([bytes]);
    if (job.writable) queueWrite(job, blob);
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
  takeFailure(message, name) {
    job.failure = { message, name };
  },
  takeOutputName(name) {
    job.outputName = name;
  },
  takePassedOverCount(count) {
    job.passedOver = count;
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

// One file at a time, in the order the page sent them.
let queue = Promise.resolve();
self.onmessage = (event) => {
  if (event.data.cancel !== undefined) {
    cancelled.add(event.data.cancel);
    return;
  }
  queue = queue.then(() => convert(event.data)).catch((error) => {
    postMessage({ id: event.data.id, kind: 'failed', message: `INTERNAL ERROR: ${error}` });
  });
};

// The output file takes each batch while the next piece converts: writes go one after another,
// and the conversion waits only once this much is still to be written. Each is a Blob: the
// browser then writes what it already holds, which took less of the CPU than being handed the
// bytes (the conversion needs the rest).
const kWritingAheadBytes = 32 * 1024 * 1024;

function queueWrite(current, blob) {
  current.writingBytes += blob.size;
  current.writing = current.writing.then(async () => {
    if (!current.writeFailed) await current.writable.write(blob).catch(() => { current.writeFailed = true; });
    current.writingBytes -= blob.size;
  });
}

// Waits until no more than `most` bytes are still to be written: false when a write failed. A
// file that failed is abandoned, and stays as it was (a file is replaced only when it is closed).
async function writtenDownTo(most) {
  if (job.writingBytes > most) await job.writing;
  if (!job.writeFailed) return true;
  await abandonOutputFile();
  return false;
}

// Once the writes queued are done, the output file is dropped as it was before.
async function abandonOutputFile() {
  await job.writing;
  await job.writable.abort().catch(() => {});
  job.writable = null;
}

// Calls use(pointer, size) with `bytes` put into the module's memory for the call.
function withBytesInModule(stpconv, bytes, use) {
  const pointer = stpconv._malloc(bytes.length + 1);
  if (pointer === 0) throw new Error('no memory for the name');
  stpconv.HEAPU8.set(bytes, pointer);
  try {
    return use(pointer, bytes.length);
  } finally {
    stpconv._free(pointer);
  }
}

const utf8 = new TextDecoder('utf-8');

// The output file could not be created, or written: the failure, in the program's words.
function outputFailed(stpconv, creating) {
  withBytesInModule(stpconv, job.outputName, (pointer, size) => stpconv._stpconv_output_failed(creating ? 1 : 0, pointer, size));
}

async function convert({ id, file, name, folder }) {
  if (cancelled.delete(id)) {
    postMessage({ id, kind: 'cancelled' });
    return;
  }
  const stpconv = await module;
  const started = performance.now();
  job = {
    id, parts: [], preview: new Uint8Array(0), outputBytes: 0,
    failure: null, outputName: null, passedOver: 0, lines: [],
    writable: null, writing: Promise.resolve(), writingBytes: 0, writeFailed: false,
    timings: { readMs: 0, blobMs: 0, totalMs: 0, moduleMemoryBytes: 0 },
  };
  // The conversion, handed to every later call; 0 once it has ended in a failure.
  const conversion = withBytesInModule(stpconv, new TextEncoder().encode(name), (pointer, size) => stpconv._stpconv_begin(pointer, size));
  let status = conversion === 0 ? 1 : 0;
  // Its output file, created (or opened to be replaced) before the conversion, as the program does.
  if (status === 0 && folder) {
    try {
      const handle = await folder.getFileHandle(utf8.decode(job.outputName), { create: true });
      job.writable = await handle.createWritable();
    } catch {
      stpconv._stpconv_abandon(conversion);
      outputFailed(stpconv, true);
      status = 1;
    }
  }
  let lastProgress = started;
  const pieces = new PieceReader(file);
  while (status === 0) {
    const reading = performance.now();
    const bytes = await pieces.next();
    job.timings.readMs += elapsed(reading);
    if (bytes?.length === 0) break;
    if (cancelled.has(id)) {
      stpconv._stpconv_abandon(conversion);
      status = -1;
      break;
    }
    // A piece the browser cannot read, or no memory to take it into, is a failure to read the file.
    const at = bytes === null ? 0 : stpconv._stpconv_piece(conversion, bytes.length);
    if (at === 0) {
      stpconv._stpconv_unreadable(conversion);
      status = 1;
      break;
    }
    const size = bytes.length;
    stpconv.HEAPU8.set(bytes, at);
    pieces.release();  // the module holds the piece now: the next is read meanwhile
    status = stpconv._stpconv_feed(conversion, size);
    if (status === 0 && job.writable && !(await writtenDownTo(kWritingAheadBytes))) {
      stpconv._stpconv_abandon(conversion);
      outputFailed(stpconv, false);
      status = 1;
    }
    if (performance.now() - lastProgress >= kProgressEveryMs) {
      lastProgress = performance.now();
      postMessage({ id, kind: 'progress', done: pieces.offset, size: file.size });
    }
  }
  pieces.close();
  const wasCancelled = cancelled.delete(id);
  if (status === -1 || wasCancelled) {
    if (status === 0) stpconv._stpconv_abandon(conversion);
    if (job.writable) await abandonOutputFile();
    job = null;
    postMessage({ id, kind: 'cancelled' });
    return;
  }
  if (status === 0) status = stpconv._stpconv_finish(conversion);
  if (job.writable) {
    // The file is replaced only now, whole: closing it is its last write.
    if (status === 0 && !(await writtenDownTo(0) && await job.writable.close().then(() => true, () => false))) {
      outputFailed(stpconv, false);
      status = 1;
    }
    if (status !== 0 && job.writable) await abandonOutputFile();
  }
  job.timings.totalMs = elapsed(started);
  job.timings.moduleMemoryBytes = stpconv.HEAPU8.length;  // all the memory the module holds
  if (status !== 0) {
    postMessage({ id, kind: 'failed', message: job.failure.message, name: job.failure.name });
  } else {
    const started = performance.now();
    const blob = folder ? null : new Blob(job.parts, { type: 'application/octet-stream' });
    job.timings.blobMs += elapsed(started);
    job.timings.totalMs += elapsed(started);
    postMessage({
      id, kind: 'done', blob, outputName: job.outputName, outputBytes: job.outputBytes, preview: job.preview,
      passedOver: job.passedOver, lines: job.lines, timings: job.timings, inputBytes: file.size, variant,
    });
  }
  job = null;
}
