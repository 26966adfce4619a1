// stpconv's conversion for JavaScript code, for ES modules: see library.js.
import fs from 'node:fs';
import path from 'node:path';
import { tmpdir } from 'node:os';
import { Transform } from 'node:stream';
import { fileURLToPath } from 'node:url';
import makeLibrary from './library.js';
import driver from './driver.js';
import facts from './facts.js';
import variant from './variant.js';
import createSimd from './conversion-simd.js';
import createPortable from './conversion-portable.js';

export const { convert, convertStream, createConvertStream, convertFile } = makeLibrary({
  fs, path, tmpdir, Transform, fileURLToPath, makeStpconvDriver: driver.makeStpconvDriver, facts,
  createStpconv: variant.hasSimd ? createSimd : createPortable,
});
