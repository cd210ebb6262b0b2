// What a Ctrl-Z in the history means, as the tally's tests model it, apart
// from the program: the item reader's text ends at the first Ctrl-Z (and
// drops NULs), and an append lands on the first Ctrl-Z among the file's last
// 128 bytes, else at the end. Every tally test that needs either takes it
// from here.
//   TextAsRead("ab\0c\x1A" "de") -> "abc"
//   AppendPoint(200 bytes, a Ctrl-Z at 100, another at 150) -> 150
#ifndef DALVECOR_TESTS_TALLY_HISTORY_TEXT_H_
#define DALVECOR_TESTS_TALLY_HISTORY_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace dalvecor::fakes {

inline constexpr char kCtrlZ = '\x1A';
inline constexpr std::size_t kAppendWindow = 128;

inline std::string TextAsRead(std::string_view history) {
  std::string text;
  for (const char byte : history.substr(0, history.find(kCtrlZ))) {
    if (byte != '\0') text += byte;
  }
  return text;
}

// For a file of `size` bytes whose byte i is byte_at(i), so that a replay can
// ask of bytes it has not put together in one string.
template <typename ByteAt>
std::size_t AppendPointOf(std::size_t size, const ByteAt& byte_at) {
  for (std::size_t i = size > kAppendWindow ? size - kAppendWindow : 0; i < size; ++i) {
    if (byte_at(i) == kCtrlZ) return i;
  }
  return size;
}

inline std::size_t AppendPoint(std::string_view bytes) {
  return AppendPointOf(bytes.size(), [bytes](std::size_t i) { return bytes[i]; });
}

}  // namespace dalvecor::fakes

#endif  // DALVECOR_TESTS_TALLY_HISTORY_TEXT_H_
