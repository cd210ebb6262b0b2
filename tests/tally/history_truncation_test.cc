// A history file cut at every byte, then one elapsed line tallied over it:
// no run fails, the cut bytes stay as they are, and one record follows them,
// on a line of its own. A record cut short goes on from the last whole total
// line or header line before it, so a cut record is never counted; a header
// line is written only when there is neither. Where the cut leaves a whole
// entry, or a total line begun, the record's total is known exactly.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/tally/history_growth.h"
#include "tests/tally/whole_run.h"

namespace dalvecor::fakes {
namespace {

TEST(HistoryTruncationTest, EveryCutGivesOneRecordAndNoError) {
  const std::string first = Record("a Elapsed: 00:10:40", " 10", " 40");
  const std::string second = Record("b Elapsed: 00:05:30", " 16", " 10");
  const std::string full = kHeader + first + kHeader + second;
  const std::string line = "Elapsed: 00:01:01";

  // The exact record after the cuts whose outcome is known.
  std::map<std::size_t, std::string> known = {
      {0, kHeader + Record(line, " 1", " 1")},     // empty: the parse fails
      {kHeader.size(), Record(line, " 1", " 1")},  // the header line: no parse
      {kHeader.size() + first.size(), Record(line, " 11", " 41")},
      {2 * kHeader.size() + first.size(), Record(line, " 1", " 1")},
  };
  // A total line cut short, even after its "Sec", is a record cut short:
  // the header line before it stands, with a total of zero. With " Seconds"
  // whole it is that record's own total, on a line of its own until its CR LF
  // is there too.
  for (const auto& [end, total] :
       {std::pair{kHeader.size() + first.size(), " 41"}, std::pair{full.size(), " 11"}}) {
    const std::size_t line_start = full.rfind("\r\n", end - 3) + 2;
    for (std::size_t cut = line_start + 1; cut <= end; ++cut) {
      const std::string own = Record(line, end == full.size() ? " 17" : " 11", total);
      known[cut] = cut < end - 2 ? "\r\n" + Record(line, " 1", " 1")
                   : cut < end   ? "\r\n" + own
                                 : own;
    }
  }

  for (HistoryReading reading : kBothReadings) {
    for (std::size_t cut = 0; cut <= full.size(); ++cut) {
      SCOPED_TRACE("cut at " + std::to_string(cut) + ", " + ReadingName(reading));
      const std::string before = full.substr(0, cut);
      FakeHost host;
      host.fs.AddFile(kLog, line + "\r\n");
      host.fs.AddFile(kHistory, before);
      ASSERT_EQ(host.Run(reading), 0);
      EXPECT_EQ(host.console.output, "");
      const std::string after = host.fs.Contents(kHistory);
      ASSERT_EQ(after.compare(0, cut, before), 0) << "the cut bytes stay";
      const std::string added = after.substr(cut);
      EXPECT_EQ(CheckHistoryGrowth(before, after, {line}), "");
      EXPECT_EQ(added.find("QUAV: "), added.rfind("QUAV: ")) << "one record";
      EXPECT_EQ(added.substr(added.size() - 10), " Seconds\r\n") << "a whole record last";
      if (const auto found = known.find(cut); found != known.end()) {
        EXPECT_EQ(added, found->second);
      }
    }
  }
}

// The last record follows the one before it directly, as a run writes them.
// Cut anywhere inside it, with or without the NULs that a power loss leaves,
// the run goes on from the total before it, on a line of its own; cut after
// its " Seconds" it goes on from its own total, on a line of its own until
// its CR LF is whole (a CR, then NULs, as a power loss leaves it).
TEST(HistoryTruncationTest, ACutLastRecordGoesOnFromTheTotalBeforeIt) {
  const std::string first = Record("a Elapsed: 00:10:40", " 10", " 40");
  const std::string second = Record("b Elapsed: 00:05:30", " 16", " 10");
  const std::string full = kHeader + first + second;
  const std::size_t start = kHeader.size() + first.size();
  const std::string line = "Elapsed: 00:01:01";
  const std::string from_first = Record(line, " 11", " 41");
  const std::string from_second = Record(line, " 17", " 11");
  const std::string nuls(700, '\0');

  for (HistoryReading reading : kBothReadings) {
    for (std::size_t cut = start; cut <= full.size(); ++cut) {
      for (bool nul_tail : {false, true}) {
        SCOPED_TRACE("cut at " + std::to_string(cut) + (nul_tail ? " and NULs, " : ", ") +
                     ReadingName(reading));
        const std::string kept = full.substr(0, cut);
        std::string added;
        if (cut == full.size()) {
          added = from_second;
        } else if (cut >= full.size() - 2) {
          added = "\r\n" + from_second;  // " Seconds" is there: its own total
        } else {
          added = (kept.ends_with("\r\n") ? "" : "\r\n") + from_first;
        }
        const std::string before = kept + (nul_tail ? nuls : "");
        FakeHost host;
        host.fs.AddFile(kLog, line + "\r\n");
        host.fs.AddFile(kHistory, before);
        ASSERT_EQ(host.Run(reading), 0);
        EXPECT_EQ(host.console.output, "");
        EXPECT_EQ(host.fs.Contents(kHistory), before + added);
      }
    }
  }
}

}  // namespace
}  // namespace dalvecor::fakes
