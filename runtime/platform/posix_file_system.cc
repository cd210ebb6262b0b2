#include "runtime/platform/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/vfs.h>
#endif

#include <cerrno>
#include <cstring>

// Hosts without it read as they always did.
#ifndef O_NOATIME
#define O_NOATIME 0
#endif

namespace dalvecor::platform {
namespace {

// A history file may pass 2 GiB on any host: the build sets the 64-bit
// offsets on 32-bit ones.
static_assert(sizeof(off_t) >= 8, "the file services need 64-bit file offsets");

// The time in nanoseconds, only ever compared for change: past the year 2262
// it wraps around (in unsigned arithmetic, where that is defined) rather than
// overflowing.
std::int64_t Nanoseconds(const struct timespec& time) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(time.tv_sec) * 1'000'000'000u +
                                   static_cast<std::uint64_t>(time.tv_nsec));
}

FileIdentity IdentityOf(const struct stat& status) {
  FileIdentity identity;
  identity.device = static_cast<std::uint64_t>(status.st_dev);
  identity.inode = static_cast<std::uint64_t>(status.st_ino);
  identity.size = static_cast<std::int64_t>(status.st_size);
  identity.modified_ns = Nanoseconds(status.st_mtim);
  identity.changed_ns = Nanoseconds(status.st_ctim);
  identity.kind = S_ISREG(status.st_mode)   ? FileKind::kRegular
                  : S_ISDIR(status.st_mode) ? FileKind::kDirectory
                                            : FileKind::kOther;
  return identity;
}

int OpenFlags(OpenMode mode) {
  switch (mode) {
    // Reading leaves the access time alone where the host lets it: the
    // history is read right after every append, and an access time moved
    // on each time is one more inode write a line.
    case OpenMode::kRead: return O_RDONLY | O_NOATIME;
    case OpenMode::kReadWrite: return O_RDWR;
    case OpenMode::kWriteOnly: return O_WRONLY;
  }
  return O_RDONLY;
}

int Descriptor(FileHandle handle) { return static_cast<int>(handle); }

HostResult Ok() { return {}; }

// errno as it stands after a failed call.
HostResult Failure() { return HostResultOf(errno); }

int OpenOnce(const std::string& name, int flags) {
  int descriptor;
  do {
    descriptor = open(name.c_str(), flags | O_CLOEXEC | O_NOCTTY);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

// O_NOATIME is only for the file's owner (or a privileged caller): anyone
// else is refused with EPERM, and opens as before without it. A refusal
// that stays is the host's answer to the plain opening too.
int OpenDescriptor(const std::string& name, int flags) {
  const int descriptor = OpenOnce(name, flags);
  if (descriptor >= 0 || errno != EPERM || (flags & O_NOATIME) == 0) return descriptor;
  return OpenOnce(name, flags & ~O_NOATIME);
}

}  // namespace

// What the file services tell apart. ENOENT stays kNotFound even when it is
// a directory of the path that is missing: the caller's look at the
// directory tells that (a look the other hosts answer the same way).
HostCondition ConditionOf(int host_errno) {
  switch (host_errno) {
    case 0: return HostCondition::kNone;
    case ENOENT: return HostCondition::kNotFound;
    case ENOTDIR: return HostCondition::kPathNotFound;
    case EACCES:
    case EPERM: return HostCondition::kAccessDenied;
    // A directory named like the file; a host that will not open the entry
    // the way asked.
    case EISDIR:
    case ENOTSUP: return HostCondition::kNotRegularFile;
    // What a mandatory lock, a busy file or a running program refuses with.
    case EBUSY:
    case ETXTBSY:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EAGAIN: return HostCondition::kSharingConflict;
    case EROFS: return HostCondition::kWriteProtected;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return HostCondition::kDiskFull;
    case EFBIG: return HostCondition::kFileTooLarge;
    case ENXIO:
    case ENODEV: return HostCondition::kDeviceUnavailable;
#ifdef ENOMEDIUM
    case ENOMEDIUM: return HostCondition::kNotReady;
#endif
#ifdef EMEDIUMTYPE
    case EMEDIUMTYPE: return HostCondition::kMediaError;
#endif
    case EIO: return HostCondition::kDeviceIoError;
    case EEXIST: return HostCondition::kAlreadyExists;
    case ENOMEM: return HostCondition::kOutOfMemory;
    default: return HostCondition::kOther;
  }
}

// The program never sets a locale, so strerror speaks as the C locale does.
HostResult HostResultOf(int host_errno) {
  const HostCondition condition = ConditionOf(host_errno);
  if (condition == HostCondition::kNone) return {};
  return {condition, std::strerror(host_errno)};
}

HostResult PosixFileSystem::VisitCurrentDirectory(const EntryVisitor& visit) {
  DIR* directory = opendir(".");
  if (directory == nullptr) return Failure();
  for (;;) {
    errno = 0;
    const struct dirent* entry = readdir(directory);
    if (entry == nullptr) break;
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    if (!visit(entry->d_name)) break;
  }
  const int result = errno;
  closedir(directory);
  return HostResultOf(result);
}

namespace {

// O_NONBLOCK keeps the open of a FIFO from waiting for its other end; the
// caller looks at what it opened and lets go of all but a regular file, for
// which the flag changes nothing on this host, so it is left on. `extra`:
// more flags (O_NOFOLLOW); *refusal gets errno when the host refuses.
HostResult OpenEntry(const std::string& name, OpenMode mode, int extra, FileHandle* handle,
                     int* refusal) {
  *refusal = 0;
  const int flags = OpenFlags(mode) | extra;
  int descriptor = OpenDescriptor(name, flags | O_NONBLOCK);
  if (descriptor < 0 && (errno == ENXIO || errno == EWOULDBLOCK)) {
    *refusal = errno;
    struct stat status;
    if (stat(name.c_str(), &status) != 0) return HostResultOf(*refusal);
    if (*refusal == ENXIO) {
      // A device that is not present, but also a FIFO opened for writing
      // with no reader, or a socket: those are there, just not files.
      if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) {
        return {HostCondition::kNotRegularFile, std::strerror(*refusal)};
      }
      return HostResultOf(*refusal);
    }
    // A regular file under another program's lease: opened as without the
    // flag, the holder being given its time to let go.
    if (!S_ISREG(status.st_mode)) return HostResultOf(*refusal);
    descriptor = OpenDescriptor(name, flags);
  }
  if (descriptor < 0) {
    *refusal = errno;
    return HostResultOf(*refusal);
  }
  *refusal = 0;
  *handle = FileHandle{descriptor};
  return Ok();
}

// --- Links in shared directories ---

// Whether users other than this one may write the directory that holds
// `name`: its group or others may, or another user than root owns it and
// may. The sticky bit does not count: it keeps others from removing this
// user's entries, not from planting their own. Access control lists are not
// looked at; a directory the host will not describe counts as shared.
bool InSharedDirectory(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  const std::string directory = slash == std::string::npos ? std::string(".")
                                : slash == 0               ? std::string("/")
                                                           : name.substr(0, slash);
  struct stat status;
  if (stat(directory.c_str(), &status) != 0) return true;
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) return true;
  // Root is not counted as another user: it may change any file anyway.
  return status.st_uid != geteuid() && status.st_uid != 0 && (status.st_mode & S_IWUSR) != 0;
}

bool IsOwnLink(const struct stat& status) {
  return S_ISLNK(status.st_mode) && status.st_uid == geteuid();
}

}  // namespace

// In a shared directory the entry is opened without following a link, so
// that what was looked at is what is opened. A link there is followed only
// when this user owns it; what was opened must then be what the link, still
// this user's, leads to once it is open. Another user who may remove the
// link (no sticky bit) could still swap it out and back between the looks:
// that window is the one the host leaves open.
HostResult PosixFileSystem::Open(const std::string& name, OpenMode mode, FileHandle* handle) {
  int refusal = 0;
  if (!InSharedDirectory(name)) return OpenEntry(name, mode, 0, handle, &refusal);
  HostResult opened = OpenEntry(name, mode, O_NOFOLLOW, handle, &refusal);
  // EMLINK: what some hosts answer O_NOFOLLOW on a link with.
  if (refusal != ELOOP && refusal != EMLINK) return opened;
  struct stat link;
  if (lstat(name.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return opened;
  HostResult foreign = {HostCondition::kAccessDenied, kSharedDirectoryLinkReason};
  if (!IsOwnLink(link)) return foreign;
  opened = OpenEntry(name, mode, 0, handle, &refusal);
  if (!opened.ok()) return opened;
  struct stat reached;
  struct stat target;
  const bool same = fstat(Descriptor(*handle), &reached) == 0 && stat(name.c_str(), &target) == 0 &&
                    reached.st_dev == target.st_dev && reached.st_ino == target.st_ino &&
                    lstat(name.c_str(), &link) == 0 && IsOwnLink(link);
  if (same) return opened;
  close(Descriptor(*handle));
  *handle = kNoFileHandle;
  return foreign;
}

HostResult PosixFileSystem::Create(const std::string& name) {
  int descriptor;
  do {
    descriptor = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return Failure();
  return Close(FileHandle{descriptor});
}

HostResult PosixFileSystem::ReadAt(FileHandle handle, std::int64_t offset, char* buffer,
                                   std::size_t size, std::size_t* got) {
  ssize_t result;
  do {
    result = pread(Descriptor(handle), buffer, size, static_cast<off_t>(offset));
  } while (result < 0 && errno == EINTR);
  if (result < 0) {
    *got = 0;
    return Failure();
  }
  *got = static_cast<std::size_t>(result);
  return Ok();
}

HostResult PosixFileSystem::WriteAt(FileHandle handle, std::int64_t offset, const char* bytes,
                                    std::size_t size, std::size_t* stored) {
  *stored = 0;
  while (*stored < size) {
    const ssize_t result = pwrite(Descriptor(handle), bytes + *stored, size - *stored,
                                  static_cast<off_t>(offset + static_cast<std::int64_t>(*stored)));
    if (result < 0) {
      if (errno == EINTR) continue;
      return Failure();
    }
    // A write that takes nothing and names no reason: the disk has no room.
    if (result == 0) return HostResultOf(ENOSPC);
    *stored += static_cast<std::size_t>(result);
  }
  return Ok();
}

HostResult PosixFileSystem::Identify(FileHandle handle, FileIdentity* identity) {
  struct stat status;
  if (fstat(Descriptor(handle), &status) != 0) return Failure();
  *identity = IdentityOf(status);
  return Ok();
}

HostResult PosixFileSystem::IdentifyName(const std::string& name, FileIdentity* identity) {
  struct stat status;
  if (stat(name.c_str(), &status) != 0) return Failure();
  *identity = IdentityOf(status);
  return Ok();
}

HostResult PosixFileSystem::LookAtEntry(const std::string& name) {
  struct stat status;
  if (fstatat(AT_FDCWD, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return Failure();
  return Ok();
}

HostResult PosixFileSystem::Sync(FileHandle handle) {
  int result;
  do {
    result = fsync(Descriptor(handle));
  } while (result != 0 && errno == EINTR);
  // EINVAL: the name reaches a special file by now, which has nothing to
  // sync (opening it did not wait: the file services never do).
  if (result == 0 || errno == EINVAL) return Ok();
  return Failure();
}

HostResult PosixFileSystem::Close(FileHandle handle) {
  // Linux releases the descriptor even when close is interrupted; trying
  // again could close a file opened meanwhile by the same number.
  if (close(Descriptor(handle)) == 0 || errno == EINTR) return Ok();
  return Failure();
}

HostResult PosixFileSystem::SetLength(FileHandle handle, std::int64_t length) {
  struct stat status;
  if (fstat(Descriptor(handle), &status) != 0) return Failure();
  if (static_cast<std::int64_t>(status.st_size) <= length) return Ok();
  int result;
  do {
    result = ftruncate(Descriptor(handle), static_cast<off_t>(length));
  } while (result != 0 && errno == EINTR);
  return result == 0 ? Ok() : Failure();
}

HostResult PosixFileSystem::RemoveFile(const std::string& name) {
  return unlink(name.c_str()) == 0 ? Ok() : Failure();
}

HostResult PosixFileSystem::SyncDirectoryOf(const std::string& name) {
  const std::size_t separator = LastDirectorySeparator(name);
  const std::string directory = separator == std::string::npos ? "."
                                : separator == 0               ? "/"
                                                               : name.substr(0, separator);
  int descriptor;
  do {
    descriptor = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  // EACCES: a directory that may be written and searched but not read (mode
  // 0300) cannot be opened to be forced out. The entry is then as durable as
  // the file's own sync makes it: journalling file systems commit a new
  // file's entry with the file's first fsync.
  if (descriptor < 0) return errno == EACCES ? Ok() : Failure();
  int result;
  do {
    result = fsync(descriptor);
  } while (result != 0 && errno == EINTR);
  const int sync_errno = errno;
  close(descriptor);
  // EINVAL: a file system that keeps no directory to force out (some network
  // and in-memory ones); its entries are as durable as it makes them.
  if (result == 0 || sync_errno == EINVAL) return Ok();
  return HostResultOf(sync_errno);
}

// The volume's kind, from the magic number the kernel gives it. ext2 and
// ext3 share ext4's number; an ext3 volume with small inodes keeps whole
// seconds, which still moves a time on with every later second.
TimesKept PosixFileSystem::CurrentVolumeTimes() {
#if defined(__linux__)
  struct statfs volume;
  int result;
  do {
    result = statfs(".", &volume);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return TimesKept::kUnknown;
  switch (static_cast<unsigned long>(volume.f_type) & 0xFFFFFFFFul) {
    case 0x4D44ul:      // msdos, vfat
    case 0x2011BAB0ul:  // exfat
      return TimesKept::kTwoSeconds;
    case 0xEF53ul:      // ext2, ext3, ext4
    case 0x58465342ul:  // xfs
    case 0x9123683Eul:  // btrfs
    case 0x01021994ul:  // tmpfs
    case 0xF2F52010ul:  // f2fs
    case 0x2FC12FC1ul:  // zfs
    case 0x5346544Eul:  // ntfs
    case 0x7366746Eul:  // ntfs3
      return TimesKept::kFiner;
    default:  // network volumes (nfs, smb, cifs), fuse, overlays, and the rest
      return TimesKept::kUnknown;
  }
#else
  return TimesKept::kUnknown;
#endif
}

}  // namespace dalvecor::platform
