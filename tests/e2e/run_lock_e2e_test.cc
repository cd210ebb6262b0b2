// Runs started together in one directory, end to end: they take turns with
// the history, so what they leave is the history of the same runs one after
// another. With the clock frozen every run over the same log writes the same
// records, so whatever the order, the history must equal that of the runs
// made one at a time. A run that has to wait says so once on standard error,
// and completes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/history_fixtures.h"
#include "tests/e2e/program_runner.h"
#include "tests/fakes/fatal_report.h"

namespace dalvecor::e2e {
namespace {

std::string LogOf(int elapsed_lines) {
  std::string log;
  for (int i = 1; i <= elapsed_lines; ++i) {
    const std::string minutes = std::to_string(10 + i % 7);
    const std::string seconds = std::to_string(10 + i % 50);
    log += Crlf("Call " + std::to_string(i) + " ended  Elapsed: 00:" + minutes + ":" + seconds);
  }
  return log;
}

const std::string kEarlierHistory = kHeader + Record("Elapsed: 00:41:07", " 41", " 7");

const std::string kWaitLine = "dalvecor: waiting for another run to finish with DALVECOR.LOG\n";

// Runs started together ended well, each silent but for the one line of a
// run that had to wait, and left the history of the same runs made one after
// another.
void ExpectTookTurns(const std::vector<RunResult>& results, const std::string& history,
                     const std::string& expected) {
  for (const RunResult& result : results) {
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.standard_output, "");
    if (!result.standard_error.empty()) {
      EXPECT_EQ(result.standard_error, kWaitLine);
    }
  }
  ASSERT_EQ(history.size(), expected.size());
  ASSERT_TRUE(history == expected) << "the history differs from that of runs one at a time";
}

TEST(RunLockEndToEndTest, RunsStartedTogetherLeaveTheHistoryOfRunsOneAfterAnother) {
  if (FakeTimeLibrary().empty()) GTEST_SKIP() << "needs libfaketime (Debian: faketime)";
  struct Case {
    int runs;
    int elapsed_lines;
    bool existing_history;
  };
  // Under wine every file call of a line goes through the wine server (some
  // 6 ms a line): the long logs there are long enough to interleave, no more.
  const int long_log = TestsWindowsProgram() ? 200 : 2000;
  const Case cases[] = {
      {2, 1, false},        {2, 1, true},        {4, 1, false},        {4, 1, true},
      {2, long_log, false}, {2, long_log, true}, {4, long_log, false}, {4, long_log, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.runs) + " runs over " + std::to_string(c.elapsed_lines) +
                 " elapsed lines, " + (c.existing_history ? "existing" : "fresh") + " history");
    const std::string log = LogOf(c.elapsed_lines);

    ScratchDirectory one_at_a_time;
    one_at_a_time.Write("KENWALLO.LOG", log);
    if (c.existing_history) one_at_a_time.Write("DALVECOR.LOG", kEarlierHistory);
    for (int run = 0; run < c.runs; ++run) ASSERT_EQ(RunDalvecor(one_at_a_time).exit_status, 0);
    const std::string expected = one_at_a_time.Read("DALVECOR.LOG");

    // A few rounds: the turns come in a different order each time.
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      ScratchDirectory together;
      together.Write("KENWALLO.LOG", log);
      if (c.existing_history) together.Write("DALVECOR.LOG", kEarlierHistory);
      const std::vector<RunResult> results =
          RunDalvecorTogether(together, std::vector<RunOptions>(c.runs));
      ExpectTookTurns(results, together.Read("DALVECOR.LOG"), expected);
      EXPECT_EQ(together.Read("KENWALLO.LOG"), log);
    }
  }
}

TEST(RunLockEndToEndTest, ARunThatWaitsSaysSoOnceAndCompletes) {
  if (FakeTimeLibrary().empty()) GTEST_SKIP() << "needs libfaketime (Debian: faketime)";
  ScratchDirectory dir;
  dir.Write("KENWALLO.LOG", Crlf("Elapsed: 00:04:17"));

  // Another run, as far as the program can tell: the run lock is held by
  // the test for two and a half seconds, so the program waits over
  // a second even when it is slow to start.
  HeldRunLock held(dir);
  ASSERT_TRUE(held.held());
  std::thread other_run([&held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    held.Release();
  });
  const auto start = std::chrono::steady_clock::now();
  const RunResult result = RunDalvecor(dir);
  const auto waited = std::chrono::steady_clock::now() - start;
  other_run.join();

  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.standard_output, "");
  EXPECT_EQ(result.standard_error, kWaitLine);
  EXPECT_GE(waited, std::chrono::milliseconds(2400)) << "the run did not wait for the lock";
  EXPECT_EQ(dir.Read("DALVECOR.LOG"), kHeader + Record("Elapsed: 00:04:17", " 4", " 17"));
}

// A run that finds the lock free says nothing on standard error, and a run
// with no elapsed line never waits: it is not held up by a run that has the
// lock.
TEST(RunLockEndToEndTest, ARunWithNoElapsedLineNeverWaits) {
  ScratchDirectory dir;
  dir.Write("KENWALLO.LOG", Crlf("no time here"));
  HeldRunLock held(dir);
  ASSERT_TRUE(held.held());
  RunOptions options;
  options.timeout_seconds = 20;
  const RunResult result = RunDalvecor(dir, options);
  held.Release();
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.standard_error, "");
  EXPECT_FALSE(dir.Exists("DALVECOR.LOG"));
}

constexpr uid_t kNobody = 65534;

// Directories the user may not read: root reads every directory, so these
// runs are made as the user "nobody".
class UnreadableDirectoryRunLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (TestsWindowsProgram()) GTEST_SKIP() << "setpriv runs only the POSIX program";
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the program as another user";
    if (::access(DALVECOR_SETPRIV, X_OK) != 0) GTEST_SKIP() << "needs setpriv (util-linux)";
    if (FakeTimeLibrary().empty()) GTEST_SKIP() << "needs libfaketime (Debian: faketime)";
    // A copy the unprivileged user can reach, wherever the build lives.
    unprivileged_.program = CopyProgramForEveryUser(bin_);
    // The clock is frozen for the program only: the clock library's shared
    // memory, made by setpriv as root, would be out of the user's reach.
    const RunOptions defaults;
    unprivileged_.frozen_time = "";
    unprivileged_.command_prefix = {DALVECOR_SETPRIV,
                                    "--reuid=65534",
                                    "--regid=65534",
                                    "--clear-groups",
                                    "/usr/bin/env",
                                    "LD_PRELOAD=" + FakeTimeLibrary(),
                                    "FAKETIME=" + defaults.frozen_time,
                                    "FAKETIME_DONT_FAKE_MONOTONIC=1",
                                    "FAKETIME_NO_CACHE=1"};
  }

  // The history as runs one at a time leave it; a directory of the user's
  // holding the log and the history before the runs.
  static std::string HistoryOfRunsOneAtATime(const std::string& log, int runs) {
    ScratchDirectory one_at_a_time;
    one_at_a_time.Write("KENWALLO.LOG", log);
    one_at_a_time.Write("DALVECOR.LOG", kEarlierHistory);
    for (int run = 0; run < runs; ++run) {
      if (RunDalvecor(one_at_a_time).exit_status != 0) return "a run one at a time failed";
    }
    return one_at_a_time.Read("DALVECOR.LOG");
  }
  static void Prepare(const ScratchDirectory& dir, const std::string& log) {
    dir.Write("KENWALLO.LOG", log);
    dir.Write("DALVECOR.LOG", kEarlierHistory);
    ASSERT_EQ(::chmod(dir.PathOf("KENWALLO.LOG").c_str(), 0644), 0);
    ASSERT_EQ(::chmod(dir.PathOf("DALVECOR.LOG").c_str(), 0666), 0);
    ASSERT_EQ(::chown(dir.path().c_str(), kNobody, kNobody), 0);
  }

  ScratchDirectory bin_;
  RunOptions unprivileged_;
};

// Written and searched, never read (mode 0300): the runs take turns by the
// lock file beside the history, which stays there for the next runs.
TEST_F(UnreadableDirectoryRunLockTest, RunsInADirectoryTheyCannotReadTakeTurns) {
  const std::string log = LogOf(2000);
  const int runs = 4;
  const std::string expected = HistoryOfRunsOneAtATime(log, runs);
  ScratchDirectory together;
  Prepare(together, log);
  ASSERT_EQ(::chmod(together.path().c_str(), 0300), 0);
  const std::vector<RunResult> results =
      RunDalvecorTogether(together, std::vector<RunOptions>(runs, unprivileged_));
  ASSERT_EQ(::chmod(together.path().c_str(), 0755), 0);
  for (const RunResult& result : results) {
    if (result.exit_status == 126 || result.exit_status == 127) {
      GTEST_SKIP() << "the user 65534 cannot run the program: " << result.standard_error;
    }
  }
  ExpectTookTurns(results, together.Read("DALVECOR.LOG"), expected);
  EXPECT_TRUE(together.Exists(kRunLockFile));
}

// Searched only (mode 0100): no lock file and no run note can be made and the
// directory cannot be opened, so the run says that it goes on unlocked and
// without its note, and does.
TEST_F(UnreadableDirectoryRunLockTest, ARunWithNoLockToBeHadSaysSoAndCompletes) {
  const std::string log = LogOf(3);
  const std::string expected = HistoryOfRunsOneAtATime(log, 1);
  ScratchDirectory dir;
  Prepare(dir, log);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0100), 0);
  const RunResult result = RunDalvecor(dir, unprivileged_);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  if (result.exit_status == 126 || result.exit_status == 127) {
    GTEST_SKIP() << "the user 65534 cannot run the program: " << result.standard_error;
  }
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.standard_error,
            "dalvecor: no run lock can be had for DALVECOR.LOG here; this run goes on "
            "unlocked\n"
            "dalvecor: DALVECOR.RUN: warning: cannot keep the run's note (Permission denied); "
            "should this run not finish, it cannot be taken back\n");
  EXPECT_EQ(dir.Read("DALVECOR.LOG"), expected);
  EXPECT_FALSE(dir.Exists(kRunLockFile));
}

// The same directory, with the history spelt in lower case: it cannot be
// found without a listing, so the run ends with the report at its first read
// of the history and creates no second history beside it.
TEST_F(UnreadableDirectoryRunLockTest, AHistorySpeltOtherwiseIsNeverPassedOver) {
  ScratchDirectory dir;
  Prepare(dir, LogOf(1));
  ASSERT_EQ(::rename(dir.PathOf("DALVECOR.LOG").c_str(), dir.PathOf("dalvecor.log").c_str()), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0300), 0);
  const RunResult result = RunDalvecor(dir, unprivileged_);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  if (result.exit_status == 126 || result.exit_status == 127) {
    GTEST_SKIP() << "the user 65534 cannot run the program: " << result.standard_error;
  }
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.standard_output, fakes::FatalReport("Path/File access error", "0210"));
  EXPECT_EQ(result.standard_error,
            "dalvecor: DALVECOR.LOG: cannot list the directory for its spelling: Permission "
            "denied\n");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"KENWALLO.LOG", "dalvecor.log"}));
  EXPECT_EQ(dir.Read("dalvecor.log"), kEarlierHistory);
}

}  // namespace
}  // namespace dalvecor::e2e
