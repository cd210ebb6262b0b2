// The total line's one owner: what it writes is a whole total line, and the
// parse's positions take back from it the numbers it wrote; the recognising
// against an independent account of the shape.

// GCC, with the sanitizers on, takes a member of the standard library's own
// regex machinery for uninitialised; the pattern below is the independent
// account of a total line's shape, so the false alarm is silenced here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "tally/total_line.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>

namespace dalvecor {
namespace {

// Written after a date and a time, read back by the parse: a total whose
// numbers the line shows exactly comes back as it went in, but for the sign
// of negative minutes, which stands in the sign column the parse passes over.
TEST(TotalLineTest, WhatItWritesIsWholeAndParsesBack) {
  const struct {
    RunningTotal total;
    const char* text;
    RunningTotal back;
  } cases[] = {
      {{45, 7}, "     TOTAL TIME = 45 Minutes and 7 Seconds", {45, 7}},
      {{0, 0}, "     TOTAL TIME = 0 Minutes and 0 Seconds", {0, 0}},
      {{-5.5f, 60}, "     TOTAL TIME =-5.5 Minutes and 60 Seconds", {5.5f, 60}},
      {{1234567, 119}, "     TOTAL TIME = 1234567 Minutes and 119 Seconds", {1234567, 119}},
      {{1e7f, .25f}, "     TOTAL TIME = 1E+07 Minutes and .25 Seconds", {1e7f, .25f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    char out[kLongestTotalText];
    const std::string text(out, PutTotalText(c.total, out));
    EXPECT_EQ(text, c.text);
    const std::string line = "07-04-1995 13:05:09" + text;
    EXPECT_TRUE(IsWholeTotalLine(line));
    const std::optional<RunningTotal> back = TotalOfItem(Text(line));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->minutes, c.back.minutes);
    EXPECT_EQ(back->seconds, c.back.seconds);
  }
}

// A total line cut anywhere could begin one; a byte off the head, or a line
// end, could not.
TEST(TotalLineTest, ACutTotalLineCouldBeginOne) {
  const std::string line = "07-04-1995 13:05:09     TOTAL TIME = 46 Minutes and 20 Seconds";
  for (std::size_t n = 0; n <= line.size(); ++n) {
    EXPECT_TRUE(CouldBeginTotalLine(line.substr(0, n))) << n;
  }
  EXPECT_FALSE(CouldBeginTotalLine("07-04-199x"));
  EXPECT_FALSE(CouldBeginTotalLine("07-04-1995 13:05:09     TOTAL TIME = 4\n"));
  EXPECT_FALSE(CouldBeginTotalLine("07-04-1995 13:05:09     TOTAL TIME=46"));
  EXPECT_TRUE(CouldBeginTotalLine(line.substr(0, 36) + std::string(kLongestTotalLine - 36, 'x')));
  EXPECT_FALSE(CouldBeginTotalLine(line.substr(0, 36) + std::string(kLongestTotalLine - 35, 'x')));
}

// A whole total line against its shape written as a pattern: the line itself,
// and fixed-seed random changes of it (a byte replaced, put in or taken out,
// the line cut), which reach every place of the head, the words and the line
// ends.
TEST(TotalLineTest, AWholeTotalLineIsOneOfItsShape) {
  const std::regex shape(
      "[0-9]{2}-[0-9]{2}-[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}     TOTAL TIME =[^\\r\\n]*"
      " Minutes and[^\\r\\n]* Seconds");
  const auto has_shape = [&shape](const std::string& line) {
    return std::regex_match(line, shape);
  };
  const std::string lines[] = {
      "07-04-1995 13:05:09     TOTAL TIME = 46 Minutes and 20 Seconds",
      "07-04-1995 13:05:09     TOTAL TIME = Minutes and Seconds",
      "07-04-1995 13:05:09     TOTAL TIME = Minutes and Minutes and Seconds Seconds",
      "07-04-1995 13:05:09     TOTAL TIME =x Minutes andy Seconds",
      // The words share no byte with the head or with the end.
      "07-04-1995 13:05:09     TOTAL TIME =Minutes and Seconds",
      "07-04-1995 13:05:09     TOTAL TIME = Minutes andSeconds",
      "07-04-1995 13:05:09     TOTAL TIME = Minutes an Seconds",
      // The words' space is their own: the rest of them after another byte
      // is not the words, unless they stand again.
      "07-04-1995 13:05:09     TOTAL TIME =xMinutes and Seconds",
      "07-04-1995 13:05:09     TOTAL TIME =xMinutes andMinutes and Seconds",
      "07-04-1995 13:05:09     TOTAL TIME =xMinutes and Minutes and Seconds",
  };
  const char bytes[] = {'0', '9', '-', ':', ' ', '=', 'M', 'S', 'x', '\r', '\n', '\0', '/', 'a'};
  std::mt19937 random(19950704);
  for (const std::string& line : lines) {
    EXPECT_EQ(IsWholeTotalLine(line), has_shape(line)) << line;
    for (int i = 0; i < 5000; ++i) {
      std::string changed = line;
      const std::size_t at = random() % changed.size();
      const char byte = bytes[random() % sizeof bytes];
      switch (random() % 4) {
        case 0: changed[at] = byte; break;
        case 1: changed.insert(at, 1, byte); break;
        case 2: changed.erase(at, 1); break;
        default: changed.resize(at); break;
      }
      EXPECT_EQ(IsWholeTotalLine(changed), has_shape(changed)) << "\"" << changed << "\"";
    }
  }
}

}  // namespace
}  // namespace dalvecor
