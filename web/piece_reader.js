// Reads a file in the worker, piece by piece: what the page's worker feeds to the conversion, and
// what bench/page-speed's plain copy reads, so that the two read alike.
'use strict';

// As much as the engine's block holds: the page's output goes in Blobs of that size.
const kPieceBytes = stpconvFacts.pageBlockBytes;
// Pieces in flight when a worker of its own reads ahead: one being used, one being filled.
const kPiecesAhead = 2;

// Fills `buffer` from the file's byte stream (a BYOB reader): the view of what was filled, short
// only at the file's end, with the buffer it now lies in (the one passed is handed over).
async function fillPiece(stream, buffer) {
  let filled = 0;
  while (filled < buffer.byteLength) {
    const { value, done } = await stream.read(new Uint8Array(buffer, filled));
    if (value !== undefined) buffer = value.buffer;
    if (done) break;
    filled += value.length;
  }
  return new Uint8Array(buffer, 0, filled);
}

// The worker that reads ahead, whose source is this function's: it is sent the file, then a
// buffer each time one is free, fills it with the next piece and sends it back; an empty piece
// is the end, a null one a file the browser cannot read.
function readAhead() {
  let stream = null;
  let reading = Promise.resolve();
  self.onmessage = ({ data }) => {
    if (data.file) {
      stream = data.file.stream().getReader({ mode: 'byob' });
      return;
    }
    // Pieces go back in the order their buffers came.
    reading = reading.then(async () => {
      try {
        const bytes = await fillPiece(stream, data.buffer);
        postMessage({ bytes }, [bytes.buffer]);
      } catch {
        postMessage({ bytes: null });
      }
    });
  };
}

// Lets the worker's event loop run: the browser frees the pieces read, and the page hears of progress.
function breathe() {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

// Reads a file in pieces of up to kPieceBytes.
// - A file of more than one piece is read ahead by a worker of its own, so that the browser reads
//   the next piece while this worker converts the last (the two took as long as each other, one
//   after the other).
// - Else, or where a worker cannot start one, through the file's byte stream here, into one
//   buffer used again and again (2.5 times as fast as FileReaderSync, and nothing left for the
//   collector).
// - Else synchronously.
class PieceReader {
  constructor(file) {
    this.file = file;
    this.offset = 0;
    this.ahead = file.size > kPieceBytes ? this.startReadingAhead() : null;
    this.stream = null;
    this.buffer = null;
    // A file of one piece is read whole, at once: a byte stream for each of thousands of small
    // files stopped the browser (Chromium's reads hung after about 5,000 such files).
    this.whole = file.size <= kPieceBytes;
    if (this.ahead === null && !this.whole) this.readHere();
  }

  // The next piece, a view valid until the next call or release(); empty at the end; null when
  // the browser cannot read the file, or the file's size is not the one it had when opened
  // (reading on from where it was, the browser may not notice a file cut or grown meanwhile).
  async next() {
    const bytes = await this.nextRead();
    if (bytes !== null && (this.offset > this.file.size || (bytes.length === 0 && this.offset !== this.file.size))) {
      this.close();
      return null;
    }
    return bytes;
  }

  async nextRead() {
    if (this.whole) {
      this.whole = false;
      try {
        const bytes = new Uint8Array(await this.file.arrayBuffer());
        this.offset = bytes.length;
        return bytes;
      } catch {
        return null;
      }
    }
    if (this.offset === this.file.size && this.ahead === null && this.stream === null) return new Uint8Array(0);
    if (this.ahead !== null) {
      const bytes = await this.nextReadAhead();
      if (bytes !== undefined) return bytes;
      this.readHere();  // the worker could not run: on from where it was
    }
    try {
      if (this.stream === null) {
        await breathe();  // reading here never returns to the event loop by itself
        const end = Math.min(this.offset + kPieceBytes, this.file.size);
        const bytes = new Uint8Array(new FileReaderSync().readAsArrayBuffer(this.file.slice(this.offset, end)));
        this.offset += bytes.length;
        return bytes;
      }
      const bytes = await fillPiece(this.stream, this.buffer);
      this.buffer = bytes.buffer;
      this.offset += bytes.length;
      return bytes;
    } catch {
      return null;
    }
  }

  // Stops reading: the worker that reads ahead, if any, ends with its pieces.
  close() {
    if (this.ahead === null) return;
    this.ahead.worker.terminate();
    this.ahead = null;
  }

  // The worker that reads ahead, given the file and its buffers; null where none can start.
  startReadingAhead() {
    let worker;
    try {
      const source = `'use strict';\n${fillPiece}\n(${readAhead})();\n`;
      worker = new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
    } catch {
      return null;
    }
    const ahead = { worker, arrived: [], waiting: null, last: null };
    const arrive = (piece) => {
      if (ahead.waiting !== null) {
        ahead.waiting(piece);
        ahead.waiting = null;
      } else {
        ahead.arrived.push(piece);
      }
    };
    worker.onmessage = ({ data }) => arrive(data.bytes);
    worker.onerror = (event) => {
      event.preventDefault();
      arrive(undefined);
    };
    worker.postMessage({ file: this.file });
    for (let i = 0; i < kPiecesAhead; ++i) {
      const buffer = new ArrayBuffer(kPieceBytes);
      worker.postMessage({ buffer }, [buffer]);
    }
    return ahead;
  }

  // The last piece is no longer needed: its buffer goes back to the worker that reads ahead, to
  // be filled at once rather than at the next call.
  release() {
    const ahead = this.ahead;
    if (ahead === null || ahead.last === null) return;
    ahead.worker.postMessage({ buffer: ahead.last.buffer }, [ahead.last.buffer]);
    ahead.last = null;
  }

  // The next piece from the worker that reads ahead, once the last one's buffer is back with it;
  // undefined when the worker could not run.
  async nextReadAhead() {
    const ahead = this.ahead;
    this.release();
    const bytes = ahead.arrived.length > 0 ? ahead.arrived.shift() : await new Promise((resolve) => { ahead.waiting = resolve; });
    if (bytes?.length > 0) {
      ahead.last = bytes;
      this.offset += bytes.length;
    } else {
      this.close();  // the end, a file that cannot be read, or a worker that could not run
    }
    return bytes;
  }

  // Reads on here from where the file has been read so far.
  readHere() {
    try {
      this.stream = this.file.slice(this.offset).stream().getReader({ mode: 'byob' });
      this.buffer = new ArrayBuffer(Math.max(1, Math.min(kPieceBytes, this.file.size - this.offset)));
    } catch {
      this.stream = null;
    }
  }
}
