// Text operations: joining, equality, search, tail and slice.
//
// Bytes are compared by value (case matters, nothing is trimmed, a zero byte
// is an ordinary byte) and positions count from 1. Each operation either gives
// its text or raises error 5 "Illegal function call" before anything is made;
// the texts taken are never changed. No result is longer than 32767 bytes.
//
//   JoinText("QUAV: ", "line")       "QUAV: line"; error 5 past 32767 bytes
//   SameText("Dalvecor", "dalvecor") false; SameText("", "") true
//   FindText("Elapsed: 00:04:17", "Elapsed:")  1
//   FindText("", "") 0; FindText("abc", "") 1; FindText("ab", "abc") 0
//   TailText("00:04:17", 2)          "17"; n = 0 gives ""; n < 0 error 5
//   SliceText("abc", 2, 5)           "bc"; SliceText("abc", 4, 1) ""
//   SliceText("abc", 0, 1), SliceText("abc", 2, -1), SliceText("abc", 9, -1)
//                                    error 5 (the length is tested first)
#ifndef DALVECOR_RUNTIME_VALUES_TEXT_OPERATIONS_H_
#define DALVECOR_RUNTIME_VALUES_TEXT_OPERATIONS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/control/run_time_error.h"
#include "runtime/values/text.h"

namespace dalvecor {

// The bytes of a followed by those of b; error 5 when that exceeds 32767 bytes.
Text JoinText(const Text& a, const Text& b);
// The same into `into`, whose memory is reused: for a join made for every
// elapsed line. On the error `into` is as it was.
void JoinTextInto(Text& into, std::string_view a, std::string_view b);

// Same length and the same byte at every position.
bool SameText(const Text& a, const Text& b);

// Position of the first occurrence of pattern in text, or 0. An empty text
// gives 0 (also for an empty pattern); an empty pattern elsewhere gives 1.
// Takes a text or its bytes where they stand: FindText(line, "Min"). It is
// defined here, so that it is compiled into each caller, as it runs for every
// log line; the library's search looks for the pattern's first byte only
// among the places where the whole pattern fits, and compares the rest only
// where that byte stands.
inline std::int16_t FindText(std::string_view text, std::string_view pattern) {
  if (text.empty()) return 0;
  const std::size_t found = text.find(pattern);
  if (found == std::string_view::npos) return 0;
  return static_cast<std::int16_t>(found + 1);
}

// Whether `bytes` hold the byte a or the byte b, in one pass for the two:
// AnyByteOf("ab\r\n", '\r', '\n') true, ("ab", '\r', '\n') false.
bool AnyByteOf(std::string_view bytes, char a, char b);

// Whether any byte of `bytes` is a control byte (0x00 to 0x1F) or is `a` or
// `b`: AnyControlByteOr("a,b", ',', '"') true, ("a b", ',', '"') false.
bool AnyControlByteOr(std::string_view bytes, char a, char b);

// The last n bytes (the whole text when n is at least its length).
Text TailText(const Text& text, std::int16_t n);

// At most length bytes from position start on; empty when start is past the
// end. Error 5 for length < 0, then for start < 1.
Text SliceText(const Text& text, std::int16_t start, std::int16_t length);

// The bytes that TailText and SliceText give, with the same errors, looked at
// where they stand in `text`, which must outlive the view and stay unchanged.
// Defined here, as FindText is: the summation takes three for every line.
inline std::string_view TailView(const Text& text, std::int16_t n) {
  if (n < 0) RaiseError(kIllegalFunctionCall);
  const std::string_view bytes = text;
  const auto count = static_cast<std::size_t>(n);
  if (count >= bytes.size()) return bytes;
  return bytes.substr(bytes.size() - count);
}
inline std::string_view SliceView(const Text& text, std::int16_t start, std::int16_t length) {
  if (length < 0) RaiseError(kIllegalFunctionCall);
  if (start < 1) RaiseError(kIllegalFunctionCall);
  const std::string_view bytes = text;
  const std::size_t first = static_cast<std::size_t>(start) - 1;
  if (first >= bytes.size()) return {};
  const std::size_t left = bytes.size() - first;
  const auto wanted = static_cast<std::size_t>(length);
  return bytes.substr(first, wanted < left ? wanted : left);
}

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_VALUES_TEXT_OPERATIONS_H_
