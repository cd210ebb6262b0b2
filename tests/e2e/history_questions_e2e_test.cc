// --total and --check as a user runs them: over a history that a real run
// wrote, as it was and as changed afterwards, each answer on standard output
// with its status, and the directory left exactly as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/history_fixtures.h"
#include "tests/e2e/program_runner.h"

namespace dalvecor::e2e {
namespace {

const std::string kLog = Crlf("CONNECT 2400") + Crlf("Call ended  Elapsed: 00:12:34") +
                         Crlf("Call ended  Elapsed: 01:05:30") + Crlf("NO CARRIER");

// What one real run over kLog writes: 12:34, then 18:04.
std::string WrittenHistory() {
  ScratchDirectory dir;
  dir.Write("KENWALLO.LOG", kLog);
  const RunResult run = RunDalvecor(dir);
  EXPECT_EQ(run.exit_status, 0) << run.standard_error;
  return dir.Read("DALVECOR.LOG");
}

TEST(HistoryQuestionsEndToEndTest, AnswersOnlyReadTheHistory) {
  const std::string written = WrittenHistory();
  ASSERT_EQ(written, kHeader + Record("Call ended  Elapsed: 00:12:34", " 12", " 34") +
                         Record("Call ended  Elapsed: 01:05:30", " 18", " 4"));
  std::string edited = written;
  edited.replace(edited.rfind("= 18 Minutes"), 12, "= 20 Minutes");
  struct Case {
    const char* name;
    const char* option;
    std::optional<std::string> history;
    int status;
    std::string output;
  };
  const Case cases[] = {
      {"the total", "--total", written, 0, "18 Minutes and 4 Seconds\n"},
      {"no history", "--total", std::nullopt, 0, "0 Minutes and 0 Seconds\n"},
      {"a sound history", "--check", written, 0,
       "DALVECOR.LOG: 2 records, 1 header line, 0 findings; total now 18:04\n"},
      {"an edited total", "--check", edited, 1,
       "DALVECOR.LOG line 7: total 20:04, want 18:04 from 12:34 + \"01:05:30\"\n"
       "DALVECOR.LOG: 2 records, 1 header line, 1 finding; total now 20:04\n"},
      {"a check with no history", "--check", std::nullopt, 0,
       "DALVECOR.LOG: 0 records, 0 header lines, 0 findings; total now 0:00\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    dir.Write("KENWALLO.LOG", kLog);
    if (c.history) dir.Write("DALVECOR.LOG", *c.history);
    const std::vector<std::string> names = dir.Names();
    RunOptions options;
    options.arguments = {c.option};
    const RunResult run = RunDalvecor(dir, options);
    EXPECT_EQ(run.exit_status, c.status);
    EXPECT_EQ(run.standard_output, HostLineEnds(c.output));
    EXPECT_EQ(run.standard_error, "");
    EXPECT_EQ(dir.Names(), names) << "nothing is made, not even a lock or a note";
    if (c.history) {
      EXPECT_EQ(dir.Read("DALVECOR.LOG"), *c.history);
    }
  }
}

TEST(HistoryQuestionsEndToEndTest, AHistoryTheNextRunCannotReadIsTold) {
  ScratchDirectory dir;
  dir.Write("DALVECOR.LOG", WrittenHistory() + "  ");
  RunOptions options;
  options.arguments = {"--total"};
  const RunResult run = RunDalvecor(dir, options);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.standard_error,
            "dalvecor: DALVECOR.LOG: the last line is not a total line (it ends in spaces)\n");
}

// A question waits for no run: with the run lock held as a running tally
// holds it, both answer at once (the time limit only keeps a wait that
// never ends from hanging the suite).
TEST(HistoryQuestionsEndToEndTest, AQuestionWaitsForNoRun) {
  ScratchDirectory dir;
  dir.Write("DALVECOR.LOG", WrittenHistory());
  HeldRunLock held(dir);
  ASSERT_TRUE(held.held());
  for (const char* option : {"--total", "--check"}) {
    SCOPED_TRACE(option);
    RunOptions options;
    options.arguments = {option};
    options.timeout_seconds = 30;
    const RunResult run = RunDalvecor(dir, options);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.standard_error, "");
  }
}

long SizeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// A run stopped part way, then killed, leaves its records and its note. The
// questions, asked while it is stopped (its lock held) and after it is gone,
// answer for the history as the next run finds it once it has taken that
// run back, and leave the note and the records where they are.
TEST(HistoryQuestionsEndToEndTest, AnswersLeaveOutARunThatDidNotFinish) {
  if (TestsWindowsProgram()) GTEST_SKIP() << "stops and kills a run with POSIX signals";
  const std::string written = WrittenHistory();
  ScratchDirectory dir;
  dir.Write("DALVECOR.LOG", written);
  std::string long_log;
  for (int i = 0; i < 150; ++i) {
    long_log += Crlf("Call " + std::string(8000, '.') + " ended  Elapsed: 00:01:07");
  }
  dir.Write("KENWALLO.LOG", long_log);
  const pid_t pid = StartDalvecor(dir);
  int status = 0;
  bool stopped = false;
  while (!stopped) {
    if (SizeOf(dir.PathOf("DALVECOR.LOG")) > static_cast<long>(written.size())) {
      ::kill(pid, SIGSTOP);
      stopped = true;
    } else if (::waitpid(pid, &status, WNOHANG) == pid) {
      break;
    }
    ::usleep(50);
  }
  ASSERT_TRUE(stopped) << "the run ended before it had appended anything";
  const std::string taken_back =
      "dalvecor: DALVECOR.LOG: DALVECOR.RUN notes a run that has not finished (one under way "
      "now, or one cut off); this answer leaves out what that run appended, as the next run "
      "takes it back\n";
  const auto expect_answers = [&dir, &taken_back](const char* when) {
    SCOPED_TRACE(when);
    const std::string history = dir.Read("DALVECOR.LOG");
    const std::vector<std::string> names = dir.Names();
    ASSERT_TRUE(dir.Exists("DALVECOR.RUN"));
    const std::string note = dir.Read("DALVECOR.RUN");
    RunOptions options;
    options.timeout_seconds = 30;
    options.arguments = {"--total"};
    const RunResult total = RunDalvecor(dir, options);
    EXPECT_EQ(total.exit_status, 0);
    EXPECT_EQ(total.standard_output, "18 Minutes and 4 Seconds\n");
    EXPECT_EQ(total.standard_error, taken_back);
    options.arguments = {"--check"};
    const RunResult check = RunDalvecor(dir, options);
    EXPECT_EQ(check.exit_status, 0);
    EXPECT_EQ(check.standard_output,
              "DALVECOR.LOG: 2 records, 1 header line, 0 findings; total now 18:04\n");
    EXPECT_EQ(check.standard_error, taken_back);
    EXPECT_EQ(dir.Names(), names);
    EXPECT_EQ(dir.Read("DALVECOR.LOG"), history);
    EXPECT_EQ(dir.Read("DALVECOR.RUN"), note);
  };
  expect_answers("while the run is stopped");
  ::kill(pid, SIGKILL);
  ::kill(pid, SIGCONT);
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  expect_answers("after the run was killed");

  // The next run takes the killed one back and goes on from the answer.
  dir.Write("KENWALLO.LOG", Crlf("Elapsed: 00:00:00"));
  const RunResult next = RunDalvecor(dir);
  EXPECT_EQ(next.exit_status, 0);
  EXPECT_EQ(dir.Read("DALVECOR.LOG"), written + Record("Elapsed: 00:00:00", " 18", " 4"));
  EXPECT_FALSE(dir.Exists("DALVECOR.RUN"));
}

}  // namespace
}  // namespace dalvecor::e2e
