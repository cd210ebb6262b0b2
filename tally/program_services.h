// ProgramServices: the run-time services that one run's statements call on,
// handed to each part of the listing as references. It owns none of them;
// the run that builds it keeps them alive as long as the listing.
#ifndef DALVECOR_TALLY_PROGRAM_SERVICES_H_
#define DALVECOR_TALLY_PROGRAM_SERVICES_H_

#include "runtime/control/control.h"
#include "runtime/control/screen.h"
#include "runtime/files/run_lock.h"
#include "runtime/files/text_file.h"
#include "runtime/platform/clock.h"

namespace dalvecor {

struct ProgramServices {
  Control& control;
  TextFiles& files;
  Screen& screen;
  platform::Clock& clock;
  RunLock& run_lock;
};

}  // namespace dalvecor

#endif  // DALVECOR_TALLY_PROGRAM_SERVICES_H_
