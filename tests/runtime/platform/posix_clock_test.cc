// The host clock's readings converted to local dates, past the end of a
// 32-bit time_t (2038-01-19) and of an unsigned one (2106-02-07) too.
#include "runtime/platform/posix_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace dalvecor::platform {
namespace {

// TZ=UTC for the test, the earlier zone back after it.
class UtcZone {
 public:
  UtcZone() {
    // Copied into a string before setenv, which may invalidate the pointer that getenv gave. A
    // null pointer means TZ was not set, and earlier_ then stays empty.
    if (const char* zone = std::getenv("TZ")) earlier_ = zone;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  // An unset TZ is removed again rather than set to an empty text, which is a different setting.
  // The tzset afterwards makes the C library take up the restored zone.
  ~UtcZone() {
    if (earlier_) {
      ::setenv("TZ", earlier_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::optional<std::string> earlier_;
};

// Hundredths are cut, not rounded: 5000000 ns gives 0, 10000000 ns gives 1 and 999999999 ns gives
// 99 without carrying into the next second.
TEST(PosixClockTest, ConvertsReadingsPastTheEndOf32BitTime) {
  // Must be a named object, so that the zone holds until the last row is converted.
  const UtcZone utc;
  struct Row {
    long long seconds;
    long nanoseconds;
    LocalInstant expected;
  } rows[] = {
      {0, 0, {1970, 1, 1, 0, 0, 0, 0}},
      {2147483647, 999999999, {2038, 1, 19, 3, 14, 7, 99}},
      {2147483648, 0, {2038, 1, 19, 3, 14, 8, 0}},
      {2222121600, 990000000, {2040, 6, 1, 0, 0, 0, 99}},
      {4294967295, 5000000, {2106, 2, 7, 6, 28, 15, 0}},
      {4294967296, 10000000, {2106, 2, 7, 6, 28, 16, 1}},
      {4323283199, 0, {2106, 12, 31, 23, 59, 59, 0}},
  };
  for (const Row& row : rows) {
    // The rows from 2147483648 on need a time_t wider than 32 signed bits for the cast to keep
    // their value.
    const LocalInstant got = LocalInstantOf(static_cast<std::time_t>(row.seconds), row.nanoseconds);
    const LocalInstant& want = row.expected;
    EXPECT_TRUE(got.year == want.year && got.month == want.month && got.day == want.day &&
                got.hour == want.hour && got.minute == want.minute && got.second == want.second &&
                got.hundredths == want.hundredths)
        << row.seconds << ": " << got.year << "-" << got.month << "-" << got.day << " " << got.hour
        << ":" << got.minute << ":" << got.second << "." << got.hundredths;
  }
}

}  // namespace
}  // namespace dalvecor::platform
