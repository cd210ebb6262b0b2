// The growth check that the sweeps and the whole-tally fuzz target rely on:
// it takes what the appends may leave and refuses every kind of growth a
// cycle or a torn append would leave.
#include "tests/tally/history_growth.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tally/whole_run.h"

namespace dalvecor::fakes {
namespace {

// Objects at namespace scope in one file are built from top to bottom, so these lines must stay
// above the records made from them, and those above the cut history. The order is also the log's
// order: the second line's record ahead of the first's is refused below.
const std::vector<std::string> kLines = {"a Elapsed: 00:01:00", "b Elapsed: 00:02:00"};
// The totals run on: 00:01:00 gives 1 minute here, and the next record adds 00:02:00 to reach 3.
const std::string kR1 = Record(kLines[0], " 1", " 0");
const std::string kR2 = Record(kLines[1], " 3", " 0");
// Ends in CR LF, so no line end is owed before an append; one written all the same is refused
// below.
const std::string kOld = "old\r\n";
// A history that ends in the first record cut short.
const std::string kCutR1 = kOld + kR1.substr(0, 100);

TEST(HistoryGrowthTest, TakesWhatTheAppendsMayLeave) {
  const struct {
    const char* name;
    // Each case has its own old text, as a Ctrl-Z or a cut record in it changes what may follow.
    // In the short text over a Ctrl-Z, 4 + 40 old bytes become 3 + 20 + 21: the size stays 44, and
    // the last 21 old bytes show behind the new ones.
    std::string old, now;
  } cases[] = {
      {"nothing", kOld, kOld},
      {"a new file", "", kHeader + kR1 + kR2},
      {"records only", kOld, kOld + kR1 + kR2},
      {"a cut record, the restart's header line, the record", kOld,
       kOld + kR1.substr(0, 40) + kHeader + kR1 + kR2},
      {"a record whose close failed, again behind a header line", kOld,
       kOld + kR1 + kHeader + kR1 + kR2},
      {"a lone separator line at the end", kOld, kOld + kR1 + kHeader + kSeparator},
      {"a header line cut at the end", kOld, kOld + kHeader.substr(0, 7)},
      {"cut, restarted, cut again", kOld, kOld + kR1.substr(0, 9) + kHeader + kR1.substr(0, 90)},
      {"a cut record, then the restart's header line cut", kOld,
       kOld + kR1.substr(0, 15) + kHeader.substr(0, 15)},
      {"written over a Ctrl-Z, the old bytes after it kept",
       "abc\x1A"
       "0123456789",
       "abc" + kHeader},
      {"over a Ctrl-Z with old bytes left behind a short text", "abc\x1A" + std::string(40, 'z'),
       "abc" + kR1.substr(0, 20) + std::string(21, 'z')},
      {"a line end owed after a cut record, then the record", kCutR1, kCutR1 + "\r\n" + kR1},
      {"a line end owed, then the restart's header line", kCutR1, kCutR1 + "\r\n" + kHeader + kR1},
      {"a line end owed, cut at its CR", kCutR1, kCutR1 + "\r"},
      {"a total line with an exponent", kOld,
       kOld + kSeparator + "QUAV: " + kLines[0] + "\r\n" + TotalLine(" 1E+07", "-5.5")},
  };
  for (const auto& c : cases) {
    // An empty string means the growth is accepted.
    EXPECT_EQ(CheckHistoryGrowth(c.old, c.now, kLines), "") << c.name;
  }
}

// With two elapsed lines alike, a record again behind a header line may be
// the first one's repeat or the second's own.
TEST(HistoryGrowthTest, TellsARepeatFromTheNextOfTwoLikeLines) {
  const std::vector<std::string> alike = {kLines[0], kLines[0]};
  const std::string first = Record(kLines[0], " 1", " 0");
  const std::string second = Record(kLines[0], " 2", " 0");
  // Accepted only with the record behind the header line as the first's repeat; the last record is
  // then the second line's.
  EXPECT_EQ(CheckHistoryGrowth(kOld, kOld + first + kHeader + first + second, alike), "");
  EXPECT_EQ(CheckHistoryGrowth(kOld, kOld + first + kHeader + second, alike), "");
  // Either way of taking the record behind the header line leaves at least one record with no
  // elapsed line to belong to.
  EXPECT_NE(CheckHistoryGrowth(kOld, kOld + first + kHeader + first + second + second, alike), "");
}

TEST(HistoryGrowthTest, RefusesWhatACycleOrATornAppendWouldLeave) {
  const struct {
    const char* name;
    // The whole file, old bytes included, so that a case can also damage or shorten those.
    std::string now;
  } cases[] = {
      {"two header lines before one record", kOld + kHeader + kHeader + kR1},
      {"header lines in a cycle", kOld + kR1 + kHeader + kHeader + kHeader},
      {"a record twice without a header line", kOld + kR1 + kR1},
      {"a record three times", kOld + kR1 + kHeader + kR1 + kHeader + kR1},
      {"records out of order", kOld + kR2 + kR1},
      {"more records than elapsed lines", kOld + kR1 + kR2 + kR2},
      {"a cut record followed by a record", kOld + kR1.substr(0, 40) + kR1},
      {"a cut record in the middle", kOld + kR1.substr(0, 40) + kR2},
      {"a cut header line followed by more",
       kOld + kR1.substr(0, 15) + kHeader.substr(0, 15) + kR1},
      {"a line end where the text ends in one", kOld + "\r\n" + kR1},
      {"a line end behind a header line", kOld + kHeader + "\r\n" + kR1},
      {"a torn old byte", "olD\r\n" + kR1},
      {"a shortened file", "ol"},
      {"another date", kOld + kSeparator + "QUAV: " + kLines[0] + "\r\n" +
                           TotalLine(" 1", " 0", "07-05-1995 13:05:09")},
      {"bytes after the Ctrl-Z kept in front of the append", kOld + "x" + kHeader},
  };
  for (const auto& c : cases) {
    // Any refusal passes, whatever its text, so a new case should break just the one rule its name
    // gives.
    EXPECT_NE(CheckHistoryGrowth(kOld, c.now, kLines), "") << c.name;
  }
}

}  // namespace
}  // namespace dalvecor::fakes
