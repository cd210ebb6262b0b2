#include "runtime/platform/posix_clock.h"

#include <ctime>

namespace dalvecor::platform {

LocalInstant PosixClock::Now() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  ::localtime_r(&now.tv_sec, &local);
  LocalInstant instant;
  instant.year = local.tm_year + 1900;
  instant.month = local.tm_mon + 1;
  instant.day = local.tm_mday;
  instant.hour = local.tm_hour;
  instant.minute = local.tm_min;
  instant.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second
  instant.hundredths = static_cast<int>(now.tv_nsec / 10000000);
  return instant;
}

}  // namespace dalvecor::platform
