// FakeProcess: a settable environment; Exit unwinds instead of ending the test.
// Holds and releases of termination signals are counted and, for tests that
// line them up with other calls, reported as they happen.
#ifndef DALVECOR_TESTS_FAKES_FAKE_PROCESS_H_
#define DALVECOR_TESTS_FAKES_FAKE_PROCESS_H_

#include <functional>
#include <string>
#include <vector>

#include "runtime/platform/process.h"

namespace dalvecor::testing {

struct ProcessExited {
  int status;
};

class FakeProcess : public platform::Process {
 public:
  std::vector<std::string> Environment() override { return environment; }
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
  [[noreturn]] void Exit(int status) override { throw ProcessExited{status}; }

  std::vector<std::string> environment;
  int holds = 0;
  int releases = 0;
  std::string signal_events;  // H hold, R release, in order
  std::function<void(char)> on_signal_event;
};

}  // namespace dalvecor::testing

#endif  // DALVECOR_TESTS_FAKES_FAKE_PROCESS_H_
