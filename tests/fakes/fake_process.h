// FakeProcess: a settable environment; Exit unwinds instead of ending the test.
#ifndef DALVECOR_TESTS_FAKES_FAKE_PROCESS_H_
#define DALVECOR_TESTS_FAKES_FAKE_PROCESS_H_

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
  [[noreturn]] void Exit(int status) override { throw ProcessExited{status}; }

  std::vector<std::string> environment;
};

}  // namespace dalvecor::testing

#endif  // DALVECOR_TESTS_FAKES_FAKE_PROCESS_H_
