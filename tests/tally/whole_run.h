// Whole runs of the program over the fakes, for the fault tests: the history
// bytes that the fake clock's instant gives (07-04-1995 13:05:09), the fatal
// report's exact text, and the two ways of reading the history file.
//
//   FatalReport("Disk full", "0520")
//     -> "\r\nDisk full in line No line number in module DALVECOR at address 1000:0520\r\n"
#ifndef DALVECOR_TESTS_TALLY_WHOLE_RUN_H_
#define DALVECOR_TESTS_TALLY_WHOLE_RUN_H_

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "tally/dalvecor_program.h"
#include "tests/e2e/history_fixtures.h"
#include "tests/fakes/fake_host.h"
#include "tests/fakes/fatal_report.h"

namespace dalvecor::fakes {

using e2e::kHeader;
using e2e::kNotFoundMessage;
using e2e::kOldHistory;
using e2e::kSeparator;
using e2e::Record;
using e2e::TotalLine;

inline constexpr const char* kLog = "KENWALLO.LOG";
inline constexpr const char* kHistory = "DALVECOR.LOG";

// Every outcome that a fault test asserts must hold whichever way the
// previous-total read takes the file.
inline constexpr HistoryReading kBothReadings[] = {HistoryReading::kResume,
                                                   HistoryReading::kFullReread};

inline const char* ReadingName(HistoryReading reading) {
  return reading == HistoryReading::kResume ? "resuming" : "reading in full";
}

// What a whole run leaves: its exit status, the screen, and the history
// file's bytes (none: no history file).
struct ExpectedRun {
  int status;
  std::string screen;
  std::optional<std::string> history;
};

// Runs the program over the host as the test arranged it and checks what the
// run leaves, and that it leaves nothing behind: the log unchanged, no handle
// open, every signal hold released. A run that makes calls without end fails
// the test rather than hanging it.
inline void ExpectRun(FakeHost& host, HistoryReading reading, const ExpectedRun& expected) {
  host.fs.SetCallLimit(2000);
  const std::optional<std::string> log =
      host.fs.Exists(kLog) ? std::optional(host.fs.Contents(kLog)) : std::nullopt;
  EXPECT_EQ(host.Run(reading), expected.status);
  EXPECT_EQ(host.console.output, expected.screen);
  ASSERT_EQ(host.fs.Exists(kHistory), expected.history.has_value());
  if (expected.history) {
    EXPECT_EQ(host.fs.Contents(kHistory), *expected.history);
  }
  if (log) {
    EXPECT_EQ(host.fs.Contents(kLog), *log) << "the log is never changed";
  }
  EXPECT_EQ(host.fs.open_handles(), 0u);
  // A run that ended well keeps the signals held to its exit; any other end
  // lets them go.
  EXPECT_EQ(host.process.releases, expected.status == 0 ? 0 : host.process.holds);
}

// The worked example: kOldHistory's total of 40 minutes and 50 seconds, and an
// elapsed line that adds 4 minutes and 17 seconds to it.
inline const std::string kElapsedLine = "Call ended  Elapsed: 00:04:17";

}  // namespace dalvecor::fakes

#endif  // DALVECOR_TESTS_TALLY_WHOLE_RUN_H_
