// The byte rules that the line reader and the item reader share: the bytes
// that stop a scan, how a run of kept bytes is taken from the block in hand
// (sixteen at a time where the machine can), the longest text, and the LF
// that belongs to a CR line end. For the readers' own files only.
//
//   RunLength("ab\rc", kLineStops) -> 2
//   KeepUpToStop over "ab\rc" keeps "ab" and gives kCr, consumed
#ifndef DALVECOR_RUNTIME_FILES_TEXT_SCAN_H_
#define DALVECOR_RUNTIME_FILES_TEXT_SCAN_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "runtime/control/error_number.h"
#include "runtime/control/run_time_error.h"
#include "runtime/files/text_reader.h"
#include "runtime/values/text.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dalvecor::text_scan {

inline constexpr int kEnd = TextReader::kEndOfText;
inline constexpr int kNul = 0x00;
inline constexpr int kLf = 0x0A;
inline constexpr int kCr = 0x0D;
inline constexpr int kSpace = 0x20;
inline constexpr int kQuote = 0x22;
inline constexpr int kComma = 0x2C;

// A line, or the raw bytes of an item, may not reach the longest text; the
// error comes with the byte that reaches it, which stays consumed.
inline void Append(Text& text, int byte) {
  text.push_back(static_cast<char>(byte));
  if (text.size() >= kMaxTextLength) RaiseError(kIllegalFunctionCall);
}

// The bytes, at most four, that a scanner must look at one by one; the rest
// it keeps as they come, a run at a time.
struct StopBytes {
  std::array<char, 4> list{};  // the first repeated into the unused places
  bool stops[256] = {};
  constexpr StopBytes(std::initializer_list<int> bytes) {
    int at = 0;
    for (int byte : bytes) {
      stops[byte] = true;
      list[static_cast<std::size_t>(at++)] = static_cast<char>(byte);
    }
    for (; at < 4; ++at) list[static_cast<std::size_t>(at)] = list[0];
  }
};
inline constexpr StopBytes kLineStops{kCr, kLf, kNul};
inline constexpr StopBytes kUnquotedStops{kCr, kLf, kNul, kComma};
inline constexpr StopBytes kQuotedStops{kNul, kQuote};

// How many bytes come before the first stop byte (all of them when none is
// there), sixteen at a time where the machine can compare so many at once.
inline std::size_t RunLength(std::string_view bytes, const StopBytes& stop) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i a = _mm_set1_epi8(stop.list[0]);
  const __m128i b = _mm_set1_epi8(stop.list[1]);
  const __m128i c = _mm_set1_epi8(stop.list[2]);
  const __m128i d = _mm_set1_epi8(stop.list[3]);
  for (; i + 16 <= bytes.size(); i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
    const __m128i hits =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, a), _mm_cmpeq_epi8(chunk, b)),
                     _mm_or_si128(_mm_cmpeq_epi8(chunk, c), _mm_cmpeq_epi8(chunk, d)));
    const int mask = _mm_movemask_epi8(hits);
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  while (i < bytes.size() && !stop.stops[static_cast<unsigned char>(bytes[i])]) ++i;
  return i;
}

// Keeps the run of bytes in hand up to the next stop byte, and gives that
// stop byte (consumed), or kEnd at the end of the text.
inline int KeepUpToStop(TextReader& in, Text& text, const StopBytes& stop) {
  for (;;) {
    const std::string_view bytes = in.InHand();
    if (bytes.empty()) return kEnd;
    const std::size_t run = RunLength(bytes, stop);
    if (text.size() + run >= kMaxTextLength) {
      const std::size_t fits = kMaxTextLength - text.size();
      text.append(bytes.substr(0, fits));
      in.Skip(fits);
      RaiseError(kIllegalFunctionCall);
    }
    text.append(bytes.substr(0, run));
    in.Skip(run);
    if (run < bytes.size()) {
      in.Skip();
      return static_cast<unsigned char>(bytes[run]);
    }
  }
}

// After a CR that ends a line or an item, an LF belongs to that line end.
inline void SkipLfAfterCr(TextReader& in) {
  if (in.Peek() == kLf) in.Skip();
}

}  // namespace dalvecor::text_scan

#endif  // DALVECOR_RUNTIME_FILES_TEXT_SCAN_H_
