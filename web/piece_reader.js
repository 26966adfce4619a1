// Reads a file in the worker, piece by piece: what the page's worker feeds to the conversion, and
// what bench/page-speed's plain copy reads, so that the two read alike.
'use strict';

const kPieceBytes = 16 * 1024 * 1024;
const syncReader = new FileReaderSync();

// Lets the worker's event loop run: the browser frees the pieces read, and the page hears of progress.
function breathe() {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

// Reads a file in pieces of up to kPieceBytes, into one buffer used again and again: through the
// file's byte stream where the browser offers one (2.5 times as fast as FileReaderSync here, and
// nothing left for the collector), else synchronously.
class PieceReader {
  constructor(file) {
    this.file = file;
    this.offset = 0;
    this.buffer = new ArrayBuffer(Math.max(1, Math.min(kPieceBytes, file.size)));
    try {
      this.stream = file.stream().getReader({ mode: 'byob' });
    } catch {
      this.stream = null;
    }
  }

  // The next piece, a view valid until the next call; empty at the end; null when the browser
  // cannot read the file.
  async next() {
    try {
      if (this.stream === null) {
        await breathe();  // reading here never returns to the event loop by itself
        const end = Math.min(this.offset + kPieceBytes, this.file.size);
        const bytes = new Uint8Array(syncReader.readAsArrayBuffer(this.file.slice(this.offset, end)));
        this.offset += bytes.length;
        return bytes;
      }
      let filled = 0;
      while (filled < this.buffer.byteLength) {
        // The view passed is handed over, and comes back as `value`, at the end too.
        const { value, done } = await this.stream.read(new Uint8Array(this.buffer, filled));
        if (value !== undefined) this.buffer = value.buffer;
        if (done) break;
        filled += value.length;
      }
      this.offset += filled;
      return new Uint8Array(this.buffer, 0, filled);
    } catch {
      return null;
    }
  }
}
