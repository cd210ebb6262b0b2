// Process: the environment the program was started with, and its end.
#ifndef DALVECOR_RUNTIME_PLATFORM_PROCESS_H_
#define DALVECOR_RUNTIME_PLATFORM_PROCESS_H_

#include <functional>
#include <string>
#include <vector>

namespace dalvecor::platform {

inline constexpr const char* kRunLockFileName = "DALVECOR.LCK";

class Process {
 public:
  virtual ~Process() = default;

  // Every entry as "NAME=value", in the order the host keeps them.
  virtual std::vector<std::string> Environment() = 0;

  // The run lock of the history's directory (the current directory): one
  // run at a time holds it, so runs started together take turns with the
  // history instead of writing over each other. Where the host locks a file
  // for it, that file is kRunLockFileName in the directory, made when
  // missing and left in place. LockRun waits for it as long
  // as another run holds it, and calls on_long_wait once when that has taken
  // about a second. Where the host cannot lock the directory the run goes on
  // without it (kUnlocked); nothing here ever fails the run. UnlockRun lets
  // the next run go; it does nothing when the lock is not held.
  enum class RunLockResult { kLocked, kUnlocked };
  virtual RunLockResult LockRun(const std::function<void()>& on_long_wait) = 0;
  virtual void UnlockRun() = 0;

  // A termination signal (interrupt, terminate, hang-up, quit, the user,
  // timer, resource and real-time signals) that arrives between
  // Hold and Release waits; at Release its default action is restored and it
  // is raised again, so the exit status still names it. Outside a hold it
  // acts at once. Holds do not nest: the caller counts.
  virtual void HoldTerminationSignals() = 0;
  virtual void ReleaseTerminationSignals() = 0;
  // A signal has come during the hold and waits for the release.
  virtual bool TerminationSignalPending() = 0;

  [[noreturn]] virtual void Exit(int status) = 0;
};

}  // namespace dalvecor::platform

#endif  // DALVECOR_RUNTIME_PLATFORM_PROCESS_H_
