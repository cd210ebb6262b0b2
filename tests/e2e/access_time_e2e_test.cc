// Reading leaves the access times alone: the history is read again right
// after every append, and an access time moved on each time would be one
// more write to the disk a line. Where the host refuses that (O_NOATIME is
// for the file's owner only), the files are read as before: a user who may
// write someone else's history still tallies into it, byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e/history_fixtures.h"
#include "tests/e2e/program_runner.h"

namespace dalvecor::e2e {
namespace {

const std::string kLine = "Call ended  Elapsed: 00:04:17";
const std::string kAfter = kOldHistory + Record(kLine, " 45", " 7");

constexpr time_t kLongAgo = 1'000'000'000;  // September 2001

// Sets the access time far back, behind the modification time, where a
// plain read would move it on (relatime).
void SetAccessTimeLongAgo(const std::string& path) {
  const struct timespec times[2] = {{kLongAgo, 0}, {0, UTIME_OMIT}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << std::strerror(errno);
}

time_t AccessTime(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return -1;
  return status.st_atim.tv_sec;
}

TEST(AccessTimeEndToEndTest, ReadingLeavesTheAccessTimesAlone) {
  if (TestsWindowsProgram()) GTEST_SKIP() << "access times are the POSIX host's";
  ScratchDirectory dir;
  dir.Write("KENWALLO.LOG", Crlf(kLine) + Crlf(kLine));
  dir.Write("DALVECOR.LOG", kOldHistory);
  SetAccessTimeLongAgo(dir.PathOf("KENWALLO.LOG"));
  SetAccessTimeLongAgo(dir.PathOf("DALVECOR.LOG"));
  // A file system that keeps no access times at all proves nothing here.
  {
    std::ifstream probe(dir.PathOf("DALVECOR.LOG"));
    std::string line;
    std::getline(probe, line);
  }
  if (AccessTime(dir.PathOf("DALVECOR.LOG")) == kLongAgo) {
    GTEST_SKIP() << "this file system does not move access times on reads";
  }
  SetAccessTimeLongAgo(dir.PathOf("DALVECOR.LOG"));

  const RunResult result = RunDalvecor(dir);
  EXPECT_EQ(result.exit_status, 0);
  // Looked at before the test reads the files itself.
  EXPECT_EQ(AccessTime(dir.PathOf("DALVECOR.LOG")), kLongAgo);
  EXPECT_EQ(AccessTime(dir.PathOf("KENWALLO.LOG")), kLongAgo);
  EXPECT_EQ(dir.Read("DALVECOR.LOG"), kAfter + Record(kLine, " 49", " 24"));
}

// The user "nobody", whom the files do not belong to: the opening without
// the access time is refused, and the plain one is made instead.
TEST(AccessTimeEndToEndTest, AUserWhoDoesNotOwnTheFilesReadsThemAsBefore) {
  constexpr const char* kSetpriv = DALVECOR_SETPRIV;  // found by CMake; "" when missing
  if (TestsWindowsProgram()) GTEST_SKIP() << "setpriv runs the POSIX program as another user";
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the program as another user";
  if (::access(kSetpriv, X_OK) != 0) GTEST_SKIP() << "needs setpriv (util-linux)";
  if (FakeTimeLibrary().empty()) GTEST_SKIP() << "needs libfaketime (Debian: faketime)";
  // A copy the unprivileged user can reach, wherever the build lives.
  ScratchDirectory bin;
  RunOptions options;
  options.program = CopyProgramForEveryUser(bin);
  // The clock is frozen for the program only: the clock library's shared
  // memory, made by setpriv as root, would be out of the user's reach.
  const std::string frozen = options.frozen_time;
  options.frozen_time = "";
  options.command_prefix = {kSetpriv,
                            "--reuid=65534",
                            "--regid=65534",
                            "--clear-groups",
                            "/usr/bin/env",
                            "LD_PRELOAD=" + FakeTimeLibrary(),
                            "FAKETIME=" + frozen,
                            "FAKETIME_DONT_FAKE_MONOTONIC=1",
                            "FAKETIME_NO_CACHE=1"};

  ScratchDirectory dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  dir.Write("KENWALLO.LOG", Crlf(kLine));
  dir.Write("DALVECOR.LOG", kOldHistory);
  ASSERT_EQ(::chmod(dir.PathOf("KENWALLO.LOG").c_str(), 0644), 0);
  ASSERT_EQ(::chmod(dir.PathOf("DALVECOR.LOG").c_str(), 0666), 0);
  const RunResult result = RunDalvecor(dir, options);
  if (result.exit_status == 126 || result.exit_status == 127) {
    GTEST_SKIP() << "the user 65534 cannot run " << options.program << ": "
                 << result.standard_error;
  }
  EXPECT_EQ(result.exit_status, 0) << result.standard_error;
  EXPECT_EQ(result.standard_output, "");
  EXPECT_EQ(result.standard_error, "");
  EXPECT_EQ(dir.Read("DALVECOR.LOG"), kAfter);
}

}  // namespace
}  // namespace dalvecor::e2e
