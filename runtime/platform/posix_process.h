// PosixProcess: the environment of this process, its run lock, its
// termination signals and its exit.
//
// The run lock is an flock(2) on a read-only descriptor of the current
// directory and one on the lock file DALVECOR.LCK beside the history, not on
// the history file: the history may not exist yet, and a lock on the file
// would go with every close of it. The lock file serves where the directory
// may be written and searched but not read (mode 0300), the directory where
// the lock file cannot be made.
#ifndef DALVECOR_RUNTIME_PLATFORM_POSIX_PROCESS_H_
#define DALVECOR_RUNTIME_PLATFORM_POSIX_PROCESS_H_

#include "runtime/platform/process.h"

namespace dalvecor::platform {

// What a run needs of the process before anything else: /dev/null on each of
// descriptors 0, 1 and 2 that is closed, so that no file of the program takes
// its place, and SIGPIPE and SIGXFSZ ignored, so that a write into a pipe
// nobody reads or past the file-size limit fails instead of ending the run.
// Makes no allocation; call it first thing in main.
void PrepareProcess();

// The termination signals held while a file is open for appending.
std::vector<int> HeldTerminationSignals();

class PosixProcess : public Process {
 public:
  ~PosixProcess() override;
  std::vector<std::string> Environment() override;
  RunLockResult LockRun(const std::function<void()>& on_long_wait) override;
  void UnlockRun() override;
  void HoldTerminationSignals() override;
  void ReleaseTerminationSignals() override;
  bool TerminationSignalPending() override;
  [[noreturn]] void Exit(int status) override;

 private:
  int directory_lock_ = -1;
  int file_lock_ = -1;
};

}  // namespace dalvecor::platform

#endif  // DALVECOR_RUNTIME_PLATFORM_POSIX_PROCESS_H_
