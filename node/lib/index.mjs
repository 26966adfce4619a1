// stpconv's conversion for JavaScript code, for ES modules: see library.js.
import fs from 'node:fs';
import { randomBytes } from 'node:crypto';
import { Transform, addAbortSignal } from 'node:stream';
import { fileURLToPath } from 'node:url';
import makeLibrary from './library.js';
import variant from './variant.js';
import createSimd from './conversion-simd.js';
import createPortable from './conversion-portable.js';

export const { convert, convertStream, createConvertStream, convertFile } = makeLibrary({
  fs, randomBytes, Transform, addAbortSignal, fileURLToPath, createStpconv: variant.hasSimd ? createSimd : createPortable,
});
