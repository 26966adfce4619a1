'use strict';
// stpconv's conversion for JavaScript code: the bytes of one ZTP, WTW, TYP or CSV file become the
// bytes of its .stp file, with the lines the file's rule passed over and why. It is the engine the
// program and the page run, compiled to WebAssembly and driven by the driver the page's worker
// uses too (driver.js): the program, the page and this library cannot disagree. This file gives
// the driver Node's I/O: chunks of a stream, a Transform's writes and pushes, and files.
//
// A library lives in its host's process, so this one keeps to itself: it installs no process
// handlers, never exits, lets the event loop run every few milliseconds, and whatever the caller's
// callbacks do (throw, reject, wait) happens outside the module's calls, which only hand bytes
// over and return.
//
// This file requires nothing: what it needs from Node, the driver, the facts and the module to
// run are given to it (index.js for CommonJS, index.mjs for ES modules), so that a bundler for
// either kind takes it as it is.

module.exports = function makeLibrary({ fs, path, tmpdir, Transform, fileURLToPath, makeStpconvDriver, facts, createStpconv }) {
  const driver = makeStpconvDriver({
    createModule: createStpconv,
    moduleSettings: { print() {}, printErr() {} },
    facts,
    breathe: () => new Promise((resolve) => setImmediate(resolve)),
  });
  const { IoFailure } = driver;

  // ---- Arguments.

  // Describes what was given instead of what was wanted, for a TypeError's message.
  function described(value) {
    if (value === null || value === undefined) return String(value);
    if (typeof value === 'string') return 'a string';
    if (typeof value === 'object') return `an object (${value.constructor?.name ?? 'with no prototype'})`;
    return `${typeof value} ${String(value)}`;
  }

  function argumentError(what, wanted, value, why = '') {
    const error = new TypeError(`${what} must be ${wanted}; it was ${described(value)}${why}`);
    error.code = 'ERR_INVALID_ARG_TYPE';
    return error;
  }

  function asBytes(chunk, what) {
    if (chunk instanceof Uint8Array) return chunk;
    if (chunk instanceof ArrayBuffer) return new Uint8Array(chunk);
    if (ArrayBuffer.isView(chunk)) return new Uint8Array(chunk.buffer, chunk.byteOffset, chunk.byteLength);
    const why = typeof chunk === 'string' ? ', whose bytes would depend on how it was encoded' : '';
    throw argumentError(what, 'bytes (a Buffer, Uint8Array or ArrayBuffer)', chunk, why);
  }

  // A copy the module made for the caller, as a Buffer over the same memory.
  const asBuffer = (bytes) => Buffer.from(bytes.buffer, bytes.byteOffset, bytes.length);

  const kTypes = facts.extensions.map((extension) => `'${extension}'`);
  function checkType(type) {
    if (typeof type !== 'string') throw argumentError('The type', `${kTypes.slice(0, -1).join(', ')} or ${kTypes.at(-1)}`, type);
  }

  // The options every function takes, checked: the settings of the conversion, and the signal.
  function checkOptions(options) {
    if (options === null || typeof options !== 'object') throw argumentError('The options', 'an object', options);
    const { signal, longestLine = 0 } = options;
    if (signal !== undefined && !(signal instanceof AbortSignal)) throw argumentError('The signal', 'an AbortSignal', signal);
    if (!Number.isSafeInteger(longestLine) || longestLine < 0) {
      throw argumentError('longestLine', 'a whole number of bytes, or 0 for any length', longestLine);
    }
    return { signal, settings: { blockBytes: facts.nodeBlockBytes, census: true, longestLine } };
  }

  // ---- Aborts: one error, in one set of words, whichever function was aborted.

  function abortError(signal) {
    const error = new Error('The conversion was aborted', { cause: signal.reason });
    error.name = 'AbortError';
    error.code = 'ABORT_ERR';
    return error;
  }

  function throwIfAborted(signal) {
    if (signal?.aborted) throw abortError(signal);
  }

  // The promise, or the abort if it comes first.
  function untilAborted(promise, signal) {
    if (!signal) return promise;
    throwIfAborted(signal);
    return new Promise((resolve, reject) => {
      const aborted = () => reject(abortError(signal));
      signal.addEventListener('abort', aborted, { once: true });
      Promise.resolve(promise).then(resolve, reject).finally(() => signal.removeEventListener('abort', aborted));
    });
  }

  // The census as this library gives it: each line's text a Buffer of its bytes as the rules see
  // them, up to its first NUL (textEndsAtNul says where one cut it).
  function summaryOf(census) {
    const passedOver = census.passedOver.map((line) => {
      const shown = asBuffer(line.text);
      const nul = shown.indexOf(0);
      return { ...line, text: nul === -1 ? shown : shown.subarray(0, nul), cut: line.cut && nul === -1 };
    });
    return { ...census, passedOver };
  }

  // ---- Bytes from an iterable, to a callback.

  function iteratorOf(source) {
    if (source != null && typeof source[Symbol.asyncIterator] === 'function') return source[Symbol.asyncIterator]();
    if (source != null && typeof source[Symbol.iterator] === 'function' && typeof source !== 'string') {
      return source[Symbol.iterator]();
    }
    throw argumentError('The source', 'an iterable or async iterable of byte chunks (a Node stream, say)', source);
  }

  async function convertStream(source, type, onOutput, options = {}) {
    checkType(type);
    if (typeof onOutput !== 'function') throw argumentError('onOutput', 'a function that takes each part of the output', onOutput);
    const { signal, settings } = checkOptions(options);
    const chunks = iteratorOf(source);
    throwIfAborted(signal);
    let sourceDone = false;
    const conversion = await driver.open({ type }, settings);
    try {
      return summaryOf(await driver.run(conversion, {
        releaseWhileWaiting: true,
        checkpoint: () => throwIfAborted(signal),
        async read() {
          const { value, done } = await untilAborted(chunks.next(), signal);
          sourceDone = done;
          return done ? null : asBytes(value, 'Each chunk of the source');
        },
        write: (bytes) => untilAborted(Promise.resolve().then(() => onOutput(asBuffer(bytes))), signal),
      }));
    } catch (error) {
      // The source is closed (a stream destroyed); one that cannot be, being in the middle of
      // something that never ends, is not waited for.
      const closing = Promise.resolve().then(() => chunks.return?.()).catch(() => {});
      if (!sourceDone) await Promise.race([closing, new Promise((resolve) => setImmediate(resolve))]);
      throw error;
    }
  }

  async function convert(input, type, options = {}) {
    const bytes = asBytes(input, 'The input');
    const parts = [];
    let size = 0;
    const summary = await convertStream([bytes], type, (part) => {
      parts.push(part);
      size += part.length;
    }, options);
    // Each part is a copy of its own: one is the output as it is, several are joined exactly.
    const output = parts.length === 1 ? parts[0] : Buffer.concat(parts, size);
    return { output, ...summary };
  }

  // ---- A Transform: what is written in is the engine's input, what it writes is pushed out.

  // Between the stream, which is written to, and the engine, which reads: one chunk at a time,
  // each {bytes, done} (done() called once the engine has read it whole, so that the stream sends
  // the next), or null for the end.
  const kStopped = Symbol('stopped');
  class Handoff {
    constructor() {
      this.given = undefined;
      this.taker = null;
      this.reading = null;
      this.stopped = false;
    }

    give(chunk) {
      if (this.taker === null) {
        this.given = chunk;
        return;
      }
      const { resolve } = this.taker;
      this.taker = null;
      resolve(this.taking(chunk));
    }

    stop() {
      this.stopped = true;
      this.taker?.reject(kStopped);
      this.taker = null;
    }

    // The next chunk's bytes, or null at the end: the one before has then been read whole.
    take() {
      this.reading?.done();
      this.reading = null;
      if (this.stopped) return Promise.reject(kStopped);
      if (this.given !== undefined) {
        const chunk = this.given;
        this.given = undefined;
        return Promise.resolve(this.taking(chunk));
      }
      return new Promise((resolve, reject) => {
        this.taker = { resolve, reject };
      });
    }

    taking(chunk) {
      this.reading = chunk;
      return chunk === null ? null : chunk.bytes;
    }
  }

  function createConvertStream(type, options = {}) {
    checkType(type);
    const { signal, settings } = checkOptions(options);
    const handoff = new Handoff();
    let running = null;
    const stream = new Transform({
      writableObjectMode: true,  // any chunk reaches transform(), which takes bytes and refuses the rest
      construct(callback) {
        driver.open({ type }, settings).then((conversion) => {
          running = driver.run(conversion, {
            releaseWhileWaiting: true,
            read: () => handoff.take(),
            write: (bytes) => {
              stream.push(asBuffer(bytes));
            },
          });
          running.catch((error) => {
            if (error !== kStopped) stream.destroy(error);
          });
          callback();
        }, callback);
      },
      transform(chunk, encoding, callback) {
        let bytes;
        try {
          bytes = asBytes(chunk, 'Each chunk written');
        } catch (error) {
          callback(error);
          return;
        }
        handoff.give({ bytes, done: () => callback() });
      },
      flush(callback) {
        handoff.give(null);
        running.then((census) => {
          const summary = summaryOf(census);
          stream.summary = summary;
          stream.emit('summary', summary);
          callback();
        }, () => {});  // the stream is destroyed with the failure
      },
      destroy(error, callback) {
        handoff.stop();
        callback(error);
      },
    });
    stream.summary = null;
    if (signal) {
      const aborted = () => stream.destroy(abortError(signal));
      if (signal.aborted) process.nextTick(aborted);
      else signal.addEventListener('abort', aborted, { once: true });
      stream.once('close', () => signal.removeEventListener('abort', aborted));
    }
    return stream;
  }

  // ---- Files, as the command converts them.

  // A file's name as bytes, as the program takes it, and as the path Node's files take, of the
  // kind it was given.
  function nameOf(file) {
    if (typeof file === 'string') return { bytes: Buffer.from(file, 'utf8'), path: (bytes) => Buffer.from(bytes).toString('utf8') };
    if (file instanceof URL) return nameOf(fileURLToPath(file));
    if (Buffer.isBuffer(file)) return { bytes: file, path: (bytes) => Buffer.from(bytes) };
    throw argumentError('The file', 'a path (a string, Buffer or file: URL)', file);
  }

  const failed = (cause) => {
    throw new IoFailure(cause);
  };

  // Where the program's writing of a name lands: a symbolic link is followed to the file it leads
  // to, as opening a file for writing follows it, whether or not that file is there yet.
  async function landingOf(outputPath) {
    let at = outputPath;
    for (let links = 0; links < 40; ++links) {
      const found = await fs.promises.lstat(at).catch(() => null);
      if (!found?.isSymbolicLink()) return at;
      const target = await fs.promises.readlink(at, { encoding: Buffer.isBuffer(at) ? 'buffer' : 'utf8' });
      at = Buffer.isBuffer(at) ? Buffer.from(path.resolve(path.dirname(at.toString()), target.toString())) : path.resolve(path.dirname(at), target);
    }
    throw new Error('too many symbolic links');
  }

  const withSuffix = (at, suffix) => (Buffer.isBuffer(at) ? Buffer.concat([at, Buffer.from(suffix)]) : at + suffix);

  // The outputs being written by this process, by their place: a second conversion of the same
  // file waits for the first, so that the two never share a part file.
  const outputsInUse = new Map();
  async function claim(at) {
    const key = Buffer.isBuffer(at) ? at.toString('latin1') : at;
    while (outputsInUse.has(key)) await outputsInUse.get(key);
    let release;
    outputsInUse.set(key, new Promise((resolve) => { release = resolve; }));
    return () => {
      outputsInUse.delete(key);
      release();
    };
  }

  // The output file. Its bytes go into a part file beside it, named after it
  // (NAME.stp.stpconv-part), which takes its place only once it is complete, replacing an older
  // one: a failure or an abort leaves the folder as it was, and a part file left by a process
  // that died is taken over by the next conversion of that file. Where the program would write
  // into a file that stays (the file a symbolic link leads to, one with other names or another
  // owner, one in a folder that allows no new file or no replacing), the complete output is
  // copied into it.
  class OutputBeside {
    static async create(outputPath) {
      const output = new OutputBeside();
      output.target = await landingOf(outputPath);
      output.release = await claim(output.target);
      try {
        await output.open();
        return output;
      } catch (error) {
        output.release();
        throw error;
      }
    }

    async open() {
      const existing = await fs.promises.stat(this.target).catch(() => null);
      // The program would fail to create it: a folder of its name, or a file it may not write.
      if (existing?.isDirectory()) throw new Error('a folder has its name');
      if (existing) await fs.promises.access(this.target, fs.constants.W_OK);
      const ownedByOthers = existing && typeof process.getuid === 'function' && existing.uid !== process.getuid();
      this.intoTarget = Boolean(existing && (existing.nlink > 1 || ownedByOthers));
      this.partPath = withSuffix(this.target, '.stpconv-part');
      this.handle = await fs.promises.open(this.partPath, 'w').catch(async (error) => {
        if (!existing || !['EACCES', 'EPERM', 'EROFS'].includes(error.code)) throw error;
        // A folder that takes no new file: the part goes to the temporary folder.
        this.intoTarget = true;
        this.partPath = path.join(tmpdir(), `stpconv-${process.pid}-${Date.now()}-${Math.random().toString(16).slice(2)}.part`);
        return fs.promises.open(this.partPath, 'wx');
      });
      // It replaces the older file with that file's permissions, as the program's emptying it would keep them.
      if (existing && !this.intoTarget) await this.handle.chmod(existing.mode & 0o7777).catch(() => {});
    }

    async write(part) {
      for (let at = 0; at < part.length;) at += (await this.handle.write(part, at, part.length - at, null)).bytesWritten;
    }

    async complete() {
      const handle = this.handle;
      this.handle = null;
      await handle.close();
      if (!this.intoTarget) {
        // A folder that allows no replacing (a sticky one, where the older file is another's) takes a copy.
        const renamed = await fs.promises.rename(this.partPath, this.target).then(() => true, (error) => {
          if (['EACCES', 'EPERM', 'EXDEV'].includes(error.code)) return false;
          throw error;
        });
        if (renamed) {
          this.partPath = null;
          return;
        }
      }
      await fs.promises.copyFile(this.partPath, this.target);
      await fs.promises.unlink(this.partPath);
      this.partPath = null;
    }

    async discard() {
      await this.handle?.close().catch(() => {});
      this.handle = null;
      if (this.partPath !== null) await fs.promises.unlink(this.partPath).catch(() => {});
      this.partPath = null;
    }
  }

  async function convertFile(file, options = {}) {
    const name = nameOf(file);
    const { signal, settings } = checkOptions(options);
    throwIfAborted(signal);
    let input = null;
    let output = null;
    let outputPath = null;
    let outputBytes = 0;
    const buffer = Buffer.allocUnsafe(facts.nodeBlockBytes);
    const conversion = await driver.open({ name: name.bytes }, settings);
    try {
      const census = await driver.run(conversion, {
        checkpoint: () => throwIfAborted(signal),
        async openInput() {
          input = await fs.promises.open(name.path(name.bytes), 'r').catch(failed);
        },
        async read() {
          const { bytesRead } = await input.read(buffer, 0, buffer.length, null).catch(failed);
          return bytesRead === 0 ? null : buffer.subarray(0, bytesRead);
        },
        async createOutput(outputName) {
          outputPath = name.path(outputName);
          output = await OutputBeside.create(outputPath).catch(failed);
        },
        async write(bytes) {
          await output.write(bytes).catch(failed);
          outputBytes += bytes.length;
        },
        async closeOutput() {
          await input.close().catch(() => {});
          input = null;
          await output.complete().catch(failed);
        },
      });
      return { outputPath, outputBytes, ...summaryOf(census) };
    } catch (error) {
      await output?.discard();
      throw error;
    } finally {
      output?.release();
      await input?.close().catch(() => {});
    }
  }

  return { convert, convertStream, createConvertStream, convertFile };
};
