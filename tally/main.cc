// dalvecor: keeps a running total of connection time in DALVECOR.LOG from the
// elapsed lines of KENWALLO.LOG.
#include "runtime/platform/posix_clock.h"
#include "runtime/platform/posix_console.h"
#include "runtime/platform/posix_file_system.h"
#include "runtime/platform/posix_process.h"
#include "tally/dalvecor_program.h"

int main() {
  dalvecor::platform::PosixFileSystem file_system;
  dalvecor::platform::PosixConsole console;
  dalvecor::platform::PosixClock clock;
  dalvecor::platform::PosixProcess process;
  dalvecor::Host host{file_system, console, clock, process};
  process.Exit(dalvecor::RunDalvecor(host));
}
