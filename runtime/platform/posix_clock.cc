#include "runtime/platform/posix_clock.h"

#include <ctime>

namespace dalvecor::platform {

LocalInstant PosixClock::Now() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // Each reading is taken afresh; only its conversion to local time is reused
  // while the clock stays within the same second. The host reads its zone
  // rules once per process for localtime_r, so a second converts the same way
  // every time it comes.
  if (!have_second_ || now.tv_sec != second_) {
    std::tm local{};
    ::localtime_r(&now.tv_sec, &local);
    local_.year = local.tm_year + 1900;
    local_.month = local.tm_mon + 1;
    local_.day = local.tm_mday;
    local_.hour = local.tm_hour;
    local_.minute = local.tm_min;
    local_.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second
    second_ = now.tv_sec;
    have_second_ = true;
  }
  LocalInstant instant = local_;
  instant.hundredths = static_cast<int>(now.tv_nsec / 10000000);
  return instant;
}

}  // namespace dalvecor::platform
