// 32 and 64 bytes at a time: comparing, looking for NUL, copying and
// counting, each function beside its portable twin. A file gets the ones of
// the build it is compiled for (dispatch/target.h), in that build's
// namespace.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dispatch/target.h"

STPCONV_TARGET_REGION_BEGIN
namespace stpconv {
inline namespace STPCONV_ISA {

/// One bit for each of the 32 bytes at `at`, the first byte in the lowest
/// bit: set where the byte equals `byte`.
STPCONV_ALWAYS_INLINE std::uint32_t bytesEqual32(const char* at, char byte) {
#if defined(STPCONV_TARGET_AVX2)
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(byte))));
#elif defined(STPCONV_TARGET_SSE2)
  const __m128i wanted = _mm_set1_epi8(byte);
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16));
  const auto lowBits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, wanted)));
  const auto highBits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, wanted)));
  return lowBits | (highBits << 16);
#else
  // Eight bytes at a time, with no instruction beyond plain integer arithmetic.
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;
  constexpr std::uint64_t kGather = 0x0102040810204080;  // moves bit 8j to bit 56 + j
  std::uint32_t mask = 0;
  for (std::ptrdiff_t word = 0; word < 4; ++word) {
    std::uint64_t x = 0;
    std::memcpy(&x, at + 8 * word, 8);
    if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
    x ^= kOnes * static_cast<unsigned char>(byte);
    // The high bit of each byte that is zero, exactly: no carry crosses a byte.
    const std::uint64_t zero = ~(((x & kLow7) + kLow7) | x | kLow7);
    mask |= static_cast<std::uint32_t>(((zero >> 7) * kGather) >> 56) << (8 * word);
  }
  return mask;
#endif
}

/// The same for the `kBytes` bytes at `at`, 32 or 64 of them.
template <std::size_t kBytes>
STPCONV_ALWAYS_INLINE std::uint64_t bytesEqual(const char* at, char byte) {
  static_assert(kBytes == 32 || kBytes == 64);
  if constexpr (kBytes == 32) {
    return bytesEqual32(at, byte);
  } else {
    return std::uint64_t{bytesEqual32(at, byte)} | (std::uint64_t{bytesEqual32(at + 32, byte)} << 32);
  }
}

/// Whether any of the `kBytes` bytes at `at`, a multiple of 32, is a NUL:
/// the smallest of them is 0.
template <std::size_t kBytes>
STPCONV_ALWAYS_INLINE bool holdsNul(const char* at) {
  static_assert(kBytes % 32 == 0);
#if defined(STPCONV_TARGET_AVX2)
  const auto* words = reinterpret_cast<const __m256i*>(at);
  __m256i least = _mm256_loadu_si256(words);
  for (std::size_t i = 1; i < kBytes / 32; ++i) least = _mm256_min_epu8(least, _mm256_loadu_si256(words + i));
  return _mm256_movemask_epi8(_mm256_cmpeq_epi8(least, _mm256_setzero_si256())) != 0;
#elif defined(STPCONV_TARGET_SSE2)
  const auto* words = reinterpret_cast<const __m128i*>(at);
  __m128i least = _mm_loadu_si128(words);
  for (std::size_t i = 1; i < kBytes / 16; ++i) least = _mm_min_epu8(least, _mm_loadu_si128(words + i));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(least, _mm_setzero_si128())) != 0;
#else
  std::uint32_t nuls = 0;
  for (std::size_t i = 0; i < kBytes / 32; ++i) nuls |= bytesEqual32(at + 32 * i, '\0');
  return nuls != 0;
#endif
}

/// 32 bytes held in registers, to be stored elsewhere: in one where the processor
/// has 32-byte ones, in two 16-byte ones with SSE2.
struct Bytes32 {
#if defined(STPCONV_TARGET_AVX2)
  __m256i word;
#elif defined(STPCONV_TARGET_SSE2)
  __m128i words[2];
#else
  char bytes[32];
#endif
};

STPCONV_ALWAYS_INLINE Bytes32 load32(const char* from) {
  Bytes32 held;
#if defined(STPCONV_TARGET_AVX2)
  held.word = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
#elif defined(STPCONV_TARGET_SSE2)
  held.words[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  held.words[1] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
#else
  std::memcpy(held.bytes, from, 32);
#endif
  return held;
}

STPCONV_ALWAYS_INLINE void store32(char* to, const Bytes32& held) {
#if defined(STPCONV_TARGET_AVX2)
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), held.word);
#elif defined(STPCONV_TARGET_SSE2)
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), held.words[0]);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), held.words[1]);
#else
  std::memcpy(to, held.bytes, 32);
#endif
}

/// `kSize` bytes, a multiple of 32, held in registers 32 at a time.
template <std::size_t kSize>
struct Bytes {
  Bytes32 parts[kSize / 32];
};

template <std::size_t kSize>
STPCONV_ALWAYS_INLINE Bytes<kSize> load(const char* from) {
  Bytes<kSize> held;
  for (std::size_t i = 0; i < kSize / 32; ++i) held.parts[i] = load32(from + 32 * i);
  // The loop runs at least once, for every part: cppcheck cannot tell.
  // cppcheck-suppress uninitvar
  return held;
}

template <std::size_t kSize>
STPCONV_ALWAYS_INLINE void store(char* to, const Bytes<kSize>& held) {
  for (std::size_t i = 0; i < kSize / 32; ++i) store32(to + 32 * i, held.parts[i]);
}

/// The position of the lowest set bit, counted from 0; when no bit is set,
/// some position from 0 to 64, for a caller that writes it but never uses it.
STPCONV_ALWAYS_INLINE std::size_t lowestBitOrAny(std::uint64_t bits) {
#if defined(STPCONV_TARGET_AVX2)
  return _tzcnt_u64(bits);  // one TZCNT, which gives 64 for none
#else
  // Without TZCNT, a count that must be 64 for none costs a test; a bit of
  // our own makes any answer right.
  return static_cast<std::size_t>(std::countr_zero(bits | (std::uint64_t{1} << 63)));
#endif
}

/// The number of set bits. Without the POPCNT instruction, which the x86-64
/// baseline lacks, std::popcount is a library call; this is ten inline steps.
/// WebAssembly has its own instruction.
STPCONV_ALWAYS_INLINE int countBits(std::uint64_t bits) {
#if defined(STPCONV_TARGET_SSE2) && !defined(__wasm__)
  bits -= (bits >> 1) & 0x5555555555555555;
  bits = (bits & 0x3333333333333333) + ((bits >> 2) & 0x3333333333333333);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0F;
  return static_cast<int>((bits * 0x0101010101010101) >> 56);
#else
  return std::popcount(bits);
#endif
}

}  // namespace STPCONV_ISA
}  // namespace stpconv
STPCONV_TARGET_REGION_END
