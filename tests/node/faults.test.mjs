// The Node library when things go wrong, and inside a host that has its own ways: it installs no
// process handlers and leaves the host's own in force; a callback that throws or rejects, a source
// that fails and an abort each end one conversion cleanly, many times over, and the module goes on
// converting; what onOutput returns is waited for; convert() lets the event loop run; convertFile
// leaves the folder as it was whenever it fails; and an ES module bundle of it runs.
//
// Run by CTest (node/CMakeLists.txt), with the same variables as package.test.mjs, and
// STPCONV_NODE_MODULES (where esbuild is).
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { once } from 'node:events';
import {
  createReadStream, createWriteStream, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, symlinkSync, writeFileSync,
} from 'node:fs';
import { open as openFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pipeline } from 'node:stream/promises';
import { after, test } from 'node:test';

const require = createRequire(import.meta.url);
const { STPCONV_PACKAGE: packageDir, STPCONV_NATIVE: native } = process.env;
const stpconv = require(packageDir);
const work = mkdtempSync(join(tmpdir(), 'stpconv-library-'));
after(() => rmSync(work, { recursive: true, force: true }));

let folders = 0;
function newFolder(files = {}) {
  const dir = join(work, `case-${++folders}`);
  mkdirSync(dir);
  for (const [name, bytes] of Object.entries(files)) writeFileSync(join(dir, name), bytes);
  return dir;
}

// What a folder holds: name -> its bytes, or 'a folder'.
function folderOf(dir) {
  return new Map(readdirSync(dir, { withFileTypes: true }).sort((a, b) => (a.name < b.name ? -1 : 1))
    .map((entry) => [entry.name, entry.isDirectory() ? 'a folder' : readFileSync(join(dir, entry.name))]));
}

function nativeConversion(bytes, type) {
  const dir = newFolder({ [`in.${type}`]: bytes });
  assert.equal(spawnSync(native, [`in.${type}`], { cwd: dir, stdio: 'ignore' }).status, 0);
  return readFileSync(join(dir, 'in.stp'));
}

const sample = Buffer.from('AB,CD\r\nEF,GH\r\n'.repeat(1000), 'latin1');
const sampleStp = nativeConversion(sample, 'csv');
const stillConverts = async () => assert.ok((await stpconv.convert(sample, 'csv')).output.equals(sampleStp));

test('a callback that throws or rejects ends its conversion with its own error, many times over, and the module goes on', async () => {
  const thrown = new Error('stop here');
  for (let i = 0; i < 100_000; ++i) {
    await assert.rejects(stpconv.convertStream([sample.subarray(0, 7)], 'csv', () => { throw thrown; }), (error) => error === thrown);
  }
  for (let i = 0; i < 20_000; ++i) {
    await assert.rejects(stpconv.convertStream([sample.subarray(0, 7)], 'csv', async () => { throw thrown; }), (error) => error === thrown);
  }
  await stillConverts();
});

test('the source is closed when a conversion ends early, and a failing source\'s error comes through', async () => {
  let closed = 0;
  const source = async function* () {
    try {
      for (;;) yield sample;
    } finally {
      ++closed;
    }
  };
  await assert.rejects(stpconv.convertStream(source(), 'csv', () => { throw new Error('enough'); }), { message: 'enough' });
  assert.equal(closed, 1);
  const failing = async function* () {
    yield sample;
    throw new Error('the disk went away');
  };
  await assert.rejects(stpconv.convertStream(failing(), 'csv', () => {}), { message: 'the disk went away' });
  await stillConverts();
});

test('an abort ends a conversion at once, before it starts, while the source waits, or while onOutput does', async () => {
  const aborted = { name: 'AbortError', code: 'ABORT_ERR' };
  await assert.rejects(stpconv.convert(sample, 'csv', { signal: AbortSignal.abort() }), aborted);
  const waits = async function* () {
    yield sample;
    await new Promise(() => {});  // a source that never sends more
  };
  const first = new AbortController();
  const parts = [];
  const waiting = stpconv.convertStream(waits(), 'csv', (part) => parts.push(part), { signal: first.signal });
  setTimeout(() => first.abort(new Error('the user left')), 50);
  await assert.rejects(waiting, (error) => error.name === 'AbortError' && error.cause.message === 'the user left');
  assert.ok(parts.length > 0);
  const second = new AbortController();
  const stuck = stpconv.convertStream([sample], 'csv', () => new Promise(() => {}), { signal: second.signal });
  setTimeout(() => second.abort(), 50);
  await assert.rejects(stuck, aborted);
  // A stream with a signal is destroyed with the abort.
  const third = new AbortController();
  const transform = stpconv.createConvertStream('csv', { signal: third.signal });
  transform.write(sample);
  third.abort();
  const [error] = await once(transform, 'error');
  assert.equal(error.name, 'AbortError');
  await stillConverts();
});

test('what onOutput returns is waited for: no part is handed on before the last is taken', async () => {
  const big = Buffer.from(`KEY,${'v'.repeat(100)}\r\n`.repeat(100_000), 'latin1');
  const taken = [];
  let busy = false;
  await stpconv.convertStream([big.subarray(0, 5_000_000), big.subarray(5_000_000)], 'csv', async (part) => {
    assert.equal(busy, false, 'a part came while the last was still being taken');
    busy = true;
    await new Promise((resolve) => setTimeout(resolve, 2));
    taken.push(part);
    busy = false;
  });
  assert.ok(taken.length > 3);
  assert.ok(Buffer.concat(taken).equals(nativeConversion(big, 'csv')));
});

test('convert() lets the event loop run while it converts', async () => {
  const big = Buffer.from(`KEY,${'v'.repeat(100)}\r\n`.repeat(300_000), 'latin1');  // about 32 MB
  let ticks = 0;
  const timer = setInterval(() => ++ticks, 1);
  const { output } = await stpconv.convert(big, 'csv');
  clearInterval(timer);
  assert.ok(output.equals(nativeConversion(big, 'csv')));
  assert.ok(ticks >= 5, `the event loop ran ${ticks} times`);
});

test('the library installs no process handler, and the host\'s own crashes and warnings stay its own', () => {
  const script = `
    const stpconv = require(${JSON.stringify(packageDir)});
    (async () => {
      const before = ['uncaughtException', 'unhandledRejection', 'exit'].map((e) => process.listenerCount(e));
      await stpconv.convert(Buffer.from('ab,cd\\r\\n'), 'csv');
      await stpconv.convertStream([Buffer.from('ab,cd')], 'csv', () => {}).catch(() => {});
      const afterwards = ['uncaughtException', 'unhandledRejection', 'exit'].map((e) => process.listenerCount(e));
      console.log(JSON.stringify([before, afterwards]));
      if (process.argv[2] === 'reject') Promise.reject(new Error('the host rejected this'));
      if (process.argv[2] === 'throw') setTimeout(() => { throw new Error('the host threw this'); });
    })();`;
  const run = (...args) => spawnSync(process.execPath, [...args], { encoding: 'utf8', input: script });
  const quiet = run('-');
  assert.equal(quiet.status, 0, quiet.stderr);
  assert.deepEqual(JSON.parse(quiet.stdout), [[0, 0, 0], [0, 0, 0]]);
  const warned = run('--unhandled-rejections=warn', '-', 'reject');
  assert.equal(warned.status, 0, warned.stderr);
  assert.match(warned.stderr, /the host rejected this/);
  const crashed = run('-', 'throw');
  assert.equal(crashed.status, 1);
  assert.match(crashed.stderr, /Error: the host threw this/);
  assert.ok(crashed.stderr.length < 2000, `the host's crash came with ${crashed.stderr.length} bytes of output`);
});

test('createConvertStream in a pipeline gives the program\'s bytes, and a summary', async () => {
  const bytes = Buffer.from('ALARM\r\nTank\r\n\r\nRESET\r\n\r\n\r\nLAST', 'latin1');
  const dir = newFolder({ 'in.wtw': bytes });
  const transform = stpconv.createConvertStream('wtw');
  await pipeline(createReadStream(join(dir, 'in.wtw'), { highWaterMark: 3 }), transform, createWriteStream(join(dir, 'out.stp')));
  assert.ok(readFileSync(join(dir, 'out.stp')).equals(nativeConversion(bytes, 'wtw')));
  assert.deepEqual(transform.summary.passedOver.map(({ number, reason }) => [number, reason]), [[3, 'empty-body'], [6, 'empty-body'], [7, 'no-second-line']]);
  // Text written in is refused, not encoded into other bytes.
  const refusing = stpconv.createConvertStream('csv');
  refusing.write('caf\u00e9,1\r\n');
  const [error] = await once(refusing, 'error');
  assert.equal(error.code, 'ERR_INVALID_ARG_TYPE');
});

test('convertFile converts beside the input as the command does, and leaves the folder as it was when it fails', async () => {
  const older = Buffer.from('an older conversion\r\n');
  const input = Buffer.from(`KEY,${'v'.repeat(100)}\r\n`.repeat(50_000), 'latin1');  // several pieces
  // Converted, replacing an older .stp, with the command's name for it.
  let dir = newFolder({ 'values.csv': input, 'values.stp': older });
  const done = await stpconv.convertFile(join(dir, 'values.csv'));
  assert.equal(done.outputPath, join(dir, 'values.stp'));
  assert.ok(readFileSync(join(dir, 'values.stp')).equals(nativeConversion(input, 'csv')));
  assert.deepEqual([...folderOf(dir).keys()], ['values.csv', 'values.stp']);

  // Each failure: its code and the program's words, naming the file, and the folder as it was.
  // Reads and writes fail where Node's FileHandle is made to fail them.
  const handle = await openFile(join(dir, 'values.csv'));
  const fileHandles = Object.getPrototypeOf(handle);
  await handle.close();
  const patched = (method, replacement) => {
    const original = fileHandles[method];
    fileHandles[method] = replacement(original);
    return () => { fileHandles[method] = original; };
  };
  const failures = [
    { what: 'a missing file', files: {}, name: 'missing.csv', code: 'ERR_STPCONV_OPEN', message: 'FAILED TO OPEN FILE: ' },
    { what: 'an unknown type', files: { 'notes.txt': input }, name: 'notes.txt', code: 'ERR_STPCONV_UNKNOWN_TYPE', message: 'FAILED TO RECOGNIZE FILE TYPE: TXT' },
    { what: 'a folder in the output\'s place', files: { 'in.csv': input }, folder: 'in.stp', name: 'in.csv', code: 'ERR_STPCONV_CREATE', message: 'FAILED TO CREATE FILE : ', output: 'in.stp' },
    {
      what: 'a read that fails part-way', files: { 'in.csv': input, 'in.stp': older }, name: 'in.csv', code: 'ERR_STPCONV_READ', message: 'FAILED TO READ FILE: ',
      patch: () => patched('read', (read) => {
        let reads = 0;
        return function (...args) {
          if (++reads === 3) return Promise.reject(Object.assign(new Error('EIO: i/o error, read'), { code: 'EIO' }));
          return read.apply(this, args);
        };
      }),
    },
    {
      what: 'a disk that fills', files: { 'in.csv': input, 'in.stp': older }, name: 'in.csv', code: 'ERR_STPCONV_WRITE', message: 'FAILED TO WRITE FILE : ', output: 'in.stp',
      patch: () => patched('write', (write) => {
        let writes = 0;
        return function (...args) {
          if (++writes === 3) return Promise.reject(Object.assign(new Error('ENOSPC: no space left on device, write'), { code: 'ENOSPC' }));
          return write.apply(this, args);
        };
      }),
    },
  ];
  for (const failure of failures) {
    dir = newFolder(failure.files);
    if (failure.folder) mkdirSync(join(dir, failure.folder));
    const before = folderOf(dir);
    const unpatch = failure.patch?.();
    const path = join(dir, failure.name);
    const named = failure.message.endsWith(' ') ? failure.message + (failure.output ? join(dir, failure.output) : path) : failure.message;
    try {
      await assert.rejects(stpconv.convertFile(path), { code: failure.code, message: named }, failure.what);
    } finally {
      unpatch?.();
    }
    assert.deepEqual(folderOf(dir), before, `${failure.what}: the folder changed`);
  }

  // An abort part-way: nothing new, the older .stp as it was.
  dir = newFolder({ 'in.csv': input, 'in.stp': older });
  const controller = new AbortController();
  const unpatch = patched('read', (read) => function (...args) {
    controller.abort();
    return read.apply(this, args);
  });
  try {
    await assert.rejects(stpconv.convertFile(join(dir, 'in.csv'), { signal: controller.signal }), { name: 'AbortError' });
  } finally {
    unpatch();
  }
  assert.deepEqual([...folderOf(dir).keys()], ['in.csv', 'in.stp']);
  assert.ok(readFileSync(join(dir, 'in.stp')).equals(older));
  await stillConverts();
});

test('an ES module bundle of the library, made with esbuild, runs', () => {
  const esbuild = createRequire(join(process.env.STPCONV_NODE_MODULES, 'index.js'))('esbuild');
  const dir = newFolder({ 'values.csv': sample });
  mkdirSync(join(dir, 'node_modules'));
  symlinkSync(packageDir, join(dir, 'node_modules', 'stpconv'));
  writeFileSync(join(dir, 'app.mjs'), `import { convertFile } from 'stpconv';
    const { outputPath } = await convertFile('values.csv');
    console.log(outputPath);\n`);
  esbuild.buildSync({
    entryPoints: [join(dir, 'app.mjs')], bundle: true, format: 'esm', platform: 'node', outfile: join(dir, 'bundle.mjs'), logLevel: 'error',
  });
  rmSync(join(dir, 'node_modules'), { recursive: true });
  const run = spawnSync(process.execPath, ['bundle.mjs'], { cwd: dir, encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  assert.equal(run.stdout, 'values.stp\n');
  assert.ok(readFileSync(join(dir, 'values.stp')).equals(sampleStp));
});
