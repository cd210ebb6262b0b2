// The fatal end on a console: the program waits for one key, which Ctrl-C
// is as well, and keys typed ahead do not count.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/program_runner.h"

namespace dalvecor::e2e {
namespace {

// Reads from the terminal's master side until `wanted` has been seen or the
// child closed it; gives everything read.
std::string ReadUntil(int master, std::string& seen, const std::string& wanted,
                      int quiet_ms = 10000) {
  while (seen.find(wanted) == std::string::npos) {
    pollfd fd{master, POLLIN, 0};
    if (::poll(&fd, 1, quiet_ms) <= 0) break;
    char buffer[1024];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  return seen;
}

TEST(KeyPromptEndToEndTest, FatalEndOnAConsoleWaitsForOneUnechoedKey) {
  if (!TerminalsAvailable()) GTEST_SKIP() << "needs forkpty (the pty library, glibc's libutil)";
  ScratchDirectory dir;
  dir.Write("DALVECOR.LOG", Crlf("Dalvecor - Written By Varnoth") + "   ");
  dir.Write("KENWALLO.LOG", Crlf("Elapsed: 00:04:17"));

  // The child starts the program only once the key typed ahead is in the
  // terminal's input, so the key always comes before the prompt, however
  // busy the machine.
  std::vector<std::string> command = ProgramCommand();
  std::vector<char*> argv;
  for (std::string& part : command) argv.push_back(part.data());
  argv.push_back(nullptr);
  int typed_ahead[2];
  ASSERT_EQ(::pipe(typed_ahead), 0);
  int master = -1;
  const pid_t pid = ForkOnTerminal(&master);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(typed_ahead[1]);
    char go = 0;
    if (::read(typed_ahead[0], &go, 1) != 1) ::_exit(125);
    ::close(typed_ahead[0]);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    char* envp[] = {const_cast<char*>("TERM=xterm"), const_cast<char*>("TZ=UTC"),
                    const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
    ::execve(argv[0], argv.data(), envp);
    ::_exit(127);
  }
  // A key typed ahead, before the prompt shows: it must be discarded. Not
  // for the Windows program under wine: wine's console takes what the
  // terminal holds only when the program reads, after its flush, so a key
  // typed ahead cannot be told there from one typed at the prompt.
  ::close(typed_ahead[0]);
  if (!TestsWindowsProgram()) {
    ASSERT_EQ(::write(master, "q", 1), 1);
  }
  ASSERT_EQ(::write(typed_ahead[1], "g", 1), 1);
  ::close(typed_ahead[1]);

  std::string seen;
  ReadUntil(master, seen, "Hit any key to return to system");
  ASSERT_NE(seen.find("Hit any key to return to system"), std::string::npos) << seen;
  const std::size_t report =
      seen.find("File already open in line No line number in module DALVECOR at address 1000:0500");
  EXPECT_NE(report, std::string::npos);
  // The POSIX program clears the terminal with its control sequence; the
  // Windows program blanks its console, which wine draws on the terminal as
  // blank lines and the cursor sent home.
  const char* const clear = TestsWindowsProgram() ? "\x1b[H" : "\x1b[2J";
  EXPECT_LT(seen.find(clear), report) << "the screen is cleared first";

  // Still waiting: the key typed ahead did not end it.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0);

  // Ctrl-C is just a key here. A key that comes before the prompt's discard
  // of typed-ahead keys (a busy machine) is lost, so it is typed again while
  // the program still waits.
  bool ended = false;
  for (int tries = 0; tries < 20 && !ended; ++tries) {
    ASSERT_EQ(::write(master, "\x03", 1), 1);
    ReadUntil(master, seen, "\n\n", 500);  // let the final line end through
    ended = ::waitpid(pid, &status, WNOHANG) == pid;
  }
  if (!ended) {
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  }
  ::close(master);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string after = seen.substr(seen.find("Hit any key to return to system"));
  EXPECT_EQ(after.find('q'), std::string::npos) << "keys are not echoed";
  EXPECT_EQ(after.find("^C"), std::string::npos) << "keys are not echoed";
}

}  // namespace
}  // namespace dalvecor::e2e
