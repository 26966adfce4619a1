// Makes a .zip with the page's zip writer, in Node, of an entry past 4 GiB and a small one after
// it, writes it to disk, and lets Info-ZIP's unzip judge it: every entry's CRC and size
// (`unzip -t`), the small one's bytes, and the version the archive asks for (4.5: ZIP64).
//
// Usage: node zip_past_4gib.mjs ZIP_WRITER NODE_MODULES FOLDER [SIZE]
//   SIZE  the large entry's size in bytes (default 4400000000)
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createWriteStream } from 'node:fs';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { Readable } from 'node:stream';
import { pipeline } from 'node:stream/promises';

const [writerPath, nodeModules, folder, sizeText = '4400000000'] = process.argv.slice(2);
const require = createRequire(join(resolve(nodeModules), 'index.js'));
globalThis.fflate = require('fflate');
const { ZipWriter } = require(resolve(writerPath));

// Output-like lines, one 16 MiB piece again and again, SIZE bytes: what the writer reads of a
// Blob (its size, and its stream), as Node's Blobs end at 4 GiB.
function largeEntry(size) {
  const piece = new Uint8Array(16 * 1024 * 1024);
  const encoder = new TextEncoder();
  let state = 12345;
  for (let at = 0; at < piece.length;) {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    const line = encoder.encode(`Value ${state % 100000}\tTAG_${(state >>> 17) % 500}\r\n`);
    const room = Math.min(line.length, piece.length - at);
    piece.set(line.subarray(0, room), at);
    at += room;
  }
  let left = size;
  const stream = () => new ReadableStream({
    pull(controller) {
      if (left === 0) return controller.close();
      const bytes = piece.slice(0, Math.min(left, piece.length));
      left -= bytes.length;
      controller.enqueue(bytes);
    },
  });
  return { size, stream };
}

const size = Number(sizeText);
const small = new TextEncoder().encode('NAME\tValue\r\nID\t7\r\n');
const writer = new ZipWriter();
const started = performance.now();
await writer.add('large.stp', largeEntry(size));
await writer.add('small.stp', new Blob([small]));
const zip = writer.finish();
const seconds = (performance.now() - started) / 1000;
const path = join(folder, 'past-4gib.zip');
await pipeline(Readable.fromWeb(zip.stream()), createWriteStream(path));

const listing = spawnSync('unzip', ['-Zv', path], { encoding: 'utf8', maxBuffer: 1 << 24 }).stdout;
const check = spawnSync('unzip', ['-t', path], { encoding: 'utf8', maxBuffer: 1 << 24 });
const read = spawnSync('unzip', ['-p', path, 'small.stp']);
console.log(`large.stp: ${size} bytes; the .zip: ${zip.size} bytes, made in ${seconds.toFixed(1)} s`);
console.log(`unzip -t: ${check.stdout.trim().split('\n').slice(-3).join(' | ')}`);
assert.equal(check.status, 0, check.stdout + check.stderr);
assert.match(listing, new RegExp(`uncompressed size:\\s+${size} bytes`));
assert.match(listing, /minimum software version required to extract:\s+4\.5/);
assert.equal(read.status, 0);
assert.ok(Buffer.from(small).equals(read.stdout), 'small.stp: other bytes');
console.log('unzip -Zv: large.stp asks for version 4.5 (ZIP64) and lists its whole size; small.stp reads back exactly');
