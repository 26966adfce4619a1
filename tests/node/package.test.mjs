// The npm package beside the Linux program: its library gives the program's bytes for every
// file, in one piece or in chunks cut anywhere, on WebAssembly SIMD and portable alike; it names
// the lines the rule passed over as the page does; it fails with the program's messages and lets
// a failing source's error through; and every example of both READMEs runs as written.
//
// Run by CTest (node/CMakeLists.txt), which sets STPCONV_PACKAGE (the package's folder, as npm
// packs it), STPCONV_NATIVE (the Linux program) and STPCONV_SOURCE (the project's folder).
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';

const require = createRequire(import.meta.url);
const { STPCONV_PACKAGE: packageDir, STPCONV_NATIVE: native, STPCONV_SOURCE: source } = process.env;
const work = mkdtempSync(join(tmpdir(), 'stpconv-package-'));
after(() => rmSync(work, { recursive: true, force: true }));

// The package as installed, and a copy of it that runs the portable build whatever Node has.
const simd = require(packageDir);
const portableDir = join(work, 'portable');
cpSync(packageDir, portableDir, { recursive: true });
writeFileSync(join(portableDir, 'lib', 'variant.js'), "module.exports = { hasSimd: false, variant: 'portable' };\n");
const builds = { simd, portable: require(portableDir) };

// The Linux program's .stp for these bytes, converted from a file of the type's extension.
let runs = 0;
function nativeConversion(bytes, type) {
  const dir = join(work, `native-${++runs}`);
  mkdirSync(dir);
  writeFileSync(join(dir, `in.${type}`), bytes);
  const run = spawnSync(native, [`in.${type}`], { cwd: dir, stdio: ['ignore', 'ignore', 'inherit'] });
  assert.equal(run.status, 0);
  return readFileSync(join(dir, 'in.stp'));
}

// Lines of every kind each rule meets, with NUL, 0x1A and 8-bit bytes, CR-only and bare LF ends,
// and long lines, so that lines fall across the module's blocks and the chunks.
function mixedInput(seed, lines) {
  let state = seed;
  const next = (n) => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state % n;
  };
  const pieces = ['', 'k', 'key', 'a,b', ',x', 'ab,', 'ab:cd', 'a:b', ':', ',', 'x\0y,z', '\x1a', '\xff\xfe,\x80',
    'name,value,more', 'k\r', 'k:v\r'];
  const parts = [];
  for (let i = 0; i < lines; ++i) {
    const long = next(200) === 0 ? 'L'.repeat(next(100000)) : '';
    parts.push(pieces[next(pieces.length)] + long + pieces[next(pieces.length)]);
    parts.push(['\r\n', '\n', '\r\n', '\r\n', '\r'][next(5)]);
  }
  return Buffer.from(parts.join(''), 'latin1');
}

function* chunksOf(bytes, seed) {
  let at = 0;
  let size = seed;
  while (at < bytes.length) {
    size = (size * 7919 + 17) % 300007;
    yield bytes.subarray(at, at + size + 1);
    at += size + 1;
  }
}

const types = ['csv', 'typ', 'ztp', 'wtw'];

test('every example and mixed input converts to the program\'s bytes, whole or in chunks, in both builds', async () => {
  const inputs = [
    ['csv', readFileSync(join(source, 'examples', 'values.csv'))],
    ['typ', readFileSync(join(source, 'examples', 'settings.typ'))],
    ['ztp', readFileSync(join(source, 'examples', 'events.ztp'))],
    ['wtw', readFileSync(join(source, 'examples', 'alarms.wtw'))],
    ...types.map((type, i) => [type, mixedInput(i + 1, 60000)]),
    ...types.map((type) => [type, Buffer.alloc(0)]),
  ];
  for (const [type, bytes] of inputs) {
    const want = nativeConversion(bytes, type);
    for (const [name, build] of Object.entries(builds)) {
      const whole = await build.convert(bytes, type);
      assert.ok(whole.output.equals(want), `${name}, ${type}, ${bytes.length} bytes whole`);
      const parts = [];
      await build.convertStream(chunksOf(bytes, bytes.length % 97), type, (part) => parts.push(Buffer.from(part)));
      assert.ok(Buffer.concat(parts).equals(want), `${name}, ${type}, ${bytes.length} bytes in chunks`);
    }
  }
});

test('the lines passed over are counted and named, with why, in the words of the file\'s separator', async () => {
  const csv = await simd.convert(Buffer.from('ab,cd\r\nnone\r\nx,y\r\nab,\nok,1\r\n'), 'csv');
  assert.equal(csv.passedOverCount, 3);
  assert.deepEqual(csv.passedOver.map(({ number, reason, why }) => [number, reason, why]), [
    [2, 'no-separator', 'no comma'],
    [3, 'short-key', 'fewer than 2 characters before the first comma'],
    [4, 'separator-last', "the comma is the line's last character, which every line drops"],
  ]);
  assert.ok(Buffer.isBuffer(csv.passedOver[0].text) && Buffer.isBuffer(csv.output));
  assert.equal(csv.passedOver[0].text.toString('latin1'), 'none\r');
  // A NUL ends a line's text, for the rules and here: what follows it is not the line's.
  const nul = await simd.convert(Buffer.from('AB\0,CD\r\nok,1\r\n', 'latin1'), 'csv');
  assert.deepEqual(nul.passedOver.map(({ text, cut, reason, textEndsAtNul }) => [text.toString('latin1'), cut, reason, textEndsAtNul]),
    [['AB', false, 'no-separator', true]]);
  const typ = await simd.convert(Buffer.from('none\r\n'), 'typ');
  assert.deepEqual(typ.passedOver.map(({ reason, why }) => [reason, why]), [['no-separator', 'no colon']]);
  const wtw = await simd.convert(Buffer.from('\r\nfirst\r\nsecond\r\nalone'), 'wtw');
  assert.deepEqual(wtw.passedOver.map(({ number, reason }) => [number, reason]), [[1, 'empty-body'], [4, 'no-second-line']]);
  // Notes on the input, in the page's words, the bytes the program's whatever they say.
  const noted = await simd.convert(Buffer.from('\ufeffAB,CD\nEF,G\0H\r\n', 'utf8'), 'csv');
  assert.deepEqual(noted.notes.map(({ name }) => name), ['lf-alone', 'nul', 'utf8-bom']);
  assert.equal(noted.notes[0].words, '1 line ends with LF alone: the rules take a line\'s last character for a CR, so it lost a real one. ' +
    'Save the file with Windows line ends (CR LF) and convert it again.');
  assert.deepEqual((await simd.convert(Buffer.from('AB,CD\r\n'), 'csv')).notes, []);
  const utf16 = Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from('AB,CD\r\n', 'utf16le')]);
  assert.deepEqual((await simd.convert(utf16, 'csv')).notes.map(({ name }) => name), ['wide']);
  // The census agrees with the conversion: every input line gives an output line or is counted.
  for (const type of ['csv', 'typ', 'ztp']) {
    const bytes = mixedInput(7, 20000);
    const { output, passedOverCount } = await simd.convert(bytes, type);
    const lines = (text) => text.toString('latin1').split('\n').length - 1;
    assert.equal(lines(output) + passedOverCount, lines(bytes) + (bytes.at(-1) === 10 ? 0 : 1), type);
  }
});

test('failures reject with the program\'s message and a code, and a failing source\'s own error comes through', async () => {
  // A type is one of the four, in any letter case, and nothing else: no name, no path.
  for (const type of ['txt', 'values.csv', 'dir/x.typ', '', '.csv']) {
    await assert.rejects(simd.convert(Buffer.from('a,b\r\n'), type),
      { message: `FAILED TO RECOGNIZE FILE TYPE: ${type.toUpperCase()}`, code: 'ERR_STPCONV_UNKNOWN_TYPE' }, type);
  }
  assert.equal((await simd.convert(Buffer.from('ab,cd\r\n'), 'CsV')).output.toString(), 'ab\tcd\r\n');
  // Mistakes of type say what was given.
  for (const [input, type, said] of [['a,b\r\n', 'csv', /it was a string/], [null, 'csv', /it was null$/],
    [Buffer.from('a'), null, /^The type must be 'ztp', 'wtw', 'typ' or 'csv'; it was null$/], [Buffer.from('a'), 7, /it was number 7$/]]) {
    await assert.rejects(simd.convert(input, type), { name: 'TypeError', code: 'ERR_INVALID_ARG_TYPE', message: said });
  }
  const broken = async function* () {
    yield Buffer.from('ab,cd\r\n');
    throw new Error('the disk went away');
  };
  await assert.rejects(simd.convertStream(broken(), 'csv', () => {}), { message: 'the disk went away' });
  // The module goes on converting after both.
  assert.equal((await simd.convert(Buffer.from('ab,cd\r\n'), 'csv')).output.toString(), 'ab\tcd\r\n');
});

test('conversions under way at the same time keep their outputs apart', async () => {
  const slowly = async function* (bytes) {
    for (const chunk of chunksOf(bytes, 3)) {
      yield chunk;
      await new Promise((resolve) => setImmediate(resolve));
    }
  };
  const inputs = types.map((type, i) => [type, mixedInput(20 + i, 5000)]);
  const results = await Promise.all(inputs.map(async ([type, bytes]) => {
    const parts = [];
    await simd.convertStream(slowly(bytes), type, (part) => parts.push(Buffer.from(part)));
    return Buffer.concat(parts);
  }));
  inputs.forEach(([type, bytes], i) => assert.ok(results[i].equals(nativeConversion(bytes, type)), type));
});

// Every JavaScript example of the package's README and of the project's page on Node, run as written, in a folder holding the examples:
// each ends well, and every .stp it writes holds the program's bytes.
test('every example of the documents runs as written', () => {
  const examples = ['values.csv', 'settings.typ', 'events.ztp', 'alarms.wtw'];
  const blocks = [join('doc', 'node.md'), join('node', 'README.md')].flatMap((readme) =>
    Array.from(readFileSync(join(source, readme), 'utf8').matchAll(/```js\n([\s\S]*?)```/g), (match) => [readme, match[1]]));
  assert.ok(blocks.length >= 6, `only ${blocks.length} examples found`);
  for (const [i, [readme, code]] of blocks.entries()) {
    const dir = join(work, `example-${i}`);
    mkdirSync(join(dir, 'node_modules'), { recursive: true });
    symlinkSync(packageDir, join(dir, 'node_modules', 'stpconv'));
    for (const name of examples) cpSync(join(source, 'examples', name), join(dir, name));
    const script = code.includes('require(') ? 'example.cjs' : 'example.mjs';
    writeFileSync(join(dir, script), code);
    const run = spawnSync(process.execPath, [script], { cwd: dir, encoding: 'utf8' });
    assert.equal(run.status, 0, `${readme}, example ${i}:\n${code}\n${run.stderr}`);
    for (const name of examples) {
      const stp = join(dir, name.replace(/\.\w+$/, '.stp'));
      if (!existsSync(stp)) continue;
      assert.ok(readFileSync(stp).equals(nativeConversion(readFileSync(join(dir, name)), name.split('.')[1])), `${readme}, example ${i}: ${stp}`);
    }
  }
});

test('the command converts as the Linux program does, in either build', () => {
  for (const variant of ['simd', 'portable']) {
    for (const file of ['values.csv', 'settings.typ', 'events.ztp', 'alarms.wtw']) {
      const dir = join(work, `command-${variant}-${file}`);
      mkdirSync(dir);
      const bytes = readFileSync(join(source, 'examples', file));
      writeFileSync(join(dir, file), bytes);
      const program = join(packageDir, 'lib', `program-${variant}.js`);
      const run = spawnSync(process.execPath, [program, file], { cwd: dir, stdio: ['ignore', 'pipe', 'inherit'] });
      assert.equal(run.status, 0);
      const want = nativeConversion(bytes, file.split('.')[1]);
      assert.ok(readFileSync(join(dir, file.replace(/\.\w+$/, '.stp'))).equals(want), `${variant}, ${file}`);
      assert.ok(run.stdout.equals(want), `${variant}, ${file}: the echo`);
    }
  }
});

// The declarations, as a TypeScript program under --strict meets them: a path's kind comes back.
test('the declarations type a program as the documents say, under tsc --strict', () => {
  const modules = process.env.STPCONV_NODE_MODULES;
  const dir = join(work, 'typed');
  mkdirSync(join(dir, 'node_modules'), { recursive: true });
  symlinkSync(packageDir, join(dir, 'node_modules', 'stpconv'));
  writeFileSync(join(dir, 'app.mts'), `import { basename } from 'node:path';
    import { convert, convertFile, createConvertStream } from 'stpconv';
    const named: string = basename((await convertFile('values.csv')).outputPath);
    const bytes: Buffer = (await convertFile(Buffer.from('values.csv'))).outputPath;
    const { output } = await convert(Buffer.from('AB,cd'), 'csv', { longestLine: 1000, signal: AbortSignal.timeout(1000) });
    createConvertStream('wtw').on('summary', ({ passedOver }) => passedOver.map(({ reason }) => reason));
    console.log(named, bytes, output);\n`);
  const run = spawnSync(process.execPath, [join(modules, 'typescript', 'bin', 'tsc'), '--strict', '--noEmit', '--module', 'nodenext',
    '--target', 'es2022', '--types', 'node', '--typeRoots', join(modules, '@types'), 'app.mts'], { cwd: dir, encoding: 'utf8' });
  assert.equal(run.status, 0, run.stdout + run.stderr);
});
