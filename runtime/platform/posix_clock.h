// PosixClock: the host's local time (TZ applies), hundredths truncated.
#ifndef DALVECOR_RUNTIME_PLATFORM_POSIX_CLOCK_H_
#define DALVECOR_RUNTIME_PLATFORM_POSIX_CLOCK_H_

#include "runtime/platform/clock.h"

namespace dalvecor::platform {

class PosixClock : public Clock {
 public:
  LocalInstant Now() override;
};

}  // namespace dalvecor::platform

#endif  // DALVECOR_RUNTIME_PLATFORM_POSIX_CLOCK_H_
