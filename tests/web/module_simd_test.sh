#!/bin/sh
# The page's portable build holds no WebAssembly SIMD instruction, so that an engine without SIMD
# can compile it; its SIMD twin holds some, or this check would see nothing.
#
# Usage: module_simd_test.sh NODE WASM_DIS PORTABLE_MODULE SIMD_MODULE   (each module's .js, which
#        holds its WebAssembly as base64)
set -eu
node=$1 wasm_dis=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
simd_instructions() {
  "$node" -e 'const fs = require("fs");
    const found = fs.readFileSync(process.argv[1], "utf8").match(/data:application\/octet-stream;base64,([A-Za-z0-9+\/=]+)/);
    if (!found) process.exit(1);
    fs.writeFileSync(process.argv[2], Buffer.from(found[1], "base64"));' "$1" "$work/module.wasm"
  "$wasm_dis" "$work/module.wasm" | grep -c v128 || true
}
portable=$(simd_instructions "$3")
simd=$(simd_instructions "$4")
echo "SIMD lines: portable build $portable, SIMD build $simd"
[ "$portable" -eq 0 ] || { echo "FAIL: the portable build holds WebAssembly SIMD"; exit 1; }
[ "$simd" -gt 0 ] || { echo "FAIL: the SIMD build holds no SIMD, so this check sees nothing"; exit 1; }
