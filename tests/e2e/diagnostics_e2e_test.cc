// What the program says on standard error, end to end: one line beginning
// "dalvecor: " with every fatal report, and with the not-found message when
// the log is there but cannot be read (which ends with status 1, a missing
// log with 0); a warning for a log whose lines end in LF alone, and for an
// elapsed time that is not two-digit minutes and seconds; nothing for a
// normal run. Bytes from the log are quoted as C escapes. Standard output and
// the history stay as they always were, byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/history_fixtures.h"
#include "tests/e2e/program_runner.h"
#include "tests/fakes/fatal_report.h"

namespace dalvecor::e2e {
namespace {

const std::string kLine = "Call ended  Elapsed: 00:04:17";
const std::string kLfWarning =
    "dalvecor: KENWALLO.LOG: warning: it holds line feeds but no carriage return; lines end "
    "only at a carriage return, so it was read as one line\n";

using fakes::FatalReport;

struct Fault {
  const char* name;
  std::string log;                     // KENWALLO.LOG's bytes
  std::optional<std::string> history;  // DALVECOR.LOG's bytes, none: no file
  std::function<void(const ScratchDirectory&)> arrange;
  std::string screen;
  int status;
  std::optional<std::string> after;  // the history afterwards, none: no file
  std::string standard_error;
};

void ExpectFault(const Fault& fault, const RunOptions& options = {}) {
  SCOPED_TRACE(fault.name);
  ScratchDirectory dir;
  dir.Write("KENWALLO.LOG", fault.log);
  if (fault.history) dir.Write("DALVECOR.LOG", *fault.history);
  if (fault.arrange) fault.arrange(dir);
  const RunResult result = RunDalvecor(dir, options);
  EXPECT_EQ(result.standard_output, fault.screen);
  EXPECT_EQ(result.exit_status, fault.status);
  EXPECT_EQ(result.standard_error, fault.standard_error);
  struct stat st {};
  if (fault.after) {
    EXPECT_EQ(dir.Read("DALVECOR.LOG"), *fault.after);
  } else {
    EXPECT_FALSE(::stat(dir.PathOf("DALVECOR.LOG").c_str(), &st) == 0 && S_ISREG(st.st_mode))
        << "no history file is made";
  }
}

void MakeDirectory(const ScratchDirectory& dir, const char* name) {
  ::unlink(dir.PathOf(name).c_str());
  ASSERT_EQ(::mkdir(dir.PathOf(name).c_str(), 0755), 0) << std::strerror(errno);
}

// What the program itself meets: the same words on every host.
TEST(DiagnosticsEndToEndTest, WhatTheProgramMeetsIsNamedWithItsLine) {
  const Fault faults[] = {
      {"a normal run",
       Crlf(kLine),
       kOldHistory,
       {},
       "",
       0,
       kOldHistory + Record(kLine, " 45", " 7"),
       ""},
      {"no log at all", "", std::nullopt,
       [](const ScratchDirectory& dir) { ::unlink(dir.PathOf("KENWALLO.LOG").c_str()); },
       kNotFoundMessage, 0, std::nullopt, ""},
      // The read of the last item meets only spaces (62); the restart path
      // then finds the history still open (55), which only follows from it.
      {"two spaces after the history's last line",
       Crlf(kLine),
       kOldHistory + "  ",
       {},
       FatalReport("File already open", "0500"),
       1,
       kOldHistory + "  ",
       "dalvecor: DALVECOR.LOG: the last line is not a total line (it ends in spaces)\n"},
      {"an elapsed time that is not minutes and seconds",
       Crlf("CONNECT 2400") + Crlf("Call ended  Elapsed: 00:04:17") +
           Crlf("Call ended  Elapsed: 00:%1:17"),
       kOldHistory,
       {},
       FatalReport("Type mismatch", "0320"),
       1,
       kOldHistory,  // the first line's record is taken back with the run
       "dalvecor: KENWALLO.LOG line 3: elapsed time \"00:%1:17\" is not minutes and seconds\n"},
      // Every byte the terminal would act on is written as its escape.
      {"an elapsed time of control bytes",
       Crlf("Call ended  Elapsed: \x1b[J\n\a\x9b%1"),
       kOldHistory,
       {},
       FatalReport("Type mismatch", "0310"),
       1,
       kOldHistory,
       "dalvecor: KENWALLO.LOG line 1: elapsed time \"\\033[J\\n\\a\\233%1\" is not minutes and "
       "seconds\n"},
      {"a log line too long before the first elapsed line",
       Crlf(std::string(32767, 'x')) + Crlf(kLine),
       kOldHistory,
       {},
       kNotFoundMessage,
       1,
       kOldHistory,
       "dalvecor: KENWALLO.LOG line 1: the line is 32767 bytes or longer\n"},
      {"a log line the history could not read back",
       Crlf("Call, \"ended  Elapsed: 00:04:17"),
       kOldHistory,
       {},
       FatalReport("Illegal function call", "0370"),
       1,
       kOldHistory,
       "dalvecor: KENWALLO.LOG line 1: the elapsed line would make a record the history could "
       "not read back\n"},
      // Read as one line, the whole log: its last bytes are the elapsed time.
      {"a log whose lines end in LF, the last one without",
       "CONNECT 2400\n" + kLine,
       kOldHistory,
       {},
       "",
       0,
       kOldHistory + Record("CONNECT 2400\n" + kLine, " 45", " 7"),
       kLfWarning},
      // Said before anything else; its field "CARRIER\n" adds nothing, and
      // the record, whose LF before the CR ends no item, reads back to the
      // same total.
      {"a log whose lines end in LF",
       "CONNECT 2400\n" + kLine + "\nNO CARRIER\n",
       kOldHistory,
       {},
       "",
       0,
       kOldHistory + Record("CONNECT 2400\n" + kLine + "\nNO CARRIER\n", " 40", " 50"),
       kLfWarning +
           "dalvecor: KENWALLO.LOG line 1: warning: elapsed time \"CARRIER\\n\" is not two-digit "
           "minutes and seconds; counted as 0 minutes and 0 seconds\n"},
      // A CR ends the first line: no warning, though the LF stays in it.
      {"a log with an LF and a CR",
       "CONNECT 2400\n" + Crlf(kLine),
       kOldHistory,
       {},
       "",
       0,
       kOldHistory + Record("CONNECT 2400\n" + kLine, " 45", " 7"),
       ""},
  };
  for (const Fault& fault : faults) ExpectFault(fault);
}

// Counted as the number reading reads them, each with its warning, at once:
// the run then goes on to the end.
TEST(DiagnosticsEndToEndTest, AnElapsedTimeNotOfTwoDigitsIsCountedAndWarnedOf) {
  const std::string spaced = "Call ended  Elapsed: 00:12:34 ";
  const std::string letters = "Call ended  Elapsed: 00:ab:cd";
  const std::string negative = "Call ended  Elapsed: 00:-5:00";
  ExpectFault({"three fields",
               Crlf(spaced) + Crlf(kLine) + Crlf(letters) + Crlf("NO CARRIER") + Crlf(negative),
               kOldHistory,
               {},
               "",
               0,
               kOldHistory + Record(spaced, " 42", " 54") + Record(kLine, " 47", " 11") +
                   Record(letters, " 47", " 11") + Record(negative, " 42", " 11"),
               "dalvecor: KENWALLO.LOG line 1: warning: elapsed time \"0:12:34 \" is not "
               "two-digit minutes and seconds; counted as 2 minutes and 4 seconds\n"
               "dalvecor: KENWALLO.LOG line 3: warning: elapsed time \"00:ab:cd\" is not "
               "two-digit minutes and seconds; counted as 0 minutes and 0 seconds\n"
               "dalvecor: KENWALLO.LOG line 5: warning: elapsed time \"00:-5:00\" is not "
               "two-digit minutes and seconds; counted as -5 minutes and 0 seconds\n"});
}

// Refusals of the host's: the file, what was being done and the host's own
// reason, as POSIX says it.
TEST(DiagnosticsEndToEndTest, HostRefusalsNameTheFileTheStepAndTheReason) {
  if (TestsWindowsProgram()) GTEST_SKIP() << "the host's reasons are POSIX's words here";
  const Fault faults[] = {
      {"a log that is a directory", "", kOldHistory,
       [](const ScratchDirectory& dir) { MakeDirectory(dir, "KENWALLO.LOG"); }, kNotFoundMessage, 1,
       kOldHistory, "dalvecor: KENWALLO.LOG: cannot open for reading: it is a directory\n"},
      // Refused for reading as a directory (75), then for appending by the
      // host: that refusal ends the run.
      {"a history that is a directory", Crlf(kLine), std::nullopt,
       [](const ScratchDirectory& dir) { MakeDirectory(dir, "DALVECOR.LOG"); },
       FatalReport("Path/File access error", "0210"), 1, std::nullopt,
       "dalvecor: DALVECOR.LOG: cannot open for reading: it is a directory\n"},
      {"a history that is a link to nowhere", Crlf(kLine), std::nullopt,
       [](const ScratchDirectory& dir) {
         ASSERT_EQ(::symlink("gone/NOWHERE", dir.PathOf("DALVECOR.LOG").c_str()), 0);
       },
       FatalReport("File not found", "0500"), 1, std::nullopt,
       "dalvecor: DALVECOR.LOG: cannot open for appending: No such file or directory\n"},
  };
  for (const Fault& fault : faults) ExpectFault(fault);
}

// Permissions, which root passes: the program runs as the user "nobody".
constexpr const char* kUnprivileged[] = {DALVECOR_SETPRIV, "--reuid=65534", "--regid=65534",
                                         "--clear-groups"};

class UnprivilegedDiagnosticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (TestsWindowsProgram()) GTEST_SKIP() << "setpriv runs only the POSIX program";
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the program as another user";
    if (::access(kUnprivileged[0], X_OK) != 0) GTEST_SKIP() << "needs setpriv (util-linux)";
    if (FakeTimeLibrary().empty()) GTEST_SKIP() << "needs libfaketime (Debian: faketime)";
    // A copy the unprivileged user can reach, wherever the build lives.
    options_.program = CopyProgramForEveryUser(bin_);
    options_.command_prefix.assign(std::begin(kUnprivileged), std::end(kUnprivileged));
    const RunOptions defaults;
    options_.frozen_time = "";
    options_.command_prefix.insert(
        options_.command_prefix.end(),
        {"/usr/bin/env", "LD_PRELOAD=" + FakeTimeLibrary(), "FAKETIME=" + defaults.frozen_time,
         "FAKETIME_DONT_FAKE_MONOTONIC=1", "FAKETIME_NO_CACHE=1"});
  }

  ScratchDirectory bin_;
  RunOptions options_;
};

auto Modes(mode_t directory, std::optional<mode_t> history, mode_t log) {
  return [=](const ScratchDirectory& dir) {
    ASSERT_EQ(::chmod(dir.PathOf("KENWALLO.LOG").c_str(), log), 0);
    if (history) {
      ASSERT_EQ(::chmod(dir.PathOf("DALVECOR.LOG").c_str(), *history), 0);
    }
    ASSERT_EQ(::chmod(dir.path().c_str(), directory), 0);
  };
}

TEST_F(UnprivilegedDiagnosticsTest, PermissionRefusals) {
  const std::string refused = FatalReport("Path/File access error", "0500");
  const Fault faults[] = {
      {"a log the user may not read", Crlf(kLine), kOldHistory, Modes(0777, 0666, 0600),
       kNotFoundMessage, 1, kOldHistory,
       "dalvecor: KENWALLO.LOG: cannot open for reading: Permission denied\n"},
      {"a read-only history", Crlf(kLine), kOldHistory, Modes(0777, 0644, 0644),
       FatalReport("Path/File access error", "0400"), 1, kOldHistory,
       "dalvecor: DALVECOR.LOG: cannot open for appending: Permission denied\n"},
      {"a history writable but not readable", Crlf(kLine), kOldHistory, Modes(0777, 0622, 0644),
       FatalReport("Path/File access error", "0210"), 1, kOldHistory,
       "dalvecor: DALVECOR.LOG: cannot open for reading: Permission denied\n"},
      {"no history in a directory the user may not write", Crlf(kLine), std::nullopt,
       Modes(0755, std::nullopt, 0644), refused, 1, std::nullopt,
       "dalvecor: DALVECOR.RUN: warning: cannot keep the run's note (Permission denied); should "
       "this run not finish, it cannot be taken back\n"
       "dalvecor: DALVECOR.LOG: cannot create: Permission denied\n"},
  };
  for (const Fault& fault : faults) ExpectFault(fault, options_);
}

// A full disk, on a tmpfs of 64 KiB mounted over the scratch directory.
TEST(DiagnosticsEndToEndTest, AFullDiskIsNamedAtTheWriteThatFailed) {
  if (TestsWindowsProgram()) GTEST_SKIP() << "a tmpfs is a Linux file system";
  ScratchDirectory dir;
  if (::mount("tmpfs", dir.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") !=
      0) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  }
  struct Unmount {
    const std::string path;
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{dir.path()};
  dir.Write("KENWALLO.LOG", Crlf(kLine));
  {
    const int fd = ::open(dir.PathOf("FILLER").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string page(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)), 'f');
    while (::write(fd, page.data(), page.size()) == static_cast<ssize_t>(page.size())) {
    }
    ::close(fd);
  }
  const RunResult result = RunDalvecor(dir);
  EXPECT_EQ(result.standard_output, FatalReport("Disk full", "0520"));
  EXPECT_EQ(result.exit_status, 1);
  // No room for the run's note either: the run goes on without it, says so,
  // and cannot take back the empty history it made.
  EXPECT_EQ(result.standard_error,
            "dalvecor: DALVECOR.RUN: warning: cannot keep the run's note (No space left on "
            "device); should this run not finish, it cannot be taken back\n"
            "dalvecor: DALVECOR.LOG: cannot write: No space left on device\n");
  EXPECT_EQ(dir.Read("DALVECOR.LOG"), "");
}

// On one terminal: the report, then the line that says why, then the key
// prompt.
TEST(DiagnosticsEndToEndTest, OnATerminalTheReportComesFirstThenTheLineThenThePrompt) {
  if (!TerminalsAvailable()) GTEST_SKIP() << "needs forkpty (the pty library, glibc's libutil)";
  if (TestsWindowsProgram()) GTEST_SKIP() << "a pseudo-terminal";
  ScratchDirectory dir;
  dir.Write("KENWALLO.LOG", Crlf(kLine));
  dir.Write("DALVECOR.LOG", kOldHistory + "  ");
  int master = -1;
  const pid_t pid = ForkOnTerminal(&master);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    char* argv[] = {const_cast<char*>(DALVECOR_BINARY), nullptr};
    char* envp[] = {const_cast<char*>("TERM=dumb"), const_cast<char*>("TZ=UTC"), nullptr};
    ::execve(argv[0], argv, envp);
    ::_exit(127);
  }
  // The prompt discards keys typed ahead of it, so a key that arrives
  // between the prompt's text and its read is lost: while the program shows
  // nothing more and has not ended, the key is typed again.
  std::string seen;
  bool key_sent = false;
  int quiet_rounds = 0;
  for (;;) {
    pollfd fd{master, POLLIN, 0};
    const int ready = ::poll(&fd, 1, 500);
    if (ready < 0) break;
    if (ready == 0) {
      if (++quiet_rounds > 20) break;
      if (key_sent) {
        ASSERT_EQ(::write(master, "x", 1), 1);
      }
      continue;
    }
    char buffer[1024];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    quiet_rounds = 0;
    seen.append(buffer, static_cast<std::size_t>(n));
    if (!key_sent && seen.find("Hit any key") != std::string::npos) {
      ASSERT_EQ(::write(master, "x", 1), 1);
      key_sent = true;
    }
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::close(master);
  EXPECT_TRUE(key_sent) << seen;
  const std::size_t report = seen.find("File already open in line");
  const std::size_t line = seen.find("dalvecor: DALVECOR.LOG: the last line is not a total line");
  const std::size_t prompt = seen.find("Hit any key to return to system");
  ASSERT_NE(report, std::string::npos) << seen;
  ASSERT_NE(line, std::string::npos) << seen;
  ASSERT_NE(prompt, std::string::npos) << seen;
  EXPECT_LT(report, line);
  EXPECT_LT(line, prompt);
}

}  // namespace
}  // namespace dalvecor::e2e
