// dalvecor_full_reread: the program with its previous-total read forced to
// read the whole history file for every elapsed line, the baseline that the
// benchmark holds the program against. Not installed; it takes no arguments.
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
  process.Exit(dalvecor::RunDalvecor(host, dalvecor::HistoryReading::kFullReread));
}
