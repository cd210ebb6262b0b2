#include "runtime/files/run_lock.h"

namespace dalvecor {

void RunLock::Take() noexcept {
  if (asked_) return;
  asked_ = true;
  platform::Console& console = console_;
  // The lambda fits in the function's own storage: taking the lock makes no
  // allocation that could fail.
  const platform::Process::RunLockResult result =
      process_.LockRun([&console] { console.WriteStandardError(kWaitingMessage); });
  if (result == platform::Process::RunLockResult::kUnlocked) {
    console_.WriteStandardError(kUnlockedMessage);
  }
}

void RunLock::Release() noexcept {
  if (!asked_) return;
  asked_ = false;
  process_.UnlockRun();
}

}  // namespace dalvecor
