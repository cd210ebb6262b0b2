// The fatal end on a console: the program waits for one key, which Ctrl-C
// is as well, and keys typed ahead do not count.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/e2e/program_runner.h"

namespace dalvecor::e2e {
namespace {

// Reads from the terminal's master side until `wanted` has been seen or the
// child closed it; gives everything read.
std::string ReadUntil(int master, std::string& seen, const std::string& wanted) {
  while (seen.find(wanted) == std::string::npos) {
    pollfd fd{master, POLLIN, 0};
    if (::poll(&fd, 1, 10000) <= 0) break;
    char buffer[1024];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  return seen;
}

TEST(KeyPromptEndToEndTest, FatalEndOnAConsoleWaitsForOneUnechoedKey) {
  if (TestsWindowsProgram()) {
    GTEST_SKIP() << "a pseudo-terminal: the Windows program waits for its key through the "
                    "console, which this test cannot type into";
  }
  ScratchDirectory dir;
  dir.Write("DALVECOR.LOG", Crlf("Dalvecor - Written By Varnoth") + "   ");
  dir.Write("KENWALLO.LOG", Crlf("Elapsed: 00:04:17"));

  // The child starts the program only once the key typed ahead is in the
  // terminal's input, so the key always comes before the prompt, however
  // busy the machine.
  int typed_ahead[2];
  ASSERT_EQ(::pipe(typed_ahead), 0);
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(typed_ahead[1]);
    char go = 0;
    if (::read(typed_ahead[0], &go, 1) != 1) ::_exit(125);
    ::close(typed_ahead[0]);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    char* argv[] = {const_cast<char*>(DALVECOR_BINARY), nullptr};
    char* envp[] = {const_cast<char*>("TERM=xterm"), const_cast<char*>("TZ=UTC"), nullptr};
    ::execve(argv[0], argv, envp);
    ::_exit(127);
  }
  // A key typed ahead, before the prompt shows: it must be discarded.
  ::close(typed_ahead[0]);
  ASSERT_EQ(::write(master, "q", 1), 1);
  ASSERT_EQ(::write(typed_ahead[1], "g", 1), 1);
  ::close(typed_ahead[1]);

  std::string seen;
  ReadUntil(master, seen, "Hit any key to return to system");
  ASSERT_NE(seen.find("Hit any key to return to system"), std::string::npos) << seen;
  EXPECT_NE(seen.find("\x1b[2J"), std::string::npos) << "the screen is cleared first";
  EXPECT_NE(seen.find("File already open in line No line number in module DALVECOR at address "
                      "1000:0500"),
            std::string::npos);

  // Still waiting: the key typed ahead did not end it.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0);

  // Ctrl-C is just a key here.
  ASSERT_EQ(::write(master, "\x03", 1), 1);
  ReadUntil(master, seen, "\n\n");  // let the final line end through
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::close(master);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string after = seen.substr(seen.find("Hit any key to return to system"));
  EXPECT_EQ(after.find('q'), std::string::npos) << "keys are not echoed";
  EXPECT_EQ(after.find("^C"), std::string::npos) << "keys are not echoed";
}

}  // namespace
}  // namespace dalvecor::e2e
