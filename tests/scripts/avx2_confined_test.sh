#!/bin/sh
# Only the AVX2 build of the fast path may hold instructions that x86-64's
# baseline lacks (AVX, AVX2, BMI, BMI2, POPCNT, LZCNT): anything else that
# held one would stop the program on an older processor. TZCNT is left out:
# compilers use its encoding for BSF, which every x86-64 runs. A static
# program also holds the C library's own variants of memcpy, strlen and the
# like for newer processors (__memcpy_avx_unaligned, __strlen_evex, ...),
# which it chooses among at run time as this program chooses its builds.
#
# Usage: avx2_confined_test.sh PROGRAM...   (one built optimised, one not)
set -eu
status=0
for program in "$@"; do
  functions=$(objdump -d --no-show-raw-insn -C "$program" | awk '
    /^[0-9a-f]+ <.*>:$/ { name = $0; next }
    $2 ~ /^(v[a-z0-9]+|popcnt|lzcnt|andn|bextr|blsi|blsmsk|blsr|bzhi|mulx|pdep|pext|rorx|sarx|shlx|shrx)$/ { print name }' |
    sort -u)
  outside=$(printf '%s\n' "$functions" | grep -v -e 'stpconv::avx2::' -e '^[0-9a-f]* <_[a-z0-9_]*_\(avx\|evex\)[a-z0-9_]*>:$' || true)
  if [ -n "$outside" ]; then
    printf 'FAIL: %s: compiled for AVX2 outside the AVX2 build:\n%s\n' "$program" "$outside"
    status=1
  fi
  if ! printf '%s\n' "$functions" | grep -q 'stpconv::avx2::'; then
    printf 'FAIL: %s: the AVX2 build holds no AVX2 instruction, so this check sees nothing\n' "$program"
    status=1
  fi
done
exit $status
