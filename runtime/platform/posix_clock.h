// PosixClock: the host's local time (TZ applies), hundredths truncated.
#ifndef DALVECOR_RUNTIME_PLATFORM_POSIX_CLOCK_H_
#define DALVECOR_RUNTIME_PLATFORM_POSIX_CLOCK_H_

#include <ctime>

#include "runtime/platform/clock.h"

namespace dalvecor::platform {

class PosixClock : public Clock {
 public:
  LocalInstant Now() override;

 private:
  // The local date and time of the last second converted.
  bool have_second_ = false;
  std::time_t second_ = 0;
  LocalInstant local_;
};

}  // namespace dalvecor::platform

#endif  // DALVECOR_RUNTIME_PLATFORM_POSIX_CLOCK_H_
