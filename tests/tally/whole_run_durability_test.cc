// What keeps a whole run's history whole, seen through the fakes: each record
// that fits in a 512-byte block reaches the file in one write, every write
// happens while termination signals are held, and the history is synced once,
// after the last write, at whichever end the run reaches.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/tally/whole_run.h"

namespace dalvecor::fakes {
namespace {

using platform::HostCondition;

const std::string kThreeLines =
    "a Elapsed: 00:01:00\r\nCONNECT\r\nb Elapsed: 00:02:30\r\nc Elapsed: 00:00:45\r\n";

struct Ending {
  const char* name;
  std::string log;
  std::function<void(FakeFileSystem&)> arrange;
  int status;
  bool appends;  // whether the run appends anything
};

const Ending kEndings[] = {
    {"a normal end after three records", kThreeLines, [](FakeFileSystem&) {}, 0, true},
    {"a fatal end after the header line", "Elapsed: 00:%1:00\r\n", [](FakeFileSystem&) {}, 1, true},
    // File number 3 is still open at the fatal end, which writes its block.
    {"a fatal end with the record still open", std::string(600, 'x') + " Elapsed: 00:01:00\r\n",
     [](FakeFileSystem& fs) {
       fs.AddFile(kHistory, kOldHistory);
       fs.InjectFault(
           {.op = FakeOp::kWrite, .name = kHistory, .error = HostCondition::kDeviceIoError});
     },
     1, true},
    {"the not-found path", "", [](FakeFileSystem& fs) { fs.Remove(kLog); }, 0, false},
    {"a fatal end before any append", "Elapsed: 00:01:00\r\n",
     [](FakeFileSystem& fs) { fs.AddFile(kHistory, kHeader + "  "); }, 1, false},
};

TEST(WholeRunDurabilityTest, TheHistoryIsSyncedOnceAfterTheLastWrite) {
  for (const Ending& run : kEndings) {
    SCOPED_TRACE(run.name);
    FakeHost host;
    host.fs.AddFile(kLog, run.log);
    run.arrange(host.fs);
    EXPECT_EQ(host.Run(), run.status);

    // The history's own syncs: the run note's are its own, and the end's
    // taking back of a failed run syncs what it put back.
    const std::vector<FakeCall>& calls = host.fs.calls();
    std::vector<std::size_t> syncs;
    std::size_t last_write = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].name != kHistory) continue;
      if (calls[i].op == FakeOp::kSync) syncs.push_back(i);
      if (calls[i].op == FakeOp::kWrite && syncs.empty()) last_write = i;
    }
    if (!run.appends) {
      EXPECT_TRUE(syncs.empty());
      continue;
    }
    ASSERT_FALSE(syncs.empty());
    if (run.status == 0) {
      EXPECT_EQ(syncs.size(), 1u) << "once per run, not once per record";
    }
    EXPECT_GT(syncs[0], last_write);
    EXPECT_EQ(calls[syncs[0]].result, HostCondition::kNone);
    EXPECT_EQ(host.fs.open_handles(), 0u);
  }
}

TEST(WholeRunDurabilityTest, EveryWriteHappensWhileSignalsAreHeld) {
  for (const Ending& run : kEndings) {
    SCOPED_TRACE(run.name);
    FakeHost host;
    std::vector<std::pair<char, std::size_t>> marks;  // H or R, and the calls made by then
    host.process.on_signal_event = [&](char event) {
      marks.emplace_back(event, host.fs.calls().size());
    };
    host.fs.AddFile(kLog, run.log);
    run.arrange(host.fs);
    const int status = host.Run();

    // A run that ended well keeps the signals held to its exit; any other end
    // lets them go.
    EXPECT_EQ(host.process.releases, status == 0 ? 0 : host.process.holds);
    EXPECT_EQ(host.process.holds > 0, run.appends);
    const std::vector<FakeCall>& calls = host.fs.calls();
    for (std::size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].op != FakeOp::kWrite) continue;
      bool held = false;
      for (const auto& [event, calls_before] : marks) {
        if (calls_before > i) break;
        held = event == 'H';
      }
      EXPECT_TRUE(held) << "write " << i << " at offset " << calls[i].offset;
    }
  }
}

TEST(WholeRunDurabilityTest, ARecordThatFitsInABlockReachesTheFileInOneWrite) {
  struct Case {
    const char* name;
    std::string history;  // before
    std::int64_t append_point;
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {"a new history",
       "",
       0,
       {kHeader, Record("a Elapsed: 00:01:00", " 1", " 0"),
        Record("b Elapsed: 00:02:30", " 3", " 30"), Record("c Elapsed: 00:00:45", " 4", " 15")}},
      // The Ctrl-Z ends the text read, so the total goes on from 40:50.
      {"a history ending in a Ctrl-Z",
       kOldHistory + "\x1A",
       std::int64_t(kOldHistory.size()),
       {Record("a Elapsed: 00:01:00", " 41", " 50"), Record("b Elapsed: 00:02:30", " 44", " 20"),
        Record("c Elapsed: 00:00:45", " 45", " 5")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    host.fs.AddFile(kLog, kThreeLines);
    host.fs.AddFile(kHistory, c.history);
    ASSERT_EQ(host.Run(), 0);
    const std::vector<std::string>& expected = c.entries;

    const std::vector<FakeCall> writes = host.fs.CallsOf(FakeOp::kWrite, kHistory);
    ASSERT_EQ(writes.size(), expected.size());
    std::int64_t offset = c.append_point;
    for (std::size_t i = 0; i < writes.size(); ++i) {
      EXPECT_EQ(writes[i].offset, offset);
      EXPECT_EQ(writes[i].stored, expected[i]);
      offset += static_cast<std::int64_t>(expected[i].size());
    }
  }
}

}  // namespace
}  // namespace dalvecor::fakes
