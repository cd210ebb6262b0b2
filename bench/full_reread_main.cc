// dalvecor_full_reread: the program with its previous-total read forced to
// read the whole history file for every elapsed line, the baseline that the
// benchmark holds the program against. Not installed; it takes no arguments.
#include "runtime/platform/posix_clock.h"
#include "runtime/platform/posix_console.h"
#include "runtime/platform/posix_file_system.h"
#include "runtime/platform/posix_process.h"
#include "tally/dalvecor_program.h"
#include "tests/fakes/full_reread_file_system.h"

int main() {
  dalvecor::platform::PosixFileSystem file_system;
  dalvecor::platform::PosixConsole console;
  dalvecor::platform::PosixClock clock;
  dalvecor::platform::PosixProcess process;
  // Identities that never repeat: no read resumes.
  dalvecor::fakes::FullRereadFileSystem full_reread(file_system);
  dalvecor::Host host{full_reread, console, clock, process};
  process.Exit(dalvecor::RunDalvecor(host));
}
