// PosixConsole: the console of a POSIX host.
//
// Standard output is file descriptor 1 and standard error descriptor 2, both
// written with write(2) so that nothing is buffered behind the program's back;
// a failed write (EPIPE with SIGPIPE ignored, ENOSPC, ...) is dropped. The screen clear and the key
// wait use the controlling terminal.
#ifndef DALVECOR_RUNTIME_PLATFORM_POSIX_CONSOLE_H_
#define DALVECOR_RUNTIME_PLATFORM_POSIX_CONSOLE_H_

#include "runtime/platform/console.h"

namespace dalvecor::platform {

class PosixConsole : public Console {
 public:
  bool StandardInputIsTerminal() override;
  bool StandardOutputIsTerminal() override;
  void WriteStandardOutput(std::string_view bytes) override;
  void WriteStandardError(std::string_view bytes) override;
  bool StandardOutputLost() override { return standard_output_lost_; }
  void ClearScreen() override;
  void WaitForKey() override;

 private:
  bool standard_output_lost_ = false;
};

}  // namespace dalvecor::platform

#endif  // DALVECOR_RUNTIME_PLATFORM_POSIX_CONSOLE_H_
