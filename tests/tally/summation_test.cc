// The summation through whole runs over the fakes: a previous running total
// in the history, one elapsed line, and the record that the run appends.
// Bytes 4 and 5 of the line's last eight are its minutes, the last two its
// seconds; seconds above 59 carry once.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/history_fixtures.h"
#include "tests/fakes/fake_host.h"

namespace dalvecor {
namespace {

using e2e::kHeader;
using e2e::kSeparator;
using e2e::Record;
using e2e::TotalLine;

// A history whose running total is `minutes` and `seconds`.
std::string HistoryAt(const std::string& minutes, const std::string& seconds) {
  return kHeader + kSeparator + "QUAV: Elapsed: 00:00:01\r\n" +
         TotalLine(minutes, seconds, "03-15-1994 14:03:27");
}

struct Outcome {
  int status;
  std::string screen;
  std::string history;
};

Outcome RunOver(const std::string& history, const std::string& line) {
  fakes::FakeHost host;
  host.fs.AddFile("KENWALLO.LOG", line + "\r\n");
  host.fs.AddFile("DALVECOR.LOG", history);
  const int status = host.Run();
  EXPECT_EQ(host.fs.open_handles(), 0u);
  return {status, host.console.output, host.fs.Contents("DALVECOR.LOG")};
}

TEST(SummationTest, TheFieldAddsToThePreviousTotalWithOneCarry) {
  struct Row {
    const char* previous_minutes;
    const char* previous_seconds;
    const char* line;
    const char* minutes;
    const char* seconds;
  };
  const Row rows[] = {
      // The worked example: 44 and 67 carry to 45 and 7.
      {" 40", " 50", "Call ended  Elapsed: 00:04:17", " 45", " 7"},
      // 59 stays; 60 carries to 0; 59 + 59 = 118 carries to 58; 59 + 99 =
      // 158 carries once only, to 98.
      {" 10", " 0", "Elapsed: 00:00:59", " 10", " 59"},
      {" 10", " 1", "Elapsed: 00:00:59", " 11", " 0"},
      {" 10", " 59", "Elapsed: 00:00:59", " 11", " 58"},
      {" 10", " 59", "Elapsed: 00:00:99", " 11", " 98"},
      // The minutes never become hours, and the hours are never read.
      {" 249", " 59", "Elapsed: 00:00:01", " 250", " 0"},
      {" 0", " 0", "Elapsed: 01:05:30", " 5", " 30"},
      {" 0", " 0", "Elapsed: 00:99:00", " 99", " 0"},
      // Only bytes 4, 5, 7 and 8 count: "00:12345" gives 12 and 45.
      {" 0", " 0", "Elapsed: 00:12345", " 12", " 45"},
      // A trailing space shifts the field to "0:12:34 ": minutes "2:", seconds "4 ".
      {" 0", " 0", "Elapsed: 00:12:34 ", " 2", " 4"},
      // The marker itself is the field: "ps" and "d:" hold no number.
      {" 40", " 50", "Call ended  Elapsed:", " 40", " 50"},
      // Blanks inside the two bytes are skipped.
      {" 1", " 2", "Elapsed: 00: 5: 7", " 6", " 9"},
      // Not whole seconds: 59.5 is above 59, and carries to -.5.
      {" 10", " 59", "Elapsed: 00:00:.5", " 11", "-.5"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    const std::string before = HistoryAt(row.previous_minutes, row.previous_seconds);
    const Outcome outcome = RunOver(before, row.line);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.screen, "");
    EXPECT_EQ(outcome.history, before + Record(row.line, row.minutes, row.seconds));
  }
}

// A field the number reading refuses ends the run with its report at the
// statement that read it; no recovery point is in force, so no header line
// either, and the history is as it was.
TEST(SummationTest, AFieldTheReadingRefusesEndsTheRunWithItsReport) {
  struct Row {
    const char* line;
    const char* address;
  };
  const Row rows[] = {
      {"Elapsed: 00:00:%1", "1000:0310"},
      {"Elapsed: 00:%1:00", "1000:0320"},
      {"Elapsed: 00:00:-%", "1000:0310"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    const std::string before = HistoryAt(" 40", " 50");
    const Outcome outcome = RunOver(before, row.line);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.screen, std::string("\r\nType mismatch in line No line number in module ") +
                                  "DALVECOR at address " + row.address + "\r\n");
    EXPECT_EQ(outcome.history, before);
  }
}

}  // namespace
}  // namespace dalvecor
