// The Node command with the longest lines a conversion must hold: a WTW pair's first line waits
// whole for its second. One of over 2 GiB, which the module holds past 2 GiB of its memory,
// converts to the program's bytes; one its 4 GiB cannot hold is reported as memory running out,
// not as a failure to read. The input comes through a named pipe, so that no disk holds it; the
// output of the first, about 2 GiB, is written to the temporary folder.
//
// Run by CTest (node/CMakeLists.txt), with STPCONV_PACKAGE.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { once } from 'node:events';
import { closeSync, mkdtempSync, openSync, readSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';

const { STPCONV_PACKAGE: packageDir } = process.env;
const work = mkdtempSync(join(tmpdir(), 'stpconv-long-lines-'));
after(() => rmSync(work, { recursive: true, force: true }));

const nodeCommand = [process.execPath, join(packageDir, 'bin', 'stpconv.js')];
const block = Buffer.alloc(16 << 20, 'v');  // what the pipe is fed, block by block

// Feeds the named pipe PATH a first line of KEY, and SIZE bytes, then SECOND, from a process of
// its own, which a reader gone away ends.
const feeder = `
  const fs = require('node:fs');
  const [path, size] = process.argv.slice(1);
  const fd = fs.openSync(path, 'w');
  const writeAll = (bytes) => {
    for (let at = 0; at < bytes.length;) at += fs.writeSync(fd, bytes, at, bytes.length - at);
  };
  const block = Buffer.alloc(16 << 20, 'v');
  writeAll(Buffer.from('KEY,'));
  for (let left = Number(size); left > 0; left -= block.length) writeAll(block.subarray(0, Math.min(left, block.length)));
  writeAll(Buffer.from('\\r\\nSECOND\\r\\n'));
`;

// Runs the command on in.wtw, a named pipe in a folder of its own fed a first line of `size`
// bytes and more: what the command printed, and the folder.
async function convertThroughPipe(size) {
  const dir = mkdtempSync(join(work, 'case-'));
  assert.equal(spawnSync('mkfifo', [join(dir, 'in.wtw')]).status, 0);
  const feeding = spawn(process.execPath, ['-e', feeder, join(dir, 'in.wtw'), String(size)], { stdio: 'ignore' });
  const command = spawn(nodeCommand[0], [nodeCommand[1], 'in.wtw'], { cwd: dir, stdio: ['ignore', 'pipe', 'inherit'] });
  const printed = [];
  let printedBytes = 0;
  command.stdout.on('data', (part) => {
    // The echo of a long line is seen, not kept: its start is enough.
    if (printedBytes < 1 << 16) printed.push(part);
    printedBytes += part.length;
  });
  const [status] = await once(command, 'exit');
  if (feeding.exitCode === null) feeding.kill();
  return { status, printed: Buffer.concat(printed), dir };
}

function sha256Of(path) {
  const hash = createHash('sha256');
  const fd = openSync(path, 'r');
  const buffer = Buffer.alloc(16 << 20);
  for (let n; (n = readSync(fd, buffer)) > 0;) hash.update(buffer.subarray(0, n));
  closeSync(fd);
  return hash.digest('hex');
}

test('a first line of over 2 GiB, held past 2 GiB of the module\'s memory, converts as the program converts it', async () => {
  const size = 2 ** 31 + 100 * 2 ** 20;
  const { status, printed, dir } = await convertThroughPipe(size);
  assert.equal(status, 0);
  // The pair: its second line's body, TAB, its first line's body.
  const want = createHash('sha256').update('SECOND\tKEY,');
  for (let left = size; left > 0; left -= block.length) want.update(block.subarray(0, Math.min(left, block.length)));
  assert.equal(sha256Of(join(dir, 'in.stp')), want.update('\r\n').digest('hex'));
  assert.ok(printed.toString('latin1').startsWith('SECOND\tKEY,vvv'));
  rmSync(dir, { recursive: true });
});

test('a first line the module cannot hold is reported as memory running out', async () => {
  const { status, printed, dir } = await convertThroughPipe(2 ** 32 + 100 * 2 ** 20);
  assert.equal(status, 0);
  assert.equal(printed.toString('latin1'), 'OUT OF MEMORY: in.wtw');
  rmSync(dir, { recursive: true });
});
