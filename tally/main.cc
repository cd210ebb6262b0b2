// dalvecor: keeps a running total of connection time in DALVECOR.LOG from the
// elapsed lines of KENWALLO.LOG.
#include <cstdio>
#include <span>
#include <string>

#include "runtime/platform/posix_clock.h"
#include "runtime/platform/posix_console.h"
#include "runtime/platform/posix_file_system.h"
#include "runtime/platform/posix_process.h"
#include "tally/command_line.h"
#include "tally/dalvecor_program.h"

int main(int argc, char* argv[]) {
  // Help and version are answered before anything touches the screen or a
  // file, so that asking for them never counts the log again.
  const std::span<const char* const> arguments(argv + 1, argc > 0 ? argc - 1 : 0);
  switch (dalvecor::ReadCommandLine(arguments)) {
    case dalvecor::CommandLineRequest::kHelp:
      std::fputs(dalvecor::UsageText().c_str(), stdout);
      return 0;
    case dalvecor::CommandLineRequest::kVersion:
      std::fputs(dalvecor::VersionText(DALVECOR_VERSION).c_str(), stdout);
      return 0;
    case dalvecor::CommandLineRequest::kRun:
      break;
  }

  dalvecor::platform::PosixFileSystem file_system;
  dalvecor::platform::PosixConsole console;
  dalvecor::platform::PosixClock clock;
  dalvecor::platform::PosixProcess process;
  dalvecor::Host host{file_system, console, clock, process};
  process.Exit(dalvecor::RunDalvecor(host));
}
