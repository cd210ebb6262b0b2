#include "runtime/values/date_time_text.h"

namespace dalvecor {
namespace {

// Two decimal digits of a value from 0 to 99.
void AppendTwoDigits(Text& text, int value) {
  const int last_two = ((value % 100) + 100) % 100;
  text += static_cast<char>('0' + last_two / 10);
  text += static_cast<char>('0' + last_two % 10);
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
  const platform::LocalInstant now = clock.Now();
  AppendTwoDigits(text, now.month);
  text += '-';
  AppendTwoDigits(text, now.day);
  text += '-';
  // Four digits whatever the century: 2100 is "2100", 999 is "0999". A year
  // past 9999 keeps its last four, so every total line stays one width.
  const int year = ((now.year % 10000) + 10000) % 10000;
  AppendTwoDigits(text, year / 100);
  AppendTwoDigits(text, year);
}

void AppendTimeText(Text& text, platform::Clock& clock) {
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
  AppendTwoDigits(text, hour);
  text += ':';
  AppendTwoDigits(text, minute);
  text += ':';
  AppendTwoDigits(text, second);
}

}  // namespace dalvecor
