'use strict';
// The one driver of the engine compiled to WebAssembly (src/web/module.cpp), for the page's
// worker (web/worker.js) and the Node library (node/lib/library.js). Each gives it its own I/O: a
// chosen file and a folder, Node's files, a stream. The engine says what to do next (open the
// input, read, create the output, write, close), the driver does it through that I/O and tells
// the engine how it went, so the order of a conversion and the words of its failures are the
// engine's alone. Everything the driver knows of the engine (its steps, events, failures and
// records) comes from the facts generated from the engine's sources (src/web/facts.cpp).
//
// This file requires nothing: the page puts it in its worker's script, Node's library requires
// it; both hand it the module's factories and the facts.

// The smallest module that uses a SIMD instruction (a v128 constant): it validates only where
// WebAssembly SIMD is there.
const kSimdProbe = new Uint8Array([
  0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11,
]);

/** Whether this engine runs WebAssembly SIMD, for which one build of the module is made. */
function stpconvHasSimd() {
  return typeof WebAssembly === 'object' && WebAssembly.validate(kSimdProbe);
}

/**
 * The driver, given the module's factory (`createModule`, called with `moduleSettings`), the
 * facts, and `breathe()`, which lets the caller's event loop run (a promise). Its functions:
 * open() starts a conversion in the module, run() drives one with the caller's I/O to its end.
 */
function makeStpconvDriver({ createModule, moduleSettings = {}, facts, breathe }) {
  const steps = facts.steps;
  const events = Object.fromEntries(facts.events);
  const failures = facts.failures;
  const { settings: settingsLayout, step: stepLayout, summary: summaryLayout, line: lineLayout, note: noteLayout } = facts.records;
  const utf8 = new TextDecoder('utf-8');
  const latin1 = new TextDecoder('latin1');
  // The event loop runs at least this often while a conversion goes on: timers and I/O of the
  // caller's wait no longer, and the pauses cost next to nothing.
  const kBreathEveryMs = 5;

  // ---- Records, read and written by the layout the facts give.

  function readRecord(module, layout, at) {
    const view = new DataView(module.HEAPU8.buffer);
    const record = {};
    for (const [name, [offset, type]] of Object.entries(layout.fields)) {
      if (type === 'u32') record[name] = view.getUint32(at + offset, true);
      else if (type === 'f64') record[name] = view.getFloat64(at + offset, true);
      else record[name] = { at: view.getUint32(at + offset, true), size: view.getUint32(at + offset + 4, true) };
    }
    return record;
  }

  function writeRecord(module, layout, at, values) {
    const view = new DataView(module.HEAPU8.buffer);
    module.HEAPU8.fill(0, at, at + layout.size);
    for (const [name, [offset, type]] of Object.entries(layout.fields)) {
      if (type === 'u32') view.setUint32(at + offset, values[name] ?? 0, true);
      else if (type === 'f64') view.setFloat64(at + offset, values[name] ?? 0, true);
    }
  }

  // ---- The module's instances.

  // A module's memory only grows: one that a long line made large is left, once no conversion
  // is open on it, for a fresh one, and its memory goes back with it. New conversions go to the
  // newest instance.
  class Instance {
    constructor(module) {
      this.module = module;
      this.open = 0;
      this.retired = false;
    }
  }
  let newest = null;  // a promise of the instance new conversions go to
  let latest = null;  // that instance, once made

  function instance() {
    if (newest === null) {
      const made = Promise.resolve().then(() => createModule({ ...moduleSettings })).then((module) => {
        latest = new Instance(module);
        return latest;
      });
      newest = made;
      made.catch(() => {
        if (newest === made) newest = null;  // tried again at the next conversion
      });
    }
    return newest;
  }

  // New conversions go to a fresh instance from now on; the retired one is the garbage
  // collector's once its last conversion has closed and lets go of it.
  function retire(retired) {
    retired.retired = true;
    if (latest === retired) {
      latest = null;
      newest = null;
    }
  }

  // ---- Failures.

  // The engine's failure, or one the driver meets before the engine can say it (no memory for
  // the conversion itself), as an Error in the program's words with its code.
  function failureError(kindIndex, messageBytes, nameBytes, cause) {
    const { kind } = failures[kindIndex];
    const error = new Error(latin1.decode(messageBytes) + utf8.decode(nameBytes), cause === undefined ? undefined : { cause });
    error.code = `ERR_STPCONV_${kind.toUpperCase().replaceAll('-', '_')}`;
    Object.defineProperty(error, 'kind', { value: kind });
    return error;
  }

  const memoryKind = failures.findIndex(({ kind }) => kind === 'memory');
  function noMemoryFor(name) {
    const { message, namelessMessage } = failures[memoryKind];
    return failureError(memoryKind, new TextEncoder().encode(name ? message : namelessMessage), name ?? new Uint8Array(0));
  }

  /** What the caller's I/O throws for a failure of its own that the engine words: `cause` is Node's or the browser's. */
  class IoFailure {
    constructor(cause) {
      this.cause = cause;
    }
  }

  // ---- A conversion in the module.

  class EngineConversion {
    constructor(held, pointer) {
      this.held = held;
      this.pointer = pointer;
    }

    get module() {
      return this.held.module;
    }

    // A call into the module for this conversion. A module that traps is not to be trusted again.
    call(name, ...args) {
      try {
        return this.module[`_stpconv_${name}`](this.pointer, ...args) >>> 0;
      } catch (error) {
        retire(this.held);
        throw error;
      }
    }

    record(layout, at) {
      return readRecord(this.module, layout, at);
    }

    step() {
      return this.record(stepLayout, this.call('step'));
    }

    report(event, count = 0) {
      return this.record(stepLayout, this.call('report', events[event], count));
    }

    readSpace(wanted) {
      return this.record(stepLayout, this.call('read_space', wanted));
    }

    releaseMemory() {
      this.call('release_memory');
    }

    // A copy of bytes the module holds now.
    bytes({ at, size }) {
      return this.module.HEAPU8.slice(at, at + size);
    }

    failure(record, cause) {
      const name = new Uint8Array(record.name.size + record.nameEnd.size);
      name.set(this.bytes(record.name));
      name.set(this.bytes(record.nameEnd), record.name.size);
      return failureError(record.failureKind, this.bytes(record.bytes), name, cause);
    }

    // The census, at the end: the lines passed over (the first few, told) and the notes.
    summary() {
      const at = this.call('summary');
      if (at === 0) return null;
      const { passedOver, lines, notes } = this.record(summaryLayout, at);
      const summary = { passedOverCount: passedOver, passedOver: [], notes: [] };
      for (let i = 0; i < lines; ++i) {
        const line = this.record(lineLayout, this.call('passed_over_line', i));
        summary.passedOver.push({
          number: line.number, text: this.bytes(line.text), cut: line.cut !== 0, reason: facts.reasons[line.reason],
          why: utf8.decode(this.bytes(line.why)), textEndsAtNul: line.textEndsAtNul !== 0,
        });
      }
      for (let i = 0; i < notes; ++i) {
        const note = this.record(noteLayout, this.call('note', i));
        summary.notes.push({ name: utf8.decode(this.bytes(note.name)), words: utf8.decode(this.bytes(note.words)) });
      }
      return summary;
    }

    // Ends the conversion, wherever it stands; a retired instance goes once its last one has.
    close() {
      if (this.pointer === 0) return;
      const held = this.held;
      try {
        held.module._stpconv_close(this.pointer);
      } catch {
        held.retired = true;
      }
      this.pointer = 0;
      --held.open;
      if (held.module.HEAPU8.length > facts.freshModuleAfterBytes) retire(held);
    }
  }

  /**
   * Starts a conversion: of the file named by the bytes `name`, or of bytes of the type named
   * `type`, with `settings` ({blockBytes, census, longestLine}). Rejects, in the program's words,
   * when the module has no memory for it.
   */
  async function open({ name, type }, settings) {
    const held = await instance();
    const { module } = held;
    const bytes = name ?? new TextEncoder().encode(type);
    const settingsAt = module._malloc(settingsLayout.size) >>> 0;
    const bytesAt = module._malloc(bytes.length + 1) >>> 0;
    let pointer = 0;
    if (settingsAt !== 0 && bytesAt !== 0) {
      writeRecord(module, settingsLayout, settingsAt, { ...settings, census: settings.census ? 1 : 0 });
      module.HEAPU8.set(bytes, bytesAt);
      pointer = module[name ? '_stpconv_open_file' : '_stpconv_open_type'](bytesAt, bytes.length, settingsAt) >>> 0;
    }
    module._free(settingsAt);
    module._free(bytesAt);
    if (pointer === 0) throw noMemoryFor(name);
    ++held.open;
    return new EngineConversion(held, pointer);
  }

  /**
   * Runs `conversion` to its end with the caller's I/O, and closes it. `io` has, for the steps it
   * meets: openInput(), read() (the next bytes, or null at the end), createOutput(nameBytes),
   * write(bytes) (a copy, the caller's to keep) and closeOutput(); each may be async, and throws
   * an IoFailure for a failure the engine words, anything else to end the conversion with that
   * error. checkpoint(), before every step, may throw to stop it (an abort). With
   * `releaseWhileWaiting`, the conversion holds no more than its unfinished line while read()
   * waits. Resolves with the census (or null), rejects with the failure in the program's words.
   */
  async function run(conversion, io) {
    let record = conversion.step();
    let pending = null;  // bytes read, not yet given to the engine
    let cause;
    let breathed = performance.now();
    const pace = async () => {
      if (performance.now() - breathed < kBreathEveryMs) return;
      await breathe();
      breathed = performance.now();
    };
    // Does what may fail with an IoFailure: `done` reported when it does not, else `failed`.
    const attempt = async (work, done, failed) => {
      try {
        await work();
      } catch (error) {
        if (!(error instanceof IoFailure)) throw error;
        cause = error.cause;
        return conversion.report(failed);
      }
      return conversion.report(done);
    };
    try {
      for (;;) {
        await io.checkpoint?.();
        switch (steps[record.step]) {
          case 'open-input':
            record = await attempt(() => io.openInput(), 'input-opened', 'input-not-opened');
            break;
          case 'read-input': {
            // Between reads, the conversion holds no more than its unfinished line (where the
            // caller keeps many open), and the caller's event loop may run.
            const waiting = pending === null || pending.length === 0;
            if (io.releaseWhileWaiting && (waiting || performance.now() - breathed >= kBreathEveryMs)) conversion.releaseMemory();
            await pace();
            if (waiting) {
              try {
                pending = await io.read();
              } catch (error) {
                if (!(error instanceof IoFailure)) throw error;
                cause = error.cause;
                record = conversion.report('input-failed');
                break;
              }
              if (pending === null) {
                record = conversion.report('input-ended');
                break;
              }
              if (pending.length === 0) break;
            }
            const space = conversion.readSpace(pending.length);
            if (steps[space.step] !== 'read-input') {
              record = space;  // no memory for it
              break;
            }
            const read = space.bytes.size;
            conversion.module.HEAPU8.set(pending.subarray(0, read), space.bytes.at);
            pending = pending.subarray(read);
            record = conversion.report('input-read', read);
            break;
          }
          case 'create-output': {
            const name = conversion.bytes(record.bytes);
            record = await attempt(() => io.createOutput(name), 'output-created', 'output-not-created');
            break;
          }
          case 'write-output': {
            const bytes = conversion.bytes(record.bytes);
            record = await attempt(() => io.write(bytes), 'output-written', 'output-not-written');
            await pace();
            break;
          }
          case 'close-output':
            record = await attempt(() => io.closeOutput(), 'output-closed', 'output-not-closed');
            break;
          case 'finished':
            return conversion.summary();
          default:
            throw conversion.failure(record, cause);
        }
      }
    } finally {
      conversion.close();
    }
  }

  return {
    open,
    run,
    IoFailure,
    /** Makes the module, if it is not made yet: rejects with why it cannot be. */
    ready: () => instance().then(() => undefined),
    /** The memory the newest module holds, in bytes. */
    moduleBytes: () => latest?.module.HEAPU8.length ?? 0,
  };
}

if (typeof module === 'object' && module.exports) module.exports = { makeStpconvDriver, stpconvHasSimd };
