// The page's zip worker: makes one .zip of the files the page sends, off the page's own thread,
// with ZipWriter (which precedes this file in the worker's source, after fflate), and reports how
// far it is. The page stops it to cancel.
//
// Message from the page: {files: [{name, blob}]}. To the page: {kind: 'progress', done, total},
// then {kind: 'done', blob} or {kind: 'failed', message}.
'use strict';

const kProgressEveryMs = 150;

self.onmessage = async ({ data: { files } }) => {
  try {
    const writer = new ZipWriter();
    const total = files.reduce((sum, file) => sum + file.blob.size, 0);
    let done = 0;
    let last = performance.now();
    for (const { name, blob } of files) {
      await writer.add(name, blob, (count) => {
        done += count;
        if (performance.now() - last >= kProgressEveryMs) {
          last = performance.now();
          postMessage({ kind: 'progress', done, total });
        }
      });
    }
    postMessage({ kind: 'done', blob: writer.finish() });
  } catch (error) {
    postMessage({ kind: 'failed', message: String(error?.message ?? error) });
  }
};
