'use strict';
// stpconv's conversion for JavaScript code: the bytes of one ZTP, WTW, TYP or CSV file become the
// bytes of its .stp file, with the lines the file's rule passed over and why. This is the
// conversion the page in the browser runs (src/web/page_conversion.cpp), the program's own batch
// loop and census, compiled to WebAssembly: the program, the page and this library cannot disagree.

const { variant } = require('./variant.js');
const createStpconv = require(`./conversion-${variant}.js`);

// As the page feeds the module: at most this much at a time, so that a large input given whole
// is not copied whole into the module's memory.
const kPieceBytes = 16 << 20;

let loaded = null;  // the module, made at the first conversion
let current = null;  // the conversion a call into the module is made for: it hands results back

function conversionModule() {
  loaded ??= createStpconv({
    takeOutput(bytes) {
      current.onOutput(bytes.slice());  // a view of the module's memory, which the next call reuses
    },
    takeFailure(message, name) {
      current.failure = Buffer.concat([message, name]).toString('utf8');
    },
    takeOutputName() {},
    takePassedOverCount(count) {
      current.passedOverCount = count;
    },
    takePassedOverLine(number, text, cut, code, why, reason) {
      current.passedOver.push({ number, text, cut, reason, why: Buffer.from(why).toString('utf8') });
    },
  });
  return loaded;
}

function asBytes(chunk) {
  if (chunk instanceof Uint8Array) return chunk;
  if (chunk instanceof ArrayBuffer) return new Uint8Array(chunk);
  throw new TypeError('stpconv converts bytes: give it Uint8Array, Buffer or ArrayBuffer chunks, not text');
}

async function convertStream(source, type, onOutput) {
  if (typeof onOutput !== 'function') throw new TypeError('convertStream needs a function to take the output');
  const stpconv = await conversionModule();
  const job = { onOutput, failure: null, passedOverCount: 0, passedOver: [] };
  const call = (work) => {
    current = job;
    try {
      return work();
    } finally {
      current = null;
    }
  };
  // The file type is the program's to tell, from a name with the type as its extension.
  const name = Buffer.from(`input.${type}`, 'utf8');
  const namePointer = stpconv._malloc(name.length + 1);
  if (namePointer === 0) throw new Error('FAILED TO READ FILE: no memory for the conversion');
  stpconv.HEAPU8.set(name, namePointer);
  const conversion = call(() => stpconv._stpconv_begin(namePointer, name.length));
  stpconv._free(namePointer);
  if (conversion === 0) throw new Error(job.failure);
  let ended = false;  // the module has let go of the conversion
  try {
    for await (const chunk of source) {
      const bytes = asBytes(chunk);
      for (let at = 0; at < bytes.length; at += kPieceBytes) {
        const piece = bytes.subarray(at, at + kPieceBytes);
        const into = stpconv._stpconv_piece(conversion, piece.length);
        if (into === 0) {
          ended = true;
          call(() => stpconv._stpconv_unreadable(conversion));
          throw new Error(job.failure);
        }
        stpconv.HEAPU8.set(piece, into);
        if (call(() => stpconv._stpconv_feed(conversion, piece.length)) !== 0) {
          ended = true;
          throw new Error(job.failure);
        }
      }
    }
    ended = true;
    if (call(() => stpconv._stpconv_finish(conversion)) !== 0) throw new Error(job.failure);
  } finally {
    // The source failed: the conversion ends, unfinished, and the source's error is the one thrown.
    if (!ended) call(() => stpconv._stpconv_unreadable(conversion));
  }
  return { passedOverCount: job.passedOverCount, passedOver: job.passedOver };
}

async function convert(input, type) {
  const parts = [];
  const result = await convertStream([asBytes(input)], type, (bytes) => parts.push(bytes));
  return { output: Buffer.concat(parts), ...result };
}

module.exports = { convert, convertStream };
