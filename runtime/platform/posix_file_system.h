// PosixFileSystem: the host's file services through open, pread, pwrite,
// fstat, stat, fsync, close and opendir. Descriptors are opened close-on-exec,
// without waiting (O_NONBLOCK), so a FIFO never holds the run up; only a
// regular file under another program's lease still waits, as it always did,
// for the holder to let go. Reading opens with O_NOATIME, so that reading
// leaves the access time alone; where the host refuses that (the caller
// does not own the file) it opens as before. A call interrupted by a signal is made again,
// except close, which on this host has let go of the descriptor whatever it
// reports.
//
// Only here does errno appear: ConditionOf turns each into the project's
// words, with strerror's text as the reason.
//
//   Open("KENWALLO.LOG", OpenMode::kRead, &h) -> ok, kNotFound, kAccessDenied, ...
//   WriteAt(h, 0, bytes, 512, &stored)         -> kDiskFull with stored < 512 when
//                                                 the disk filled part-way
#ifndef DALVECOR_RUNTIME_PLATFORM_POSIX_FILE_SYSTEM_H_
#define DALVECOR_RUNTIME_PLATFORM_POSIX_FILE_SYSTEM_H_

#include "runtime/platform/file_system.h"

namespace dalvecor::platform {

// The condition an errno value stands for: ENOENT -> kNotFound, ENOTDIR ->
// kPathNotFound, EACCES -> kAccessDenied, ENOSPC -> kDiskFull, ... and
// kOther for those the file services do not tell apart.
HostCondition ConditionOf(int host_errno);

// ConditionOf(host_errno) with strerror's text of it.
HostResult HostResultOf(int host_errno);

class PosixFileSystem : public FileSystem {
 public:
  HostResult VisitCurrentDirectory(const EntryVisitor& visit) override;
  HostResult Open(const std::string& name, OpenMode mode, FileHandle* handle) override;
  HostResult Create(const std::string& name) override;
  HostResult ReadAt(FileHandle handle, std::int64_t offset, char* buffer, std::size_t size,
                    std::size_t* got) override;
  HostResult WriteAt(FileHandle handle, std::int64_t offset, const char* bytes, std::size_t size,
                     std::size_t* stored) override;
  HostResult Identify(FileHandle handle, FileIdentity* identity) override;
  HostResult IdentifyName(const std::string& name, FileIdentity* identity) override;
  HostResult LookAtEntry(const std::string& name) override;
  HostResult Sync(FileHandle handle) override;
  HostResult Close(FileHandle handle) override;

  HostResult SetLength(FileHandle handle, std::int64_t length) override;
  HostResult RemoveFile(const std::string& name) override;
  HostResult SyncDirectoryOf(const std::string& name) override;
  TimesKept CurrentVolumeTimes() override;
};

}  // namespace dalvecor::platform

#endif  // DALVECOR_RUNTIME_PLATFORM_POSIX_FILE_SYSTEM_H_
