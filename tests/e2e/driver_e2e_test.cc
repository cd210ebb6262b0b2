// The whole program over the communications log: what it shows, what it
// leaves on disk, and how it ends.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/e2e/history_fixtures.h"
#include "tests/e2e/program_runner.h"

namespace dalvecor::e2e {
namespace {

// Runs the real program in a scratch directory and checks its screen output, its exit status and
// the files left behind. Each test first lays out the log and history it needs, then calls Run,
// which launches the program there and vets standard error before handing back the result. Inputs
// must be written before Run, and files compared after it.
class DriverEndToEndTest : public ::testing::Test {
 protected:
  // An EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a value; the
  // caller still gets the result after a failure.
  RunResult Run(const RunOptions& options = {}) {
    RunResult result = RunDalvecor(dir_, options);
    EXPECT_TRUE(OnlyProgramLines(result.standard_error)) << result.standard_error;
    return result;
  }
  // gtest builds a new fixture object for each test, so no files carry over from one to the next.
  ScratchDirectory dir_;
};

TEST_F(DriverEndToEndTest, MissingLogShowsOnlyTheNotFoundMessage) {
  const RunResult result = Run();
  EXPECT_EQ(result.standard_output, kNotFoundMessage);
  EXPECT_EQ(result.standard_error, "") << "a missing log is all the message says";
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_TRUE(dir_.Names().empty()) << "no history file is created";
}

// Not found, as far as the message goes; but a log is there, and the run
// fails.
TEST_F(DriverEndToEndTest, LogThatIsADirectoryIsNotFound) {
  ASSERT_EQ(::mkdir(dir_.PathOf("KENWALLO.LOG").c_str(), 0755), 0);
  const RunResult result = Run();
  EXPECT_EQ(result.standard_output, kNotFoundMessage);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_FALSE(dir_.Exists("DALVECOR.LOG"));
}

TEST_F(DriverEndToEndTest, LogsWithoutAnElapsedLineLeaveNoHistory) {
  const std::string logs[] = {
      "",
      Crlf("CONNECT 2400") + Crlf("NO CARRIER"),
      // The marker's near-misses: other capitals, a space before the colon,
      // a marker cut short.
      Crlf("elapsed: 00:01:00") + Crlf("ELAPSED: 00:01:00") + Crlf("Elapsed : 00:01:00") +
          "Elapsed",
  };
  for (const std::string& log : logs) {
    // A directory per log, not dir_: a history made by one log would otherwise show up in the next
    // one's listing.
    ScratchDirectory dir;
    dir.Write("KENWALLO.LOG", log);
    const RunResult result = RunDalvecor(dir);
    EXPECT_EQ(result.standard_output, "");
    EXPECT_EQ(result.exit_status, 0);
    // A near-miss taken for the marker would add a record, and so a second name here.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"KENWALLO.LOG"});
    EXPECT_EQ(dir.Read("KENWALLO.LOG"), log) << "the log is never changed";
  }
}

TEST_F(DriverEndToEndTest, LogWrittenInLowerCaseIsFoundAndHistoryIsCreatedInUpperCase) {
  const std::string log = Crlf("Call ended  Elapsed: 00:04:17");
  dir_.Write("kenwallo.log", log);
  const RunResult result = Run();
  EXPECT_EQ(result.standard_output, "");
  EXPECT_EQ(result.exit_status, 0);
  // The comparison depends on order: capitals sort before small letters in ASCII.
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"DALVECOR.LOG", "kenwallo.log"}));
  EXPECT_EQ(dir_.Read("kenwallo.log"), log);
}

TEST_F(DriverEndToEndTest, No87ValueIsEchoedBeforeAnythingElse) {
  RunOptions options;
  // The value starts with two spaces, which the expected echo lacks.
  options.extra_environment = {"NO87=  Coprocessor not wanted"};
  const RunResult result = Run(options);
  EXPECT_EQ(result.standard_output, "Coprocessor not wanted\r\n" + kNotFoundMessage);
  EXPECT_EQ(result.exit_status, 0);
}

TEST_F(DriverEndToEndTest, FatalReportByteForByteWhenTheRestartPathFails) {
  // Spaces after the last line end: reading the history file fails while it
  // is open, so the restart path cannot open it again.
  const std::string history = Crlf("Dalvecor - Written By Varnoth") + "   ";
  dir_.Write("DALVECOR.LOG", history);
  dir_.Write("KENWALLO.LOG", Crlf("Elapsed: 00:04:17"));
  const RunResult result = Run();
  EXPECT_EQ(result.standard_output,
            "\r\nFile already open in line No line number in module DALVECOR at address "
            "1000:0500\r\n");
  EXPECT_EQ(result.exit_status, 1);
  // The log does hold an elapsed line, so unchanged bytes show the run ended before appending its
  // record.
  EXPECT_EQ(dir_.Read("DALVECOR.LOG"), history);
}

}  // namespace
}  // namespace dalvecor::e2e
