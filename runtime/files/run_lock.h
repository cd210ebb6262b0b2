// RunLock: one run at a time works with the history in this directory.
//
// Take is called before a run's first previous-total read and holds the run
// lock of the history's directory from then to Release, an end action that
// comes after the files are closed and synced and before any key prompt. It
// is taken once per run, whatever the number of elapsed lines; a run with no
// elapsed line never takes it. A run that has waited about a second says so
// once on standard error:
//   "dalvecor: waiting for another run to finish with DALVECOR.LOG\n"
// Neither ever raises: where the host has no lock to give at all, the run
// goes on unlocked and says so once on standard error:
//   "dalvecor: no run lock can be had for DALVECOR.LOG here; this run goes on unlocked\n"
#ifndef DALVECOR_RUNTIME_FILES_RUN_LOCK_H_
#define DALVECOR_RUNTIME_FILES_RUN_LOCK_H_

#include <string_view>

#include "runtime/platform/console.h"
#include "runtime/platform/process.h"

namespace dalvecor {

inline constexpr std::string_view kWaitingMessage =
    "dalvecor: waiting for another run to finish with DALVECOR.LOG\n";

inline constexpr std::string_view kUnlockedMessage =
    "dalvecor: no run lock can be had for DALVECOR.LOG here; this run goes on unlocked\n";

class RunLock {
 public:
  RunLock(platform::Process& process, platform::Console& console)
      : process_(process), console_(console) {}

  void Take() noexcept;
  void Release() noexcept;

 private:
  platform::Process& process_;
  platform::Console& console_;
  bool asked_ = false;  // Take has been called: the host holds the lock or cannot
};

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_FILES_RUN_LOCK_H_
