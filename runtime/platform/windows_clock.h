// WindowsClock: the local time as Windows keeps it (its own time-zone
// settings; TZ plays no part), hundredths truncated from the milliseconds.
#ifndef DALVECOR_RUNTIME_PLATFORM_WINDOWS_CLOCK_H_
#define DALVECOR_RUNTIME_PLATFORM_WINDOWS_CLOCK_H_

#include "runtime/platform/clock.h"

namespace dalvecor::platform {

class WindowsClock : public Clock {
 public:
  LocalInstant Now() override;
};

}  // namespace dalvecor::platform

#endif  // DALVECOR_RUNTIME_PLATFORM_WINDOWS_CLOCK_H_
