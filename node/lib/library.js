'use strict';
// stpconv's conversion for JavaScript code: the bytes of one ZTP, WTW, TYP or CSV file become the
// bytes of its .stp file, with the lines the file's rule passed over and why. This is the
// conversion the page in the browser runs (src/web/page_conversion.cpp), the program's own batch
// loop and census, compiled to WebAssembly: the program, the page and this library cannot disagree.
//
// A library lives in its host's process, so this one keeps to itself: it installs no process
// handlers, never exits, and whatever the caller's callbacks do (throw, reject, wait) happens
// outside the module's calls, which only hand bytes over and return.
//
// This file requires nothing: what it needs from Node, and the module to run, are given to it
// (index.js for CommonJS, index.mjs for ES modules), so that a bundler for either kind takes it
// as it is.

module.exports = function makeLibrary({ fs, randomBytes, Transform, addAbortSignal, fileURLToPath, createStpconv }) {

  // The module takes this much at a time: the event loop runs between pieces (a piece converts in
  // a few milliseconds), and a large input given whole is never copied whole into the module.
  const kPieceBytes = 1 << 20;

  // What failed, by the name the module gives it, as the code the error carries.
  const kCodes = {
    open: 'ERR_STPCONV_OPEN',
    'unknown-type': 'ERR_STPCONV_UNKNOWN_TYPE',
    create: 'ERR_STPCONV_CREATE',
    read: 'ERR_STPCONV_READ',
    write: 'ERR_STPCONV_WRITE',
    memory: 'ERR_STPCONV_MEMORY',
  };

  let loaded = null;  // the module, made at the first conversion
  let current = null;  // the conversion a call into the module is made for: it hands results back

  const callbacks = {
    print() {},
    printErr() {},
    takeOutput(bytes) {
      current.output.push(Buffer.from(bytes));  // a view of the module's memory: copied at once
    },
    takeFailure(message, name, what) {
      current.failure = { message: Buffer.from(message).toString('latin1'), name: Buffer.from(name), what };
    },
    takeOutputName(name) {
      current.outputName = Buffer.from(name);
    },
    takePassedOverCount(count) {
      current.passedOverCount = count;
    },
    takeNote(name, words) {
      current.notes.push({ name, words });
    },
    takePassedOverLine(number, text, cut, code, why, reason, note) {
      // The rules never see what follows a NUL: the line's text ends there.
      let shown = Buffer.from(text);
      const nul = shown.indexOf(0);
      if (nul !== -1) shown = shown.subarray(0, nul);
      current.passedOver.push({
        number, text: shown, cut: cut && nul === -1, reason, why: Buffer.from(why).toString('utf8'), textEndsAtNul: note !== '',
      });
    },
  };

  function conversionModule() {
    loaded ??= createStpconv({ ...callbacks }).catch((error) => {
      loaded = null;  // tried again at the next conversion
      throw error;
    });
    return loaded;
  }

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

  function checkType(type) {
    if (typeof type !== 'string') throw argumentError('The type', "'ztp', 'wtw', 'typ' or 'csv'", type);
  }

  function checkOptions(options) {
    if (options === null || typeof options !== 'object') throw argumentError('The options', 'an object', options);
    const { signal } = options;
    if (signal !== undefined && !(signal instanceof AbortSignal)) throw argumentError('The signal', 'an AbortSignal', signal);
    return signal;
  }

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

  // Lets the event loop run: a large input does not hold up the host's other work.
  function breathe() {
    return new Promise((resolve) => setImmediate(resolve));
  }

  // Lets the event loop run once this long has passed since it last did: often enough that
  // timers and I/O wait no longer than this, seldom enough to cost next to nothing.
  const kBreathEveryMs = 5;
  class Breather {
    constructor() {
      this.last = performance.now();
    }

    now() {
      if (performance.now() - this.last < kBreathEveryMs) return undefined;
      return breathe().then(() => { this.last = performance.now(); });
    }
  }

  function* piecesOf(bytes) {
    for (let at = 0; at < bytes.length; at += kPieceBytes) yield bytes.subarray(at, at + kPieceBytes);
  }

  // The failure the module gave, as an Error with its code, in the program's words. Bytes that
  // come from no file have no name to give: their message ends where the name would begin.
  function failureError({ failure }, cause) {
    const { message, name, what } = failure;
    const named = name.length > 0 || what === 'unknown-type';
    const error = new Error(named ? message + name.toString('utf8') : message.replace(/ ?: $/, ''), { cause });
    error.code = kCodes[what];
    return error;
  }

  /** One file's conversion in the module, from its beginning to its end. */
  class ModuleConversion {
    constructor(stpconv, job, pointer) {
      this.stpconv = stpconv;
      this.job = job;
      this.pointer = pointer;
    }

    // A conversion of `bytes` (a name, or a type's name where `byType`).
    static async begin(bytes, byType) {
      const stpconv = await conversionModule();
      const job = { output: [], failure: null, outputName: null, passedOverCount: 0, passedOver: [], notes: [] };
      const begin = byType ? stpconv._stpconv_begin_type : stpconv._stpconv_begin;
      const pointer = withBytesInModule(stpconv, job, bytes, (at, size) => begin(at, size)) >>> 0;
      if (pointer === 0) throw failureError(job);
      return new ModuleConversion(stpconv, job, pointer);
    }

    // The file `name` could not be opened: its failure, in the program's words.
    static async openFailed(name, cause) {
      const stpconv = await conversionModule();
      const job = { failure: null };
      withBytesInModule(stpconv, job, name, (at, size) => stpconv._stpconv_open_failed(at, size));
      return failureError(job, cause);
    }

    get outputName() {
      return this.job.outputName;
    }

    // Converts a piece of at most kPieceBytes; its output is taken with takeOutput().
    feed(piece) {
      const { stpconv, job } = this;
      // Either call may fail (no memory for the piece, or for a line): the module has then given
      // the failure and ended the conversion.
      const into = this.call(() => stpconv._stpconv_piece(this.pointer, piece.length)) >>> 0;
      if (into !== 0) stpconv.HEAPU8.set(piece, into);
      if (into === 0 || this.call(() => stpconv._stpconv_feed(this.pointer, piece.length)) !== 0) {
        this.pointer = 0;
        throw failureError(job);
      }
    }

    // The input has ended: its last line is converted. The lines passed over, as a summary.
    finish() {
      const { stpconv, job } = this;
      const failed = this.call(() => stpconv._stpconv_finish(this.pointer)) !== 0;
      this.pointer = 0;
      if (failed) throw failureError(job);
      return { passedOverCount: job.passedOverCount, passedOver: job.passedOver, notes: job.notes };
    }

    // Reading the input failed part-way: its failure, in the program's words.
    unreadable(cause) {
      this.call(() => this.stpconv._stpconv_unreadable(this.pointer));
      this.pointer = 0;
      return failureError(this.job, cause);
    }

    // Ends the conversion, unfinished, if it has not ended.
    abandon() {
      if (this.pointer !== 0) this.stpconv._stpconv_abandon(this.pointer);
      this.pointer = 0;
    }

    // The output made since the last call, as Buffers.
    takeOutput() {
      const output = this.job.output;
      this.job.output = [];
      return output;
    }

    call(work) {
      return callFor(this.job, work);
    }
  }

  function callFor(job, work) {
    current = job;
    try {
      return work();
    } finally {
      current = null;
    }
  }

  // Calls use(pointer, size) with `bytes` put into the module's memory for the call.
  function withBytesInModule(stpconv, job, bytes, use) {
    const pointer = stpconv._malloc(bytes.length + 1) >>> 0;
    if (pointer === 0) {
      job.failure = { message: 'OUT OF MEMORY: ', name: Buffer.alloc(0), what: 'memory' };
      throw failureError(job);
    }
    stpconv.HEAPU8.set(bytes, pointer);
    try {
      return callFor(job, () => use(pointer, bytes.length));
    } finally {
      stpconv._free(pointer);
    }
  }

  function iteratorOf(source) {
    if (source != null && typeof source[Symbol.asyncIterator] === 'function') return source[Symbol.asyncIterator]();
    if (source != null && typeof source[Symbol.iterator] === 'function' && typeof source !== 'string') {
      return source[Symbol.iterator]();
    }
    throw argumentError('The source', 'an iterable or async iterable of byte chunks (a Node stream, say)', source);
  }

  // Converts every chunk of `source`, handing each part of the output to `deliver` and waiting for
  // what it returns; the summary once the source has ended. Whatever fails (the source, `deliver`,
  // the conversion, an abort), the conversion ends and the source is closed.
  async function drive(conversion, source, deliver, signal) {
    const chunks = iteratorOf(source);
    let sourceDone = false;
    const deliverOutput = async () => {
      for (const part of conversion.takeOutput()) await untilAborted(deliver(part), signal);
    };
    const breather = new Breather();
    try {
      for (;;) {
        const { value, done } = await untilAborted(chunks.next(), signal);
        if (done) {
          sourceDone = true;
          break;
        }
        for (const piece of piecesOf(asBytes(value, 'Each chunk of the source'))) {
          conversion.feed(piece);
          await deliverOutput();
          await untilAborted(breather.now(), signal);
        }
      }
      const summary = conversion.finish();
      await deliverOutput();
      return summary;
    } catch (error) {
      conversion.abandon();
      // The source is closed (a stream destroyed); one that cannot be, being in the middle of
      // something that never ends, is not waited for.
      if (!sourceDone) await Promise.race([Promise.resolve().then(() => chunks.return?.()).catch(() => {}), breathe()]);
      throw error;
    }
  }

  async function convertStream(source, type, onOutput, options = {}) {
    checkType(type);
    if (typeof onOutput !== 'function') throw argumentError('onOutput', 'a function that takes each part of the output', onOutput);
    const signal = checkOptions(options);
    throwIfAborted(signal);
    const conversion = await ModuleConversion.begin(Buffer.from(type, 'utf8'), true);
    return drive(conversion, source, async (part) => onOutput(part), signal);
  }

  // Output written into one Buffer that grows by doubling: a whole input's output is its size,
  // near enough (a few bytes more at most), so it seldom grows at all.
  class GrowingBuffer {
    constructor(size) {
      this.bytes = Buffer.allocUnsafe(Math.max(size, 64));
      this.size = 0;
    }

    append(part) {
      if (this.size + part.length > this.bytes.length) {
        const bigger = Buffer.allocUnsafe(Math.max(2 * this.bytes.length, this.size + part.length));
        this.bytes.copy(bigger, 0, 0, this.size);
        this.bytes = bigger;
      }
      part.copy(this.bytes, this.size);
      this.size += part.length;
    }
  }

  async function convert(input, type, options = {}) {
    const bytes = asBytes(input, 'The input');
    checkType(type);
    const signal = checkOptions(options);
    throwIfAborted(signal);
    const conversion = await ModuleConversion.begin(Buffer.from(type, 'utf8'), true);
    const output = new GrowingBuffer(bytes.length + 64);
    const summary = await drive(conversion, [bytes], (part) => output.append(part), signal);
    return { output: output.bytes.subarray(0, output.size), ...summary };
  }

  function createConvertStream(type, options = {}) {
    checkType(type);
    const signal = checkOptions(options);
    let conversion = null;
    const stream = new Transform({
      decodeStrings: false,  // text written in is refused, not encoded into other bytes
      construct(callback) {
        ModuleConversion.begin(Buffer.from(type, 'utf8'), true).then((begun) => {
          conversion = begun;
          callback();
        }, callback);
      },
      transform(chunk, encoding, callback) {
        try {
          for (const piece of piecesOf(asBytes(chunk, 'Each chunk written'))) {
            conversion.feed(piece);
            for (const part of conversion.takeOutput()) this.push(part);
          }
          callback();
        } catch (error) {
          callback(error);
        }
      },
      flush(callback) {
        try {
          const summary = conversion.finish();
          for (const part of conversion.takeOutput()) this.push(part);
          stream.summary = summary;
          stream.emit('summary', summary);
          callback();
        } catch (error) {
          callback(error);
        }
      },
      destroy(error, callback) {
        conversion?.abandon();
        callback(error);
      },
    });
    stream.summary = null;
    if (signal) addAbortSignal(signal, stream);
    return stream;
  }

  // A file's name as bytes, as the program takes it, and as the path Node's files take.
  function nameOf(file) {
    if (typeof file === 'string') return { bytes: Buffer.from(file, 'utf8'), path: (bytes) => bytes.toString('utf8') };
    if (file instanceof URL) return nameOf(fileURLToPath(file));
    if (Buffer.isBuffer(file)) return { bytes: file, path: (bytes) => bytes };
    throw argumentError('The file', 'a path (a string, Buffer or file: URL)', file);
  }

  // Reads the next piece into `buffer`: the bytes read, none at the end.
  async function readPiece(input, buffer) {
    const { bytesRead } = await input.read(buffer, 0, buffer.length, null);
    return buffer.subarray(0, bytesRead);
  }

  // The output file, written beside the input under a name of its own until it is complete, then
  // put in the output's place at once: a failure or an abort leaves the folder as it was.
  class OutputBeside {
    static async create(outputPath) {
      const output = new OutputBeside();
      output.path = outputPath;
      output.partPath = typeof outputPath === 'string' ? `${outputPath}.${randomBytes(6).toString('hex')}.part`
        : Buffer.concat([outputPath, Buffer.from(`.${randomBytes(6).toString('hex')}.part`)]);
      const existing = await fs.promises.stat(outputPath).catch(() => null);
      // The program would fail to create it: a folder of its name, or a file it may not write.
      if (existing?.isDirectory()) throw new Error('a folder has its name');
      if (existing) await fs.promises.access(outputPath, fs.constants.W_OK);
      output.handle = await fs.promises.open(output.partPath, 'wx');
      // It replaces the older file with that file's permissions, as the program's emptying it would keep them.
      if (existing) await output.handle.chmod(existing.mode & 0o7777).catch(() => {});
      return output;
    }

    async write(part) {
      for (let at = 0; at < part.length;) at += (await this.handle.write(part, at, part.length - at, null)).bytesWritten;
    }

    async complete() {
      const handle = this.handle;
      this.handle = null;
      await handle.close();
      await fs.promises.rename(this.partPath, this.path);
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
    const signal = checkOptions(options);
    throwIfAborted(signal);
    // In the program's order: the input is opened and read first, then its type is known, then
    // the output is created.
    const input = await fs.promises.open(file, 'r').catch(async (cause) => {
      throw await ModuleConversion.openFailed(name.bytes, cause);
    });
    let conversion = null;
    let output = null;
    try {
      const buffer = Buffer.allocUnsafe(kPieceBytes);
      let piece = await readPiece(input, buffer).catch(async (cause) => {
        throw await ModuleConversion.openFailed(name.bytes, cause);  // a folder, say, opens but cannot be read
      });
      conversion = await ModuleConversion.begin(name.bytes, false);
      const outputPath = name.path(conversion.outputName);
      output = await OutputBeside.create(outputPath).catch(async (cause) => {
        conversion.abandon();
        const job = { failure: null };
        const stpconv = await conversionModule();
        withBytesInModule(stpconv, job, conversion.outputName, (at, size) => stpconv._stpconv_output_failed(1, at, size));
        throw failureError(job, cause);
      });
      const writeFailed = async (cause) => {
        conversion.abandon();
        const job = { failure: null };
        const stpconv = await conversionModule();
        withBytesInModule(stpconv, job, conversion.outputName, (at, size) => stpconv._stpconv_output_failed(0, at, size));
        return failureError(job, cause);
      };
      let outputBytes = 0;
      const writeOutput = async () => {
        for (const part of conversion.takeOutput()) {
          await output.write(part).catch(async (cause) => {
            throw await writeFailed(cause);
          });
          outputBytes += part.length;
        }
      };
      while (piece.length > 0) {
        conversion.feed(piece);
        await writeOutput();
        throwIfAborted(signal);
        piece = await readPiece(input, buffer).catch((cause) => {
          throw conversion.unreadable(cause);
        });
      }
      const summary = conversion.finish();
      await writeOutput();
      throwIfAborted(signal);
      await output.complete().catch(async (cause) => {
        throw await writeFailed(cause);
      });
      return { outputPath, outputBytes, ...summary };
    } catch (error) {
      conversion?.abandon();
      await output?.discard();
      throw error;
    } finally {
      await input.close().catch(() => {});
    }
  }

  return { convert, convertStream, createConvertStream, convertFile };
};
