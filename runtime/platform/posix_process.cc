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

// Blocking, not catching: a signal held this way stays pending with its
// default action, and is delivered the moment it is unblocked.
void MaskTerminationSignals(int how) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  sigprocmask(how, &signals, nullptr);
}

}  // namespace

void PosixProcess::HoldTerminationSignals() { MaskTerminationSignals(SIG_BLOCK); }

void PosixProcess::ReleaseTerminationSignals() { MaskTerminationSignals(SIG_UNBLOCK); }

void PosixProcess::Exit(int status) { std::exit(status); }

}  // namespace dalvecor::platform
