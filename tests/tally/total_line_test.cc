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

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "tests/fakes/fake_clock.h"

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

// What the making of a line knows of it is what the parse's general way
// finds in it: for edge totals and fixed-seed random ones of every kind
// (whole counts on both sides of ten million, fractions, negatives, huge
// and tiny values, negative zero), at edge and random clock readings. A
// whole count below ten million is known as a number, so the parse of the
// lines the program writes takes no search and no number reading.
TEST(TotalLineTest, WhatIsKnownOfAMadeLineIsWhatTheParseFinds) {
  std::mt19937 random(19940315);
  const auto random_single = [&random]() -> float {
    switch (random() % 6) {
      case 0: return static_cast<float>(random() % 10000000);
      case 1: return static_cast<float>(random() % 100000000);
      case 2: return -static_cast<float>(random() % 1000);
      case 3: return static_cast<float>(random() % 100000) / 64.0f;
      case 4: {
        std::uint32_t bits = static_cast<std::uint32_t>(random());
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return std::isfinite(value) ? value : 1.5f;
      }
      default: return static_cast<float>(random() % 200) - 60.0f;
    }
  };
  std::vector<RunningTotal> totals = {
      {45, 7},     {0, 0},           {-0.0f, -0.0f},    {-5.5f, 60},    {9999999, 59},
      {1e7f, 119}, {16777216, .25f}, {3.4e38f, 1e-45f}, {-3.4e38f, -7}, {.5f, 99999.99f}};
  for (int i = 0; i < 20000; ++i) totals.push_back({random_single(), random_single()});
  std::vector<platform::LocalInstant> instants = {
      {1995, 7, 4, 13, 5, 9, 0}, {2026, 12, 31, 23, 59, 59, 99}, {99999, 123, -4, 100, -1, 0, 50}};
  fakes::FakeClock clock(instants[0]);
  MadeTotalLine made;
  std::size_t known = 0;
  for (std::size_t i = 0; i < totals.size(); ++i) {
    const RunningTotal& total = totals[i];
    platform::LocalInstant now = instants[i % instants.size()];
    if (i >= instants.size()) now.second = static_cast<int>(random() % 60);
    clock.Set(now);
    Text line;
    MakeTotalLine(clock, total, line, made);
    SCOPED_TRACE(line);
    ASSERT_EQ(made.line, line);
    EXPECT_TRUE(IsMadeTotalLine(line, made));
    EXPECT_TRUE(IsWholeTotalLine(line));
    const float minutes_start = MinutesStart(line);
    const float minutes_end = MinutesEnd(line);
    const float seconds_start = SecondsStart(line);
    const float seconds_end = SecondsEnd(line);
    EXPECT_EQ(made.minutes_start, minutes_start);
    EXPECT_EQ(made.minutes_end, minutes_end);
    EXPECT_EQ(made.seconds_start, seconds_start);
    EXPECT_EQ(made.seconds_end, seconds_end);
    const double minutes = NumberBetween(line, minutes_start, minutes_end);
    const double seconds = NumberBetween(line, seconds_start, seconds_end);
    // Bit for bit: a zero keeps its sign.
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    if (made.minutes_known) {
      EXPECT_TRUE(same(made.minutes, minutes));
    }
    if (made.seconds_known) {
      EXPECT_TRUE(same(made.seconds, seconds));
    }
    EXPECT_TRUE(same(MinutesBetween(line, minutes_start, minutes_end, &made), minutes));
    EXPECT_TRUE(same(SecondsBetween(line, seconds_start, seconds_end, &made), seconds));
    const bool whole_count = [](float value) {
      return std::fabs(value) < 1e7f && std::floor(value) == value;
    }(total.minutes);
    // (A value that rounds to a whole count at seven digits is known too.)
    if (whole_count) {
      EXPECT_TRUE(made.minutes_known) << total.minutes;
    }
    known += made.minutes_known && made.seconds_known ? 1 : 0;
  }
  EXPECT_GT(known, totals.size() / 10);
}

// The made line's knowledge is for its own bytes: another line, or a
// number's place that is not the one found in it, takes the general way.
TEST(TotalLineTest, WhatIsKnownServesTheMadeLineAlone) {
  fakes::FakeClock clock({1995, 7, 4, 13, 5, 9, 0});
  MadeTotalLine made;
  EXPECT_FALSE(IsMadeTotalLine("", made));  // none made yet
  Text line;
  MakeTotalLine(clock, {45, 7}, line, made);
  ASSERT_EQ(line, "07-04-1995 13:05:09     TOTAL TIME = 45 Minutes and 7 Seconds");
  EXPECT_TRUE(made.minutes_known && made.seconds_known);
  Text other = line;
  other[37] = '6';
  EXPECT_FALSE(IsMadeTotalLine(other, made));
  EXPECT_FALSE(IsMadeTotalLine(line + " ", made));
  // Positions moved by hand read other bytes of the line, as they always do.
  EXPECT_EQ(MinutesBetween(line, made.minutes_start, made.minutes_end + 5, &made),
            NumberBetween(line, made.minutes_start, made.minutes_end + 5));
  EXPECT_EQ(MinutesBetween(line, made.minutes_start + 1, made.minutes_end, &made), 5);
  EXPECT_EQ(SecondsBetween(line, made.seconds_start - 1, made.seconds_end, &made), 7);
  EXPECT_EQ(MinutesBetween(other, MinutesStart(other), MinutesEnd(other), nullptr), 65);
}

}  // namespace
}  // namespace dalvecor
