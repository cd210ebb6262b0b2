// FileSystem: the host's file services, as the text-file layer needs them.
//
// Every call answers with a HostResult: a condition in this project's own
// words (kNone for success) and the host's own text of the reason, so that
// "not found" stays apart from "refused" and each can become its own
// run-time error one layer up, whatever the host. Reads and writes are
// positional: the caller keeps the position, the host keeps none. Opening
// never waits: a FIFO with no writer opens at once, and one the host will not
// open as asked (a FIFO with no reader, for writing; a socket) is refused
// with kNotRegularFile.
//
//   Open("KENWALLO.LOG", OpenMode::kRead, &h)  -> ok, or kNotFound, kAccessDenied, ...
//   ReadAt(h, 0, buf, 512, &got)               -> ok with got == 0 at the end
//   WriteAt(h, 100, "x\r\n", 3, &stored)       -> ok, or kDiskFull with stored < 3
#ifndef DALVECOR_RUNTIME_PLATFORM_FILE_SYSTEM_H_
#define DALVECOR_RUNTIME_PLATFORM_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dalvecor::platform {

// Opaque: a POSIX descriptor or a Windows HANDLE fits in it.
enum class FileHandle : std::intptr_t {};
inline constexpr FileHandle kNoFileHandle{-1};

enum class OpenMode { kRead, kReadWrite, kWriteOnly };

// What the host said, in this project's words.
enum class HostCondition {
  kNone,               // success
  kNotFound,           // the entry does not exist
  kPathNotFound,       // a directory of the path is missing or is not a directory
  kAccessDenied,       // the host refuses this kind of access to the entry
  kSharingConflict,    // another program holds the file: a sharing or lock conflict
  kWriteProtected,     // the medium takes no writes
  kDiskFull,           // no room left on the medium or in the quota
  kFileTooLarge,       // the file may grow no more
  kDeviceUnavailable,  // the device is not there
  kNotReady,           // the drive holds no medium
  kMediaError,         // the medium cannot be read as it is
  kDeviceIoError,      // any other failure of the device
  kWriteFault,         // the device failed to write (a report some hosts have)
  kAlreadyExists,      // creating: the entry is there already
  kNotRegularFile,     // a directory, or a special file the host will not open as asked
  kOutOfMemory,        // the host had no memory for the call
  kOther,              // anything else: no free handle, a name too long, ...
};

struct HostResult {
  HostCondition condition = HostCondition::kNone;
  std::string reason;  // the host's own words, e.g. "Permission denied"; empty on success

  HostResult() = default;
  HostResult(HostCondition c, std::string why) : condition(c), reason(std::move(why)) {}
  bool ok() const { return condition == HostCondition::kNone; }
  explicit operator bool() const { return ok(); }
};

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

  // An inode of 0: the host cannot tell this file apart from others (some
  // network and FAT volumes give no file index). It is then the same file as
  // nothing: a read resumes over it only where the bytes the run left are
  // still its last bytes, and the link check goes by name alone.
  bool Known() const { return inode != 0; }
  bool SameFile(const FileIdentity& other) const {
    return Known() && device == other.device && inode == other.inode;
  }
  bool operator==(const FileIdentity& other) const {
    return SameFile(other) && size == other.size && modified_ns == other.modified_ns &&
           changed_ns == other.changed_ns && kind == other.kind;
  }
};

// Where the directory part of a name ends: the position of its last
// separator, or npos for an entry of the current directory. "/" on every
// host; on Windows "\" too, and a drive letter's colon ("A:X.LOG").
inline std::size_t LastDirectorySeparator(std::string_view name) {
#ifdef _WIN32
  const std::size_t at = name.find_last_of("/\\");
  if (at != std::string_view::npos) return at;
  if (name.size() >= 2 && name[1] == ':') return 1;
  return std::string_view::npos;
#else
  return name.rfind('/');
#endif
}

// --- Links in shared directories ---
// In a directory that users other than the one running may write (its group
// or others may; another user than root owns it and may; a sticky bit does
// not count), Open refuses an entry that is a symbolic link the user running
// does not own: kAccessDenied, with this reason. Elsewhere, and for this
// user's own links, links are followed. Create never follows a link.
//   Open("DALVECOR.LOG" -> /etc/crontab, planted by another user in /tmp)
//     -> kAccessDenied, kSharedDirectoryLinkReason
inline constexpr const char* kSharedDirectoryLinkReason =
    "it is a link in a shared directory, and another user owns it";

// How finely the volume that holds the current directory keeps a file's
// times: whether a change made within 2 s of the last may leave a time as it
// was. FAT and exFAT keep times to 2 s; the other local file systems the host
// names (ext2 to ext4, xfs, btrfs, tmpfs, NTFS, ...) finer; a network volume,
// or one the host does not name, may do either.
//   CurrentVolumeTimes() on ext4 -> kFiner; on a FAT stick -> kTwoSeconds
enum class TimesKept {
  kUnknown,     // a network volume, one of another kind, or the host would not say
  kTwoSeconds,  // FAT, exFAT
  kFiner,
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Gives `visit` the name of every entry of the current directory, "." and
  // ".." aside, in any order, each name only for the call: a directory of
  // many thousand files is looked through without keeping their names. On a
  // failure some names may have been given already. A visit that answers
  // false ends the listing there, with success.
  using EntryVisitor = std::function<bool(std::string_view name)>;
  virtual HostResult VisitCurrentDirectory(const EntryVisitor& visit) = 0;

  // The same names, kept: none on a failure.
  HostResult ListCurrentDirectory(std::vector<std::string>* names) {
    names->clear();
    HostResult result = VisitCurrentDirectory([names](std::string_view name) {
      names->emplace_back(name);
      return true;
    });
    if (!result.ok()) names->clear();
    return result;
  }

  // Opens an existing file; never creates one.
  virtual HostResult Open(const std::string& name, OpenMode mode, FileHandle* handle) = 0;

  // Creates an empty file with ordinary permissions; kAlreadyExists when it
  // exists.
  virtual HostResult Create(const std::string& name) = 0;

  virtual HostResult ReadAt(FileHandle handle, std::int64_t offset, char* buffer, std::size_t size,
                            std::size_t* got) = 0;

  // A write may store fewer bytes than asked; *stored says how many did.
  virtual HostResult WriteAt(FileHandle handle, std::int64_t offset, const char* bytes,
                             std::size_t size, std::size_t* stored) = 0;

  virtual HostResult Identify(FileHandle handle, FileIdentity* identity) = 0;

  // Identity of a name without opening it (follows symbolic links).
  virtual HostResult IdentifyName(const std::string& name, FileIdentity* identity) = 0;

  // Whether the current directory holds an entry of exactly this name, as
  // its listing would show one: a link counts whatever it reaches, and on a
  // host whose names ignore case, any spelling does. kNotFound when none.
  //   LookAtEntry("dalvecor.log") -> ok; LookAtEntry("Dalvecor.log") -> kNotFound
  virtual HostResult LookAtEntry(const std::string& name) = 0;

  // Forces what was written to the file onto the medium.
  virtual HostResult Sync(FileHandle handle) = 0;

  virtual HostResult Close(FileHandle handle) = 0;

  // Taking a run back: what the run note (runtime/files/run_note.h) needs to
  // put a history back as it was and to make its own note come and go for
  // good.
  //
  //   SetLength(h, 100)               -> the file holds its first 100 bytes
  //   RemoveFile("DALVECOR.RUN")      -> ok, or kNotFound, kAccessDenied, ...
  //   SyncDirectoryOf("DALVECOR.RUN") -> the entry's coming or going is on the medium

  // Cuts the file to `length` bytes (a file shorter than that is not grown).
  virtual HostResult SetLength(FileHandle handle, std::int64_t length) = 0;
  // Removes a file's entry; never a directory.
  virtual HostResult RemoveFile(const std::string& name) = 0;
  // Forces the directory that holds `name` onto the medium, so that an entry
  // made or removed there survives a power loss.
  virtual HostResult SyncDirectoryOf(const std::string& name) = 0;

  // What the current directory's volume keeps of times (one look at the
  // volume; never fails, kUnknown when the host will not say).
  virtual TimesKept CurrentVolumeTimes() = 0;
};

}  // namespace dalvecor::platform

#endif  // DALVECOR_RUNTIME_PLATFORM_FILE_SYSTEM_H_
