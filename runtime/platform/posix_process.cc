#include "runtime/platform/posix_process.h"

#include <signal.h>
#include <unistd.h>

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

constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP};

// A flag rather than a signal mask: holding and releasing happen around
// every record and cost no host call this way. The handler is installed once.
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
  for (int signal_number : kTerminationSignals) {
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) != 0) continue;
    // A signal the caller chose to ignore stays ignored.
    if (current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    for (int other : kTerminationSignals) sigaddset(&action.sa_mask, other);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal_number, &action, nullptr);
  }
  handlers_installed = true;
}

}  // namespace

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

void PosixProcess::Exit(int status) { std::exit(status); }

}  // namespace dalvecor::platform
