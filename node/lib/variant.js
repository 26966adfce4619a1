'use strict';
// Which build of the WebAssembly this Node runs: the one on WebAssembly SIMD (the SSE2 kernels)
// where Node has SIMD, else the portable one.

// The smallest module that uses a SIMD instruction (a v128 constant): it validates only where
// WebAssembly SIMD is there.
const kSimdProbe = new Uint8Array([
  0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11,
]);

const hasSimd = typeof WebAssembly === 'object' && WebAssembly.validate(kSimdProbe);

module.exports = { hasSimd, variant: hasSimd ? 'simd' : 'portable' };
