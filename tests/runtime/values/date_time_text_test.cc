/*
 * Checks the date and time texts made from a clock, both as values of their own and appended to a
 * line already begun. Each test sets a fake clock to a chosen instant, asks for the text and
 * compares it; the later ones also count the clock's readings and move it between calls. Time is
 * rounded to the nearest second while the date is left as read, so the cases gather around
 * midnight.
 */
#include "runtime/values/date_time_text.h"

#include <gtest/gtest.h>

#include "tests/fakes/fake_clock.h"

namespace dalvecor {
namespace {

using platform::LocalInstant;

// The day is fixed at July 4, 1995, which the tests below that also check the date rely on.
LocalInstant At(int hour, int minute, int second, int hundredths) {
  LocalInstant instant;
  instant.year = 1995;
  instant.month = 7;
  instant.day = 4;
  instant.hour = hour;
  instant.minute = minute;
  instant.second = second;
  instant.hundredths = hundredths;
  return instant;
}

// The time of day keeps LocalInstant's defaults. Two tests below expect "00:00:00" from such an
// instant, so those defaults have to be midnight.
LocalInstant OnDay(int year, int month, int day) {
  LocalInstant instant;
  instant.year = year;
  instant.month = month;
  instant.day = day;
  return instant;
}

// The year is cut to its last four digits and filled with zeros: 999 gives 0999 and 12345 gives
// 2345. Year -1 counts back from 10000 and gives 9999.
TEST(DateTimeTextTest, DateText) {
  struct Row {
    LocalInstant instant;
    const char* text;
  } rows[] = {
      {OnDay(1995, 7, 4), "07-04-1995"},
      {OnDay(1994, 3, 15), "03-15-1994"},
      {OnDay(1980, 1, 1), "01-01-1980"},
      {OnDay(1999, 12, 31), "12-31-1999"},
      {OnDay(2000, 1, 1), "01-01-2000"},
      {OnDay(2099, 12, 31), "12-31-2099"},
      {OnDay(1900, 2, 28), "02-28-1900"},
      // Every year in its own four digits, not in a century of 19 or 20.
      {OnDay(2100, 2, 28), "02-28-2100"},
      {OnDay(2199, 12, 31), "12-31-2199"},
      {OnDay(2999, 1, 1), "01-01-2999"},
      {OnDay(3000, 6, 30), "06-30-3000"},
      {OnDay(9999, 12, 31), "12-31-9999"},
      {OnDay(1899, 12, 31), "12-31-1899"},
      {OnDay(999, 5, 6), "05-06-0999"},
      {OnDay(1, 1, 1), "01-01-0001"},
      // Past four digits the text keeps its width with the last four.
      {OnDay(10000, 1, 1), "01-01-0000"},
      {OnDay(12345, 3, 4), "03-04-2345"},
      {OnDay(0, 1, 1), "01-01-0000"},
      {OnDay(-1, 1, 1), "01-01-9999"},
  };
  for (const Row& row : rows) {
    fakes::FakeClock clock(row.instant);
    EXPECT_EQ(DateText(clock), row.text);
  }
}

// Fifty hundredths or more round up to the next second, and the carry runs on through minutes and
// hours: 13:59:59 and 50 hundredths gives 14:00:00. At the end of the day it stops at 24:00:00 and
// does not wrap to 00:00:00.
TEST(DateTimeTextTest, TimeText) {
  struct Row {
    LocalInstant instant;
    const char* text;
  } rows[] = {
      {At(13, 5, 9, 49), "13:05:09"},   {At(13, 5, 9, 50), "13:05:10"},
      {At(13, 5, 59, 50), "13:06:00"},  {At(13, 59, 59, 50), "14:00:00"},
      {At(23, 59, 59, 50), "24:00:00"}, {At(23, 59, 59, 99), "24:00:00"},
      {At(23, 59, 59, 49), "23:59:59"}, {At(0, 0, 0, 0), "00:00:00"},
      {At(14, 3, 27, 0), "14:03:27"},   {At(9, 8, 7, 99), "09:08:08"},
  };
  for (const Row& row : rows) {
    fakes::FakeClock clock(row.instant);
    EXPECT_EQ(TimeText(clock), row.text);
  }
}

// The second rounded up belongs to the day that is ending, so the date must not move on with it.
TEST(DateTimeTextTest, TwentyFourHundredLeavesTheDate) {
  fakes::FakeClock clock(At(23, 59, 59, 50));
  EXPECT_EQ(DateText(clock), "07-04-1995");
  EXPECT_EQ(TimeText(clock), "24:00:00");
}

TEST(DateTimeTextTest, EachReadsTheClockOnce) {
  fakes::FakeClock clock(At(23, 59, 59, 0));
  const Text date = DateText(clock);
  EXPECT_EQ(clock.reads(), 1);
  // The date is already taken, so the pair ends as July 4 with 00:00:00. Callers that need both
  // from one instant cannot get that from two calls.
  clock.Set(OnDay(1995, 7, 5));  // midnight passes between the two
  const Text time = TimeText(clock);
  EXPECT_EQ(clock.reads(), 2);
  EXPECT_EQ(date, "07-04-1995");
  EXPECT_EQ(time, "00:00:00");
}

// The forms that build a line in one buffer: after what the buffer holds,
// each with its own clock reading, so a midnight between them shows.
TEST(DateTimeTextTest, AppendingKeepsTheTextAndReadsTheClockOnceEach) {
  fakes::FakeClock clock(At(23, 59, 59, 49));
  Text line = "at ";
  AppendDateText(line, clock);
  EXPECT_EQ(clock.reads(), 1);
  line += ' ';
  // One hundredth later the time rounds up. Had the first reading been used again, the line would
  // end in 23:59:59.
  clock.Set(At(23, 59, 59, 50));
  AppendTimeText(line, clock);
  EXPECT_EQ(clock.reads(), 2);
  EXPECT_EQ(line, "at 07-04-1995 24:00:00");

  // Now the other order, into an emptied buffer. The two texts run together because neither call
  // adds a separator; the blank in the first line came from the test itself.
  clock.Set(OnDay(1995, 7, 5));
  line.clear();
  AppendTimeText(line, clock);
  AppendDateText(line, clock);
  EXPECT_EQ(line, "00:00:0007-05-1995");
}

}  // namespace
}  // namespace dalvecor
