// The signals held while a file is open for appending: every one that ends
// the process without a fault behind it, and none of the faults' own, whose
// default action must stay at hand; SIGPIPE and SIGXFSZ are ignored instead.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <vector>

#include "runtime/platform/posix_process.h"

namespace dalvecor::platform {
namespace {

TEST(HeldSignalsTest, EveryTerminationSignalAndNoFault) {
  const std::vector<int> held = HeldTerminationSignals();
  auto holds = [&held](int signal) { return std::count(held.begin(), held.end(), signal) == 1; };
  std::vector<int> wanted = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGUSR1,
                             SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};
#ifdef SIGPWR
  wanted.push_back(SIGPWR);
#endif
#ifdef SIGIO
  wanted.push_back(SIGIO);
#endif
#ifdef SIGSTKFLT
  wanted.push_back(SIGSTKFLT);
#endif
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) wanted.push_back(signal);
  for (int signal : wanted) EXPECT_TRUE(holds(signal)) << strsignal(signal);
  EXPECT_EQ(held.size(), wanted.size());
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT, SIGPIPE, SIGXFSZ,
                     SIGKILL, SIGSTOP, SIGCHLD}) {
    EXPECT_FALSE(holds(signal)) << strsignal(signal);
  }
}

}  // namespace
}  // namespace dalvecor::platform
