// Runs the built dalvecor in a temporary directory, as a user would, and
// collects what it leaves: standard output, standard error, the exit status
// and the files of the directory.
//
// The program runs in a session of its own, with no controlling terminal, so
// that its screen clear never reaches the terminal of whoever runs the tests.
//
// The same cases test the Windows build: with DALVECOR_E2E_LAUNCHER set (the
// Windows build's wine-run) the program is DALVECOR_E2E_PROGRAM
// (dalvecor.exe), started through the launcher. Cases that need what only a
// POSIX host has skip themselves there, with their reason. The Linux builds
// for other architectures run the same way, through their emulator.
#ifndef DALVECOR_TESTS_E2E_PROGRAM_RUNNER_H_
#define DALVECOR_TESTS_E2E_PROGRAM_RUNNER_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace dalvecor::e2e {

struct RunResult {
  std::string standard_output;
  // The Windows program's lines here end in CR LF, and are given with LF
  // alone, as the POSIX program writes them; a line of it that ends in a line
  // feed alone fails the test.
  std::string standard_error;
  int exit_status = -1;    // when it exited
  int signal = 0;          // when a signal ended it
  bool timed_out = false;  // killed (SIGKILL) after RunOptions::timeout_seconds
};

// The file beside the history that the POSIX program locks for its run lock.
inline constexpr const char* kRunLockFile = "DALVECOR.LCK";

class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string PathOf(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  // Sorted, the run lock file aside: a run that locks leaves it in place.
  std::vector<std::string> Names() const;

 private:
  std::string path_;
};

struct RunOptions {
  // "YYYY-MM-DD hh:mm:ss[.ff]" frozen for the run (through libfaketime), TZ=UTC.
  std::string frozen_time = "1995-07-04 13:05:09.49";
  std::vector<std::string> extra_environment;  // NAME=value
  std::vector<std::string> arguments;
  std::string standard_input;               // fed through a pipe
  std::string program;                      // "": the built dalvecor
  std::vector<std::string> command_prefix;  // run through this, e.g. {"/usr/bin/setpriv", ...}

  // The child is killed with SIGKILL when it has not ended by then, and the
  // result says so (timed_out); 0: no limit.
  int timeout_seconds = 60;

  // Standard descriptors the program starts with closed, as `<&- >&- 2>&-`
  // leave them; what it would have written there is not collected.
  bool close_standard_input = false;
  bool close_standard_output = false;
  bool close_standard_error = false;

  // Standard output a pipe whose reader has gone before the program starts.
  bool standard_output_reader_gone = false;

  // Limits set in the child before the program starts (setrlimit), as
  // `ulimit -v` or `ulimit -f` would: soft and hard both.
  struct ResourceLimit {
    int resource;              // RLIMIT_AS, RLIMIT_FSIZE, ...
    unsigned long long value;  // bytes
  };
  std::vector<ResourceLimit> resource_limits;
};

// The launcher that starts the program under test, from
// DALVECOR_E2E_LAUNCHER: "" for the built program itself.
const std::string& Launcher();

// Whether the program under test is the Windows build (dalvecor.exe through
// wine-run); a Linux build for another architecture also runs through a
// launcher (an emulator), and is a POSIX program like the built one.
bool TestsWindowsProgram();

// `text` with its lines ended as the program under test ends the lines of
// its help and version: CR LF for the Windows program, LF otherwise.
std::string HostLineEnds(const std::string& text);

// The program under test, from DALVECOR_E2E_PROGRAM when a launcher starts
// it, else the built dalvecor.
const std::string& ProgramUnderTest();

// Copies the program under test into `bin` as "dalvecor", where every user
// may run it (the file and the directory 0755), wherever the build lives:
// for the runs as another user. Gives the copy's path; throws when the
// program cannot be copied.
std::string CopyProgramForEveryUser(ScratchDirectory& bin);

// The command that starts `program` ("" for the program under test): the
// launcher, if any, then the program.
std::vector<std::string> ProgramCommand(const std::string& program = "");

// The environment a run gets: PATH, TZ, TERM, the frozen clock, the
// sanitizers' settings, then the extra entries.
std::vector<std::string> ProgramEnvironment(const RunOptions& options);

// Runs the program with the directory as its current directory.
RunResult RunDalvecor(const ScratchDirectory& directory, const RunOptions& options = {});

// Starts the program in `directory` and leaves it running, with nothing to
// read and nowhere to write but its files; `ignored`, when set, is a signal
// it starts with ignored, as under nohup. Gives its process id, for the
// caller to signal and wait for.
int StartDalvecor(const ScratchDirectory& directory, int ignored = 0);

// Starts every run at once, each with the directory as its current
// directory, and collects them all together; the results keep the order of
// the options.
std::vector<RunResult> RunDalvecorTogether(const ScratchDirectory& directory,
                                           const std::vector<RunOptions>& runs);

// Another program that runs beside the program under test: started in a
// directory with its standard streams on pipes, it says a line once it is
// ready; it ends when its standard input does (Finish closes it and waits).
class Companion {
 public:
  Companion(const ScratchDirectory& directory, const std::vector<std::string>& command);
  ~Companion();
  Companion(const Companion&) = delete;
  Companion& operator=(const Companion&) = delete;

  // The first line it writes, without its line end ("" if it ended first
  // or wrote nothing within `timeout_seconds`).
  std::string FirstLine(int timeout_seconds = 60);
  // Closes its standard input and waits for it: its exit status, -1 if a
  // signal ended it.
  int Finish();

 private:
  int pid_ = -1;
  int in_ = -1;
  int out_ = -1;
};

// The run lock of `directory`, held as another run would hold it until
// Release (or the end of its scope): an flock on the directory for the
// POSIX program, the Windows program's own lock taken by a companion for the
// Windows one.
class HeldRunLock {
 public:
  explicit HeldRunLock(const ScratchDirectory& directory);
  ~HeldRunLock() { Release(); }
  HeldRunLock(const HeldRunLock&) = delete;
  HeldRunLock& operator=(const HeldRunLock&) = delete;

  bool held() const { return held_; }
  void Release();

 private:
  bool held_ = false;
  int descriptor_ = -1;
  std::unique_ptr<Companion> companion_;
};

// The Windows file holder (DALVECOR_E2E_FILE_HOLDER): "" when the Windows
// program is not under test.
std::string WindowsFileHolder();

// The path of the libfaketime preload library, or "" when it is missing.
std::string FakeTimeLibrary();

// Standard error holds only the program's own lines, each "dalvecor: ...";
// their words are pinned in diagnostics_e2e_test.cc.
bool OnlyProgramLines(const std::string& standard_error);

// A child process on a new pseudo-terminal, as forkpty makes it: gives the
// child's pid (0 in the child) and the terminal's master side, or -1 where
// the build found no forkpty (then TerminalsAvailable() is false and the
// terminal cases skip).
bool TerminalsAvailable();
int ForkOnTerminal(int* master);

// Bytes written as in the test tables: CR LF shorthand.
inline std::string Crlf(const std::string& line) { return line + "\r\n"; }

}  // namespace dalvecor::e2e

#endif  // DALVECOR_TESTS_E2E_PROGRAM_RUNNER_H_
