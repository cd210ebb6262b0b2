#include "runtime/platform/posix_clock.h"

#include <ctime>

namespace dalvecor::platform {

// A 32-bit time_t would stop in 2038: the build sets the 64-bit one.
static_assert(sizeof(std::time_t) >= 8, "the clock needs a 64-bit time_t");

LocalInstant LocalInstantOf(std::time_t seconds, long nanoseconds) {
  std::tm local{};
  ::localtime_r(&seconds, &local);
  LocalInstant instant;
  instant.year = local.tm_year + 1900;
  instant.month = local.tm_mon + 1;
  instant.day = local.tm_mday;
  instant.hour = local.tm_hour;
  instant.minute = local.tm_min;
  instant.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second
  instant.hundredths = static_cast<int>(nanoseconds / 10000000);
  return instant;
}

LocalInstant PosixClock::Now() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // Each reading is taken afresh; only its conversion to local time is reused
  // while the clock stays within the same second. The host reads its zone
  // rules once per process for localtime_r, so a second converts the same way
  // every time it comes.
  if (!have_second_ || now.tv_sec != second_) {
    local_ = LocalInstantOf(now.tv_sec, 0);
    second_ = now.tv_sec;
    have_second_ = true;
  }
  LocalInstant instant = local_;
  instant.hundredths = static_cast<int>(now.tv_nsec / 10000000);
  return instant;
}

}  // namespace dalvecor::platform
