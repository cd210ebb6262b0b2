// Screen: what the program shows, written to standard output byte for byte,
// and the keyboard of the key prompt.
//
// It keeps the cursor column so that a screen line that would not fit in what
// is left of the row starts on a fresh row. Every line end is CR LF. Clearing
// the screen puts the cursor back at the top-left corner; it never writes to
// a redirected standard output.
//
//   WriteScreenLine("Kenwallo.LOG not found")  -> "Kenwallo.LOG not found\r\n"
#ifndef DALVECOR_RUNTIME_CONTROL_SCREEN_H_
#define DALVECOR_RUNTIME_CONTROL_SCREEN_H_

#include <string_view>

#include "runtime/platform/console.h"

namespace dalvecor {

class Screen {
 public:
  static constexpr int kColumns = 80;

  explicit Screen(platform::Console& console) : console_(console) {}

  // Bytes shown from the cursor on; no line end is added.
  void Write(std::string_view bytes);

  // Bytes for standard error, which takes what the program says of errors;
  // the cursor does not move.
  void WriteStandardError(std::string_view bytes) { console_.WriteStandardError(bytes); }

  // A line shown from the cursor, then a line end.
  void WriteScreenLine(std::string_view text);

  // Blanks the screen; the cursor goes to the top-left corner.
  void Clear();

  // Whether standard input and standard output are both the console, so that
  // a key prompt can be answered.
  bool IsInteractive();

  // Throws away the keys typed ahead, then waits for one key press, which is
  // not echoed.
  void WaitForKey();

  int column() const { return column_; }  // 1-based

 private:
  platform::Console& console_;
  int column_ = 1;
};

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_CONTROL_SCREEN_H_
