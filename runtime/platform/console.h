// Console: the screen and keyboard, and standard output.
//
// The screen clear acts on the controlling terminal (when there is one), never
// on a redirected standard output. Everything the program shows goes through
// WriteStandardOutput, byte for byte. Standard error gets the lines that say
// what went wrong, the refusal of an option, and what a run says about
// waiting for another run; never a report. A write that cannot be made (a
// closed pipe, a full disk) is lost, and the run goes on; whether any write
// to standard output was lost can be asked afterwards.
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

  // Whether any write to standard output so far was lost: the help and the
  // version, which are all a run writes then, end with a failure status.
  // A host that cannot tell says no.
  virtual bool StandardOutputLost() { return false; }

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
