#include "runtime/values/text_operations.h"

#include <algorithm>
#include <cstddef>

#include "runtime/control/run_time_error.h"

namespace dalvecor {

Text JoinText(const Text& a, const Text& b) {
  if (a.size() + b.size() > kMaxTextLength) RaiseError(kIllegalFunctionCall);
  Text joined;
  joined.reserve(a.size() + b.size());
  joined += a;
  joined += b;
  return joined;
}

bool SameText(const Text& a, const Text& b) { return a == b; }

std::int16_t FindText(const Text& text, const Text& pattern) {
  if (text.empty()) return 0;
  const std::size_t found = text.find(pattern);
  if (found == Text::npos) return 0;
  return static_cast<std::int16_t>(found + 1);
}

Text TailText(const Text& text, std::int16_t n) {
  if (n < 0) RaiseError(kIllegalFunctionCall);
  const std::size_t count = static_cast<std::size_t>(n);
  if (count >= text.size()) return text;
  return text.substr(text.size() - count);
}

Text SliceText(const Text& text, std::int16_t start, std::int16_t length) {
  if (length < 0) RaiseError(kIllegalFunctionCall);
  if (start < 1) RaiseError(kIllegalFunctionCall);
  const std::size_t first = static_cast<std::size_t>(start) - 1;
  if (first >= text.size()) return Text();
  const std::size_t count = std::min(static_cast<std::size_t>(length), text.size() - first);
  return text.substr(first, count);
}

}  // namespace dalvecor
