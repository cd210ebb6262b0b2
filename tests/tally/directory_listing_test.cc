// A directory that may be searched but not read: when the history's
// upper-case entry is missing, only a listing could find it spelt otherwise,
// so a refused listing ends the run with the report at the history's first
// read, rather than taking the history for missing and starting a second
// one (or, once a listing works, the same one afresh). The log keeps its old
// handling: a missing log is not found.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/tally/whole_run.h"

namespace dalvecor::fakes {
namespace {

using platform::HostCondition;

TEST(DirectoryListingTest, ARefusedListingNeverStartsASecondHistory) {
  const std::string line = "Elapsed: 00:04:17";
  const std::string refused_line =
      "dalvecor: DALVECOR.LOG: cannot list the directory for its spelling: access denied (fake "
      "file system)\n";
  struct Case {
    const char* name;
    std::optional<std::string> log;
    std::optional<std::string> upper_case_history;  // DALVECOR.LOG
    std::optional<std::string> lower_case_history;  // dalvecor.log
    int status;
    std::string screen;
    std::string standard_error;
    std::optional<std::string> history_after;  // DALVECOR.LOG
  };
  const Case cases[] = {
      {"no history at all", line + "\r\n", std::nullopt, std::nullopt, 1,
       FatalReport("Path/File access error", "0210"), refused_line, std::nullopt},
      {"the history spelt in lower case", line + "\r\n", std::nullopt, kOldHistory, 1,
       FatalReport("Path/File access error", "0210"), refused_line, std::nullopt},
      // The upper-case entry is used whenever it is there: no listing is asked.
      {"the history in upper case", line + "\r\n", kOldHistory, std::nullopt, 0, "", "",
       kOldHistory + Record(line, " 45", " 7")},
      {"no log", std::nullopt, kOldHistory, std::nullopt, 0, kNotFoundMessage, "", kOldHistory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    if (c.log) host.fs.AddFile(kLog, *c.log);
    if (c.upper_case_history) host.fs.AddFile(kHistory, *c.upper_case_history);
    if (c.lower_case_history) host.fs.AddFile("dalvecor.log", *c.lower_case_history);
    host.fs.InjectFault(
        {.op = FakeOp::kList, .persistent = true, .error = HostCondition::kAccessDenied});
    host.fs.SetCallLimit(2000);
    EXPECT_EQ(host.Run(), c.status);
    EXPECT_EQ(host.console.output, c.screen);
    EXPECT_EQ(host.console.standard_error, c.standard_error);
    ASSERT_EQ(host.fs.Exists(kHistory), c.history_after.has_value());
    if (c.history_after) {
      EXPECT_EQ(host.fs.Contents(kHistory), *c.history_after);
    }
    if (c.lower_case_history) {
      EXPECT_EQ(host.fs.Contents("dalvecor.log"), *c.lower_case_history);
    }
    EXPECT_EQ(host.fs.open_handles(), 0u);
  }
}

}  // namespace
}  // namespace dalvecor::fakes
