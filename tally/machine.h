// Machine: the run-time services one run of the program works with.
#ifndef DALVECOR_TALLY_MACHINE_H_
#define DALVECOR_TALLY_MACHINE_H_

#include "runtime/control/control.h"
#include "runtime/control/screen.h"
#include "runtime/files/run_lock.h"
#include "runtime/files/text_file.h"
#include "runtime/platform/clock.h"

namespace dalvecor {

struct Machine {
  Control& control;
  TextFiles& files;
  Screen& screen;
  platform::Clock& clock;
  RunLock& run_lock;
};

}  // namespace dalvecor

#endif  // DALVECOR_TALLY_MACHINE_H_
