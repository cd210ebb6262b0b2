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

  [[noreturn]] virtual void Exit(int status) = 0;
};

}  // namespace dalvecor::platform

#endif  // DALVECOR_RUNTIME_PLATFORM_PROCESS_H_
