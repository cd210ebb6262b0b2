// The signals held while a file is open for appending: every one that ends
// the process without a fault behind it, and none of the faults' own, whose
// default action must stay at hand; SIGPIPE and SIGXFSZ are ignored instead.
// What a hold does with real signals runs in a child process of its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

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

// Two signals during one hold: the first one names the exit status, as it
// would have ended the process had nothing held it. SIGTERM comes first
// although the host would deliver the lower SIGUSR1 first of two pending.
TEST(HeldSignalsTest, TheFirstOfTwoHeldSignalsEndsTheProcessAtTheRelease) {
  EXPECT_EXIT(
      {
        PosixProcess process;
        process.HoldTerminationSignals();
        ::raise(SIGTERM);
        ::raise(SIGUSR1);
        if (!process.TerminationSignalPending()) ::_exit(2);
        process.ReleaseTerminationSignals();
        ::_exit(3);  // not reached: the release ends the process
      },
      ::testing::KilledBySignal(SIGTERM), "");
}

// A signal ignored when the program started (nohup) is neither held nor
// given its default action by the release: it stays ignored.
TEST(HeldSignalsTest, ASignalIgnoredAtStartStaysIgnoredThroughHoldAndRelease) {
  EXPECT_EXIT(
      {
        ::signal(SIGHUP, SIG_IGN);
        PosixProcess process;
        process.HoldTerminationSignals();
        ::raise(SIGHUP);
        if (process.TerminationSignalPending()) ::_exit(2);
        process.ReleaseTerminationSignals();
        ::raise(SIGHUP);
        process.HoldTerminationSignals();
        ::raise(SIGHUP);
        process.ReleaseTerminationSignals();
        ::_exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace dalvecor::platform
