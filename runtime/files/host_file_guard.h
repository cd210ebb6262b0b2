// HostFileGuard: a host file just opened, closed again when what follows
// the opening raises (a refusal, memory running out) before the open-file
// table holds it. Keep() hands it over to the table.
//
//   HostFileGuard guard(file_system, handle);
//   ... checks that may raise: the handle is closed on the way out ...
//   Enter(n, std::move(entry)); guard.Keep();
#ifndef DALVECOR_RUNTIME_FILES_HOST_FILE_GUARD_H_
#define DALVECOR_RUNTIME_FILES_HOST_FILE_GUARD_H_

#include "runtime/platform/file_system.h"

namespace dalvecor {

class HostFileGuard {
 public:
  HostFileGuard(platform::FileSystem& file_system, platform::FileHandle handle)
      : file_system_(file_system), handle_(handle) {}
  HostFileGuard(const HostFileGuard&) = delete;
  HostFileGuard& operator=(const HostFileGuard&) = delete;
  // A failing close is passed over: the error on its way out is the one
  // that counts.
  ~HostFileGuard() {
    if (handle_ != platform::kNoFileHandle) file_system_.Close(handle_);
  }

  void Keep() { handle_ = platform::kNoFileHandle; }
  // Guards `handle` from now on (one opened after the guard was made).
  void Take(platform::FileHandle handle) { handle_ = handle; }

 private:
  platform::FileSystem& file_system_;
  platform::FileHandle handle_;
};

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_FILES_HOST_FILE_GUARD_H_
