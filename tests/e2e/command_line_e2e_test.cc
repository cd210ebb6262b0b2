// The command line: a request for help or for the version is answered
// without a run, any other option is refused without one, and any other
// argument leaves the run as it always is.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "tests/e2e/history_fixtures.h"
#include "tests/e2e/program_runner.h"

namespace dalvecor::e2e {
namespace {

const std::string kLine = "Call ended 03-15-1994 13:22:05  Elapsed: 00:12:34";
const std::string kLog = Crlf("CONNECT 2400") + Crlf(kLine) + Crlf("NO CARRIER");
const std::string kHistory = kHeader + Record("Elapsed: 00:01:00", " 1", " 0");

// The version that the build gives the program, from the project line.
std::string ProjectVersion() {
  std::ifstream in(std::string(DALVECOR_SOURCE_DIR) + "/CMakeLists.txt");
  std::ostringstream text;
  text << in.rdbuf();
  const std::string source = text.str();
  const std::string marker = "project(dalvecor VERSION ";
  const std::size_t start = source.find(marker);
  if (start == std::string::npos) return "";
  const std::size_t from = start + marker.size();
  const std::size_t end = source.find_first_not_of("0123456789.", from);
  return source.substr(from, end - from);
}

// The run on a terminal of its own: everything that reached it, and the exit
// status. The screen clear goes to the terminal, never into standard output.
struct TerminalRun {
  std::string seen;
  int exit_status = -1;
};

TerminalRun RunOnTerminal(const ScratchDirectory& dir, const std::string& argument) {
  TerminalRun run;
  int master = -1;
  const pid_t pid = ForkOnTerminal(&master);
  if (pid < 0) return run;
  if (pid == 0) {
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    char* argv[] = {const_cast<char*>(DALVECOR_BINARY), const_cast<char*>(argument.c_str()),
                    nullptr};
    char* envp[] = {const_cast<char*>("TERM=xterm"), const_cast<char*>("TZ=UTC"), nullptr};
    ::execve(argv[0], argv, envp);
    ::_exit(127);
  }
  for (;;) {
    pollfd fd{master, POLLIN, 0};
    if (::poll(&fd, 1, 10000) <= 0) break;
    char buffer[1024];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // the child has closed the terminal
    run.seen.append(buffer, static_cast<std::size_t>(n));
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
  ::close(master);
  return run;
}

const std::string kVersionTail =
    "Copyright (C) 2026 The dalvecor developers\n"
    "License MIT: <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

TEST(CommandLineEndToEndTest, RequestsAreAnsweredWithoutARun) {
  const std::string version = ProjectVersion();
  ASSERT_FALSE(version.empty());
  struct Case {
    std::vector<std::string> arguments;
    bool help;  // else the version
  };
  const Case cases[] = {
      {{"--help"}, true},
      {{"-h"}, true},
      {{"/?"}, true},
      {{"--version"}, false},
      // Words before the first option are ignored; the first option decides.
      {{"extra", "--help"}, true},
      {{"--version", "-h"}, false},
      {{"--help", "--foo"}, true},
  };
  std::string usage;
  for (const Case& row : cases) {
    SCOPED_TRACE(::testing::PrintToString(row.arguments));
    for (const bool history_exists : {true, false}) {
      ScratchDirectory dir;
      dir.Write("KENWALLO.LOG", kLog);
      if (history_exists) dir.Write("DALVECOR.LOG", kHistory);
      RunOptions options;
      options.arguments = row.arguments;
      const RunResult result = RunDalvecor(dir, options);
      EXPECT_EQ(result.exit_status, 0);
      EXPECT_EQ(result.standard_error, "");
      if (row.help) {
        if (usage.empty()) usage = result.standard_output;
        EXPECT_EQ(result.standard_output, usage) << "every spelling shows the same text";
      } else {
        EXPECT_EQ(result.standard_output,
                  HostLineEnds("dalvecor " + version + "\n" + kVersionTail));
      }
      EXPECT_EQ(dir.Read("KENWALLO.LOG"), kLog);
      if (history_exists) {
        EXPECT_EQ(dir.Read("DALVECOR.LOG"), kHistory) << "the history file is not touched";
      } else {
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"KENWALLO.LOG"});
      }
    }
  }
  // Its lines end as the host's do, CR LF on Windows, and nowhere else is a
  // carriage return.
  ASSERT_FALSE(usage.empty());
  std::string lf;
  for (std::size_t at = 0; at < usage.size(); ++at) {
    if (TestsWindowsProgram() && usage.compare(at, 2, "\r\n") == 0) continue;
    lf += usage[at];
  }
  EXPECT_EQ(usage, HostLineEnds(lf));
  EXPECT_EQ(lf.find('\r'), std::string::npos);
  usage = lf;
  // What it reads and writes, how to ask, what is refused, and where the
  // manual is, as its last line: the manual page, or the text file beside
  // dalvecor.exe in the Windows package. The text may wrap anywhere.
  std::string flowing = usage;
  std::replace(flowing.begin(), flowing.end(), '\n', ' ');
  for (const char* part : {"Usage: dalvecor", "KENWALLO.LOG", "DALVECOR.LOG", "Elapsed:", "--help",
                           "--version", "refused (exit status 2)"}) {
    EXPECT_NE(flowing.find(part), std::string::npos) << part << " in\n" << usage;
  }
  const std::string manual =
      TestsWindowsProgram() ? "dalvecor.txt, beside dalvecor.exe" : "man dalvecor";
  EXPECT_TRUE(usage.ends_with("\nFull documentation: " + manual + "\n")) << usage;
}

// A mistyped request must not run the tally: it would count the whole log
// into the history again.
TEST(CommandLineEndToEndTest, AnUnknownOptionIsRefusedBeforeAnythingHappens) {
  const std::vector<std::string> argument_lists[] = {
      {"--foo"},
      {"--hel"},
      {"-V"},
      {"-"},
      {"--"},
      {"--help=x"},
      {"--verison"},
      {"--HELP"},
      {"-help"},
      {"-v"},
      // The first option decides, whatever follows it.
      {"word", "--foo", "--help"},
  };
  for (const auto& arguments : argument_lists) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    const std::string refused =
        *std::find_if(arguments.begin(), arguments.end(),
                      [](const std::string& a) { return a.starts_with('-'); });
    for (const bool history_exists : {true, false}) {
      ScratchDirectory dir;
      dir.Write("KENWALLO.LOG", kLog);
      if (history_exists) dir.Write("DALVECOR.LOG", kHistory);
      RunOptions options;
      options.arguments = arguments;
      const RunResult result = RunDalvecor(dir, options);
      EXPECT_EQ(result.exit_status, 2);
      EXPECT_EQ(result.standard_output, "") << "no screen clear, no report";
      EXPECT_EQ(result.standard_error, "dalvecor: unrecognized option '" + refused +
                                           "'\nTry 'dalvecor --help' for more information.\n");
      EXPECT_EQ(dir.Read("KENWALLO.LOG"), kLog);
      if (history_exists) {
        EXPECT_EQ(dir.Read("DALVECOR.LOG"), kHistory) << "the history file is not touched";
      } else {
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"KENWALLO.LOG"});
      }
    }
  }
}

// The help or the version that cannot be written is a failure: a script that
// asks for them learns that it did not get them.
TEST(CommandLineEndToEndTest, ATextThatCannotBeWrittenEndsWithStatusOne) {
  if (TestsWindowsProgram()) GTEST_SKIP() << "/dev/full and a shell to redirect to it";
  ScratchDirectory dir;
  for (const char* argument : {"--help", "--version"}) {
    SCOPED_TRACE(argument);
    RunOptions full;
    full.command_prefix = {"/bin/sh", "-c", R"(exec "$0" "$@" >/dev/full)"};
    full.arguments = {argument};
    EXPECT_EQ(RunDalvecor(dir, full).exit_status, 1) << "standard output on a full disk";

    RunOptions gone;
    gone.standard_output_reader_gone = true;
    gone.arguments = {argument};
    EXPECT_EQ(RunDalvecor(dir, gone).exit_status, 1) << "standard output a closed pipe";
  }
  EXPECT_EQ(dir.Names(), std::vector<std::string>{});
}

TEST(CommandLineEndToEndTest, HelpOnATerminalLeavesTheScreenAsItIs) {
  if (!TerminalsAvailable()) GTEST_SKIP() << "needs forkpty (the pty library, glibc's libutil)";
  if (TestsWindowsProgram()) {
    GTEST_SKIP() << "a pseudo-terminal: wine draws the Windows program's console on it with "
                    "control sequences of its own, even for plain text";
  }
  ScratchDirectory dir;
  dir.Write("KENWALLO.LOG", kLog);
  for (const char* argument : {"--help", "--version"}) {
    SCOPED_TRACE(argument);
    const TerminalRun run = RunOnTerminal(dir, argument);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_NE(run.seen.find("dalvecor"), std::string::npos) << run.seen;
    EXPECT_EQ(run.seen.find('\x1b'), std::string::npos) << "no control sequence: " << run.seen;
  }
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"KENWALLO.LOG"});

  // A refused option leaves the screen alone as well.
  const TerminalRun refused = RunOnTerminal(dir, "--frobnicate");
  EXPECT_EQ(refused.exit_status, 2);
  EXPECT_NE(refused.seen.find("unrecognized option"), std::string::npos) << refused.seen;
  EXPECT_EQ(refused.seen.find('\x1b'), std::string::npos) << refused.seen;
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"KENWALLO.LOG"});

  // The same terminal does get the clear when the program runs.
  const TerminalRun tally = RunOnTerminal(dir, "word");
  EXPECT_EQ(tally.exit_status, 0);
  EXPECT_NE(tally.seen.find("\x1b[2J"), std::string::npos);
  EXPECT_TRUE(dir.Exists("DALVECOR.LOG"));
}

TEST(CommandLineEndToEndTest, OtherArgumentsAreIgnored) {
  std::vector<std::vector<std::string>> argument_lists = {
      {"word"},
      {"KENWALLO.LOG", "OTHER.LOG"},
      // Near-misses of the requests that are no option.
      {"help"},
      {""},
      {"+h"},
  };
  // A '/' begins an option only in the Windows program's DOS style.
  if (!TestsWindowsProgram()) argument_lists.push_back({"/x"});
  if (!TestsWindowsProgram()) argument_lists.push_back({"/h"});
  for (const auto& arguments : argument_lists) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    ScratchDirectory dir;
    dir.Write("KENWALLO.LOG", kLog);
    dir.Write("DALVECOR.LOG", kHistory);
    RunOptions options;
    options.arguments = arguments;
    const RunResult result = RunDalvecor(dir, options);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.standard_output, "");
    EXPECT_EQ(result.standard_error, "");
    EXPECT_EQ(dir.Read("DALVECOR.LOG"), kHistory + Record(kLine, " 13", " 34"));
  }
}

// In the Windows program, '/' options are DOS's: /h and /help ask for help
// in any case, and any other is refused.
TEST(CommandLineEndToEndTest, TheWindowsProgramTakesSlashOptions) {
  if (!TestsWindowsProgram()) GTEST_SKIP() << "DOS-style options are the Windows program's";
  for (const char* help : {"/h", "/H", "/help", "/HELP", "/?"}) {
    SCOPED_TRACE(help);
    ScratchDirectory dir;
    RunOptions options;
    options.arguments = {help};
    const RunResult result = RunDalvecor(dir, options);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_TRUE(result.standard_output.starts_with("Usage: dalvecor")) << result.standard_output;
  }
  for (const char* refused : {"/x", "/", "/version"}) {
    SCOPED_TRACE(refused);
    ScratchDirectory dir;
    dir.Write("KENWALLO.LOG", kLog);
    RunOptions options;
    options.arguments = {refused};
    const RunResult result = RunDalvecor(dir, options);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.standard_error, "dalvecor: unrecognized option '" + std::string(refused) +
                                         "'\nTry 'dalvecor --help' for more information.\n");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"KENWALLO.LOG"});
  }
}

}  // namespace
}  // namespace dalvecor::e2e
