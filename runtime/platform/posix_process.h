// PosixProcess: the environment of this process, and its exit.
#ifndef DALVECOR_RUNTIME_PLATFORM_POSIX_PROCESS_H_
#define DALVECOR_RUNTIME_PLATFORM_POSIX_PROCESS_H_

#include "runtime/platform/process.h"

namespace dalvecor::platform {

class PosixProcess : public Process {
 public:
  std::vector<std::string> Environment() override;
  void HoldTerminationSignals() override;
  void ReleaseTerminationSignals() override;
  [[noreturn]] void Exit(int status) override;
};

}  // namespace dalvecor::platform

#endif  // DALVECOR_RUNTIME_PLATFORM_POSIX_PROCESS_H_
