// FileSystem: the host's file services, as the text-file layer needs them.
//
// Every call answers with a host error number (a POSIX errno value), 0 for
// success, so that "not found" stays apart from "refused" and each can become
// its own run-time error one layer up. Reads and writes are positional: the
// caller keeps the position, the host keeps none. Opening never waits: a FIFO
// with no writer opens at once, and one the host will not open as asked (a
// FIFO with no reader, for writing; a socket) is refused with kSpecialFile.
//
//   Open("KENWALLO.LOG", OpenMode::kRead, &h)   -> 0, or ENOENT, EACCES, ...
//   ReadAt(h, 0, buf, 512, &got)                -> 0 with got == 0 at the end
//   WriteAt(h, 100, "x\r\n", 3, &stored)        -> 0, or ENOSPC with stored < 3
#ifndef DALVECOR_RUNTIME_PLATFORM_FILE_SYSTEM_H_
#define DALVECOR_RUNTIME_PLATFORM_FILE_SYSTEM_H_

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dalvecor::platform {

using FileHandle = int;

enum class OpenMode { kRead, kReadWrite, kWriteOnly };

// Open's refusal of a name that is neither a file nor a directory (a FIFO, a
// socket) and that the host will not open as asked. The host says ENXIO
// there, which elsewhere means a device that is not present; open never
// gives ENOTSUP for the ways the file services open, so it names this.
inline constexpr int kSpecialFile = ENOTSUP;

// What the entry is: only a regular file holds text to read or append to.
enum class FileKind {
  kRegular,
  kDirectory,
  kOther,  // a FIFO, a character or block device, a socket
};

// What tells one file from another, and whether it changed: two names reach
// the same file when device and inode agree.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  FileKind kind = FileKind::kRegular;

  bool SameFile(const FileIdentity& other) const {
    return device == other.device && inode == other.inode;
  }
  bool operator==(const FileIdentity&) const = default;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The names of the entries of the current directory, in any order.
  virtual int ListCurrentDirectory(std::vector<std::string>* names) = 0;

  // Opens an existing file; never creates one.
  virtual int Open(const std::string& name, OpenMode mode, FileHandle* handle) = 0;

  // Creates an empty file with ordinary permissions; EEXIST when it exists.
  virtual int Create(const std::string& name) = 0;

  virtual int ReadAt(FileHandle handle, std::int64_t offset, char* buffer,
                     std::size_t size, std::size_t* got) = 0;

  // A write may store fewer bytes than asked; *stored says how many did.
  virtual int WriteAt(FileHandle handle, std::int64_t offset, const char* bytes,
                      std::size_t size, std::size_t* stored) = 0;

  virtual int Identify(FileHandle handle, FileIdentity* identity) = 0;

  // Identity of a name without opening it (follows symbolic links).
  virtual int IdentifyName(const std::string& name, FileIdentity* identity) = 0;

  // Forces what was written to the file onto the medium.
  virtual int Sync(FileHandle handle) = 0;

  virtual int Close(FileHandle handle) = 0;
};

}  // namespace dalvecor::platform

#endif  // DALVECOR_RUNTIME_PLATFORM_FILE_SYSTEM_H_
