// The run lock over whole runs on the fakes: taken once, at the first
// elapsed line and before the history is first touched; given back after the
// files are closed and synced and before any key prompt; never taken by a run
// with no elapsed line. Waiting long says so once on standard error, and a
// directory that cannot be locked changes nothing else.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

#include "tests/tally/whole_run.h"

namespace dalvecor::fakes {
namespace {

// Where the fake file system's calls stood at each take and release.
struct LockMoments {
  std::size_t calls_at_take = 0;
  std::size_t calls_at_release = 0;
  int key_waits_at_release = -1;
};

void Watch(FakeHost& host, LockMoments& moments) {
  host.process.on_lock_event = [&host, &moments](char event) {
    if (event == 'L') moments.calls_at_take = host.fs.calls().size();
    if (event == 'U') {
      moments.calls_at_release = host.fs.calls().size();
      moments.key_waits_at_release = host.console.key_waits;
    }
  };
}

bool TouchesHistory(const FakeCall& call) { return call.name == kHistory; }

TEST(RunLockTest, TakenOnceBeforeTheHistoryAndGivenBackAfterItsCloses) {
  struct Case {
    const char* name;
    std::function<void(FakeHost&)> arrange;
    int status;
  };
  const std::string three_lines =
      "Call 1 Elapsed: 00:01:00\r\nno time here\r\nCall 2 Elapsed: 00:02:00\r\n"
      "Call 3 Elapsed: 00:03:00\r\n";
  const Case cases[] = {
      {"a fresh history", [&](FakeHost& h) { h.fs.AddFile(kLog, three_lines); }, 0},
      {"an existing history",
       [&](FakeHost& h) {
         h.fs.AddFile(kLog, three_lines);
         h.fs.AddFile(kHistory, kHeader + Record("Elapsed: 00:00:30", " 0", " 30"));
       },
       0},
      // The restart path runs inside the tally step, under the same lock.
      {"a history that restarts",
       [&](FakeHost& h) {
         h.fs.AddFile(kLog, three_lines);
         h.fs.AddFile(kHistory, "junk\r\n");
       },
       0},
      // A fatal end at a terminal: the key prompt waits after the release.
      {"a fatal end with a key prompt",
       [&](FakeHost& h) {
         h.fs.AddFile(kLog, three_lines);
         h.fs.SetCapacity(40);
         h.console.stdin_is_terminal = h.console.stdout_is_terminal = true;
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    c.arrange(host);
    LockMoments moments;
    Watch(host, moments);
    EXPECT_EQ(host.Run(), c.status);

    EXPECT_EQ(host.process.lock_events, "LU");
    const auto& calls = host.fs.calls();
    for (std::size_t i = 0; i < moments.calls_at_take && i < calls.size(); ++i) {
      EXPECT_FALSE(TouchesHistory(calls[i])) << "call " << i << " came before the lock";
    }
    ASSERT_LT(moments.calls_at_take, calls.size());
    // Nothing of the file system after the release: every close and the
    // sync came before it.
    EXPECT_EQ(moments.calls_at_release, calls.size());
    EXPECT_FALSE(host.fs.CallsOf(FakeOp::kClose, kHistory).empty());
    EXPECT_EQ(moments.key_waits_at_release, 0);
    EXPECT_EQ(host.console.key_waits, c.status == 1 ? 1 : 0);
    EXPECT_EQ(host.console.standard_error.find("waiting"), std::string::npos)
        << "no run waited: " << host.console.standard_error;
  }
}

TEST(RunLockTest, NeverTakenWithoutAnElapsedLine) {
  const char* const logs[] = {"", "no time here\r\nnor here\r\n", nullptr /* no log */};
  for (const char* log : logs) {
    SCOPED_TRACE(log ? log : "(no log)");
    FakeHost host;
    if (log) host.fs.AddFile(kLog, log);
    host.Run();
    EXPECT_EQ(host.process.lock_events, "");
    EXPECT_FALSE(host.fs.Exists(kHistory));
  }
}

// What a run leaves does not depend on the lock: not on a long wait, not on
// a directory that cannot be locked. The long wait is said once, whatever the
// number of elapsed lines.
TEST(RunLockTest, WaitingIsSaidOnceAndChangesNothingElse) {
  const std::string log = "Elapsed: 00:01:00\r\nElapsed: 00:02:00\r\nElapsed: 00:03:00\r\n";
  FakeHost plain;
  plain.fs.AddFile(kLog, log);
  ASSERT_EQ(plain.Run(), 0);

  struct Case {
    const char* name;
    bool waits_long;
    bool refused;
    std::string standard_error;
  };
  const Case cases[] = {
      {"a long wait", true, false,
       "dalvecor: waiting for another run to finish with DALVECOR.LOG\n"},
      {"no lock to be had", false, true,
       "dalvecor: no run lock can be had for DALVECOR.LOG here; this run goes on unlocked\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    host.fs.AddFile(kLog, log);
    host.process.lock_waits_long = c.waits_long;
    host.process.lock_refused = c.refused;
    EXPECT_EQ(host.Run(), 0);
    EXPECT_EQ(host.console.standard_error, c.standard_error);
    EXPECT_EQ(host.console.output, plain.console.output);
    EXPECT_EQ(host.fs.Contents(kHistory), plain.fs.Contents(kHistory));
    EXPECT_EQ(host.process.lock_takes, 1);
    EXPECT_EQ(host.process.lock_releases, 1);
  }
}

}  // namespace
}  // namespace dalvecor::fakes
