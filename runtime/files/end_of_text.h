// The Ctrl-Z that ends a DOS text, the files layer's one rule for it:
// reading stops at the first one for good, and appending writes over one
// that ends the text, sought only among the file's last kAppendPointWindow
// bytes, so one further back stays and hides whatever is appended behind it.
// The readers, the appends, the look back at a text's end and the run note
// all ask here.
//
//   TextLengthIn("ab\x1Acd") -> 2     // what a read gives of these bytes
//   AppendPointIn("ab\x1A", 3) -> 2    // the Ctrl-Z is written over
//   AppendPointIn("ab", 2)     -> 2    // no Ctrl-Z: the end of the file
//   AppendPointIn("a\x1A\x1A", 10) -> 8  // the first Ctrl-Z of the window
//   CtrlZBeforeAppendWindow(129) -> true  // 129 bytes from it to the end
#ifndef DALVECOR_RUNTIME_FILES_END_OF_TEXT_H_
#define DALVECOR_RUNTIME_FILES_END_OF_TEXT_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dalvecor {

inline constexpr char kCtrlZ = 0x1A;

// The append point is sought only this far back from the end of the file.
inline constexpr std::int64_t kAppendPointWindow = 128;

// How many of `bytes`, read in order, are text: all of them, or those before
// the first Ctrl-Z.
inline std::size_t TextLengthIn(std::string_view bytes) {
  return std::min(bytes.find(kCtrlZ), bytes.size());
}

// Where an append lands among a file's last bytes, which end at `end`: at
// their first Ctrl-Z, else at the end.
inline std::int64_t AppendPointIn(std::string_view last_bytes, std::int64_t end) {
  const std::int64_t start = end - static_cast<std::int64_t>(last_bytes.size());
  return start + static_cast<std::int64_t>(TextLengthIn(last_bytes));
}

// Whether the Ctrl-Z that ends a file's text lies before the append point's
// window, `from_ctrl_z` bytes from the file's end (itself counted): an append
// then lands at the end, behind it, where no read reaches.
inline constexpr bool CtrlZBeforeAppendWindow(std::int64_t from_ctrl_z) {
  return from_ctrl_z > kAppendPointWindow;
}

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_FILES_END_OF_TEXT_H_
