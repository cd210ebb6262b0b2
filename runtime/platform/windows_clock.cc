/*
 * Takes every field from one GetLocalTime call, so they describe the same moment.
 */
#include "runtime/platform/windows_clock.h"

#include <windows.h>

namespace dalvecor::platform {

LocalInstant WindowsClock::Now() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  LocalInstant instant;
  instant.year = now.wYear;
  instant.month = now.wMonth;
  instant.day = now.wDay;
  instant.hour = now.wHour;
  instant.minute = now.wMinute;
  // A leap second's 60 becomes 59.
  instant.second = now.wSecond > 59 ? 59 : now.wSecond;
  // 999 ms gives 99, never 100.
  instant.hundredths = now.wMilliseconds / 10;
  return instant;
}

}  // namespace dalvecor::platform
