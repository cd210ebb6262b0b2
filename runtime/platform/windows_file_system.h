// WindowsFileSystem: the host's file services through CreateFileW, ReadFile,
// WriteFile, GetFileInformationByHandle(Ex), FlushFileBuffers, CloseHandle and
// FindFirstFileW. Names are UTF-8 and converted to UTF-16; Windows matches
// them without regard to case and takes '\', '/' and a drive letter as
// directory parts.
//
// How a file is shared while it is open, as on DOS with SHARE loaded:
// - read: others may read and write it (a log being written by the terminal
//   program is still read);
// - read and write, write only (appending): others may only read it, so no
//   other program writes into a record as it is written;
// - a directory opens for reading (FILE_FLAG_BACKUP_SEMANTICS), so the caller
//   can see what it is and refuse it; for writing it is access denied.
// Reads and writes are positional (an OVERLAPPED offset on a synchronous
// handle): the caller keeps the position. A read at or past the end gives 0
// bytes, not an error.
//
// A file's identity is its volume serial and file index; where the volume
// has 128-bit file ids (ReFS) they are folded to 64 bits, and an index of 0
// (some network and FAT volumes) is an identity the host cannot give.
//
//   Open("KENWALLO.LOG", OpenMode::kRead, &h) -> ok, or kNotFound, kSharingConflict, ...
#ifndef DALVECOR_RUNTIME_PLATFORM_WINDOWS_FILE_SYSTEM_H_
#define DALVECOR_RUNTIME_PLATFORM_WINDOWS_FILE_SYSTEM_H_

#include <cstdint>

#include "runtime/platform/file_system.h"

namespace dalvecor::platform {

// What a Win32 error code means to this program; 0 (ERROR_SUCCESS) is kNone.
HostCondition ConditionOfWin32Error(std::uint32_t code);

// The condition and the host's own words for a Win32 error code.
HostResult ResultOfWin32Error(std::uint32_t code);

class WindowsFileSystem : public FileSystem {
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

#endif  // DALVECOR_RUNTIME_PLATFORM_WINDOWS_FILE_SYSTEM_H_
