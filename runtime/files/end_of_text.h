// The Ctrl-Z that ends a DOS text: reading stops at the first one for good,
// and appending writes over one that ends the text, sought only among the
// file's last kAppendPointWindow bytes, so one further back stays and hides
// whatever is appended behind it.
//
//   AppendPointIn("ab\x1A", 3) -> 2    // the Ctrl-Z is written over
//   AppendPointIn("ab", 2)     -> 2    // no Ctrl-Z: the end of the file
//   AppendPointIn("a\x1A\x1A", 10) -> 8  // the first Ctrl-Z of the window
#ifndef DALVECOR_RUNTIME_FILES_END_OF_TEXT_H_
#define DALVECOR_RUNTIME_FILES_END_OF_TEXT_H_

#include <cstdint>
#include <string_view>

namespace dalvecor {

inline constexpr char kCtrlZ = 0x1A;

// The append point is sought only this far back from the end of the file.
inline constexpr std::int64_t kAppendPointWindow = 128;

// Where an append lands among a file's last bytes, which end at `end`: at
// their first Ctrl-Z, else at the end.
inline std::int64_t AppendPointIn(std::string_view last_bytes, std::int64_t end) {
  const std::size_t ctrl_z = last_bytes.find(kCtrlZ);
  const std::int64_t start = end - static_cast<std::int64_t>(last_bytes.size());
  return ctrl_z == std::string_view::npos ? end : start + static_cast<std::int64_t>(ctrl_z);
}

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_FILES_END_OF_TEXT_H_
