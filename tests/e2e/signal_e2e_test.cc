// Termination signals during a long run, end to end: the program is sent
// SIGINT, SIGTERM or SIGHUP at many points of a run over a log of many
// elapsed lines. A signal that comes while a record or header line is being
// appended waits until that file is closed, then ends the program: the
// history always ends with a whole entry, a prefix of what an undisturbed run
// writes, and the exit status names the signal.
#include <fcntl.h>
#include <gtest/gtest.h>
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

// Waits for the child to stop or end; true when it stopped.
bool Stopped(pid_t pid, int* status) {
  while (::waitpid(pid, status, WUNTRACED) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  return WIFSTOPPED(*status);
}

TEST_F(SignalEndToEndTest, ASignalNeverTearsAnEntryAndEndsTheRunWithItsStatus) {
  int inside_entries = 0;  // signals sent while an entry was being written
  int missed = 0;          // runs that ended between two looks
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    for (int point = 1; point <= kPointsPerSignal; ++point) {
      // Points up to four fifths of the run.
      const long threshold =
          static_cast<long>(whole_.size()) * point / (kPointsPerSignal + 2);
      // Past the point, the signal goes as soon as the history is seen inside
      // an entry (a record's first blocks written, not its last), or else
      // once the run has gone a tenth further.
      const long give_up = threshold + static_cast<long>(whole_.size()) / 10;
      SCOPED_TRACE(std::string(strsignal(signal)) + " once the history holds " +
                   std::to_string(threshold) + " bytes");
      // The program is stopped for every look, so it is known to be alive
      // when the signal goes. A run that ends between two looks (a busy
      // machine) is run again.
      bool sent = false;
      int status = 0;
      ScratchDirectory dir;
      for (int attempt = 0; attempt < 50 && !sent; ++attempt) {
        ::unlink(dir.PathOf("DALVECOR.LOG").c_str());
        dir.Write("KENWALLO.LOG", log_);
        const pid_t pid = StartDalvecor(dir);
        for (;;) {
          ::kill(pid, SIGSTOP);
          if (!Stopped(pid, &status)) {
            ++missed;
            break;
          }
          const long seen = SizeOf(dir.PathOf("DALVECOR.LOG"));
          const bool inside = boundaries_.count(static_cast<std::size_t>(seen)) == 0;
          if (seen >= give_up || (seen >= threshold && inside)) {
            inside_entries += inside ? 1 : 0;
            ::kill(pid, signal);
            ::kill(pid, SIGCONT);
            while (Stopped(pid, &status)) ::kill(pid, SIGCONT);
            sent = true;
            break;
          }
          ::kill(pid, SIGCONT);
          ::usleep(200);  // lets the run go on a little
        }
      }
      ASSERT_TRUE(sent) << "every run ended before the history reached the point";

      ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
      EXPECT_EQ(WTERMSIG(status), signal);
      const std::string history = dir.Read("DALVECOR.LOG");
      EXPECT_EQ(boundaries_.count(history.size()), 1u)
          << "the history ends inside an entry, at byte " << history.size();
      EXPECT_EQ(whole_.compare(0, history.size(), history), 0);
      EXPECT_EQ(dir.Read("KENWALLO.LOG"), log_);
    }
  }
  // How often a look caught an entry half written, and how many runs ended
  // unseen, depends on timing, so it is only shown.
  std::printf("signals sent inside an entry: %d of %d; runs that ended between two looks: %d\n",
              inside_entries, 3 * kPointsPerSignal, missed);
}

}  // namespace
}  // namespace dalvecor::e2e
