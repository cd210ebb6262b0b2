#include "runtime/values/text_operations.h"

#include <algorithm>
#include <cstring>

#include "runtime/control/run_time_error.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dalvecor {

void JoinTextInto(Text& into, std::string_view a, std::string_view b) {
  if (a.size() + b.size() > kMaxTextLength) RaiseError(kIllegalFunctionCall);
  into.assign(a).append(b);
}

Text JoinText(const Text& a, const Text& b) {
  Text joined;
  joined.reserve(std::min(a.size() + b.size(), kMaxTextLength));
  JoinTextInto(joined, a, b);
  return joined;
}

bool SameText(const Text& a, const Text& b) { return a == b; }

// Sixteen bytes at a time where the machine can compare so many at once: a
// last block that would run past the end is taken as the last 16 bytes, and
// fewer than 16 bytes are looked at in a copy filled up with a byte that is
// none of those sought.
bool AnyControlByteOr(std::string_view bytes, char a, char b) {
#if defined(__SSE2__)
  const std::size_t n = bytes.size();
  const __m128i last_control = _mm_set1_epi8(0x1F);
  const __m128i first = _mm_set1_epi8(a);
  const __m128i second = _mm_set1_epi8(b);
  const auto any_in = [&](const char* from) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(chunk, last_control), chunk);
    const __m128i either =
        _mm_or_si128(_mm_cmpeq_epi8(chunk, first), _mm_cmpeq_epi8(chunk, second));
    return _mm_movemask_epi8(_mm_or_si128(control, either)) != 0;
  };
  if (n < 16) {
    char filler = ' ';
    while (filler == a || filler == b) ++filler;
    char copy[16];
    std::memset(copy, filler, sizeof copy);
    if (n != 0) std::memcpy(copy, bytes.data(), n);
    return any_in(copy);
  }
  for (std::size_t at = 0; at + 16 < n; at += 16) {
    if (any_in(bytes.data() + at)) return true;
  }
  return any_in(bytes.data() + n - 16);
#else
  for (const char byte : bytes) {
    if (static_cast<unsigned char>(byte) < 0x20 || byte == a || byte == b) return true;
  }
  return false;
#endif
}

// As AnyControlByteOr looks, sixteen bytes at a time, fewer than sixteen
// one by one.
bool AnyByteOf(std::string_view bytes, char a, char b) {
  const std::size_t n = bytes.size();
#if defined(__SSE2__)
  if (n >= 16) {
    const __m128i first = _mm_set1_epi8(a);
    const __m128i second = _mm_set1_epi8(b);
    const auto any_in = [&](const char* from) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
      const __m128i either =
          _mm_or_si128(_mm_cmpeq_epi8(chunk, first), _mm_cmpeq_epi8(chunk, second));
      return _mm_movemask_epi8(either) != 0;
    };
    for (std::size_t at = 0; at + 16 < n; at += 16) {
      if (any_in(bytes.data() + at)) return true;
    }
    return any_in(bytes.data() + n - 16);
  }
#endif
  for (std::size_t at = 0; at < n; ++at) {
    if (bytes[at] == a || bytes[at] == b) return true;
  }
  return false;
}

Text TailText(const Text& text, std::int16_t n) { return Text(TailView(text, n)); }

Text SliceText(const Text& text, std::int16_t start, std::int16_t length) {
  return Text(SliceView(text, start, length));
}

}  // namespace dalvecor
