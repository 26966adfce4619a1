'use strict';
// stpconv's conversion for JavaScript code, for CommonJS: see library.js.
const fs = require('node:fs');
const path = require('node:path');
const { tmpdir } = require('node:os');
const { Transform } = require('node:stream');
const { fileURLToPath } = require('node:url');
const makeLibrary = require('./library.js');
const { makeStpconvDriver } = require('./driver.js');
const facts = require('./facts.js');
const { hasSimd } = require('./variant.js');
// Both named whole, so that a bundler takes both.
const createStpconv = hasSimd ? require('./conversion-simd.js') : require('./conversion-portable.js');

module.exports = makeLibrary({ fs, path, tmpdir, Transform, fileURLToPath, makeStpconvDriver, facts, createStpconv });
