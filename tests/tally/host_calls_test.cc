// The host calls an elapsed line costs once a run is under way: the history's
// host file is held open between its openings, and each opening only looks
// that its name still reaches the file as the run left it (at the name, or
// at the held handle where the volume's times tell every change); nothing more is
// asked of the host than that, the record's write and its look. Counted as
// the difference between a run over a log of eight elapsed lines and one
// over four, so that what the first lines and the run's end cost drops out.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/fakes/fake_host.h"

namespace dalvecor::fakes {
namespace {

constexpr std::int64_t kSecond = 1'000'000'000;
constexpr std::int64_t kStart = 1'700'000'000 * kSecond;
constexpr std::int64_t kMicrosecond = 1'000;
constexpr std::int64_t kTick = 4'000'000;

std::string LogOf(int elapsed_lines) {
  std::string log;
  for (int i = 0; i < elapsed_lines; ++i) {
    log += "ATZ\r\nCall ended 03-15-1994 13:55:02  Elapsed: 00:28:31\r\n";
  }
  return log;
}

// The host calls of each kind that a run over `elapsed_lines` makes, given
// the history's spelling ("" for none). The directory and the files in it
// are three seconds old when the run starts.
struct Counts {
  std::size_t of[static_cast<int>(FakeOp::kSyncDirectory) + 1] = {};
};
Counts RunOver(int elapsed_lines, const std::string& history, platform::TimesKept times,
               std::int64_t time_step) {
  FakeHost host;
  host.fs.SetVolumeTimes(times);
  host.fs.SetTimeStep(time_step);
  host.fs.SetTime(kStart);
  host.fs.AddFile("KENWALLO.LOG", LogOf(elapsed_lines));
  if (!history.empty()) host.fs.AddFile(history, "Dalvecor - Written By Varnoth\r\n");
  host.fs.SetTime(kStart + 3 * kSecond);
  EXPECT_EQ(host.Run(), 0);
  Counts counts;
  for (const FakeCall& call : host.fs.calls()) ++counts.of[static_cast<int>(call.op)];
  return counts;
}

TEST(HostCallsTest, AnElapsedLineInTheSteadyStateMakesOnlyTheCallsItsOpeningsNeed) {
  using platform::TimesKept;
  const struct {
    const char* what;
    std::string history;
    TimesKept times;
    std::int64_t time_step;
    int opens, identifies, closes, writes, reads, name_looks, lists;
  } cases[] = {
      // Read opening: a look at the name (the bytes are in hand, the end is
      // the size the look gave). Record: the write, a look at the file
      // written; its opening takes the read opening's look.
      {"a history the run began", "", TimesKept::kUnknown, kMicrosecond, 0, 1, 0, 1, 0, 1, 0},
      {"a history in upper case", "DALVECOR.LOG", TimesKept::kUnknown, kMicrosecond, 0, 1, 0, 1, 0,
       1, 0},
      // The read opening also looks that the upper-case entry is still
      // missing; the directory is not listed.
      {"a history in lower case", "dalvecor.log", TimesKept::kUnknown, kMicrosecond, 0, 1, 0, 1, 0,
       2, 0},
      // Where the volume's times mark every change, the look at the name
      // is a look at the held handle.
      {"a history the run began, fine times", "", TimesKept::kFiner, kMicrosecond, 0, 2, 0, 1, 0, 0,
       0},
      {"a history in upper case, fine times", "DALVECOR.LOG", TimesKept::kFiner, kMicrosecond, 0, 2,
       0, 1, 0, 0, 0},
      {"a history in lower case, fine times", "dalvecor.log", TimesKept::kFiner, kMicrosecond, 0, 2,
       0, 1, 0, 1, 0},
      // A volume of fine times on a host that marks changes by its clock's
      // tick, and FAT's two-second times, tell too little: the name is
      // looked at.
      {"a history in upper case, times by the tick", "DALVECOR.LOG", TimesKept::kFiner, kTick, 0, 1,
       0, 1, 0, 1, 0},
      {"a history in upper case, FAT's times", "DALVECOR.LOG", TimesKept::kTwoSeconds, kMicrosecond,
       0, 1, 0, 1, 0, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Counts four = RunOver(4, c.history, c.times, c.time_step);
    const Counts eight = RunOver(8, c.history, c.times, c.time_step);
    const auto per_line = [&](FakeOp op) {
      const int i = static_cast<int>(op);
      return static_cast<double>(eight.of[i] - four.of[i]) / 4;
    };
    EXPECT_EQ(per_line(FakeOp::kOpen), c.opens);
    EXPECT_EQ(per_line(FakeOp::kIdentify), c.identifies);
    EXPECT_EQ(per_line(FakeOp::kClose), c.closes);
    EXPECT_EQ(per_line(FakeOp::kWrite), c.writes);
    EXPECT_EQ(per_line(FakeOp::kRead), c.reads);
    EXPECT_EQ(per_line(FakeOp::kIdentifyName), c.name_looks);
    EXPECT_EQ(per_line(FakeOp::kList), c.lists);
    EXPECT_EQ(per_line(FakeOp::kCreate), 0);
    EXPECT_EQ(per_line(FakeOp::kSync), 0);
  }
}

}  // namespace
}  // namespace dalvecor::fakes
