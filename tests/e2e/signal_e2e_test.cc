// Termination signals during a long run, end to end: the program is sent
// each signal that ends a process without a fault behind it (interrupt,
// terminate, hang-up, quit, the user, timer and resource signals, the
// real-time ones) at points of a run over a log of many elapsed lines. A
// signal waits until the record being appended is closed; the run's end then
// takes its appends back, and the signal ends the program: the history is as
// before the run (here: there is none), and the exit status names the
// signal. SIGKILL, which nothing holds, may leave a run's records and its
// note; the next run takes that run back before it reads, so every elapsed
// line counts once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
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

// The signals, and at how many points of the run each is sent.
struct HeldSignal {
  int number;
  int points;
};

std::vector<HeldSignal> HeldSignals() {
  std::vector<HeldSignal> signals = {{SIGINT, 8}, {SIGTERM, 8}, {SIGHUP, 8}};
  for (int number : {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU
#ifdef SIGPWR
                     ,
                     SIGPWR
#endif
#ifdef SIGIO
                     ,
                     SIGIO
#endif
#ifdef SIGSTKFLT
                     ,
                     SIGSTKFLT
#endif
       }) {
    signals.push_back({number, 3});
  }
  // Under qemu-user, a cross build's emulator, the first two real-time
  // signals do not reach the program as themselves: the emulator maps the
  // real-time signals between host and program, and keeps those for its own.
  const int first_real_time = Launcher().empty() ? SIGRTMIN : SIGRTMIN + 2;
  for (int number = first_real_time; number <= SIGRTMAX; ++number) signals.push_back({number, 1});
  return signals;
}

long SizeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

class SignalEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (TestsWindowsProgram()) {
      GTEST_SKIP() << "POSIX signals: Windows has console control events instead, which wine "
                      "cannot send to a program without a console";
    }
    if (FakeTimeLibrary().empty()) GTEST_SKIP() << "needs libfaketime (Debian: faketime)";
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
  int sent_in_all = 0;
  int after_counted = 0;  // signals that came once the run was counted
  for (const HeldSignal& held : HeldSignals()) {
    const int signal = held.number;
    for (int point = 1; point <= held.points; ++point) {
      ++sent_in_all;
      // Points up to four fifths of the run.
      const long threshold = static_cast<long>(whole_.size()) * point / (held.points + 2);
      // Past the point, the signal goes as soon as the history is seen inside
      // an entry (a record's first blocks written, not its last), or else
      // once the run has gone a tenth further.
      const long give_up = threshold + static_cast<long>(whole_.size()) / 10;
      SCOPED_TRACE(std::string(strsignal(signal)) + " (" + std::to_string(signal) +
                   ") once the history holds " + std::to_string(threshold) + " bytes");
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

      EXPECT_FALSE(dir.Exists("DALVECOR.RUN"));
      EXPECT_EQ(dir.Read("KENWALLO.LOG"), log_);
      // A signal that comes after the run has counted its log (its note
      // gone) is let pass: the run ends well, with its whole history.
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        ++after_counted;
        EXPECT_EQ(dir.Read("DALVECOR.LOG"), whole_) << "a run that ends well keeps its history";
        continue;
      }
      ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
      EXPECT_EQ(WTERMSIG(status), signal);
      EXPECT_FALSE(dir.Exists("DALVECOR.LOG")) << "the run's history is taken back";
    }
  }
  // How often a look caught an entry half written, and how many runs ended
  // unseen, depends on timing, so it is only shown.
  std::printf(
      "signals sent inside an entry: %d of %d; after the run was counted: %d; runs that ended "
      "between two looks: %d\n",
      inside_entries, sent_in_all, after_counted, missed);
}

// The last whole total line of a history: one that starts a line, ends in
// CR LF and holds the total's fixed words; its minutes and seconds. None: the
// total starts from zero.
bool LastWholeTotal(const std::string& history, long* minutes, long* seconds) {
  const std::string mark = "     TOTAL TIME =";
  for (std::size_t end = history.rfind("\r\n"); end != std::string::npos && end > 0;
       end = history.rfind("\r\n", end - 1)) {
    const std::size_t start = history.rfind('\n', end - 1);
    const std::string line = history.substr(start == std::string::npos ? 0 : start + 1,
                                            end - (start == std::string::npos ? 0 : start + 1));
    const std::size_t equals = line.find(mark);
    const std::size_t and_at = line.find(" Minutes and");
    if (equals != 19 || and_at == std::string::npos || line.size() < 8 ||
        line.compare(line.size() - 8, 8, " Seconds") != 0) {
      continue;
    }
    *minutes = std::strtol(line.c_str() + equals + mark.size(), nullptr, 10);
    *seconds = std::strtol(line.c_str() + and_at + 12, nullptr, 10);
    return true;
  }
  return false;
}

// SIGKILL cannot be held: a run killed at any moment leaves what it wrote and
// its note. The next run takes it back first and counts every line once: a
// killed run counts for nothing, one that had ended counts whole.
TEST_F(SignalEndToEndTest, AfterSigkillTheNextRunTakesTheKilledRunBack) {
  std::mt19937 random(20261224);
  const std::string second_log =
      Crlf("Elapsed: 00:02:30") + Crlf("Elapsed: 00:00:45") + Crlf("Elapsed: 00:10:59");
  const long added[][2] = {{2, 30}, {0, 45}, {10, 59}};
  int cut_records = 0;
  for (int moment = 0; moment < 12; ++moment) {
    const long threshold =
        std::uniform_int_distribution<long>(1, static_cast<long>(whole_.size()) - 1)(random);
    SCOPED_TRACE("SIGKILL once the history holds " + std::to_string(threshold) + " bytes");
    ScratchDirectory dir;
    dir.Write("KENWALLO.LOG", log_);
    const pid_t pid = StartDalvecor(dir);
    int status = 0;
    for (;;) {
      if (SizeOf(dir.PathOf("DALVECOR.LOG")) >= threshold) {
        ::kill(pid, SIGKILL);
        break;
      }
      if (::waitpid(pid, &status, WNOHANG) == pid) break;  // it ended first
      ::usleep(50);
    }
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const std::string killed = dir.Exists("DALVECOR.LOG") ? dir.Read("DALVECOR.LOG") : "";
    // A kill that lands after the run's note went (its last step before the
    // exit) finds the run counted, as one that ended well.
    const bool ended = (WIFEXITED(status) && WEXITSTATUS(status) == 0) ||
                       (killed.size() == whole_.size() && !dir.Exists("DALVECOR.RUN"));
    cut_records += boundaries_.count(killed.size()) == 0 ? 1 : 0;
    long minutes = 0, seconds = 0;
    if (ended) LastWholeTotal(killed, &minutes, &seconds);
    for (const auto& line : added) {
      minutes += line[0];
      seconds += line[1];
      if (seconds > 59) {
        minutes += 1;
        seconds -= 60;
      }
    }

    dir.Write("KENWALLO.LOG", second_log);
    const RunResult next = RunDalvecor(dir);
    EXPECT_EQ(next.exit_status, 0);
    const std::string history = dir.Read("DALVECOR.LOG");
    if (ended) {
      ASSERT_EQ(history.compare(0, killed.size(), killed), 0) << "the whole run's bytes changed";
    } else {
      EXPECT_NE(next.standard_error.find("took back a run that did not finish"), std::string::npos)
          << next.standard_error;
      EXPECT_EQ(history.compare(0, kHeader.size(), kHeader), 0);
    }
    EXPECT_FALSE(dir.Exists("DALVECOR.RUN"));
    long final_minutes = -1, final_seconds = -1;
    ASSERT_TRUE(LastWholeTotal(history, &final_minutes, &final_seconds));
    EXPECT_EQ(final_minutes, minutes);
    EXPECT_EQ(final_seconds, seconds);
  }
  std::printf("runs killed inside an entry: %d of 12\n", cut_records);
}

// A signal ignored when the program started stays ignored: sent in the
// middle of the run, it changes nothing, and the run ends well.
TEST_F(SignalEndToEndTest, ASignalIgnoredAtStartStaysIgnored) {
  for (int signal : {SIGHUP, SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    ScratchDirectory dir;
    dir.Write("KENWALLO.LOG", log_);
    const pid_t pid = StartDalvecor(dir, signal);
    int status = 0;
    bool sent = false;
    for (;;) {
      if (!sent && SizeOf(dir.PathOf("DALVECOR.LOG")) >= static_cast<long>(whole_.size() / 3)) {
        ::kill(pid, signal);
        sent = true;
      }
      if (::waitpid(pid, &status, WNOHANG) == pid) break;
      ::usleep(50);
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by " << strsignal(WTERMSIG(status));
    EXPECT_TRUE(sent) << "the run ended before a third of its records were there";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(dir.Read("DALVECOR.LOG"), whole_);
  }
}

}  // namespace
}  // namespace dalvecor::e2e
