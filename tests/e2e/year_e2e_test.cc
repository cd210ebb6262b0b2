// The year of a total line end to end, with the clock frozen past 2099: the
// record carries the clock's own four-digit year, and the next run reads
// that record's total back.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/history_fixtures.h"
#include "tests/e2e/program_runner.h"

namespace dalvecor::e2e {
namespace {

TEST(YearEndToEndTest, TheClocksFourDigitYear) {
  if (FakeTimeLibrary().empty()) GTEST_SKIP() << "needs libfaketime (Debian: faketime)";
  const std::string line = "Call ended  Elapsed: 00:04:17";
  struct Case {
    const char* frozen_time;
    const char* when;
  };
  const Case cases[] = {
      {"2100-02-28 08:30:00", "02-28-2100 08:30:00"},
      {"2999-12-31 23:00:01", "12-31-2999 23:00:01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frozen_time);
    ScratchDirectory dir;
    dir.Write("KENWALLO.LOG", Crlf(line));
    RunOptions options;
    options.frozen_time = c.frozen_time;
    ASSERT_EQ(RunDalvecor(dir, options).exit_status, 0);
    const std::string first =
        kHeader + kSeparator + "QUAV: " + line + "\r\n" + TotalLine(" 4", " 17", c.when);
    EXPECT_EQ(dir.Read("DALVECOR.LOG"), first);

    // The total goes on from that record: no header line, no restart.
    ASSERT_EQ(RunDalvecor(dir, options).exit_status, 0);
    EXPECT_EQ(dir.Read("DALVECOR.LOG"),
              first + kSeparator + "QUAV: " + line + "\r\n" + TotalLine(" 8", " 34", c.when));
  }
}

}  // namespace
}  // namespace dalvecor::e2e
