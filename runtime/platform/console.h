// Console: the screen and keyboard, and standard output.
//
// The screen clear acts on the controlling terminal (when there is one), never
// on a redirected standard output. Everything the program shows goes through
// WriteStandardOutput, byte for byte. Standard error gets only what a run says
// about waiting for another run; never a report. A write that cannot be made
// (a closed pipe, a full disk) is lost, and the run goes on.
#ifndef DALVECOR_RUNTIME_PLATFORM_CONSOLE_H_
#define DALVECOR_RUNTIME_PLATFORM_CONSOLE_H_

#include <string_view>

namespace dalvecor::platform {

class Console {
 public:
  virtual ~Console() = default;

  virtual bool StandardInputIsTerminal() = 0;
  virtual bool StandardOutputIsTerminal() = 0;

  virtual void WriteStandardOutput(std::string_view bytes) = 0;
  virtual void WriteStandardError(std::string_view bytes) = 0;

  // Blank screen, cursor at the top-left corner. Nothing when there is no
  // terminal or the terminal cannot take control sequences.
  virtual void ClearScreen() = 0;

  // Throws away the keys typed ahead, then waits for one key press, which is
  // not echoed; Ctrl-C is just a key while it waits. The terminal's settings
  // are always put back.
  virtual void WaitForKey() = 0;
};

}  // namespace dalvecor::platform

#endif  // DALVECOR_RUNTIME_PLATFORM_CONSOLE_H_
