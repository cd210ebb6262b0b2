// PosixClock: the host's local time (TZ applies), hundredths truncated.
//
// LocalInstantOf converts one reading of the host's clock, seconds since
// 1970-01-01 00:00:00 UTC and nanoseconds, to the local date and time; the
// seconds are 64-bit on every host, 32-bit ones included, so dates from 2038
// on come out right. With TZ=UTC:
//   LocalInstantOf(2222121600, 990000000)   2040-06-01 00:00:00.99
//   LocalInstantOf(4294967296, 0)           2106-02-07 06:28:16.00
#ifndef DALVECOR_RUNTIME_PLATFORM_POSIX_CLOCK_H_
#define DALVECOR_RUNTIME_PLATFORM_POSIX_CLOCK_H_

#include <ctime>

#include "runtime/platform/clock.h"

namespace dalvecor::platform {

LocalInstant LocalInstantOf(std::time_t seconds, long nanoseconds);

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
