// Termination signals during a long run, end to end: the program is sent
// SIGINT, SIGTERM or SIGHUP at many points of a run over a log of many
// elapsed lines. A signal that comes while a record or header line is being
// appended waits until that file is closed, then ends the program: the
// history always ends with a whole entry, a prefix of what an undisturbed run
// writes, and the exit status names the signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/e2e/history_fixtures.h"
#include "tests/e2e/program_runner.h"

namespace dalvecor::e2e {
namespace {

// Each record spans 16 blocks of 512 bytes, so it takes 16 writes: a signal
// that is not held has room to cut one short.
constexpr int kElapsedLines = 150;
constexpr int kLinePadding = 8000;
constexpr int kPointsPerSignal = 8;

// Starts the program in `directory`, with nothing to read and nowhere to
// write but its files.
pid_t StartDalvecor(const ScratchDirectory& directory) {
  std::vector<std::string> environment = ProgramEnvironment(RunOptions{});
  std::string program = DALVECOR_BINARY;
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::setsid();
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
    if (::chdir(directory.path().c_str()) != 0) ::_exit(126);
    std::vector<char*> argv = {program.data(), nullptr};
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  return pid;
}

long SizeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

class SignalEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(FakeTimeLibrary().empty()) << "libfaketime is needed (Debian: faketime)";
    for (int i = 1; i <= kElapsedLines; ++i) {
      log_ += Crlf("Call " + std::to_string(i) + std::string(kLinePadding, '.') +
                   " ended  Elapsed: 00:01:07");
    }
    // The history an undisturbed run writes, and where its entries end.
    ScratchDirectory dir;
    dir.Write("KENWALLO.LOG", log_);
    ASSERT_EQ(RunDalvecor(dir).exit_status, 0);
    whole_ = dir.Read("DALVECOR.LOG");
    ASSERT_EQ(whole_.compare(0, kHeader.size(), kHeader), 0);
    boundaries_.insert(kHeader.size());
    std::size_t lines = 0;
    for (std::size_t at = kHeader.size(); (at = whole_.find("\r\n", at)) != std::string::npos;) {
      at += 2;
      if (++lines % 3 == 0) boundaries_.insert(at);
    }
    ASSERT_EQ(lines, 3u * kElapsedLines);
  }

  std::string log_;
  std::string whole_;
  std::set<std::size_t> boundaries_;
};

TEST_F(SignalEndToEndTest, ASignalNeverTearsAnEntryAndEndsTheRunWithItsStatus) {
  int inside_entries = 0;  // signals sent while an entry was being written
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    for (int point = 1; point <= kPointsPerSignal; ++point) {
      // Points up to four fifths of the run: the run is still far from its
      // end when the signal is sent.
      const long threshold =
          static_cast<long>(whole_.size()) * point / (kPointsPerSignal + 2);
      SCOPED_TRACE(std::string(strsignal(signal)) + " once the history holds " +
                   std::to_string(threshold) + " bytes");
      ScratchDirectory dir;
      dir.Write("KENWALLO.LOG", log_);
      const pid_t pid = StartDalvecor(dir);
      // Past the point, the signal goes at once when the history is seen
      // inside an entry (a record's first blocks written, not its last), or
      // else once the run has gone a tenth further.
      const long give_up = threshold + static_cast<long>(whole_.size()) / 10;
      int status = 0;
      bool ended = false;
      long seen = -1;
      for (;;) {
        seen = SizeOf(dir.PathOf("DALVECOR.LOG"));
        if (seen >= give_up) break;
        if (seen >= threshold && boundaries_.count(static_cast<std::size_t>(seen)) == 0) {
          ++inside_entries;
          break;
        }
        if (::waitpid(pid, &status, WNOHANG) == pid) {
          ended = true;
          break;
        }
      }
      ASSERT_FALSE(ended) << "the run ended before the history reached the point";
      ASSERT_LT(seen, static_cast<long>(whole_.size())) << "the run was not under way";
      ::kill(pid, signal);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }

      ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
      EXPECT_EQ(WTERMSIG(status), signal);
      const std::string history = dir.Read("DALVECOR.LOG");
      EXPECT_EQ(boundaries_.count(history.size()), 1u)
          << "the history ends inside an entry, at byte " << history.size();
      EXPECT_EQ(whole_.compare(0, history.size(), history), 0);
      EXPECT_EQ(dir.Read("KENWALLO.LOG"), log_);
    }
  }
  // How often the signal caught an entry half written depends on timing, so
  // it is only shown.
  std::printf("signals sent inside an entry: %d of %d\n", inside_entries, 3 * kPointsPerSignal);
}

}  // namespace
}  // namespace dalvecor::e2e
