// WindowsConsole: the console of a Windows host.
//
// Standard output and standard error are the process's standard handles,
// written with WriteFile, byte for byte: no text-mode translation, so a CR LF
// is never doubled and a lone LF or CR stays as it is on standard output.
// Standard error carries only the lines that say why, and there a line feed
// alone becomes CR LF, as lines end on Windows:
//   WriteStandardError("dalvecor: x\n")  writes "dalvecor: x\r\n"
// On a console, text in
// UTF-8 goes through WriteConsoleW instead, so that a name or a reason shows
// as the characters it spells. A failed write (a pipe
// nobody reads, a full disk, a handle that was never given) is dropped. "A
// terminal" is a console handle (GetConsoleMode answers for it; the NUL
// device, which a C run time would call a terminal, is none). The screen
// clear and the key wait use the console itself (CONOUT$, CONIN$), never a
// redirected standard handle.
#ifndef DALVECOR_RUNTIME_PLATFORM_WINDOWS_CONSOLE_H_
#define DALVECOR_RUNTIME_PLATFORM_WINDOWS_CONSOLE_H_

#include "runtime/platform/console.h"

namespace dalvecor::platform {

class WindowsConsole : public Console {
 public:
  bool StandardInputIsTerminal() override;
  bool StandardOutputIsTerminal() override;
  void WriteStandardOutput(std::string_view bytes) override;
  void WriteStandardError(std::string_view bytes) override;
  void ClearScreen() override;
  void WaitForKey() override;
  bool StandardOutputLost() override { return standard_output_lost_; }

 private:
  bool standard_output_lost_ = false;
};

}  // namespace dalvecor::platform

#endif  // DALVECOR_RUNTIME_PLATFORM_WINDOWS_CONSOLE_H_
