// WindowsProcess: the environment of this process, its run lock, its console
// control events and its exit.
//
// The run lock is a named mutex in the Global\ namespace, named from the
// canonical path of the current directory (the history's directory), so two
// runs that reach one folder by different spellings, a mapped drive or a
// junction still take turns. A byte-range lock on the history would block the
// program's own reads of it, and the file may not exist yet. The mutex is
// this machine's: runs on other machines over a share are not excluded.
//
// Ctrl-C, Ctrl-Break and closing the console window are held while a file is
// open for appending, as termination signals are on a POSIX host; after the
// release the process ends as Windows' default would, with status
// STATUS_CONTROL_C_EXIT.
#ifndef DALVECOR_RUNTIME_PLATFORM_WINDOWS_PROCESS_H_
#define DALVECOR_RUNTIME_PLATFORM_WINDOWS_PROCESS_H_

#include <string>

#include "runtime/platform/process.h"

namespace dalvecor::platform {

// What a run needs of the process before anything else: a drive with no
// medium or a failing device answers the program with an error instead of
// holding the run in a system dialog. Windows hands a closed standard handle
// to no file of the program and has no broken-pipe or file-size signals, so
// nothing else is needed. Makes no allocation; call it first thing in main.
void PrepareProcess();

// The mutex name of a directory's canonical path: "Global\dalvecor-run-"
// and a hash of the path without regard to case. Empty for an empty path.
std::wstring RunLockName(const std::wstring& canonical_directory);

class WindowsProcess : public Process {
 public:
  ~WindowsProcess() override;
  std::vector<std::string> Environment() override;
  RunLockResult LockRun(const std::function<void()>& on_long_wait) override;
  void UnlockRun() override;
  void HoldTerminationSignals() override;
  void ReleaseTerminationSignals() override;
  bool TerminationSignalPending() override;
  [[noreturn]] void Exit(int status) override;

 private:
  void* lock_mutex_ = nullptr;  // a HANDLE while the run lock is held
};

}  // namespace dalvecor::platform

#endif  // DALVECOR_RUNTIME_PLATFORM_WINDOWS_PROCESS_H_
