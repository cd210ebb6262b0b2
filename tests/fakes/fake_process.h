// FakeProcess: a settable environment; Exit unwinds instead of ending the test.
// Holds and releases of termination signals, and takes and releases of the
// run lock, are counted and, for tests that line them up with other calls,
// reported as they happen. A test can make the lock wait long or be refused.
#ifndef DALVECOR_TESTS_FAKES_FAKE_PROCESS_H_
#define DALVECOR_TESTS_FAKES_FAKE_PROCESS_H_

#include <functional>
#include <string>
#include <vector>

#include "runtime/platform/process.h"

namespace dalvecor::fakes {

struct ProcessExited {
  int status;
};

class FakeProcess : public platform::Process {
 public:
  std::vector<std::string> Environment() override { return environment; }
  RunLockResult LockRun(const std::function<void()>& on_long_wait) override {
    ++lock_takes;
    lock_events += "L";
    if (on_lock_event) on_lock_event('L');
    if (lock_waits_long && on_long_wait) on_long_wait();
    return lock_refused ? RunLockResult::kUnlocked : RunLockResult::kLocked;
  }
  void UnlockRun() override {
    ++lock_releases;
    lock_events += "U";
    if (on_lock_event) on_lock_event('U');
  }
  void HoldTerminationSignals() override {
    ++holds;
    signal_events += "H";
    if (on_signal_event) on_signal_event('H');
  }
  void ReleaseTerminationSignals() override {
    ++releases;
    signal_events += "R";
    if (on_signal_event) on_signal_event('R');
  }
  bool TerminationSignalPending() override {
    signal_events += "?";
    return signal_pending;
  }
  [[noreturn]] void Exit(int status) override { throw ProcessExited{status}; }

  std::vector<std::string> environment;
  int holds = 0;
  int releases = 0;
  std::string signal_events;    // H hold, R release, ? a look for a pending one, in order
  bool signal_pending = false;  // a signal came during the hold
  std::function<void(char)> on_signal_event;

  bool lock_waits_long = false;  // another run holds the lock for a while
  bool lock_refused = false;     // the directory cannot be locked
  int lock_takes = 0;
  int lock_releases = 0;
  std::string lock_events;  // L take, U release, in order
  std::function<void(char)> on_lock_event;
};

}  // namespace dalvecor::fakes

#endif  // DALVECOR_TESTS_FAKES_FAKE_PROCESS_H_
