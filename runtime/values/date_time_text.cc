#include "runtime/values/date_time_text.h"

#include "runtime/values/two_digits.h"

namespace dalvecor {
namespace {

// Two decimal digits of a value from 0 to 99; of any other value, its last two.
char* PutLastTwoDigits(char* out, int value) {
  if (value >= 0 && value < 100) return PutTwoDigits(out, static_cast<unsigned>(value));
  const int last_two = ((value % 100) + 100) % 100;
  return PutTwoDigits(out, static_cast<unsigned>(last_two));
}

}  // namespace

Text DateText(platform::Clock& clock) {
  Text text;
  AppendDateText(text, clock);
  return text;
}

Text TimeText(platform::Clock& clock) {
  Text text;
  AppendTimeText(text, clock);
  return text;
}

void AppendDateText(Text& text, platform::Clock& clock) {
  char date[kDateTextLength];
  PutDateText(clock, date);
  text.append(date, sizeof date);
}

void AppendTimeText(Text& text, platform::Clock& clock) {
  char time[kTimeTextLength];
  PutTimeText(clock, time);
  text.append(time, sizeof time);
}

void PutDateText(platform::Clock& clock, char* out) {
  const platform::LocalInstant now = clock.Now();
  out = PutLastTwoDigits(out, now.month);
  *out++ = '-';
  out = PutLastTwoDigits(out, now.day);
  *out++ = '-';
  // Four digits whatever the century: 2100 is "2100", 999 is "0999". A year
  // past 9999 keeps its last four, so every total line stays one width.
  const int year =
      now.year >= 0 && now.year < 10000 ? now.year : ((now.year % 10000) + 10000) % 10000;
  out = PutTwoDigits(out, static_cast<unsigned>(year / 100));
  PutTwoDigits(out, static_cast<unsigned>(year % 100));
}

void PutTimeText(platform::Clock& clock, char* out) {
  const platform::LocalInstant now = clock.Now();
  int hour = now.hour;
  int minute = now.minute;
  int second = now.second;
  if (now.hundredths >= 50) ++second;
  if (second == 60) {
    second = 0;
    ++minute;
  }
  if (minute == 60) {
    minute = 0;
    ++hour;  // not wrapped: 23:59:59.50 shows 24:00:00
  }
  out = PutLastTwoDigits(out, hour);
  *out++ = ':';
  out = PutLastTwoDigits(out, minute);
  *out++ = ':';
  PutLastTwoDigits(out, second);
}

}  // namespace dalvecor
