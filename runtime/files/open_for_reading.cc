// Opening for reading: the entry a name reaches, a regular file only, and
// the reader that starts where the pass asks.
#include <optional>
#include <utility>

#include "runtime/control/run_time_error.h"
#include "runtime/files/host_error_mapping.h"
#include "runtime/files/host_file_guard.h"
#include "runtime/files/text_file.h"

namespace dalvecor {

using platform::FileHandle;
using platform::FileIdentity;
using platform::HostCondition;
using platform::HostResult;
using platform::OpenMode;

void TextFiles::OpenForReading(const Text& name, int n, ReadingPass pass) {
  const NameForms& forms = FormsOf(name);  // the name is accepted before the number counts
  const Text& full_name = forms.full_name;
  CheckNumberFree(n);
  durability_.StopIfSignalled();
  RecoverGoneRunOf(forms);

  HeldFile held = TakeHeld(forms);
  FileHandle handle = held ? held.file->handle : platform::kNoFileHandle;
  HostFileGuard guard(file_system_, handle);
  FileIdentity identity;
  if (held) {
    identity = held.identity;
    NoteHostTimes(identity);
    NoteReadOpening(full_name, forms.serial, held.file->entry, held.file->entry_serial,
                    EntryIsPreferred(*held.file, forms), identity);
  } else {
    identity = OpenByName(forms, &handle);
    guard.Take(handle);
  }

  std::unique_ptr<OpenFile> file = NewOpenFile(Mode::kReading, full_name, handle, identity, &held);
  file->pass = pass;
  // A last-item pass, made for every elapsed line, ends where the opening's
  // size says; any other pass reads on until the host finds no more.
  const bool last_item = pass == ReadingPass::kLastItem;
  if (last_item) resume_point_.Opened(handle, identity);
  const std::int64_t start = last_item ? resume_point_.PassStart(identity) : 0;
  // The reader names the file by the entry's own copy of its name.
  file->reader.emplace(file_system_, handle, last_item ? identity.size : TextReader::kSizeUnknown,
                       start, file->full_name, std::move(spare_block_));
  if (last_item) {
    if (const std::optional<std::string_view> known = resume_point_.KnownBytesFrom(start)) {
      file->reader->TakeKnownBytes(*known);
    }
  }
  Enter(n, std::move(file));
  guard.Keep();
}

FileIdentity TextFiles::OpenByName(const NameForms& forms, FileHandle* opened) {
  const Text& full_name = forms.full_name;
  // The preferred entry is the one used whenever it exists, so it is tried
  // first; only when the host finds nothing does the directory decide.
  std::string entry = forms.preferred;
  FileHandle handle = platform::kNoFileHandle;
  HostResult result;
  std::optional<FileIdentity> directory;  // the look at it this opening made
  if (!OpenRecalledSpelling(forms, &entry, &handle, &result, &directory)) {
    result = file_system_.Open(entry, OpenMode::kRead, &handle);
  }
  if (result.condition == HostCondition::kNotFound) {
    bool recalled = false;
    HostResult listing;
    const std::string spelt = SpellingInDirectory(forms, &recalled, directory, &listing);
    if (spelt != entry) result = file_system_.Open(entry = spelt, OpenMode::kRead, &handle);
    // The remembered entry has gone: the directory decides again.
    if (result.condition == HostCondition::kNotFound && recalled) {
      name_memory_.Forget();
      const std::string listed = SpellingInDirectory(forms, &recalled, directory, &listing);
      if (listed != entry) result = file_system_.Open(entry = listed, OpenMode::kRead, &handle);
    }
    // The file this run appends to is not taken for missing when the
    // directory would not say how it is spelt: a history read as missing
    // would be started afresh, its total reset, once a later listing found
    // it. (Any other file not found so is missing, as it always was.)
    if (result.condition == HostCondition::kNotFound && !listing.ok() &&
        durability_.Notes(full_name)) {
      read_opening_.reset();
      RaiseHostError(HostOperation::kOpenForReading, listing, full_name,
                     "list the directory for its spelling");
    }
    if (result.condition == HostCondition::kNotFound) {
      result = WhatIsMissing(file_system_, entry, std::move(result));
    }
  }
  if (!result.ok()) {
    read_opening_.reset();
    RaiseHostError(HostOperation::kOpenForReading, result, full_name);
  }

  // The host lets a directory, a FIFO or a device be opened for reading;
  // DOS denies access to a directory entry that is not a file. A FIFO would
  // wait for a writer, a device such as /dev/zero never ends.
  read_opening_.reset();
  HostFileGuard guard(file_system_, handle);
  const FileIdentity identity =
      IdentifyRegularFile(handle, HostOperation::kOpenForReading, full_name);
  NoteReadOpening(full_name, forms.serial, entry, 0, entry == forms.preferred, identity);
  guard.Keep();
  *opened = handle;
  return identity;
}

void TextFiles::NoteReadOpening(const Text& full_name, std::uint64_t full_name_serial,
                                const std::string& entry, std::uint64_t entry_serial,
                                bool preferred, const FileIdentity& identity) {
  ReadOpening& opening = read_opening_.Set();
  if (full_name_serial == 0 || full_name_serial != opening.full_name_serial) {
    opening.full_name = full_name;
  }
  opening.full_name_serial = full_name_serial;
  if (entry_serial == 0 || entry_serial != opening.entry_serial) opening.entry = entry;
  opening.entry_serial = entry_serial;
  opening.preferred = preferred;
  opening.identity = identity;
}

FileIdentity TextFiles::IdentifyRegularFile(FileHandle handle, HostOperation operation,
                                            const Text& full_name) {
  FileIdentity identity;
  const HostResult result = file_system_.Identify(handle, &identity);
  if (!result.ok() || identity.kind != platform::FileKind::kRegular) {
    if (!result.ok()) RaiseHostError(operation, result, full_name);
    RaiseFileError(kPathFileAccessError, operation, full_name,
                   identity.kind == platform::FileKind::kDirectory ? "it is a directory"
                                                                   : "it is not a regular file",
                   true);
  }
  NoteHostTimes(identity);
  return identity;
}

}  // namespace dalvecor
