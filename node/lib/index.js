'use strict';
// stpconv's conversion for JavaScript code, for CommonJS: see library.js.
const fs = require('node:fs');
const { randomBytes } = require('node:crypto');
const { Transform, addAbortSignal } = require('node:stream');
const { fileURLToPath } = require('node:url');
const makeLibrary = require('./library.js');
const { hasSimd } = require('./variant.js');
// Both named whole, so that a bundler takes both.
const createStpconv = hasSimd ? require('./conversion-simd.js') : require('./conversion-portable.js');

module.exports = makeLibrary({ fs, randomBytes, Transform, addAbortSignal, fileURLToPath, createStpconv });
