/*
 * Sends bytes to the console unchanged and tracks the cursor column from them, which
 * WriteScreenLine reads to decide whether its text needs a fresh row.
 */
#include "runtime/control/screen.h"

namespace dalvecor {

void Screen::Write(std::string_view bytes) {
  console_.WriteStandardOutput(bytes);
  for (char c : bytes) {
    if (c == '\r' || c == '\n') {
      column_ = 1;
    } else if (++column_ > kColumns) {
      column_ = 1;  // the row wrapped
    }
  }
}

void Screen::Clear() {
  console_.ClearScreen();
  column_ = 1;
}

bool Screen::IsInteractive() {
  return console_.StandardInputIsTerminal() && console_.StandardOutputIsTerminal();
}

void Screen::WaitForKey() { console_.WaitForKey(); }

void Screen::WriteScreenLine(std::string_view text) {
  const int columns_left = kColumns - column_ + 1;
  // At column 71 ten columns are left, so 11 bytes move down; at column 1 longer text simply
  // wraps.
  if (static_cast<int>(text.size()) > columns_left && column_ != 1) Write("\r\n");
  Write(text);
  Write("\r\n");
}

}  // namespace dalvecor
