// The item skip of a last-item pass, built three times: one byte at a time
// for any machine, with 16-byte compares where the machine has them (SSE2),
// and with 32-byte ones for machines that have AVX2 (chosen once, when the
// first pass runs).
#include "runtime/files/item_skip.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/files/text_scan.h"

namespace dalvecor {

using text_scan::kComma;
using text_scan::kCr;
using text_scan::kLf;
using text_scan::kNul;
using text_scan::kQuote;
using text_scan::kSpace;

// Each build of the scanner that passes over whole items finds the bytes
// that may end an unquoted item by MaskOf, the bit mask of 64 bytes: every
// control byte and the comma (two compares where four would be needed for
// CR, LF, NUL and comma alone); the scanner passes over a tab or another
// control byte it finds there.
// Of 64 bytes: the CRs, the LFs, the commas, and the bytes that the
// plain-line scan leaves to the item walker (quote, NUL), one bit each.
struct ByteClasses {
  std::uint64_t cr = 0;
  std::uint64_t lf = 0;
  std::uint64_t comma = 0;
  std::uint64_t special = 0;
};

// Where the run of `byte` that starts at `at` ends, eight bytes at a time.
inline std::size_t RunEnd(std::string_view bytes, std::size_t at, char byte) {
  const std::size_t n = bytes.size();
  const std::uint64_t pattern =
      std::uint64_t{0x0101010101010101} * static_cast<unsigned char>(byte);
  for (; at + 8 <= n; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    const std::uint64_t differ = word ^ pattern;
    if (differ != 0) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
      return at + static_cast<std::size_t>(__builtin_clzll(differ)) / 8;
#else
      return at + static_cast<std::size_t>(__builtin_ctzll(differ)) / 8;
#endif
    }
  }
  while (at < n && bytes[at] == byte) ++at;
  return at;
}

// The scalar build, one byte at a time: for machines without vector
// compares, and as the yardstick the vector builds are tested against.
namespace scalar_scan {

inline ByteClasses ClassesOf(const char* from) {
  ByteClasses classes;
  for (int i = 0; i < 64; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (from[i] == kCr) classes.cr |= bit;
    if (from[i] == kLf) classes.lf |= bit;
    if (from[i] == kComma) classes.comma |= bit;
    if (from[i] == kQuote || from[i] == kNul) classes.special |= bit;
  }
  return classes;
}

inline std::uint64_t MaskOf(const char* from) {
  std::uint64_t mask = 0;
  for (int i = 0; i < 64; ++i) {
    const unsigned char byte = static_cast<unsigned char>(from[i]);
    if (byte < 0x20 || byte == kComma) mask |= std::uint64_t{1} << i;
  }
  return mask;
}

#include "runtime/files/item_skip_scanner.inc"

}  // namespace scalar_scan

// The vector builds test this many plain blocks with one look at their
// joined compares.
inline constexpr std::size_t kGroupBlocks = 16;

#if defined(__SSE2__)
#define DALVECOR_SIXTEEN_SCAN 1
namespace portable_scan {

inline ByteClasses ClassesOf(const char* from) {
  ByteClasses classes;
  for (int part = 0; part < 4; ++part) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * part));
    const auto bits = [&chunk](int byte) {
      return static_cast<std::uint64_t>(static_cast<unsigned>(
          _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(static_cast<char>(byte))))));
    };
    const int shift = 16 * part;
    classes.cr |= bits(kCr) << shift;
    classes.lf |= bits(kLf) << shift;
    classes.comma |= bits(kComma) << shift;
    classes.special |= (bits(kQuote) | bits(kNul)) << shift;
  }
  return classes;
}

inline std::uint64_t MaskOf(const char* from) {
  std::uint64_t mask = 0;
  const __m128i last_control = _mm_set1_epi8(0x1F);
  const __m128i comma = _mm_set1_epi8(kComma);
  for (int part = 0; part < 4; ++part) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * part));
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(chunk, last_control), chunk);
    const __m128i hits = _mm_or_si128(control, _mm_cmpeq_epi8(chunk, comma));
    mask |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits)))
            << (16 * part);
  }
  return mask;
}

// Whether `count` blocks from `from` on have none of the bytes that stop the
// plain-line scan: a quote, a NUL, or an LF that no CR comes straight before
// (the byte before `from`, in hand, included). The classes are joined before
// the one mask that is taken of them.
inline bool PlainBlocks(const char* from, std::size_t count) {
  const __m128i quote = _mm_set1_epi8(kQuote);
  const __m128i cr = _mm_set1_epi8(kCr);
  const __m128i lf = _mm_set1_epi8(kLf);
  // A byte of `least` is 0 where a stop byte is: the least of the byte and
  // the byte with the quote's bits flipped is 0 for a NUL or a quote, and an
  // LF flipped to 0 stays 0 unless a CR comes before it.
  __m128i least = _mm_set1_epi8(-1);
#pragma GCC unroll 2
  for (std::size_t part = 0; part < 4 * count; ++part) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * part));
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * part - 1));
    const __m128i quote_or_nul = _mm_min_epu8(chunk, _mm_xor_si128(chunk, quote));
    const __m128i lone_lf = _mm_or_si128(_mm_xor_si128(chunk, lf), _mm_cmpeq_epi8(before, cr));
    least = _mm_min_epu8(least, _mm_min_epu8(quote_or_nul, lone_lf));
  }
  return _mm_movemask_epi8(_mm_cmpeq_epi8(least, _mm_setzero_si128())) == 0;
}

// The item starts of a block that PlainBlocks passed, one bit each: every
// byte after an LF or a comma, and after a CR unless it is the LF of that CR
// (the byte before `from`, in hand, included).
inline std::uint64_t StartsOf(const char* from) {
  const __m128i cr = _mm_set1_epi8(kCr);
  const __m128i lf = _mm_set1_epi8(kLf);
  const __m128i comma = _mm_set1_epi8(kComma);
  std::uint64_t starts = 0;
  for (int part = 0; part < 4; ++part) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * part));
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * part - 1));
    const __m128i after_cr =
        _mm_andnot_si128(_mm_cmpeq_epi8(chunk, lf), _mm_cmpeq_epi8(before, cr));
    const __m128i after_end =
        _mm_or_si128(_mm_cmpeq_epi8(before, lf), _mm_cmpeq_epi8(before, comma));
    starts |= static_cast<std::uint64_t>(
                  static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(after_cr, after_end))))
              << (16 * part);
  }
  return starts;
}

#define DALVECOR_PLAIN_GROUPS 1
#include "runtime/files/item_skip_scanner.inc"
#undef DALVECOR_PLAIN_GROUPS

}  // namespace portable_scan
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#define DALVECOR_WIDE_SCAN 1
// Every function from here to the end of wide_scan is built for AVX2.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace wide_scan {

inline std::uint64_t BitsOf(__m256i chunk, int byte) {
  return static_cast<std::uint64_t>(static_cast<unsigned>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(chunk, _mm256_set1_epi8(static_cast<char>(byte))))));
}

inline ByteClasses ClassesOf(const char* from) {
  ByteClasses classes;
  for (int part = 0; part < 2; ++part) {
    const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32 * part));
    const int shift = 32 * part;
    classes.cr |= BitsOf(chunk, kCr) << shift;
    classes.lf |= BitsOf(chunk, kLf) << shift;
    classes.comma |= BitsOf(chunk, kComma) << shift;
    classes.special |= (BitsOf(chunk, kQuote) | BitsOf(chunk, kNul)) << shift;
  }
  return classes;
}

inline std::uint64_t MaskOf(const char* from) {
  const __m256i last_control = _mm256_set1_epi8(0x1F);
  const __m256i comma = _mm256_set1_epi8(kComma);
  std::uint64_t mask = 0;
  for (int part = 0; part < 2; ++part) {
    const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32 * part));
    const __m256i control = _mm256_cmpeq_epi8(_mm256_min_epu8(chunk, last_control), chunk);
    const __m256i hits = _mm256_or_si256(control, _mm256_cmpeq_epi8(chunk, comma));
    mask |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(hits)))
            << (32 * part);
  }
  return mask;
}

// As the 16-byte PlainBlocks: no quote, NUL or LF without its CR in `count`
// blocks from `from` on, one test of the joined classes. A byte after a CR
// has 0x22 flipped first: that LF becomes 0x28, which ends nothing, and a
// quote or NUL there stays one of the three bytes, found by one table look
// at each byte's low half. A '(' after a CR also reads as a stop: the
// block-by-block scan, which then takes the block, finds none.
inline bool PlainBlocks(const char* from, std::size_t count) {
  // For the low half 0 a NUL, 2 a quote, A an LF; any other entry differs in
  // its low half from every byte that looks it up, and a byte from 0x80 on
  // gets 0.
  const __m256i stop_bytes =
      _mm256_setr_epi8(0x00, 0x00, 0x22, 0x02, 0x05, 0x04, 0x07, 0x06, 0x09, 0x08, 0x0A, 0x0A, 0x0D,
                       0x0C, 0x0F, 0x0E, 0x00, 0x00, 0x22, 0x02, 0x05, 0x04, 0x07, 0x06, 0x09, 0x08,
                       0x0A, 0x0A, 0x0D, 0x0C, 0x0F, 0x0E);
  const __m256i cr = _mm256_set1_epi8(kCr);
  const __m256i flip = _mm256_set1_epi8(0x22);
  __m256i stops = _mm256_setzero_si256();
  // Unrolled further, the compiler keeps the whole group's looks at once
  // and spills them.
#pragma GCC unroll 2
  for (std::size_t part = 0; part < 2 * count; ++part) {
    const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32 * part));
    const __m256i before =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32 * part - 1));
    const __m256i looked_at =
        _mm256_xor_si256(chunk, _mm256_and_si256(_mm256_cmpeq_epi8(before, cr), flip));
    stops = _mm256_or_si256(
        stops, _mm256_cmpeq_epi8(_mm256_shuffle_epi8(stop_bytes, looked_at), looked_at));
  }
  return _mm256_testz_si256(stops, stops) != 0;
}

// As the 16-byte StartsOf: the item starts of a passed block, one bit each.
inline std::uint64_t StartsOf(const char* from) {
  const __m256i cr = _mm256_set1_epi8(kCr);
  const __m256i lf = _mm256_set1_epi8(kLf);
  const __m256i comma = _mm256_set1_epi8(kComma);
  std::uint64_t starts = 0;
  for (int part = 0; part < 2; ++part) {
    const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32 * part));
    const __m256i before =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32 * part - 1));
    const __m256i after_cr =
        _mm256_andnot_si256(_mm256_cmpeq_epi8(chunk, lf), _mm256_cmpeq_epi8(before, cr));
    const __m256i after_end =
        _mm256_or_si256(_mm256_cmpeq_epi8(before, lf), _mm256_cmpeq_epi8(before, comma));
    starts |= static_cast<std::uint64_t>(
                  static_cast<unsigned>(_mm256_movemask_epi8(_mm256_or_si256(after_cr, after_end))))
              << (32 * part);
  }
  return starts;
}

#define DALVECOR_PLAIN_GROUPS 1
#include "runtime/files/item_skip_scanner.inc"
#undef DALVECOR_PLAIN_GROUPS

}  // namespace wide_scan
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

#if DALVECOR_WIDE_SCAN
namespace {

bool WideScanRuns() {
  static const bool wide = __builtin_cpu_supports("avx2");
  return wide;
}

}  // namespace
#endif

std::size_t SkipWholeItems(std::string_view bytes) {
#if DALVECOR_WIDE_SCAN
  if (WideScanRuns()) return wide_scan::SkipWholeItems(bytes);
#endif
#if DALVECOR_SIXTEEN_SCAN
  return portable_scan::SkipWholeItems(bytes);
#else
  return scalar_scan::SkipWholeItems(bytes);
#endif
}

std::vector<std::size_t> SkipWholeItemsByEveryBuild(std::string_view bytes) {
  std::vector<std::size_t> skipped{scalar_scan::SkipWholeItems(bytes)};
#if DALVECOR_SIXTEEN_SCAN
  skipped.push_back(portable_scan::SkipWholeItems(bytes));
#endif
#if DALVECOR_WIDE_SCAN
  if (WideScanRuns()) skipped.push_back(wide_scan::SkipWholeItems(bytes));
#endif
  return skipped;
}

}  // namespace dalvecor
