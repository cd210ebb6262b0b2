// Symbolic links on the real disk, in a directory that other users may
// write: a history or log linked there by another user is refused, and the
// file it leads to is left as it was; the user's own links, and links in a
// directory of the user's own, are followed as before. Root runs the program
// itself, and as the user "nobody" through setpriv.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/history_fixtures.h"
#include "tests/e2e/program_runner.h"
#include "tests/fakes/fatal_report.h"

namespace dalvecor::e2e {
namespace {

using fakes::FatalReport;

constexpr uid_t kRoot = 0;
constexpr uid_t kNobody = 65534;
constexpr uid_t kOtherUser = 4321;

TEST(SharedDirectoryLinkEndToEndTest, AnotherUsersLinkIsRefusedOnlyInASharedDirectory) {
  if (TestsWindowsProgram()) GTEST_SKIP() << "symbolic links and owners of the POSIX host";
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give links and runs other owners";
  if (::access(DALVECOR_SETPRIV, X_OK) != 0) GTEST_SKIP() << "needs setpriv (util-linux)";
  if (FakeTimeLibrary().empty()) GTEST_SKIP() << "needs libfaketime (Debian: faketime)";
  // A copy of the program that the user "nobody" can reach.
  ScratchDirectory bin;
  RunOptions as_nobody;
  as_nobody.program = CopyProgramForEveryUser(bin);
  // The clock is frozen for the program only: the clock library's shared
  // memory, made by setpriv as root, would be out of the user's reach.
  as_nobody.frozen_time = "";
  as_nobody.command_prefix = {DALVECOR_SETPRIV,
                              "--reuid=65534",
                              "--regid=65534",
                              "--clear-groups",
                              "/usr/bin/env",
                              "LD_PRELOAD=" + FakeTimeLibrary(),
                              "FAKETIME=" + RunOptions().frozen_time,
                              "FAKETIME_DONT_FAKE_MONOTONIC=1",
                              "FAKETIME_NO_CACHE=1"};

  const std::string line = "Elapsed: 00:04:17";
  const std::string appended = kOldHistory + Record(line, " 45", " 7");
  const std::string reason = "it is a link in a shared directory, and another user owns it";
  struct Case {
    const char* name;
    uid_t runner;
    bool history_linked;  // else the log
    uid_t link_owner;
    mode_t directory_mode;
    uid_t directory_owner;
    bool refused;
  };
  const Case cases[] = {
      {"root, a history linked by nobody in a sticky directory", kRoot, true, kNobody, 01777, kRoot,
       true},
      {"root, a log linked by nobody in a sticky directory", kRoot, false, kNobody, 01777, kRoot,
       true},
      {"root, its own link in a sticky directory", kRoot, true, kRoot, 01777, kRoot, false},
      {"root, nobody's link in root's own directory", kRoot, true, kNobody, 0755, kRoot, false},
      // Root may write every directory, but is no other user: a directory of
      // nobody's that only nobody may write is not shared.
      {"nobody, root's link in a directory of nobody's", kNobody, true, kRoot, 0755, kNobody,
       false},
      {"nobody, a history linked by root in a group-writable directory", kNobody, true, kRoot, 0775,
       kNobody, true},
      {"nobody, a log linked by root in another user's directory", kNobody, false, kRoot, 0755,
       kOtherUser, true},
      // Root is not counted as another user who may write the directory.
      {"nobody, root's link in root's directory", kNobody, false, kRoot, 0755, kRoot, false},
      {"nobody, its own link in a shared directory", kNobody, true, kNobody, 0777, kRoot, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The link leads out of the directory, to a file that holds what the
    // linked one would.
    ScratchDirectory elsewhere;
    ASSERT_EQ(::chmod(elsewhere.path().c_str(), 0755), 0);
    elsewhere.Write("TARGET", c.history_linked ? kOldHistory : Crlf(line));
    ASSERT_EQ(::chmod(elsewhere.PathOf("TARGET").c_str(), 0666), 0);

    ScratchDirectory dir;
    const std::string linked = c.history_linked ? "DALVECOR.LOG" : "KENWALLO.LOG";
    const std::string plain = c.history_linked ? "KENWALLO.LOG" : "DALVECOR.LOG";
    dir.Write(plain, c.history_linked ? Crlf(line) : kOldHistory);
    ASSERT_EQ(::chmod(dir.PathOf(plain).c_str(), 0666), 0);
    ASSERT_EQ(::symlink(elsewhere.PathOf("TARGET").c_str(), dir.PathOf(linked).c_str()), 0);
    ASSERT_EQ(::lchown(dir.PathOf(linked).c_str(), c.link_owner, c.link_owner), 0);
    ASSERT_EQ(::chown(dir.path().c_str(), c.directory_owner, c.directory_owner), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), c.directory_mode), 0);

    const RunResult result = RunDalvecor(dir, c.runner == kRoot ? RunOptions() : as_nobody);
    if (result.exit_status == 126 || result.exit_status == 127) {
      GTEST_SKIP() << "the user 65534 cannot run the program: " << result.standard_error;
    }
    const std::string history =
        c.history_linked ? elsewhere.Read("TARGET") : dir.Read("DALVECOR.LOG");
    if (!c.refused) {
      // A runner who may not write the directory keeps no run note there, and
      // says so.
      const bool may_write_directory =
          c.runner == kRoot || (c.directory_mode & 0002) != 0 ||
          (c.directory_owner == c.runner && (c.directory_mode & 0220) != 0);
      EXPECT_EQ(result.exit_status, 0);
      EXPECT_EQ(result.standard_output, "");
      EXPECT_EQ(result.standard_error,
                may_write_directory ? ""
                                    : "dalvecor: DALVECOR.RUN: warning: cannot keep the run's "
                                      "note (Permission denied); should this run not finish, it "
                                      "cannot be taken back\n");
      EXPECT_EQ(history, appended);
    } else if (c.history_linked) {
      EXPECT_EQ(result.exit_status, 1);
      EXPECT_EQ(result.standard_output, FatalReport("Path/File access error", "0210"));
      EXPECT_EQ(result.standard_error,
                "dalvecor: DALVECOR.LOG: cannot open for reading: " + reason + "\n");
      EXPECT_EQ(history, kOldHistory);
    } else {
      // A log that is there but refused is no missing log: status 1.
      EXPECT_EQ(result.exit_status, 1);
      EXPECT_EQ(result.standard_output, kNotFoundMessage);
      EXPECT_EQ(result.standard_error,
                "dalvecor: KENWALLO.LOG: cannot open for reading: " + reason + "\n");
      EXPECT_EQ(history, kOldHistory);
    }
  }
}

}  // namespace
}  // namespace dalvecor::e2e
