#include "runtime/platform/windows_file_system.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "runtime/platform/windows_text.h"

namespace dalvecor::platform {
namespace {

HANDLE HandleOf(FileHandle handle) {
  return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(handle));
}

FileHandle FileHandleOf(HANDLE handle) {
  return static_cast<FileHandle>(reinterpret_cast<std::intptr_t>(handle));
}

HostResult LastError() { return ResultOfWin32Error(GetLastError()); }

// A name that cannot be given to the host at all.
HostResult BadName() { return ResultOfWin32Error(ERROR_INVALID_NAME); }

struct Access {
  DWORD desired;
  DWORD share;
};

// A reader lets others append and remove: a question of the history must
// never make a run's removal of its run note fail, nor hold a log that its
// program wants to move away.
constexpr DWORD kReaderShares = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

Access AccessFor(OpenMode mode) {
  switch (mode) {
    case OpenMode::kRead: return {GENERIC_READ, kReaderShares};
    case OpenMode::kReadWrite: return {GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ};
    case OpenMode::kWriteOnly: return {GENERIC_WRITE, FILE_SHARE_READ};
  }
  return {GENERIC_READ, kReaderShares};
}

// File times count 100 ns from 1601; they are only compared for change, so
// the product may wrap.
std::int64_t Nanoseconds(std::uint64_t hundreds) {
  return static_cast<std::int64_t>(hundreds * 100u);
}

std::uint64_t Combined(DWORD high, DWORD low) {
  return (static_cast<std::uint64_t>(high) << 32) | low;
}

void SetOverlappedOffset(OVERLAPPED* overlapped, std::int64_t offset) {
  std::memset(overlapped, 0, sizeof *overlapped);
  const auto position = static_cast<std::uint64_t>(offset);
  overlapped->Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
  overlapped->OffsetHigh = static_cast<DWORD>(position >> 32);
}

// A user's storage quota used up: a full disk to this user, as EDQUOT is on
// a POSIX host. (Not in every SDK's headers.)
constexpr DWORD kDiskQuotaExceeded = 1295;  // ERROR_DISK_QUOTA_EXCEEDED

// The most a single ReadFile or WriteFile is asked for.
constexpr std::size_t kLargestTransfer = 1u << 30;

}  // namespace

HostCondition ConditionOfWin32Error(std::uint32_t code) {
  switch (code) {
    case ERROR_SUCCESS: return HostCondition::kNone;
    case ERROR_FILE_NOT_FOUND: return HostCondition::kNotFound;
    case ERROR_PATH_NOT_FOUND: return HostCondition::kPathNotFound;
    case ERROR_ACCESS_DENIED: return HostCondition::kAccessDenied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return HostCondition::kSharingConflict;
    case ERROR_WRITE_PROTECT: return HostCondition::kWriteProtected;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kDiskQuotaExceeded: return HostCondition::kDiskFull;
    case ERROR_FILE_TOO_LARGE: return HostCondition::kFileTooLarge;
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST: return HostCondition::kDeviceUnavailable;
    case ERROR_NOT_READY: return HostCondition::kNotReady;
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_UNRECOGNIZED_MEDIA: return HostCondition::kMediaError;
    case ERROR_GEN_FAILURE:
    case ERROR_READ_FAULT:
    case ERROR_IO_DEVICE: return HostCondition::kDeviceIoError;
    case ERROR_WRITE_FAULT: return HostCondition::kWriteFault;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return HostCondition::kAlreadyExists;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return HostCondition::kOutOfMemory;
    default: return HostCondition::kOther;  // TOO_MANY_OPEN_FILES, INVALID_NAME, ...
  }
}

HostResult ResultOfWin32Error(std::uint32_t code) {
  HostResult result;
  result.condition = ConditionOfWin32Error(code);
  if (result.condition != HostCondition::kNone) result.reason = ReasonText(code);
  return result;
}

HostResult WindowsFileSystem::VisitCurrentDirectory(const EntryVisitor& visit) {
  WIN32_FIND_DATAW entry{};
  const HANDLE search = FindFirstFileW(L".\\*", &entry);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // An empty directory has not even "." to show on some volumes.
    return code == ERROR_FILE_NOT_FOUND ? HostResult{} : ResultOfWin32Error(code);
  }
  DWORD code = ERROR_SUCCESS;
  bool stopped = false;
  do {
    if (std::wcscmp(entry.cFileName, L".") == 0 || std::wcscmp(entry.cFileName, L"..") == 0) {
      continue;
    }
    stopped = !visit(Utf8FromWide(entry.cFileName, std::wcslen(entry.cFileName)));
  } while (!stopped && FindNextFileW(search, &entry));
  code = stopped ? ERROR_NO_MORE_FILES : GetLastError();
  FindClose(search);
  return code == ERROR_NO_MORE_FILES ? HostResult{} : ResultOfWin32Error(code);
}

// Links in shared directories: Windows follows symbolic links and junctions
// here as before. Making a symbolic link takes a privilege that only
// administrators (or Developer Mode) have, and whether a folder's access
// control list lets other accounts write it would need an access check for
// every other principal, which cannot be judged soundly from here; refusing
// by a guess would refuse links in private folders too.
HostResult WindowsFileSystem::Open(const std::string& name, OpenMode mode, FileHandle* handle) {
  std::wstring wide;
  if (!WideFromUtf8(name, &wide) || wide.empty()) return BadName();
  const Access access = AccessFor(mode);
  // For reading, FILE_FLAG_BACKUP_SEMANTICS lets a directory open, so that
  // the caller finds a directory where it looked for a file and refuses it
  // as such. Never for writing: with a backup privilege enabled the flag
  // would pass over the file's security.
  const DWORD flags =
      FILE_ATTRIBUTE_NORMAL | (mode == OpenMode::kRead ? FILE_FLAG_BACKUP_SEMANTICS : 0);
  const HANDLE opened = CreateFileW(wide.c_str(), access.desired, access.share, nullptr,
                                    OPEN_EXISTING, flags, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return LastError();
  *handle = FileHandleOf(opened);
  return {};
}

HostResult WindowsFileSystem::Create(const std::string& name) {
  std::wstring wide;
  if (!WideFromUtf8(name, &wide) || wide.empty()) return BadName();
  const HANDLE created = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                     CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (created == INVALID_HANDLE_VALUE) return LastError();
  return Close(FileHandleOf(created));
}

HostResult WindowsFileSystem::ReadAt(FileHandle handle, std::int64_t offset, char* buffer,
                                     std::size_t size, std::size_t* got) {
  *got = 0;
  OVERLAPPED at;
  SetOverlappedOffset(&at, offset);
  DWORD read = 0;
  const DWORD asked = static_cast<DWORD>(size < kLargestTransfer ? size : kLargestTransfer);
  if (!ReadFile(HandleOf(handle), buffer, asked, &read, &at)) {
    const DWORD code = GetLastError();
    // A read that starts at or past the end: no bytes, the end reached.
    if (code == ERROR_HANDLE_EOF) return {};
    return ResultOfWin32Error(code);
  }
  *got = read;
  return {};
}

HostResult WindowsFileSystem::WriteAt(FileHandle handle, std::int64_t offset, const char* bytes,
                                      std::size_t size, std::size_t* stored) {
  *stored = 0;
  while (*stored < size) {
    OVERLAPPED at;
    SetOverlappedOffset(&at, offset + static_cast<std::int64_t>(*stored));
    const std::size_t left = size - *stored;
    DWORD written = 0;
    if (!WriteFile(HandleOf(handle), bytes + *stored,
                   static_cast<DWORD>(left < kLargestTransfer ? left : kLargestTransfer), &written,
                   &at)) {
      return LastError();
    }
    // A write that takes nothing and names no reason: the disk has no room.
    if (written == 0) return ResultOfWin32Error(ERROR_DISK_FULL);
    *stored += written;
  }
  return {};
}

HostResult WindowsFileSystem::Identify(FileHandle handle, FileIdentity* identity) {
  const HANDLE file = HandleOf(handle);
  FileIdentity found;
  const DWORD type = GetFileType(file);
  if (type != FILE_TYPE_DISK) {
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) return LastError();
    // A device (NUL, CON, COM1) or a pipe: no file to tell apart.
    found.kind = FileKind::kOther;
    *identity = found;
    return {};
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(file, &information)) return LastError();
  found.device = information.dwVolumeSerialNumber;
  found.inode = Combined(information.nFileIndexHigh, information.nFileIndexLow);
  found.size =
      static_cast<std::int64_t>(Combined(information.nFileSizeHigh, information.nFileSizeLow));
  found.modified_ns = Nanoseconds(Combined(information.ftLastWriteTime.dwHighDateTime,
                                           information.ftLastWriteTime.dwLowDateTime));
  found.kind = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::kDirectory
                                                                              : FileKind::kRegular;
  // Where the volume keeps 128-bit file ids (ReFS) the 64-bit index may not
  // tell two files apart: the full id, folded to 64 bits, does.
  FILE_ID_INFO id{};
  if (GetFileInformationByHandleEx(file, FileIdInfo, &id, sizeof id)) {
    std::uint64_t low = 0, high = 0;
    std::memcpy(&low, id.FileId.Identifier, 8);
    std::memcpy(&high, id.FileId.Identifier + 8, 8);
    found.device = id.VolumeSerialNumber;
    found.inode = high == 0 ? low : low ^ (high * 0x9E3779B97F4A7C15ULL);
  }
  // The change time moves with every change of the file, its attributes
  // included; a volume that keeps none leaves it at 0.
  FILE_BASIC_INFO basic{};
  if (GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) {
    found.changed_ns = Nanoseconds(static_cast<std::uint64_t>(basic.ChangeTime.QuadPart));
  }
  // An index of 0 is a volume that cannot name its files (some network and
  // FAT volumes): an identity the host cannot give.
  *identity = found;
  return {};
}

HostResult WindowsFileSystem::IdentifyName(const std::string& name, FileIdentity* identity) {
  std::wstring wide;
  if (!WideFromUtf8(name, &wide) || wide.empty()) return BadName();
  // Opened for its attributes only: no sharing mode of another program
  // refuses that, and links are followed to the file they reach.
  const HANDLE file = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  const HostResult result = Identify(FileHandleOf(file), identity);
  CloseHandle(file);
  return result;
}

// The attributes of the entry itself: a link's own, not followed.
HostResult WindowsFileSystem::LookAtEntry(const std::string& name) {
  std::wstring wide;
  if (!WideFromUtf8(name, &wide) || wide.empty()) return BadName();
  if (GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES) return LastError();
  return {};
}

HostResult WindowsFileSystem::Sync(FileHandle handle) {
  const HANDLE file = HandleOf(handle);
  if (GetFileType(file) != FILE_TYPE_DISK) return {};  // a device or pipe keeps nothing
  if (FlushFileBuffers(file)) return {};
  DWORD code = GetLastError();
  if (code != ERROR_ACCESS_DENIED) return ResultOfWin32Error(code);
  // FlushFileBuffers wants write access, and the caller may hold the file
  // for reading only: the flush goes through a second handle to the same
  // file, opened for writing. The file's cache is one for all its handles.
  const HANDLE writable =
      ReOpenFile(file, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
  if (writable == INVALID_HANDLE_VALUE) {
    code = GetLastError();
    // A file this process may not write, or one another program holds
    // without write sharing, holds nothing this process wrote and left
    // unflushed through it: there is nothing of ours to force out.
    if (code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION) return {};
    return ResultOfWin32Error(code);
  }
  HostResult result;
  if (!FlushFileBuffers(writable)) result = LastError();
  CloseHandle(writable);
  return result;
}

HostResult WindowsFileSystem::Close(FileHandle handle) {
  if (CloseHandle(HandleOf(handle))) return {};
  return LastError();
}

HostResult WindowsFileSystem::SetLength(FileHandle handle, std::int64_t length) {
  const HANDLE file = HandleOf(handle);
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size)) return LastError();
  if (size.QuadPart <= length) return {};
  FILE_END_OF_FILE_INFO end;
  end.EndOfFile.QuadPart = length;
  if (!SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end)) return LastError();
  return {};
}

HostResult WindowsFileSystem::RemoveFile(const std::string& name) {
  std::wstring wide;
  if (!WideFromUtf8(name, &wide) || wide.empty()) return BadName();
  if (DeleteFileW(wide.c_str())) return {};
  return LastError();
}

// Windows gives a program no way to force a folder out: NTFS logs every
// change of its entries in its journal before the change is made, and
// FlushFileBuffers on the volume needs an administrator. What stands in for
// the sync is the file's own FlushFileBuffers, which on NTFS also commits the
// file's directory entry; a removal is journalled when it is made. On FAT the
// entry is as durable as the volume's cache makes it.
HostResult WindowsFileSystem::SyncDirectoryOf(const std::string& /*name*/) { return {}; }

// The volume's file system name, and whether the directory lies on another
// machine (a share's server may keep any times, whatever it names).
TimesKept WindowsFileSystem::CurrentVolumeTimes() {
  const HANDLE directory = CreateFileW(L".", FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (directory == INVALID_HANDLE_VALUE) return TimesKept::kUnknown;
  wchar_t name[MAX_PATH + 1] = {};
  const bool named = GetVolumeInformationByHandleW(directory, nullptr, 0, nullptr, nullptr, nullptr,
                                                   name, MAX_PATH + 1) != 0;
  FILE_REMOTE_PROTOCOL_INFO remote = {};
  const bool on_network =
      GetFileInformationByHandleEx(directory, FileRemoteProtocolInfo, &remote, sizeof remote) != 0;
  CloseHandle(directory);
  if (!named || on_network) return TimesKept::kUnknown;
  const std::wstring kind = name;
  if (kind == L"FAT" || kind == L"FAT12" || kind == L"FAT16" || kind == L"FAT32" ||
      kind == L"exFAT") {
    return TimesKept::kTwoSeconds;
  }
  if (kind == L"NTFS" || kind == L"ReFS") return TimesKept::kFiner;
  return TimesKept::kUnknown;
}

}  // namespace dalvecor::platform
