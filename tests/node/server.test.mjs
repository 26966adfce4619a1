// The Node library as a server uses it: many conversions open at once, each holding only its
// unfinished line; one long line converted in pieces while the event loop goes on, and its memory
// given back afterwards; a limit on a line's length for untrusted input; convertFile stopped by a
// signal and run again; a .stp that is a link; one abort, said in the same words everywhere.
//
// Run by CTest (node/CMakeLists.txt) under `node --expose-gc`, with STPCONV_PACKAGE and
// STPCONV_NATIVE.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { once } from 'node:events';
import {
  closeSync, existsSync, lstatSync, mkdirSync, mkdtempSync, openSync, readFileSync, readdirSync, readlinkSync, rmSync, symlinkSync,
  writeFileSync, writeSync,
} from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';

const require = createRequire(import.meta.url);
const { STPCONV_PACKAGE: packageDir, STPCONV_NATIVE: native } = process.env;
const stpconv = require(packageDir);
const work = mkdtempSync(join(tmpdir(), 'stpconv-server-'));
after(() => rmSync(work, { recursive: true, force: true }));

let folders = 0;
function newFolder(files = {}) {
  const dir = join(work, `case-${++folders}`);
  mkdirSync(dir);
  for (const [name, bytes] of Object.entries(files)) writeFileSync(join(dir, name), bytes);
  return dir;
}

function nativeConversion(bytes, type) {
  const dir = newFolder({ [`in.${type}`]: bytes });
  assert.equal(spawnSync(native, [`in.${type}`], { cwd: dir, stdio: 'ignore' }).status, 0);
  const output = readFileSync(join(dir, 'in.stp'));
  rmSync(dir, { recursive: true });
  return output;
}

// The SHA-256 of the program's conversion of the chunks `source` yields, written to a file one by one.
function nativeDigest(source, type) {
  const dir = newFolder();
  const fd = openSync(join(dir, `in.${type}`), 'w');
  for (const chunk of source) writeSync(fd, chunk);
  closeSync(fd);
  assert.equal(spawnSync(native, [`in.${type}`], { cwd: dir, stdio: 'ignore' }).status, 0);
  const digest = spawnSync('sha256sum', ['in.stp'], { cwd: dir, encoding: 'utf8' }).stdout.split(' ')[0];
  rmSync(dir, { recursive: true });
  return digest;
}

// The longest the event loop was held while `work` ran: a timer's lateness, at its worst.
async function longestStall(work) {
  let longest = 0;
  let last = performance.now();
  const timer = setInterval(() => {
    const now = performance.now();
    longest = Math.max(longest, now - last);
    last = now;
  }, 1);
  try {
    return { result: await work(), longest };
  } finally {
    clearInterval(timer);
  }
}

// More than the module's 4 GiB could hold if each kept a block of its own while it waits.
test('five thousand conversions open at once, each given a few bytes, all convert', async () => {
  const streams = Array.from({ length: 5000 }, () => stpconv.createConvertStream('csv'));
  const outputs = streams.map((stream) => {
    const parts = [];
    stream.on('data', (part) => parts.push(part));
    return once(stream, 'end').then(() => Buffer.concat(parts));
  });
  // Every one is open, with an unfinished line, before any ends.
  streams.forEach((stream, i) => stream.write(Buffer.from(`K${i},v${i}\r\nunfinished,line${i}`)));
  await new Promise((resolve) => setImmediate(resolve));
  streams.forEach((stream, i) => stream.end(Buffer.from(`!\r\n`)));
  const converted = await Promise.all(outputs);
  converted.forEach((output, i) => assert.equal(output.toString(), `K${i}\tv${i}\r\nunfinished\tline${i}!\r\n`));
});

test('a 256 MiB line in 1 MiB pieces: the program\'s bytes, the event loop never held for 100 ms, the memory given back', async () => {
  const piece = Buffer.alloc(1 << 20, 'v');
  const cases = [
    // A value is converted as it comes; a WTW pair's first line is held until its second.
    { type: 'csv', head: 'AB,cd\r\nKEY,', tail: '\r\nEF,gh\r\n' },
    { type: 'wtw', head: 'AB\r\ncd\r\nKEY,', tail: '\r\nSECOND\r\nx' },
  ];
  for (const { type, head, tail } of cases) {
    const source = function* () {
      yield Buffer.from(head);
      for (let i = 0; i < 256; ++i) yield piece;
      yield Buffer.from(tail);
    };
    const want = nativeDigest(source(), type);
    global.gc();
    const before = process.memoryUsage().rss;
    const hash = createHash('sha256');
    const { longest } = await longestStall(() => stpconv.convertStream(source(), type, (part) => {
      hash.update(part);
    }));
    assert.equal(hash.digest('hex'), want, type);
    assert.ok(longest < 100, `${type}: the event loop was held for ${longest.toFixed(0)} ms`);
    // What the module grew to hold goes back with it, once nothing holds it.
    await new Promise((resolve) => setImmediate(resolve));
    global.gc();
    const grown = process.memoryUsage().rss - before;
    assert.ok(grown < 128 * 2 ** 20, `${type}: the process holds ${(grown / 2 ** 20).toFixed(0)} MiB more than before`);
  }
});

test('one write of 256 MB into the stream holds the event loop no more than a piece does', async () => {
  const big = Buffer.from(`KEY,${'v'.repeat(100)}\r\n`.repeat(2_500_000), 'latin1');  // about 260 MB
  const stream = stpconv.createConvertStream('csv');
  let size = 0;
  stream.on('data', (part) => { size += part.length; });
  const { longest } = await longestStall(async () => {
    stream.end(big);
    await once(stream, 'end');
  });
  assert.equal(size, big.length);  // KEY,value CR LF becomes KEY TAB value CR LF, as long
  assert.ok(longest < 100, `the event loop was held for ${longest.toFixed(0)} ms`);
});

test('convert() gives an output that owns its bytes, not a view of a buffer the size of its input', async () => {
  const passedOver = Buffer.alloc(50_000_000, 'x');  // one long line with no comma: no output at all
  const { output } = await stpconv.convert(passedOver, 'csv');
  assert.equal(output.length, 0);
  assert.ok(output.buffer.byteLength <= 8192, `an empty output holds ${output.buffer.byteLength} bytes`);
  const some = await stpconv.convert(Buffer.from(`AB,cd\r\n${'x'.repeat(10_000_000)}`), 'csv');
  assert.equal(some.output.toString(), 'AB\tcd\r\n');
  assert.ok(some.output.buffer.byteLength <= 8192, `a 7-byte output holds ${some.output.buffer.byteLength} bytes`);
});

test('a line longer than the caller allows fails the conversion, with a code of its own', async () => {
  const long = Buffer.from(`KEY,${'v'.repeat(5000)}\r\nAB,cd\r\n`);
  await assert.rejects(stpconv.convert(long, 'csv', { longestLine: 1000 }), { code: 'ERR_STPCONV_LINE_TOO_LONG', message: 'LINE TOO LONG' });
  assert.equal((await stpconv.convert(long, 'csv', { longestLine: 5005 })).output.length, 5013);
  const dir = newFolder({ 'long.wtw': long });
  await assert.rejects(stpconv.convertFile(join(dir, 'long.wtw'), { longestLine: 100 }),
    { code: 'ERR_STPCONV_LINE_TOO_LONG', message: `LINE TOO LONG: ${join(dir, 'long.wtw')}` });
  assert.deepEqual(readdirSync(dir), ['long.wtw']);
  await assert.rejects(stpconv.convert(long, 'csv', { longestLine: -1 }), { code: 'ERR_INVALID_ARG_TYPE' });
});

test('convertFile stopped by a signal part-way, then run again: the input and its .stp, nothing else', async () => {
  const input = Buffer.from(`KEY,${'v'.repeat(100)}\r\n`.repeat(1_000_000), 'latin1');  // about 100 MB
  const dir = newFolder({ 'big.csv': input });
  // A child converts it slowly, its every write held back a little, and is stopped part-way.
  const child = spawn(process.execPath, ['-e', `(async () => {
    const handle = await require('node:fs').promises.open('big.csv');
    const handles = Object.getPrototypeOf(handle);
    await handle.close();
    const write = handles.write;
    handles.write = async function (...args) {
      await new Promise((resolve) => setTimeout(resolve, 20));
      return write.apply(this, args);
    };
    await require(${JSON.stringify(packageDir)}).convertFile('big.csv');
  })();`], { cwd: dir, stdio: 'ignore' });
  for (let waited = 0; !readdirSync(dir).some((name) => name !== 'big.csv'); waited += 10) {
    assert.ok(waited < 60000, 'the child never began writing');
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
  child.kill('SIGINT');
  await once(child, 'exit');
  assert.notDeepEqual(readdirSync(dir).sort(), ['big.csv', 'big.stp'], 'the child finished before it was stopped');
  await stpconv.convertFile(join(dir, 'big.csv'));
  assert.deepEqual(readdirSync(dir).sort(), ['big.csv', 'big.stp']);
  assert.ok(readFileSync(join(dir, 'big.stp')).equals(nativeConversion(input, 'csv')));
});

test('a .stp that is a symbolic link stays one, and the file it leads to holds the conversion, as with the program', async () => {
  const bytes = Buffer.from('AB,cd\r\nEF,gh\r\n');
  for (const [what, target] of [['a file', 'elsewhere/kept.stp'], ['no file yet', 'elsewhere/new.stp']]) {
    const dir = newFolder({ 'in.csv': bytes });
    mkdirSync(join(dir, 'elsewhere'));
    if (what === 'a file') writeFileSync(join(dir, target), 'older\r\n');
    symlinkSync(target, join(dir, 'in.stp'));
    const { outputPath } = await stpconv.convertFile(join(dir, 'in.csv'));
    assert.equal(outputPath, join(dir, 'in.stp'));
    assert.ok(lstatSync(join(dir, 'in.stp')).isSymbolicLink(), what);
    assert.equal(readlinkSync(join(dir, 'in.stp')), target, what);
    assert.ok(readFileSync(join(dir, target)).equals(nativeConversion(bytes, 'csv')), what);
    assert.deepEqual(readdirSync(join(dir, 'elsewhere')), [target.split('/')[1]], what);
  }
});

test('every function says an abort in the same words', async () => {
  const said = [];
  const note = (error) => {
    said.push([error.name, error.code, error.message]);
    return true;
  };
  const never = async function* () {
    await new Promise(() => {});
  };
  const controllers = Array.from({ length: 4 }, () => new AbortController());
  const dir = newFolder({ 'in.csv': Buffer.from(`KEY,${'v'.repeat(100)}\r\n`.repeat(100_000)) });
  const stream = stpconv.createConvertStream('csv', { signal: controllers[2].signal });
  stream.write(Buffer.from('AB,cd\r\n'));
  const pending = [
    assert.rejects(stpconv.convert(Buffer.alloc(50_000_000, 'v'), 'csv', { signal: controllers[0].signal }), note),
    assert.rejects(stpconv.convertStream(never(), 'csv', () => {}, { signal: controllers[1].signal }), note),
    once(stream, 'error').then(([error]) => note(error)),
    assert.rejects(stpconv.convertFile(join(dir, 'in.csv'), { signal: controllers[3].signal }), note),
  ];
  await new Promise((resolve) => setImmediate(resolve));
  for (const controller of controllers) controller.abort();
  await Promise.all(pending);
  assert.deepEqual(said, Array(4).fill(['AbortError', 'ABORT_ERR', 'The conversion was aborted']));
  assert.ok(!existsSync(join(dir, 'in.stp')));
});
