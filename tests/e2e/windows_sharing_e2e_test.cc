// Files shared with another Windows program, end to end (the Windows program
// only): while another program holds the history or the log open, a run
// finds each as DOS's file sharing would let it. The other program is the
// file holder, a second process under the same wine server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/history_fixtures.h"
#include "tests/e2e/program_runner.h"

namespace dalvecor::e2e {
namespace {

const std::string kLine = "Call ended 03-15-1994 13:22:05  Elapsed: 00:12:34";
const std::string kHistory = kHeader + Record("Elapsed: 00:01:00", " 1", " 0");

std::string Report(const std::string& message, const std::string& offset) {
  return "\r\n" + message + " in line No line number in module DALVECOR at address 1000:" + offset +
         "\r\n";
}

TEST(WindowsSharingEndToEndTest, AFileAnotherProgramHoldsIsSharedAsItAllows) {
  if (!TestsWindowsProgram()) GTEST_SKIP() << "file sharing between programs is Windows' own";
  ASSERT_FALSE(WindowsFileHolder().empty()) << "DALVECOR_E2E_FILE_HOLDER names the file holder";
  struct Case {
    const char* name;
    const char* held;    // the file the other program holds
    const char* access;  // what it opened it for
    const char* share;   // what it lets others do meanwhile
    std::string screen;
    int status;
    std::string history_after;
  };
  const Case cases[] = {
      // The reading of the total is refused (70): a host's refusal ends the
      // run there.
      {"the history held with no sharing", "DALVECOR.LOG", "read-write", "none",
       Report("Permission denied", "0210"), 1, kHistory},
      // An editor that lets others only read: the total is read, the record
      // cannot be appended (70 at its opening), and that ends the run.
      {"the history open where others may only read it", "DALVECOR.LOG", "read", "read",
       Report("Permission denied", "0400"), 1, kHistory},
      // A viewer that lets others read and write: the run is as any other.
      {"the history open where others may read and write it", "DALVECOR.LOG", "read", "read-write",
       "", 0, kHistory + Record(kLine, " 13", " 34")},
      // The log cannot be read at all: "not found", but it is there, and
      // the run fails.
      {"the log held with no sharing", "KENWALLO.LOG", "read-write", "none",
       "Kenwallo.LOG not found\r\n", 1, kHistory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    dir.Write("KENWALLO.LOG", Crlf(kLine));
    dir.Write("DALVECOR.LOG", kHistory);
    std::vector<std::string> command = ProgramCommand(WindowsFileHolder());
    command.insert(command.end(), {c.held, c.access, c.share});
    Companion holder(dir, command);
    ASSERT_EQ(holder.FirstLine(), "held");

    const RunResult result = RunDalvecor(dir);
    EXPECT_EQ(holder.Finish(), 0);
    // Standard error may name the refusal in the host's own words; the
    // screen, the status and the files are what hold on every host.
    EXPECT_EQ(result.standard_output, c.screen);
    EXPECT_EQ(result.exit_status, c.status);
    EXPECT_EQ(dir.Read("DALVECOR.LOG"), c.history_after);
    EXPECT_EQ(dir.Read("KENWALLO.LOG"), Crlf(kLine));
  }
}

}  // namespace
}  // namespace dalvecor::e2e
