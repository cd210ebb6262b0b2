// Clock: the local date and time of day, to the hundredth of a second.
//
// The hundredths are the time truncated, not rounded: 13:05:09.495 reads as
// second 9, hundredth 49.
#ifndef DALVECOR_RUNTIME_PLATFORM_CLOCK_H_
#define DALVECOR_RUNTIME_PLATFORM_CLOCK_H_

namespace dalvecor::platform {

struct LocalInstant {
  int year = 1980;     // e.g. 1995
  int month = 1;       // 1 to 12
  int day = 1;         // 1 to 31
  int hour = 0;        // 0 to 23
  int minute = 0;      // 0 to 59
  int second = 0;      // 0 to 59
  int hundredths = 0;  // 0 to 99
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalInstant Now() = 0;
};

}  // namespace dalvecor::platform

#endif  // DALVECOR_RUNTIME_PLATFORM_CLOCK_H_
