// --total and --check as a user runs them: over a history that a real run
// wrote, as it was and as changed afterwards, each answer on standard output
// with its status, and the directory left exactly as it was.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace dalvecor::e2e
