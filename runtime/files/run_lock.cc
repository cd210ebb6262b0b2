#include "runtime/files/run_lock.h"

namespace dalvecor {

void RunLock::Take() noexcept {
  if (asked_) return;
  asked_ = true;
  platform::Console& console = console_;
  // The lambda fits in the function's own storage: taking the lock makes no
  // allocation that could fail.
  process_.LockRun([&console] { console.WriteStandardError(kWaitingMessage); });
}

void RunLock::Release() noexcept {
  if (!asked_) return;
  asked_ = false;
  process_.UnlockRun();
}

}  // namespace dalvecor
