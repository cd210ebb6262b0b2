/*
 * Runs the program under test as a child process in a scratch directory and gives back what it
 * printed and how it ended. ProgramCommand and ProgramEnvironment settle what is executed, Start
 * forks it with pipes on its standard descriptors, CollectAll moves the bytes for all started
 * children in one poll loop, and Reap records the exit status or the signal. Which program runs,
 * and through which launcher, is read from the environment once and kept for the whole test
 * process. Companion runs a helper beside the tests, and HeldRunLock uses one to hold the run lock
 * when the program is a Windows one; elsewhere it locks the directory itself.
 */
#include "tests/e2e/program_runner.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#if DALVECOR_HAVE_FORKPTY
#include <pty.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

namespace dalvecor::e2e {
namespace {

// Deletes depth first, since rmdir takes only an empty directory. Errors are ignored, so a path
// that is already gone does no harm.
void RemoveTree(const std::string& path) {
  if (DIR* dir = ::opendir(path.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      const std::string child = path + "/" + name;
      struct stat st {};
      // lstat, not stat: a symbolic link to a directory is unlinked as a link, and the tree it
      // points to is left alone. A real subdirectory gets mode 0700 first, or one that a test made
      // unreadable could not be emptied.
      if (::lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        ::chmod(child.c_str(), 0700);
        RemoveTree(child);
      } else {
        ::unlink(child.c_str());
      }
    }
    ::closedir(dir);
  }
  ::rmdir(path.c_str());
}

}  // namespace

ScratchDirectory::ScratchDirectory() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp replaces the six X's in place, so the string's own
  // buffer is handed over and then holds the final path.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/dalvecor-e2e-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() { RemoveTree(path_); }

void ScratchDirectory::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(PathOf(name), std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A file that is missing or cannot be opened reads as "", just like an empty one; Exists tells a
// missing file from an empty one.
std::string ScratchDirectory::Read(const std::string& name) const {
  std::ifstream in(PathOf(name), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Uses lstat, so a symbolic link counts as existing even when its target does not.
bool ScratchDirectory::Exists(const std::string& name) const {
  struct stat st {};
  return ::lstat(PathOf(name).c_str(), &st) == 0;
}

std::vector<std::string> ScratchDirectory::Names() const {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(path_.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != ".." && name != kRunLockFile) names.push_back(name);
    }
    ::closedir(dir);
  }
  // readdir gives names in no fixed order; sorting lets tests compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// Walks line by line; each must start with the ten bytes "dalvecor: " and end in a line feed, so a
// last line cut short gives false. Empty text gives true, so a caller that expects a message must
// also check that there is one.
bool OnlyProgramLines(const std::string& standard_error) {
  for (std::size_t at = 0; at < standard_error.size();) {
    const std::size_t end = standard_error.find('\n', at);
    if (end == std::string::npos || standard_error.compare(at, 10, "dalvecor: ") != 0) {
      return false;
    }
    at = end + 1;
  }
  return true;
}

bool TerminalsAvailable() { return DALVECOR_HAVE_FORKPTY != 0; }

// Like fork, gives 0 in the child, the child's pid in the parent and -1 on failure. Built without
// forkpty it always gives -1 and leaves `master` unset, so callers ask TerminalsAvailable first.
int ForkOnTerminal(int* master) {
#if DALVECOR_HAVE_FORKPTY
  return ::forkpty(master, nullptr, nullptr, nullptr);
#else
  (void)master;
  return -1;
#endif
}

std::string FakeTimeLibrary() {
  // Found when the tests were configured; "" when libfaketime is not installed.
  const std::string library = DALVECOR_FAKETIME_LIBRARY;
  return !library.empty() && ::access(library.c_str(), R_OK) == 0 ? library : "";
}

namespace {

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

const std::string& Launcher() {
  static const std::string launcher = EnvironmentValue("DALVECOR_E2E_LAUNCHER");
  return launcher;
}

const std::string& ProgramUnderTest() {
  static const std::string program = [] {
    const std::string chosen = EnvironmentValue("DALVECOR_E2E_PROGRAM");
    // DALVECOR_E2E_PROGRAM counts only together with a launcher; without one the built binary is
    // tested whatever that variable says.
    return Launcher().empty() || chosen.empty() ? std::string(DALVECOR_BINARY) : chosen;
  }();
  return program;
}

// Both modes are needed: mkdtemp makes the directory with mode 0700, so another user could not
// reach even an executable file inside it.
std::string CopyProgramForEveryUser(ScratchDirectory& bin) {
  std::ifstream built(ProgramUnderTest(), std::ios::binary);
  std::ostringstream bytes;
  bytes << built.rdbuf();
  if (!built) throw std::runtime_error("cannot read " + ProgramUnderTest());
  bin.Write("dalvecor", bytes.str());
  if (::chmod(bin.PathOf("dalvecor").c_str(), 0755) != 0 ||
      ::chmod(bin.path().c_str(), 0755) != 0) {
    throw std::runtime_error("cannot let every user run " + bin.PathOf("dalvecor"));
  }
  return bin.PathOf("dalvecor");
}

bool TestsWindowsProgram() {
  static const bool windows = !Launcher().empty() && ProgramUnderTest().ends_with(".exe");
  return windows;
}

// The launcher, if there is one, goes in front of a given `program` too, so helpers built for the
// same target also run. An empty `program` stands for the program under test.
std::vector<std::string> ProgramCommand(const std::string& program) {
  std::vector<std::string> command;
  if (!Launcher().empty()) command.push_back(Launcher());
  command.push_back(program.empty() ? ProgramUnderTest() : program);
  return command;
}

std::vector<std::string> ProgramEnvironment(const RunOptions& options) {
  // The list starts from fixed values instead of the test process's environment, so the caller's
  // locale, time zone or preloads do not change a run.
  std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "TZ=UTC", "TERM=xterm"};
  const std::string faketime = FakeTimeLibrary();
  // An empty frozen_time asks for the real clock. Without the clock library the run also gets the
  // real clock, and nothing here reports it.
  if (!options.frozen_time.empty() && !faketime.empty()) {
    environment.push_back("LD_PRELOAD=" + faketime);
    environment.push_back("FAKETIME=" + options.frozen_time);
    environment.push_back("FAKETIME_DONT_FAKE_MONOTONIC=1");
    environment.push_back("FAKETIME_NO_CACHE=1");
    // Under wine the frozen clock reaches GetLocalTime only when the clock
    // library leaves file times alone.
    if (TestsWindowsProgram()) environment.push_back("NO_FAKE_STAT=1");
  }
  // The clock library is preloaded ahead of a sanitizer's runtime.
  environment.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
  // Sanitizer builds keep their settings.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name))
      environment.push_back(std::string(name) + "=" + value);
  }
  for (const auto& entry : options.extra_environment) environment.push_back(entry);
  return environment;
}

namespace {

// One started program: what is still to feed it and to read from it.
struct Child {
  pid_t pid = -1;
  // The parent's pipe ends; -1 means closed. Once all three are -1 the child is ready to be
  // reaped.
  int out = -1, err = -1, in = -1;
  std::string input;
  // How many bytes of `input` are already written; the next write starts there.
  std::size_t fed = 0;
  bool has_deadline = false;
  std::chrono::steady_clock::time_point deadline;
  bool ended = false;
  RunResult result;
};

// Resets the descriptor to -1, so a second call does nothing and cannot close an unrelated file
// that has since been given the same number.
void CloseIf(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The NUL-ended array of pointers that execve takes, over `strings`; valid
// while they live unchanged. Made before fork: the child may not allocate.
std::vector<char*> ExecPointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Starts one run and returns without waiting for it. Failures in the child before the program runs
// show up as exit statuses: 125 for a pipe or a limit, 126 for the directory, 127 for the exec.
Child Start(const ScratchDirectory& directory, const RunOptions& options) {
  ::signal(SIGPIPE, SIG_IGN);  // a program that stops reading its input is no test failure
  int out_pipe[2], err_pipe[2], in_pipe[2];
  // Close-on-exec matters when several children run together: a later child that kept an earlier
  // one's pipe ends would hold back the end of file on them. dup2 clears the flag on the copies at
  // 0 to 2, so those survive the exec.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0 ||
      ::pipe2(in_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }

  std::vector<std::string> environment = ProgramEnvironment(options);

  // The order is prefix, launcher, program, arguments. The first entry is what execve runs, and it
  // does no PATH search, so it has to be a path.
  std::vector<std::string> arguments = options.command_prefix;
  for (const auto& part : ProgramCommand(options.program)) arguments.push_back(part);
  for (const auto& a : options.arguments) arguments.push_back(a);
  std::vector<char*> argv = ExecPointers(arguments);
  std::vector<char*> envp = ExecPointers(environment);

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    ::setsid();  // no controlling terminal
    ::dup2(in_pipe[0], 0);
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    // Replaces standard output with a pipe whose read end is already closed, so writes there fail
    // with EPIPE or raise SIGPIPE. The parent's own pipe then sees only an end of file, and
    // standard_output stays empty.
    if (options.standard_output_reader_gone) {
      int gone[2];
      if (::pipe(gone) != 0) ::_exit(125);
      ::close(gone[0]);
      ::dup2(gone[1], 1);
      ::close(gone[1]);
    }
    // Closed only after the dup2 calls, which would otherwise fill these numbers again.
    if (options.close_standard_input) ::close(0);
    if (options.close_standard_output) ::close(1);
    if (options.close_standard_error) ::close(2);
    for (const auto& limit : options.resource_limits) {
      // Soft and hard limit are the same, so an unprivileged program cannot raise its limit again.
      // Limits survive the exec and so already bind the loading of the program.
      const rlimit value = {static_cast<rlim_t>(limit.value), static_cast<rlim_t>(limit.value)};
      if (::setrlimit(limit.resource, &value) != 0) ::_exit(125);
    }
    // The test process may have SIGPIPE ignored: the program starts as from a shell.
    ::signal(SIGPIPE, SIG_DFL);
    // The directory changes before the exec, so a relative program path would be looked up inside
    // the scratch directory.
    if (::chdir(directory.path().c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);

  Child child;
  child.pid = pid;
  child.out = out_pipe[0];
  child.err = err_pipe[0];
  child.in = in_pipe[1];
  child.input = options.standard_input;
  // With nothing to feed, the write end is closed at once and the program reads an end of file
  // instead of waiting for input.
  if (child.input.empty()) CloseIf(child.in);
  if (options.timeout_seconds > 0) {
    child.has_deadline = true;
    child.deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
  }
  return child;
}

void Reap(Child& child) {
  int status = 0;
  // A child that has closed its outputs may still run: its deadline holds
  // until it has ended.
  for (;;) {
    // With a deadline the wait is polled every 5 ms; without one it blocks. So a result of 0 below
    // implies that a deadline is set.
    const pid_t reaped = ::waitpid(child.pid, &status, child.has_deadline ? WNOHANG : 0);
    if (reaped == child.pid) break;
    if (reaped < 0 && errno != EINTR) break;
    if (reaped == 0 && std::chrono::steady_clock::now() >= child.deadline) {
      ::kill(child.pid, SIGKILL);
      child.result.timed_out = true;
      // After SIGKILL the child is certain to end, so the next turn may block in waitpid to
      // collect it.
      child.has_deadline = false;
    } else if (reaped == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  if (WIFEXITED(status)) child.result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) child.result.signal = WTERMSIG(status);
  child.ended = true;
}

// Feeds and reads every child until each has closed its outputs (or been
// killed at its deadline), then reaps them.
void CollectAll(std::vector<Child>& children) {
  for (;;) {
    std::vector<pollfd> fds;
    std::vector<std::pair<Child*, int*>> owners;
    auto now = std::chrono::steady_clock::now();
    // -1 makes poll wait without limit; it stays so when no remaining child has a deadline.
    int wait_ms = -1;
    for (Child& child : children) {
      if (child.ended) continue;
      if (child.out < 0 && child.err < 0 && child.in < 0) {
        Reap(child);
        continue;
      }
      if (child.has_deadline) {
        if (now >= child.deadline) {
          ::kill(child.pid, SIGKILL);
          child.result.timed_out = true;
          CloseIf(child.out);
          CloseIf(child.err);
          CloseIf(child.in);
          Reap(child);
          continue;
        }
        // The conversion drops fractions, so 1 ms is added: with 0.4 ms left the wait is 1 ms, not
        // 0, and the loop does not spin until the deadline passes.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(child.deadline - now).count() + 1;
        if (wait_ms < 0 || left < wait_ms) wait_ms = static_cast<int>(left);
      }
      // Both outputs are watched together: a child that filled one pipe while only the other was
      // being read would stall.
      for (int* fd : {&child.out, &child.err}) {
        if (*fd < 0) continue;
        fds.push_back({*fd, POLLIN, 0});
        owners.emplace_back(&child, fd);
      }
      if (child.in >= 0) {
        fds.push_back({child.in, POLLOUT, 0});
        owners.emplace_back(&child, &child.in);
      }
    }
    if (fds.empty()) {
      bool all_ended = true;
      for (const Child& child : children) all_ended = all_ended && child.ended;
      if (all_ended) return;
      continue;
    }
    if (::poll(fds.data(), fds.size(), wait_ms) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      Child& child = *owners[i].first;
      int& fd = *owners[i].second;
      // Tests for any event, not just POLLIN: a hang-up may arrive alone, and the read that
      // follows then gives 0 and closes the descriptor.
      if (fds[i].revents == 0 || fd < 0) continue;
      if (&fd == &child.in) {
        const ssize_t n =
            ::write(fd, child.input.data() + child.fed, child.input.size() - child.fed);
        if (n > 0) child.fed += static_cast<std::size_t>(n);
        // Closing after the last byte gives the program its end of file. A failed write, such as
        // EPIPE from a program that stopped reading, just ends the feeding.
        if (n <= 0 || child.fed == child.input.size()) CloseIf(fd);
        continue;
      }
      char buffer[4096];
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        CloseIf(fd);
      } else {
        (&fd == &child.out ? child.result.standard_output : child.result.standard_error)
            .append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
}

}  // namespace

// Starts `command` in the directory on the real clock, with its input and output on pipes and its
// standard error discarded where /dev/null opens.
Companion::Companion(const ScratchDirectory& directory, const std::vector<std::string>& command) {
  ::signal(SIGPIPE, SIG_IGN);
  int out_pipe[2], in_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(in_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  RunOptions defaults;
  defaults.frozen_time = "";
  std::vector<std::string> environment = ProgramEnvironment(defaults);
  std::vector<std::string> arguments = command;
  std::vector<char*> argv = ExecPointers(arguments);
  std::vector<char*> envp = ExecPointers(environment);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::setsid();
    ::dup2(in_pipe[0], 0);
    ::dup2(out_pipe[1], 1);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, 2);
    ::signal(SIGPIPE, SIG_DFL);
    if (::chdir(directory.path().c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  pid_ = pid;
  in_ = in_pipe[1];
  out_ = out_pipe[0];
}

Companion::~Companion() { Finish(); }

// Reads one byte at a time, so nothing after the line feed is taken from the pipe. Carriage
// returns are dropped, so "held\r\n" gives "held". A timeout, an error or an end of file before
// the line feed gives "", even if part of a line had come.
std::string Companion::FirstLine(int timeout_seconds) {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  while (out_ >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return "";
    pollfd fd{out_, POLLIN, 0};
    const int ready = ::poll(&fd, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return "";
    char byte;
    const ssize_t n = ::read(out_, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return "";
    if (byte == '\n') break;
    if (byte != '\r') line += byte;
  }
  return line;
}

int Companion::Finish() {
  if (pid_ < 0) return -1;
  // The end of file on its input is the companion's cue to end. The wait below has no time limit,
  // so a command that ignores that cue would block here.
  CloseIf(in_);
  CloseIf(out_);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  // -1 stands for an end by signal, and also for a companion that was already finished.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string WindowsFileHolder() {
  return TestsWindowsProgram() ? EnvironmentValue("DALVECOR_E2E_FILE_HOLDER") : "";
}

// The constructor returns once the outcome is known: the companion has printed "held" or failed
// to, or flock, which waits for any other holder, has returned. held_ tells which.
HeldRunLock::HeldRunLock(const ScratchDirectory& directory) {
  if (TestsWindowsProgram()) {
    std::vector<std::string> command = ProgramCommand(WindowsFileHolder());
    command.push_back("--run-lock");
    companion_ = std::make_unique<Companion>(directory, command);
    held_ = companion_->FirstLine() == "held";
    return;
  }
  // The lock belongs to the open directory, so closing this descriptor releases it. Close-on-exec
  // keeps programs started meanwhile from holding it on.
  descriptor_ = ::open(directory.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  held_ = descriptor_ >= 0 && ::flock(descriptor_, LOCK_EX) == 0;
}

void HeldRunLock::Release() {
  if (companion_) companion_->Finish();
  companion_.reset();
  CloseIf(descriptor_);
  held_ = false;
}

// Returns the pid at once; the caller has to wait for the child. No output is collected and no
// deadline is kept. `ignored` is a signal number, with 0 for none.
int StartDalvecor(const ScratchDirectory& directory, int ignored) {
  std::vector<std::string> environment = ProgramEnvironment(RunOptions{});
  // The program under test, through its launcher when it has one (a cross
  // build's emulator passes the signals on to it).
  std::vector<std::string> command = ProgramCommand();
  std::vector<char*> argv = ExecPointers(command);
  std::vector<char*> envp = ExecPointers(environment);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::setsid();
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
    if (::chdir(directory.path().c_str()) != 0) ::_exit(126);
    // An ignored signal stays ignored across execve, so the program starts with it that way.
    if (ignored != 0) ::signal(ignored, SIG_IGN);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  return pid;
}

RunResult RunDalvecor(const ScratchDirectory& directory, const RunOptions& options) {
  return RunDalvecorTogether(directory, {options}).front();
}

std::vector<RunResult> RunDalvecorTogether(const ScratchDirectory& directory,
                                           const std::vector<RunOptions>& runs) {
  std::vector<Child> children;
  children.reserve(runs.size());
  // All runs are started before any is collected, so they overlap in the same directory. The
  // results keep the order of `runs`.
  for (const RunOptions& options : runs) children.push_back(Start(directory, options));
  CollectAll(children);
  std::vector<RunResult> results;
  for (Child& child : children) results.push_back(std::move(child.result));
  if (TestsWindowsProgram()) {
    for (RunResult& result : results) {
      std::string& text = result.standard_error;
      std::string lf;
      for (std::size_t at = 0; at < text.size(); ++at) {
        // Drops a carriage return only before a line feed, so "a\r\nb" becomes "a\nb" and a lone
        // one stays. Tests can then compare standard error alike for both programs; standard
        // output keeps its bytes.
        if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') continue;
        if (text[at] == '\n' && (at == 0 || text[at - 1] != '\r')) {
          ADD_FAILURE() << "a line on standard error ends in a line feed alone:\n" << text;
        }
        lf += text[at];
      }
      text = lf;
    }
  }
  return results;
}

// Turns each "\n" into "\r\n" for the Windows program. The text must use bare line feeds: "\r\n"
// would become "\r\r\n".
std::string HostLineEnds(const std::string& text) {
  if (!TestsWindowsProgram()) return text;
  std::string ended;
  for (const char byte : text) {
    if (byte == '\n') ended += '\r';
    ended += byte;
  }
  return ended;
}

}  // namespace dalvecor::e2e
