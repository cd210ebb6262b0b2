// Appending: the opening for appending (the entry, made when missing, and
// the append point, where a Ctrl-Z that ends the text is written over), and
// line writing: lines gather in a 512-byte block, and a full block is written
// at once; the rest waits for the close. Only the caller that looked the file
// up takes it out of the table after a failed write, once nothing below it
// holds the entry any more.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "runtime/control/error_number.h"
#include "runtime/control/run_time_error.h"
#include "runtime/files/end_of_text.h"
#include "runtime/files/host_error_mapping.h"
#include "runtime/files/host_file_guard.h"
#include "runtime/files/text_file.h"

namespace dalvecor {

using platform::FileHandle;
using platform::FileIdentity;
using platform::HostCondition;
using platform::HostResult;
using platform::OpenMode;

void TextFiles::OpenForAppending(const Text& name, int n) {
  const NameForms& forms = FormsOf(name);
  const Text& full_name = forms.full_name;
  CheckNumberFree(n);
  CheckNameFree(full_name);
  durability_.HoldSignals();

  std::string opened;
  FileHandle handle = platform::kNoFileHandle;
  // What the read opening found serves this opening at most, however it ends.
  struct ForgetReadOpening {
    Kept<ReadOpening>& opening;
    ~ForgetReadOpening() { opening.reset(); }
  } forget_read_opening{read_opening_};
  RecoverGoneRunOf(forms);
  // The run's first append to the noted file takes the note first.
  RunNote* const note = durability_.NoteToTake(full_name);
  const Noting noting{note, forms.preferred};
  // The held history serves when the note is taken already.
  HeldFile held = note == nullptr ? TakeHeld(forms) : HeldFile();
  const bool took_held = static_cast<bool>(held);  // NewOpenFile takes its entry
  const ReadOpening* known = held ? nullptr : ResolveFromReadOpening(forms);
  if (held) {
    handle = held.file->handle;
  } else if (known != nullptr) {
    handle = OpenForAppendingOrCreate(full_name, known->entry, full_name, &opened,
                                      IfMissing::kGiveUp, noting);
  }
  // An entry that has gone since the read opening is looked for afresh.
  if (handle == platform::kNoFileHandle) {
    const ResolvedName resolved = ResolveForAppending(name);
    handle = OpenForAppendingOrCreate(resolved.full_name, resolved.host_entry, resolved.creation,
                                      &opened, IfMissing::kCreate, noting);
  }
  HostFileGuard guard(file_system_, handle);
  FileIdentity identity;
  if (held) {
    identity = held.identity;
    NoteHostTimes(identity);
    if (IsOpenAs(identity)) RaiseOpenAlready(full_name);
  } else {
    // Only a regular file is appended to: /dev/full would refuse every write.
    identity = IdentifyRegularFile(handle, HostOperation::kOpenForAppending, full_name);
    // Another host file than the read opening found: the look is made again
    // on what was opened.
    if (known != nullptr && !identity.SameFile(known->identity) && IsOpenAs(identity)) {
      RaiseOpenAlready(full_name);
    }
  }
  resume_point_.Opened(handle, identity);
  std::optional<std::int64_t> append_point;
  std::string read_tail;
  std::string_view last_bytes;
  if (const std::optional<std::string_view> last =
          resume_point_.LastBytes(identity, kAppendPointWindow)) {
    append_point = AppendPointIn(*last, identity.size);
    last_bytes = *last;
  } else {
    append_point = FindAppendPoint(handle, identity.size, full_name, &read_tail);
    last_bytes = read_tail;
  }
  if (note != nullptr) note->TakeForExisting(forms.preferred, opened, identity, last_bytes);

  std::unique_ptr<OpenFile> file =
      NewOpenFile(Mode::kAppending, full_name, handle, identity, &held);
  file->block_offset = *append_point;
  if (!took_held) {
    file->holdable = true;
    file->entry = opened;
    file->entry_serial = ++entries_named_;
  }
  resume_point_.AppendOpened(identity, &file->append_watch);
  const std::string& entry = file->entry;  // the table keeps it where it is
  const std::uint64_t entry_serial = file->entry_serial;
  Enter(n, std::move(file));
  guard.Keep();
  durability_.AppendOpened(entry, identity, entry_serial);
}

FileHandle TextFiles::OpenForAppendingOrCreate(const Text& full_name, const std::string& entry,
                                               const std::string& creation,
                                               std::string* opened_name, IfMissing if_missing,
                                               const Noting& noting) {
  std::string& opened = *opened_name;
  opened = entry;
  FileHandle handle = platform::kNoFileHandle;
  HostResult result = file_system_.Open(opened, OpenMode::kReadWrite, &handle);
  if (result.condition == HostCondition::kNotFound && if_missing == IfMissing::kGiveUp) {
    return platform::kNoFileHandle;
  }
  if (result.condition == HostCondition::kNotFound) {
    opened = creation;
    if (noting.note != nullptr) noting.note->TakeForCreation(noting.preferred, opened);
    result = file_system_.Create(opened);
    if (result.condition == HostCondition::kNotFound) {
      result = WhatIsMissing(file_system_, opened, std::move(result));
    }
    // A file that came into being meanwhile is opened all the same.
    if (!result.ok() && result.condition != HostCondition::kAlreadyExists) {
      RaiseHostError(HostOperation::kCreate, result, full_name);
    }
    result = file_system_.Open(opened, OpenMode::kReadWrite, &handle);
  }
  if (result.condition == HostCondition::kAccessDenied) {
    // A file that could be written but not read still cannot be appended
    // to, since its end has to be read; the second try only tells a lock
    // conflict from plain denial.
    const HostResult denied = std::move(result);
    result = file_system_.Open(opened, OpenMode::kWriteOnly, &handle);
    if (result.ok()) {
      file_system_.Close(handle);
      RaiseHostError(HostOperation::kOpenForAppending, denied, full_name);
    }
  }
  if (!result.ok()) RaiseHostError(HostOperation::kOpenForAppending, result, full_name);
  return handle;
}

std::int64_t TextFiles::FindAppendPoint(FileHandle handle, std::int64_t size, const Text& full_name,
                                        std::string* last_bytes) {
  if (size <= 0) return 0;
  const std::int64_t start = std::max<std::int64_t>(0, size - kAppendPointWindow);
  char tail[kAppendPointWindow];
  const std::size_t wanted = static_cast<std::size_t>(size - start);
  std::size_t have = 0;
  while (have < wanted) {
    std::size_t got = 0;
    const HostResult result = file_system_.ReadAt(handle, start + static_cast<std::int64_t>(have),
                                                  tail + have, wanted - have, &got);
    if (!result.ok()) RaiseHostError(HostOperation::kRead, result, full_name);
    if (got == 0) break;  // shorter than it was a moment ago: its end is here
    have += got;
  }
  last_bytes->assign(tail, have);
  return AppendPointIn(std::string_view(tail, have), start + static_cast<std::int64_t>(have));
}

void TextFiles::WriteLine(int n, const Text& text) {
  OpenFile& file = FileForWriting(n);
  // A line that leaves the block short of full goes in at once, line end
  // and all: no block is due to be written before it or by it.
  if (file.block.size() + text.size() + 2 < kWriteBlockSize) {
    file.block.append(text).append("\r\n");
    return;
  }
  std::optional<WriteFailure> failure = Put(file, text);
  if (!failure) failure = Put(file, "\r\n");
  if (failure) FailWrite(n, std::move(*failure), OnWriteFailure::kCloseIfDiskFull);
}

std::optional<TextFiles::WriteFailure> TextFiles::Put(OpenFile& file, std::string_view bytes) {
  for (;;) {
    // Also retries a full block whose write failed at the last line.
    if (file.block.size() == kWriteBlockSize) {
      if (std::optional<WriteFailure> failure = WriteBlock(file)) return failure;
    }
    if (bytes.empty()) return std::nullopt;
    const std::size_t take = std::min(kWriteBlockSize - file.block.size(), bytes.size());
    file.block.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
  }
}

std::optional<TextFiles::WriteFailure> TextFiles::WriteBlock(OpenFile& file) {
  std::size_t stored = 0;
  const platform::HostResult result = file_system_.WriteAt(
      file.handle, file.block_offset, file.block.data(), file.block.size(), &stored);
  file.append_watch.Wrote(
      file.block_offset,
      std::string_view(file.block).substr(0, std::min(stored, file.block.size())));
  if (result.ok() && stored == file.block.size()) {
    file.block_offset += static_cast<std::int64_t>(stored);
    file.block.clear();
    return std::nullopt;
  }
  // A write that stored less with no reason given is a full disk as well. The
  // bytes stored stay in the file. Any other failure keeps the whole block, so
  // that the next try writes it again at the same offset.
  const int error =
      result.ok() ? kDiskFull : RunTimeErrorFor(HostOperation::kWrite, result.condition);
  return WriteFailure{
      error,
      HostErrorDetail(
          HostOperation::kWrite,
          result.ok() ? platform::HostResult(platform::HostCondition::kDiskFull, {}) : result,
          file.full_name)};
}

void TextFiles::FailWrite(int n, WriteFailure failure, OnWriteFailure on_failure) {
  if (failure.error == kDiskFull || on_failure == OnWriteFailure::kClose) CloseQuietly(n);
  RaiseError(failure.error, std::move(failure.detail));
}

}  // namespace dalvecor
