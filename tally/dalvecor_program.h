// RunDalvecor: one whole run of the program over the given host, from the
// start-up to an end. Gives the exit status:
//   0  normal end, and after "Kenwallo.LOG not found"
//   1  after a fatal error report, or a start-up failure report
#ifndef DALVECOR_TALLY_DALVECOR_PROGRAM_H_
#define DALVECOR_TALLY_DALVECOR_PROGRAM_H_

#include "runtime/platform/clock.h"
#include "runtime/platform/console.h"
#include "runtime/platform/file_system.h"
#include "runtime/platform/process.h"

namespace dalvecor {

struct Host {
  platform::FileSystem& file_system;
  platform::Console& console;
  platform::Clock& clock;
  platform::Process& process;
};

inline constexpr const char* kModuleName = "DALVECOR";

int RunDalvecor(Host& host);

}  // namespace dalvecor

#endif  // DALVECOR_TALLY_DALVECOR_PROGRAM_H_
