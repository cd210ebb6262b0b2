#include "runtime/platform/posix_process.h"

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

void PosixProcess::Exit(int status) { std::exit(status); }

}  // namespace dalvecor::platform
