// A .zip made a file at a time from Blobs, streamed: each file is read in pieces, compressed with
// fflate's Deflate and handed on as Blobs of a few MiB, so that neither the files nor the .zip
// are ever whole in this thread's memory. Entries whose sizes or place reach 4 GiB get ZIP64
// fields, and the archive a ZIP64 end record when its directory does; names are UTF-8.
'use strict';

const kCrcTable = (() => {
  const table = new Int32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c;
  }
  return table;
})();

function crc32(crc, bytes) {
  let c = ~crc;
  for (let i = 0; i < bytes.length; ++i) c = kCrcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return ~c >>> 0;
}

const kMax32 = 0xffffffff;
const kBlobBytes = 4 * 1024 * 1024;  // what is gathered before it becomes a Blob

// Little-endian fields, written one after another.
class Fields {
  constructor(size) {
    this.bytes = new Uint8Array(size);
    this.view = new DataView(this.bytes.buffer);
    this.at = 0;
  }
  u16(value) { this.view.setUint16(this.at, value, true); this.at += 2; return this; }
  u32(value) { this.view.setUint32(this.at, value, true); this.at += 4; return this; }
  u64(value) { this.view.setBigUint64(this.at, BigInt(value), true); this.at += 8; return this; }
  raw(bytes) { this.bytes.set(bytes, this.at); this.at += bytes.length; return this; }
}

// The time of day and date as MS-DOS writes them, in local time.
function dosTime(date) {
  return {
    time: (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1),
    date: ((Math.max(date.getFullYear(), 1980) - 1980) << 9) | ((date.getMonth() + 1) << 5) | date.getDate(),
  };
}

class ZipWriter {
  // forceZip64: every entry and the end with ZIP64 fields, as past 4 GiB (for the tests).
  constructor({ forceZip64 = false, now = new Date() } = {}) {
    this.forceZip64 = forceZip64;
    this.stamp = dosTime(now);
    this.blobs = [];
    this.pending = [];
    this.pendingBytes = 0;
    this.offset = 0;
    this.entries = [];
  }

  emit(bytes) {
    this.pending.push(bytes);
    this.pendingBytes += bytes.length;
    this.offset += bytes.length;
    if (this.pendingBytes >= kBlobBytes) this.flush();
  }

  flush() {
    if (this.pending.length > 0) this.blobs.push(new Blob(this.pending));
    this.pending = [];
    this.pendingBytes = 0;
  }

  // Adds `blob` as `name`; onBytes(count) after each piece read.
  async add(name, blob, onBytes = () => {}) {
    const nameBytes = new TextEncoder().encode(name);
    // Deflate can grow incompressible data a little: past this size, sizes may need 64 bits.
    const zip64 = this.forceZip64 || blob.size >= kMax32 - (blob.size >>> 10) - 65536 || this.offset >= kMax32;
    const entry = { nameBytes, offset: this.offset, crc: 0, compressed: 0, size: 0, zip64 };
    const local = new Fields(30 + nameBytes.length + (zip64 ? 20 : 0))
      .u32(0x04034b50).u16(zip64 ? 45 : 20).u16(0x0808).u16(8).u16(this.stamp.time).u16(this.stamp.date)
      .u32(0).u32(zip64 ? kMax32 : 0).u32(zip64 ? kMax32 : 0).u16(nameBytes.length).u16(zip64 ? 20 : 0)
      .raw(nameBytes);
    if (zip64) local.u16(1).u16(16).u64(0).u64(0);
    this.emit(local.bytes);

    const deflate = new fflate.Deflate({ level: 6 });
    deflate.ondata = (chunk) => {
      entry.compressed += chunk.length;
      this.emit(chunk);
    };
    const reader = blob.stream().getReader();
    for (;;) {
      const { value, done } = await reader.read();
      if (done) break;
      entry.crc = crc32(entry.crc, value);
      entry.size += value.length;
      deflate.push(value, false);
      onBytes(value.length);
    }
    deflate.push(new Uint8Array(0), true);

    const descriptor = new Fields(zip64 ? 24 : 16).u32(0x08074b50).u32(entry.crc);
    if (zip64) descriptor.u64(entry.compressed).u64(entry.size);
    else descriptor.u32(entry.compressed).u32(entry.size);
    this.emit(descriptor.bytes);
    this.entries.push(entry);
  }

  // The central directory and the end records: the .zip, as a Blob.
  finish() {
    const start = this.offset;
    for (const entry of this.entries) {
      // Each field too large for 32 bits goes into the ZIP64 extra field, in this order.
      const large = [];
      const sized = (value) => {
        if (this.forceZip64 || value >= kMax32) {
          large.push(value);
          return kMax32;
        }
        return value;
      };
      const size = sized(entry.size);
      const compressed = sized(entry.compressed);
      const offset = sized(entry.offset);
      const extra = large.length > 0 ? 4 + 8 * large.length : 0;
      const header = new Fields(46 + entry.nameBytes.length + extra)
        .u32(0x02014b50).u16(0x033f).u16(large.length > 0 || entry.zip64 ? 45 : 20).u16(0x0808).u16(8)
        .u16(this.stamp.time).u16(this.stamp.date).u32(entry.crc).u32(compressed).u32(size)
        .u16(entry.nameBytes.length).u16(extra).u16(0).u16(0).u16(0).u32(0o100644 << 16).u32(offset)
        .raw(entry.nameBytes);
      if (extra > 0) {
        header.u16(1).u16(8 * large.length);
        for (const value of large) header.u64(value);
      }
      this.emit(header.bytes);
    }
    const directorySize = this.offset - start;
    const count = this.entries.length;
    if (this.forceZip64 || count >= 0xffff || start >= kMax32 || directorySize >= kMax32) {
      const end64 = this.offset;
      this.emit(new Fields(56).u32(0x06064b50).u64(44).u16(0x032d).u16(45).u32(0).u32(0)
        .u64(count).u64(count).u64(directorySize).u64(start).bytes);
      this.emit(new Fields(20).u32(0x07064b50).u32(0).u64(end64).u32(1).bytes);
      this.emit(new Fields(22).u32(0x06054b50).u16(0).u16(0).u16(0xffff).u16(0xffff)
        .u32(kMax32).u32(kMax32).u16(0).bytes);
    } else {
      this.emit(new Fields(22).u32(0x06054b50).u16(0).u16(0).u16(count).u16(count)
        .u32(directorySize).u32(start).u16(0).bytes);
    }
    this.flush();
    return new Blob(this.blobs, { type: 'application/zip' });
  }
}

if (typeof module === 'object') module.exports = { ZipWriter, crc32 };
