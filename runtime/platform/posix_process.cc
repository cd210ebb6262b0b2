#include "runtime/platform/posix_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace dalvecor::platform {

std::vector<std::string> PosixProcess::Environment() {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    entries.emplace_back(*entry);
  }
  return entries;
}

namespace {

// Every signal whose default action ends the process without a program
// fault behind it. The signals of faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGTRAP, SIGSYS, SIGABRT) are left alone: holding one would only hide a
// fault. SIGPIPE and SIGXFSZ are ignored for the whole run instead.
constexpr int kNamedTerminationSignals[] = {
    SIGHUP,    SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGIO
    SIGIO,
#elif defined(SIGPOLL)
    SIGPOLL,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// Calls visit(signal) for every held signal, named and real-time, without
// allocating.
template <typename Visit>
void ForEachTerminationSignal(Visit visit) {
  for (int signal_number : kNamedTerminationSignals) visit(signal_number);
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    visit(signal_number);
  }
#endif
}

// A flag rather than a signal mask: holding and releasing happen around
// every record and cost no host call this way. The handlers are installed once.
volatile sig_atomic_t holding = 0;
volatile sig_atomic_t held_signal = 0;
bool handlers_installed = false;

// Outside a hold the signal takes its default action at once, as if the
// program had never caught it; inside one it waits for the release.
void OnTerminationSignal(int signal_number) {
  if (holding != 0) {
    if (held_signal == 0) held_signal = signal_number;
    return;
  }
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

void InstallHandlers() {
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  ForEachTerminationSignal([&action](int other) { sigaddset(&action.sa_mask, other); });
  action.sa_flags = SA_RESTART;
  ForEachTerminationSignal([&action](int signal_number) {
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) != 0) return;
    // A signal the caller chose to ignore stays ignored.
    if (current.sa_handler == SIG_IGN) return;
    ::sigaction(signal_number, &action, nullptr);
  });
  handlers_installed = true;
}

double MonotonicSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// How long a run waits before it says that it waits, and between two looks.
constexpr double kLongWaitSeconds = 1.0;
constexpr long kPollNanoseconds = 5'000'000;

}  // namespace

void PrepareProcess() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open gives the lowest free descriptor: this one.
    const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

std::vector<int> HeldTerminationSignals() {
  std::vector<int> signals;
  ForEachTerminationSignal([&signals](int signal_number) { signals.push_back(signal_number); });
  return signals;
}

PosixProcess::~PosixProcess() { UnlockRun(); }

namespace {

// Waits for an exclusive flock on `descriptor`; false when the host has no
// such lock to give there (ENOLCK, EOPNOTSUPP, ...). The wait is said once,
// over both locks of a run.
bool WaitForLock(int descriptor, double start, bool* said,
                 const std::function<void()>& on_long_wait) {
  for (;;) {
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return false;
    if (!*said && MonotonicSeconds() - start >= kLongWaitSeconds) {
      *said = true;
      if (on_long_wait) on_long_wait();
    }
    const timespec pause = {0, kPollNanoseconds};
    ::nanosleep(&pause, nullptr);
  }
}

int OpenLockFile(int flags) {
  // O_NOFOLLOW: a link planted under the lock file's name would have the run
  // create or lock a file elsewhere. O_NONBLOCK: a FIFO there opens at once,
  // and is passed over below.
  constexpr int kAlways = O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
  int descriptor;
  do {
    descriptor = ::open(kRunLockFileName, flags | kAlways, 0666);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

// The lock file, made when missing and never removed: a run that removed it
// could leave the next two runs locking two different files. Any access
// serves for flock, so a lock file another user made and this one may only
// read or only write is locked all the same.
int OpenRunLockFile() {
  int descriptor = OpenLockFile(O_RDWR | O_CREAT);
  if (descriptor < 0 && errno == EACCES) descriptor = OpenLockFile(O_RDONLY);
  if (descriptor < 0 && errno == EACCES) descriptor = OpenLockFile(O_WRONLY);
  if (descriptor < 0) return -1;
  struct stat status;
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return -1;
  }
  return descriptor;
}

}  // namespace

// Every lock the directory offers is taken, always in the same order: the
// directory itself where it can be opened for reading, then the lock file
// where it can be opened or made. Two runs that can take one lock in common
// then take turns, whatever else each of them may not do (read the
// directory, write it), and the fixed order leaves no run waiting for one
// that waits for it.
Process::RunLockResult PosixProcess::LockRun(const std::function<void()>& on_long_wait) {
  if (directory_lock_ >= 0 || file_lock_ >= 0) return RunLockResult::kLocked;
  const double start = MonotonicSeconds();
  bool said = false;
  int directory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0 && !WaitForLock(directory, start, &said, on_long_wait)) {
    ::close(directory);
    directory = -1;
  }
  int file = OpenRunLockFile();
  if (file >= 0 && !WaitForLock(file, start, &said, on_long_wait)) {
    ::close(file);
    file = -1;
  }
  directory_lock_ = directory;
  file_lock_ = file;
  return directory >= 0 || file >= 0 ? RunLockResult::kLocked : RunLockResult::kUnlocked;
}

void PosixProcess::UnlockRun() {
  // Closing a descriptor drops its lock; the lock file stays.
  for (int* lock : {&file_lock_, &directory_lock_}) {
    if (*lock < 0) continue;
    ::close(*lock);
    *lock = -1;
  }
}

void PosixProcess::HoldTerminationSignals() {
  if (!handlers_installed) InstallHandlers();
  holding = 1;
}

void PosixProcess::ReleaseTerminationSignals() {
  holding = 0;
  const int signal_number = held_signal;
  if (signal_number == 0) return;
  held_signal = 0;
  // The default action again, and the signal once more, so that the exit
  // status still names it.
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

bool PosixProcess::TerminationSignalPending() { return held_signal != 0; }

void PosixProcess::Exit(int status) { std::exit(status); }

}  // namespace dalvecor::platform
