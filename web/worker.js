// The page's worker: converts the files the page sends, one at a time, with stpconv's own
// conversion compiled to WebAssembly (createStpconv, which precedes this file in the worker's
// source). A worker may read a file synchronously, so the program's batch loop pulls each piece
// of the file as it needs it, exactly as it reads a file on disk; the page stays responsive.
//
// Messages from the page: {id, file}. To the page: {id, kind: 'progress', done, size}, then
// {id, kind: 'done', blob, outputName, preview, passedOver, lines, timings} or
// {id, kind: 'failed', message}.
'use strict';

const reader = new FileReaderSync();
const kPreviewBytes = 16384;  // the start of the output shown on the page
const kProgressEveryMs = 150;

let job = null;  // the file being converted, and what its conversion gave so far

function elapsed(since) {
  return performance.now() - since;
}

const callbacks = {
  // The next piece of the file, up to `room` bytes; null when the browser cannot read it.
  readFile(room) {
    const started = performance.now();
    try {
      const end = Math.min(job.offset + room, job.file.size);
      const bytes = new Uint8Array(reader.readAsArrayBuffer(job.file.slice(job.offset, end)));
      job.offset += bytes.length;
      job.timings.readMs += elapsed(started);
      if (performance.now() - job.lastProgress >= kProgressEveryMs) {
        job.lastProgress = performance.now();
        postMessage({ id: job.id, kind: 'progress', done: job.offset, size: job.file.size });
      }
      return bytes;
    } catch (error) {
      return null;
    }
  },
  // Each batch of output becomes a Blob of its own at once, so that the output lives in the
  // browser's storage for Blobs, not in this worker's memory, whatever its size.
  takeOutput(bytes) {
    const started = performance.now();
    job.parts.push(new Blob([bytes]));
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
  takePassedOverLine(number, text, cut, reason) {
    job.lines.push({ number, text, cut, reason });
  },
};

const module = createStpconv(callbacks);

// One file at a time, in the order the page sent them.
let queue = Promise.resolve();
self.onmessage = (event) => {
  queue = queue.then(() => convert(event.data)).catch((error) => {
    postMessage({ id: event.data.id, kind: 'failed', message: `INTERNAL ERROR: ${error}` });
  });
};

async function convert({ id, file, name }) {
  const stpconv = await module;
  const started = performance.now();
  job = {
    id, file, offset: 0, lastProgress: started, parts: [], preview: new Uint8Array(0), outputBytes: 0,
    failure: null, outputName: null, passedOver: 0, lines: [],
    timings: { readMs: 0, blobMs: 0, totalMs: 0, moduleMemoryBytes: 0 },
  };
  const nameBytes = new TextEncoder().encode(name);
  const pointer = stpconv._malloc(nameBytes.length + 1);
  if (pointer === 0) throw new Error('no memory for the name');
  stpconv.HEAPU8.set(nameBytes, pointer);
  const status = stpconv._stpconv_convert(pointer, nameBytes.length);
  stpconv._free(pointer);
  job.timings.totalMs = elapsed(started);
  job.timings.moduleMemoryBytes = stpconv.HEAPU8.length;  // all the memory the module holds
  if (status !== 0) {
    postMessage({ id, kind: 'failed', message: job.failure.message, name: job.failure.name });
  } else {
    const started = performance.now();
    const blob = new Blob(job.parts, { type: 'application/octet-stream' });
    job.timings.blobMs += elapsed(started);
    job.timings.totalMs += elapsed(started);
    postMessage({
      id, kind: 'done', blob, outputName: job.outputName, outputBytes: job.outputBytes, preview: job.preview,
      passedOver: job.passedOver, lines: job.lines, timings: job.timings, inputBytes: file.size,
    });
  }
  job = null;
}
