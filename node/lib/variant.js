'use strict';
// Which build of the WebAssembly this Node runs: the one on WebAssembly SIMD (the SSE2 kernels)
// where Node has SIMD, else the portable one.
const { stpconvHasSimd } = require('./driver.js');

const hasSimd = stpconvHasSimd();

module.exports = { hasSimd, variant: hasSimd ? 'simd' : 'portable' };
