// Process: the environment the program was started with, and its end.
#ifndef DALVECOR_RUNTIME_PLATFORM_PROCESS_H_
#define DALVECOR_RUNTIME_PLATFORM_PROCESS_H_

#include <string>
#include <vector>

namespace dalvecor::platform {

class Process {
 public:
  virtual ~Process() = default;

  // Every entry as "NAME=value", in the order the host keeps them.
  virtual std::vector<std::string> Environment() = 0;

  // A termination signal (interrupt, terminate, hang-up) that arrives between
  // Hold and Release waits; at Release its default action is restored and it
  // is raised again, so the exit status still names it. Outside a hold it
  // acts at once. Holds do not nest: the caller counts.
  virtual void HoldTerminationSignals() = 0;
  virtual void ReleaseTerminationSignals() = 0;

  [[noreturn]] virtual void Exit(int status) = 0;
};

}  // namespace dalvecor::platform

#endif  // DALVECOR_RUNTIME_PLATFORM_PROCESS_H_
