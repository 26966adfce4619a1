// The Node command with the longest lines: one over 1 GiB converts to the native program's bytes,
// as on any machine with the memory; one the module's 4 GiB cannot hold is reported as memory
// running out, not as a failure to read. About 5 GiB of the temporary folder while it runs.
//
// Run by CTest (node/CMakeLists.txt), with STPCONV_PACKAGE and STPCONV_NATIVE.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { closeSync, mkdtempSync, openSync, readSync, rmSync, writeSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';

const { STPCONV_PACKAGE: packageDir, STPCONV_NATIVE: native } = process.env;
const work = mkdtempSync(join(tmpdir(), 'stpconv-long-lines-'));
after(() => rmSync(work, { recursive: true, force: true }));

// A CSV file whose second line holds a value of `size` bytes.
function writeLongLine(path, size) {
  const fd = openSync(path, 'w');
  writeSync(fd, 'AB,cd\r\nKEY,');
  const block = Buffer.alloc(16 << 20, 'v');
  for (let left = size; left > 0; left -= block.length) writeSync(fd, block, 0, Math.min(left, block.length));
  writeSync(fd, '\r\nEF,gh\r\n');
  closeSync(fd);
}

function sha256Of(path) {
  const hash = createHash('sha256');
  const fd = openSync(path, 'r');
  const block = Buffer.alloc(16 << 20);
  for (let n; (n = readSync(fd, block)) > 0;) hash.update(block.subarray(0, n));
  closeSync(fd);
  return hash.digest('hex');
}

const nodeCommand = [process.execPath, join(packageDir, 'bin', 'stpconv.js')];

test('a line over 1 GiB converts as the native program converts it', () => {
  const dir = mkdtempSync(join(work, 'over-1-gib-'));
  writeLongLine(join(dir, 'in.csv'), 2 ** 30 + 100 * 2 ** 20);
  assert.equal(spawnSync(native, ['in.csv'], { cwd: dir, stdio: 'ignore' }).status, 0);
  const want = sha256Of(join(dir, 'in.stp'));
  rmSync(join(dir, 'in.stp'));
  const converted = spawnSync(nodeCommand[0], [nodeCommand[1], 'in.csv'], { cwd: dir, stdio: ['ignore', 'ignore', 'inherit'] });
  assert.equal(converted.status, 0);
  assert.equal(sha256Of(join(dir, 'in.stp')), want);
  rmSync(dir, { recursive: true });
});

test('a line the module cannot hold is reported as memory running out', () => {
  const dir = mkdtempSync(join(work, 'too-long-'));
  writeLongLine(join(dir, 'in.csv'), 2 ** 31 + 100 * 2 ** 20);
  const reported = spawnSync(nodeCommand[0], [nodeCommand[1], 'in.csv'], { cwd: dir, stdio: ['ignore', 'pipe', 'inherit'] });
  assert.equal(reported.status, 0);
  assert.equal(reported.stdout.toString('latin1'), 'AB\tcd\r\nOUT OF MEMORY: in.csv');
  rmSync(dir, { recursive: true });
});
