// A power loss during a run leaves the history with any prefix of the bytes
// the run appended, or with the last write torn: its first bytes kept and the
// rest of its block NULs. Whatever is left, the next run counts each record
// whose total line is whole once, never the one cut short, and never starts
// again from zero: no header line, and its record on a line of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tally/whole_run.h"

namespace dalvecor::fakes {
namespace {

struct Written {
  std::string line;
  const char* minutes;  // the running total its record holds
  const char* seconds;
};

TEST(PowerLossReplayTest, EveryStateAPowerLossLeavesCountsEachWholeRecordOnce) {
  const Written written[] = {{"a Elapsed: 00:01:00", " 41", " 50"},
                             {"b Elapsed: 00:02:30", " 44", " 20"},
                             {"c Elapsed: 00:00:45", " 45", " 5"}};
  // The next run's line adds one second to whatever total it goes on from.
  const std::string next_line = "z Elapsed: 00:00:01";
  const Written next_totals[] = {
      {"", " 40", " 51"}, {"", " 41", " 51"}, {"", " 44", " 21"}, {"", " 45", " 6"}};

  std::string log;
  std::string appended;
  // Where each record's total line is whole: " Seconds" written, CR LF or not.
  std::vector<std::size_t> whole_at;
  for (const Written& w : written) {
    log += w.line + "\r\n";
    appended += Record(w.line, w.minutes, w.seconds);
    whole_at.push_back(appended.size() - 2);
  }
  {
    FakeHost run;
    run.fs.AddFile(kLog, log);
    run.fs.AddFile(kHistory, kOldHistory);
    ASSERT_EQ(run.Run(), 0);
    ASSERT_EQ(run.fs.Contents(kHistory), kOldHistory + appended) << "the run that is replayed";
  }

  for (HistoryReading reading : kBothReadings) {
    for (std::size_t kept = 0; kept <= appended.size(); ++kept) {
      for (const bool torn : {false, true}) {
        SCOPED_TRACE(std::to_string(kept) + " bytes kept" + (torn ? ", the rest NULs, " : ", ") +
                     ReadingName(reading));
        std::string before = kOldHistory + appended.substr(0, kept);
        if (torn) before += std::string(appended.size() - kept, '\0');
        std::size_t counted = 0;
        while (counted < whole_at.size() && whole_at[counted] <= kept) ++counted;
        const std::string record =
            Record(next_line, next_totals[counted].minutes, next_totals[counted].seconds);

        FakeHost host;
        host.fs.AddFile(kLog, next_line + "\r\n");
        host.fs.AddFile(kHistory, before);
        ASSERT_EQ(host.Run(reading), 0);
        const std::string after = host.fs.Contents(kHistory);
        ASSERT_EQ(after.compare(0, before.size(), before), 0) << "the bytes left stay";
        const std::string added = after.substr(before.size());
        const bool line_end_owed = !appended.substr(0, kept).ends_with("\r\n") && kept > 0;
        EXPECT_EQ(added, (line_end_owed ? "\r\n" : "") + record);
      }
    }
  }
}

}  // namespace
}  // namespace dalvecor::fakes
