// PosixFileSystem: the host's file services through open, pread, pwrite,
// fstat, stat, fsync, close and opendir. Descriptors are opened close-on-exec,
// without waiting (O_NONBLOCK), so a FIFO never holds the run up; only a
// regular file under another program's lease still waits, as it always did,
// for the holder to let go. A call interrupted by a signal is made again,
// except close, which on this host has let go of the descriptor whatever it
// reports.
//
//   Open("KENWALLO.LOG", OpenMode::kRead, &h) -> 0, ENOENT, EACCES, ...
//   WriteAt(h, 0, bytes, 512, &stored)         -> ENOSPC with stored < 512 when
//                                                 the disk filled part-way
#ifndef DALVECOR_RUNTIME_PLATFORM_POSIX_FILE_SYSTEM_H_
#define DALVECOR_RUNTIME_PLATFORM_POSIX_FILE_SYSTEM_H_

#include "runtime/platform/file_system.h"

namespace dalvecor::platform {

class PosixFileSystem : public FileSystem {
 public:
  int ListCurrentDirectory(std::vector<std::string>* names) override;
  int Open(const std::string& name, OpenMode mode, FileHandle* handle) override;
  int Create(const std::string& name) override;
  int ReadAt(FileHandle handle, std::int64_t offset, char* buffer, std::size_t size,
             std::size_t* got) override;
  int WriteAt(FileHandle handle, std::int64_t offset, const char* bytes, std::size_t size,
              std::size_t* stored) override;
  int Identify(FileHandle handle, FileIdentity* identity) override;
  int IdentifyName(const std::string& name, FileIdentity* identity) override;
  int Sync(FileHandle handle) override;
  int Close(FileHandle handle) override;
};

}  // namespace dalvecor::platform

#endif  // DALVECOR_RUNTIME_PLATFORM_POSIX_FILE_SYSTEM_H_
