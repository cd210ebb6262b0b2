// The open-file table: opening, closing, and the checks on file numbers.
#include "runtime/files/text_file.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "runtime/control/error_number.h"
#include "runtime/files/host_error_mapping.h"
#include "runtime/files/name_resolution.h"
#include "runtime/control/run_time_error.h"

namespace dalvecor {

using platform::FileHandle;
using platform::FileIdentity;
using platform::OpenMode;

TextFiles::TextFiles(platform::FileSystem& file_system, platform::Process* process)
    : file_system_(file_system), process_(process) {}

TextFiles::~TextFiles() {
  for (std::unique_ptr<OpenFile>& file : table_) {
    if (file != nullptr) file_system_.Close(file->handle);
  }
}

bool TextFiles::IsOpen(int n) const { return Find(n) != nullptr; }

TextFiles::OpenFile* TextFiles::Find(int n) const {
  if (n < kLowestFileNumber || n > kHighestFileNumber) return nullptr;
  return table_[static_cast<std::size_t>(n)].get();
}

void TextFiles::CheckNumberFree(int n) const {
  if (n < kLowestFileNumber || n > kHighestFileNumber) RaiseError(kBadFileNameOrNumber);
  if (Find(n) != nullptr) RaiseError(kFileAlreadyOpen);
}

TextFiles::OpenFile& TextFiles::FileForReading(int n) const {
  OpenFile* file = Find(n);
  if (file == nullptr) RaiseError(kBadFileNameOrNumber);
  if (file->mode != Mode::kReading) RaiseError(kBadFileMode);
  return *file;
}

TextFiles::OpenFile& TextFiles::FileForWriting(int n) const {
  OpenFile* file = Find(n);
  if (file == nullptr) RaiseError(kBadFileNameOrNumber);
  if (file->mode != Mode::kAppending) RaiseError(kBadFileMode);
  return *file;
}

void TextFiles::OpenForReading(const Text& name, int n, ReadingPass pass) {
  const Text full_name = FullName(name);  // the name is accepted before the number counts
  CheckNumberFree(n);

  // The preferred entry is the one used whenever it exists, so it is tried
  // first; only when the host finds nothing does the directory decide.
  std::string entry = PreferredEntry(name);
  FileHandle handle = -1;
  int result = file_system_.Open(entry, OpenMode::kRead, &handle);
  if (result == ENOENT) {
    const std::string spelt =
        ResolveName(file_system_, name, PreferredEntryIs::kMissing).host_entry;
    if (spelt != entry) result = file_system_.Open(entry = spelt, OpenMode::kRead, &handle);
    if (result == ENOENT) result = WhatIsMissing(file_system_, entry);
  }
  if (result != 0) RaiseHostError(HostOperation::kOpenForReading, result);

  FileIdentity identity;
  result = file_system_.Identify(handle, &identity);
  if (result != 0 || identity.kind != platform::FileKind::kRegular) {
    file_system_.Close(handle);
    // The host lets a directory, a FIFO or a device be opened for reading;
    // DOS denies access to a directory entry that is not a file. A FIFO
    // would wait for a writer, a device such as /dev/zero never ends.
    RaiseError(result != 0 ? RunTimeErrorFor(HostOperation::kOpenForReading, result)
                           : kPathFileAccessError);
  }

  auto file = std::make_unique<OpenFile>(OpenFile{.mode = Mode::kReading,
                                                  .full_name = full_name,
                                                  .handle = handle,
                                                  .identity = identity,
                                                  .pass = pass});
  file->reader.emplace(file_system_, handle,
                       pass == ReadingPass::kLastItem ? PassStart(identity) : 0);
  table_[static_cast<std::size_t>(n)] = std::move(file);
}

bool TextFiles::IsOpenAs(const FileIdentity& identity) const {
  return std::any_of(table_.begin(), table_.end(), [&](const std::unique_ptr<OpenFile>& file) {
    return file != nullptr && file->identity.SameFile(identity);
  });
}

void TextFiles::OpenForAppending(const Text& name, int n) {
  const Text full_name = FullName(name);
  CheckNumberFree(n);
  for (const std::unique_ptr<OpenFile>& file : table_) {
    if (file != nullptr && file->full_name == full_name) RaiseError(kFileAlreadyOpen);
  }

  // A log that is a link to the history file must not be appended to while
  // it is read: the host file counts as well as the full name, and that is
  // told before the file is opened. One look at the preferred entry serves
  // both: it says whether the directory must decide the entry, and what
  // host file the entry is.
  const std::string preferred = PreferredEntry(name);
  FileIdentity existing;
  const int found = file_system_.IdentifyName(preferred, &existing);
  const ResolvedName resolved = ResolveName(
      file_system_, name, found == ENOENT ? PreferredEntryIs::kMissing : PreferredEntryIs::kThere);
  if (resolved.host_entry != preferred) {
    if (file_system_.IdentifyName(resolved.host_entry, &existing) == 0 && IsOpenAs(existing)) {
      RaiseError(kFileAlreadyOpen);
    }
  } else if (found == 0 && IsOpenAs(existing)) {
    RaiseError(kFileAlreadyOpen);
  }

  std::string opened;
  const FileHandle handle =
      OpenForAppendingOrCreate(resolved.host_entry, resolved.creation, &opened);
  FileIdentity identity;
  const int result = file_system_.Identify(handle, &identity);
  // Only a regular file is appended to: /dev/full would refuse every write.
  if (result != 0 || identity.kind != platform::FileKind::kRegular) {
    file_system_.Close(handle);
    RaiseError(result != 0 ? RunTimeErrorFor(HostOperation::kOpenForAppending, result)
                           : kPathFileAccessError);
  }
  const std::int64_t append_point = FindAppendPoint(handle, identity.size);

  table_[static_cast<std::size_t>(n)] = std::make_unique<OpenFile>(
      OpenFile{.mode = Mode::kAppending,
               .full_name = full_name,
               .handle = handle,
               .identity = identity,
               .block_offset = append_point});
  AppendOpened(*table_[static_cast<std::size_t>(n)]);
  BeginAppending();
  if (std::find(appended_.begin(), appended_.end(), opened) == appended_.end()) {
    appended_.push_back(opened);
  }
}

// Holding signals from the opening to the closing keeps every record and
// header line whole: a signal that comes meanwhile acts once the file is
// closed.
void TextFiles::BeginAppending() {
  if (files_appending_++ == 0 && process_ != nullptr) process_->HoldTerminationSignals();
}

void TextFiles::EndAppending() {
  if (--files_appending_ == 0 && process_ != nullptr) process_->ReleaseTerminationSignals();
}

void TextFiles::SyncAppendedFiles() {
  while (!appended_.empty()) {
    const std::string name = appended_.back();
    appended_.pop_back();
    FileHandle handle = -1;
    if (file_system_.Open(name, OpenMode::kRead, &handle) != 0) continue;
    const int result = file_system_.Sync(handle);
    file_system_.Close(handle);
    // EINVAL: the name reaches a special file by now, which has nothing to
    // sync (opening it did not wait: the file services never do).
    if (result != 0 && result != EINVAL) RaiseHostError(HostOperation::kWrite, result);
  }
}

FileHandle TextFiles::OpenForAppendingOrCreate(const std::string& host_entry,
                                               const std::string& creation,
                                               std::string* opened_name) {
  std::string& opened = *opened_name;
  opened = host_entry;
  FileHandle handle = -1;
  int result = file_system_.Open(opened, OpenMode::kReadWrite, &handle);
  if (result == ENOENT) {
    opened = creation;
    result = file_system_.Create(opened);
    if (result == ENOENT) result = WhatIsMissing(file_system_, opened);
    // EEXIST: the file came into being meanwhile; it is opened all the same.
    if (result != 0 && result != EEXIST) RaiseHostError(HostOperation::kCreate, result);
    result = file_system_.Open(opened, OpenMode::kReadWrite, &handle);
  }
  if (result == EACCES || result == EPERM) {
    // A file that could be written but not read still cannot be appended
    // to, since its end has to be read; the second try only tells a lock
    // conflict from plain denial.
    result = file_system_.Open(opened, OpenMode::kWriteOnly, &handle);
    if (result == 0) {
      file_system_.Close(handle);
      RaiseError(kPathFileAccessError);
    }
  }
  if (result != 0) RaiseHostError(HostOperation::kOpenForAppending, result);
  return handle;
}

std::int64_t TextFiles::FindAppendPoint(FileHandle handle, std::int64_t size) {
  if (size <= 0) return 0;
  const std::int64_t start = std::max<std::int64_t>(0, size - kAppendPointWindow);
  char tail[kAppendPointWindow];
  const std::size_t wanted = static_cast<std::size_t>(size - start);
  std::size_t have = 0;
  while (have < wanted) {
    std::size_t got = 0;
    const int result = file_system_.ReadAt(handle, start + static_cast<std::int64_t>(have),
                                           tail + have, wanted - have, &got);
    if (result != 0) {
      file_system_.Close(handle);
      RaiseHostError(HostOperation::kRead, result);
    }
    if (got == 0) break;  // shorter than it was a moment ago: its end is here
    have += got;
  }
  // A Ctrl-Z that ends the text is written over; one further back stays.
  const char* ctrl_z = std::find(tail, tail + have, TextReader::kCtrlZ);
  return start + (ctrl_z - tail);
}

void TextFiles::CloseFile(int n) {
  OpenFile* file = Find(n);
  if (file == nullptr) return;
  if (file->mode == Mode::kAppending && !file->block.empty()) {
    WriteBlock(n, *file, OnWriteFailure::kClose);
  }
  const std::unique_ptr<OpenFile> closing = std::move(table_[static_cast<std::size_t>(n)]);
  if (closing->mode == Mode::kAppending) {
    AppendEnding(*closing);
  } else {
    PassEnding(*closing);
  }
  const int result = file_system_.Close(closing->handle);
  if (closing->mode == Mode::kAppending) EndAppending();
  if (result != 0) {
    resume_point_.reset();  // what the host kept is not known
    RaiseHostError(HostOperation::kClose, result);
  }
}

void TextFiles::CloseAllFiles() {
  for (int n = kLowestFileNumber; n <= kHighestFileNumber; ++n) CloseFile(n);
}

void TextFiles::Release(int n) {
  const std::unique_ptr<OpenFile> released = std::move(table_[static_cast<std::size_t>(n)]);
  if (released->mode == Mode::kAppending) {
    AppendEnding(*released);
  } else if (released->pass == ReadingPass::kLastItem) {
    resume_point_.reset();
  }
  if (file_system_.Close(released->handle) != 0) resume_point_.reset();
  if (released->mode == Mode::kAppending) EndAppending();
}

}  // namespace dalvecor
