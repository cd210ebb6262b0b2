// The tally end to end: whole history files, byte for byte, with the clock
// frozen at 1995-07-04 13:05:09.49 (shown as 13:05:09: hundredths below 50).
#include <gtest/gtest.h>

#include "tests/e2e/history_fixtures.h"
#include "tests/e2e/program_runner.h"

namespace dalvecor::e2e {
namespace {

class TallyEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FakeTimeLibrary().empty()) GTEST_SKIP() << "needs libfaketime (Debian: faketime)";
  }

  // Runs over `log` with the history file holding `history` (none when
  // `history_exists` is false); gives the history file afterwards.
  std::string Tally(const std::string& log, const std::string& history, bool history_exists = true,
                    int expected_status = 0) {
    dir_.Write("KENWALLO.LOG", log);
    if (history_exists) dir_.Write("DALVECOR.LOG", history);
    last_ = RunDalvecor(dir_);
    EXPECT_EQ(last_.exit_status, expected_status) << last_.standard_output;
    if (expected_status == 0) {
      EXPECT_EQ(last_.standard_error, "");
    } else {
      EXPECT_TRUE(OnlyProgramLines(last_.standard_error) && !last_.standard_error.empty())
          << "a fatal report comes with its line: " << last_.standard_error;
    }
    EXPECT_EQ(dir_.Read("KENWALLO.LOG"), log) << "the log is never changed";
    return dir_.Read("DALVECOR.LOG");
  }

  ScratchDirectory dir_;
  RunResult last_;
};

TEST_F(TallyEndToEndTest, WorkedExampleCarriesToFortyFiveMinutesSevenSeconds) {
  const std::string old = kHeader + kSeparator + "QUAV: Elapsed: 00:40:50\r\n" +
                          TotalLine(" 40", " 50", "03-15-1994 14:03:27");
  const std::string line = "Call ended  Elapsed: 00:04:17";
  const std::string history = Tally(Crlf(line), old);
  EXPECT_EQ(history, old + Record(line, " 45", " 7"));
  EXPECT_EQ(TotalLine(" 45", " 7").size(), 61u + 2u);
  EXPECT_EQ(last_.standard_output, "");
}

TEST_F(TallyEndToEndTest, HowTheHistoryStartsDecidesTheHeaderLine) {
  const std::string line = "Elapsed: 00:12:34";
  struct Case {
    const char* name;
    bool exists;
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      {"no history file", false, "", kHeader + Record(line, " 12", " 34")},
      {"header only", true, kHeader, kHeader + Record(line, " 12", " 34")},
      {"empty file", true, "", kHeader + Record(line, " 12", " 34")},
      // No "Min" in the last item: the last whole total line or header line
      // stands for it, and no header line is written.
      {"ends in a separator line", true, kHeader + kSeparator,
       kHeader + kSeparator + Record(line, " 12", " 34")},
      {"ends in an empty line", true, kHeader + Record("x", " 1", " 1") + "\r\n",
       kHeader + Record("x", " 1", " 1") + "\r\n" + Record(line, " 13", " 35")},
      // Nothing to go on from: a header line, the total from zero.
      {"ends in a line of its own", true, "junk\r\n",
       "junk\r\n" + kHeader + Record(line, " 12", " 34")},
      // A total line whose minutes text begins with "-": the byte after "="
      // is skipped whatever it is, so the sign is lost.
      {"negative minutes", true, TotalLine("-5", " 10"),
       TotalLine("-5", " 10") + Record(line, " 17", " 44")},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    ScratchDirectory dir;
    dir.Write("KENWALLO.LOG", Crlf(line));
    if (row.exists) dir.Write("DALVECOR.LOG", row.before);
    const RunResult result = RunDalvecor(dir);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.standard_output, "");
    EXPECT_EQ(dir.Read("DALVECOR.LOG"), row.after);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"DALVECOR.LOG", "KENWALLO.LOG"}));
  }
}

TEST_F(TallyEndToEndTest, FieldsAndCarries) {
  struct Case {
    std::string previous_seconds;  // of a previous total of 10 minutes
    std::string line;
    std::string minutes, seconds;  // of the new total
  };
  const Case cases[] = {
      {" 0", "Elapsed: 00:12:34", " 22", " 34"},
      {" 0", "Elapsed: 01:05:30", " 15", " 30"},  // the hours are not read
      {" 0", "Elapsed: 00:12:34 ", " 12", " 4"},  // a trailing space shifts the field
      {" 0", "ends with the marker Elapsed:", " 10", " 0"},
      {" 0", "Elapsed: 00:00:59", " 10", " 59"},   // 59 does not carry
      {" 1", "Elapsed: 00:00:59", " 11", " 0"},    // 60 does
      {" 59", "Elapsed: 00:00:59", " 11", " 58"},  // 118
      {" 59", "Elapsed: 00:00:99", " 11", " 98"},  // 158 carries once only
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.line);
    ScratchDirectory dir;
    const std::string old = TotalLine(" 10", row.previous_seconds, "01-01-1994 00:00:00");
    dir.Write("KENWALLO.LOG", Crlf(row.line));
    dir.Write("DALVECOR.LOG", old);
    ASSERT_EQ(RunDalvecor(dir).exit_status, 0);
    EXPECT_EQ(dir.Read("DALVECOR.LOG"), old + Record(row.line, row.minutes, row.seconds));
  }
}

TEST_F(TallyEndToEndTest, MinutesAreNeverTurnedIntoHours) {
  const std::string old = TotalLine(" 245", " 30");
  EXPECT_EQ(Tally(Crlf("Elapsed: 00:04:30"), old), old + Record("Elapsed: 00:04:30", " 250", " 0"));
}

TEST_F(TallyEndToEndTest, EachLineBuildsOnTheRecordBeforeAndASecondRunCountsAgain) {
  const std::string log = Crlf("CONNECT") + Crlf("a Elapsed: 00:10:40") + Crlf("NO CARRIER") +
                          "b Elapsed: 00:05:30";  // the last line has no line end
  const std::string first = kHeader + Record("a Elapsed: 00:10:40", " 10", " 40") +
                            Record("b Elapsed: 00:05:30", " 16", " 10");
  EXPECT_EQ(Tally(log, "", false), first);
  EXPECT_EQ(Tally(log, first), first + Record("a Elapsed: 00:10:40", " 26", " 50") +
                                   Record("b Elapsed: 00:05:30", " 32", " 20"));
}

TEST_F(TallyEndToEndTest, CommasAndQuotesAreCopiedAndAnOpenQuoteIsRefused) {
  // Reading the record back, the item after the comma would open a quote
  // that nothing closes and run to the end of the file, so every later read
  // would find this total line: the record is refused before it is written.
  const std::string quoted = "Call x, \"open Elapsed: 00:01:00";
  const std::string log = Crlf(quoted) + Crlf("Elapsed: 00:02:00") + Crlf("Elapsed: 00:03:00");
  EXPECT_EQ(Tally(log, kHeader, true, 1), kHeader);
  EXPECT_EQ(last_.standard_output,
            "\r\nIllegal function call in line No line number in module DALVECOR at address "
            "1000:0370\r\n");

  // The log-copy line keeps every byte of a line that reads back.
  const std::string plain = "Call \"A, B\" Elapsed: 00:01:02";
  ScratchDirectory dir;
  dir.Write("KENWALLO.LOG", Crlf(plain) + Crlf(plain));
  ASSERT_EQ(RunDalvecor(dir).exit_status, 0);
  EXPECT_EQ(dir.Read("DALVECOR.LOG"),
            kHeader + Record(plain, " 1", " 2") + Record(plain, " 2", " 4"));
}

TEST_F(TallyEndToEndTest, ALineTooLongToBeReadBackIsRefused) {
  const std::string field = "Elapsed: 00:01:00";
  // "QUAV: " and a line of 32760 bytes are the longest item a read takes.
  const std::string longest = std::string(32760 - field.size(), 'x') + field;
  EXPECT_EQ(Tally(Crlf(longest) + Crlf(field), kHeader),
            kHeader + Record(longest, " 1", " 0") + Record(field, " 2", " 0"));
  for (std::size_t length : {32761u, 32766u}) {
    SCOPED_TRACE(length);
    const std::string line = std::string(length - field.size(), 'x') + field;
    EXPECT_EQ(Tally(Crlf(line) + Crlf(field), kHeader, true, 1), kHeader);
    EXPECT_EQ(last_.standard_output,
              "\r\nIllegal function call in line No line number in module DALVECOR at address "
              "1000:0370\r\n");
  }
}

TEST_F(TallyEndToEndTest, UnreadableTotalsTakeTheRestartPath) {
  const std::string line = "Elapsed: 00:01:01";
  struct Case {
    const char* name;
    std::string last_line;
    std::string minutes, seconds;
  };
  const Case cases[] = {
      // The minutes text "%5" has a type suffix but no digits.
      {"minutes refused", "x = %5 Minutes and 3 Seconds", " 1", " 1"},
      {"no Min", "x = 5 Mxn and 3 Seconds", " 1", " 1"},
      // The minutes were read before the seconds failed: they stay.
      {"no Sec", "x = 5 Minutes and 3 Sxc", " 6", " 1"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    ScratchDirectory dir;
    dir.Write("KENWALLO.LOG", Crlf(line));
    dir.Write("DALVECOR.LOG", Crlf(row.last_line));
    ASSERT_EQ(RunDalvecor(dir).exit_status, 0);
    EXPECT_EQ(dir.Read("DALVECOR.LOG"),
              Crlf(row.last_line) + kHeader + Record(line, row.minutes, row.seconds));
  }
}

TEST_F(TallyEndToEndTest, ASummationErrorEndsTheRunWithItsReportAndNoHeaderLine) {
  // "%1" as the field minutes fails in the summation itself, which the
  // restart path would only run again: the run ends at once with the report
  // of the real cause, and nothing is appended.
  const std::string history =
      Tally(Crlf("Elapsed: 00:%1:17") + Crlf("Elapsed: 00:01:00"), kHeader, true, 1);
  EXPECT_EQ(history, kHeader);
  EXPECT_EQ(last_.standard_output,
            "\r\nType mismatch in line No line number in module DALVECOR at address "
            "1000:0320\r\n");
}

TEST_F(TallyEndToEndTest, PositionBeyondTheIntegerRangeIsAnOverflowThatRestarts) {
  // "=" as the last byte of a 32766-byte item: its position plus 2 does not
  // fit an integer.
  const std::string item = std::string(32765, 'a') + "=";
  const std::string line = "Elapsed: 00:01:01";
  EXPECT_EQ(Tally(Crlf(line), Crlf(item)), Crlf(item) + kHeader + Record(line, " 1", " 1"));
}

TEST_F(TallyEndToEndTest, SpacesAfterTheLastLineEndAreFatalAndNothingIsAppended) {
  const std::string old = kHeader + "  ";
  EXPECT_EQ(Tally(Crlf("Elapsed: 00:01:00"), old, true, 1), old);
  EXPECT_EQ(last_.standard_output,
            "\r\nFile already open in line No line number in module DALVECOR at address "
            "1000:0500\r\n");
}

}  // namespace
}  // namespace dalvecor::e2e
