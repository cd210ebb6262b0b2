// The open-file table: opening, closing, and the checks on file numbers.
#include "runtime/files/text_file.h"

#include <algorithm>
#include <bit>
#include <new>
#include <utility>

#include "runtime/control/error_number.h"
#include "runtime/control/run_time_error.h"
#include "runtime/files/host_error_mapping.h"
#include "runtime/files/name_resolution.h"

namespace dalvecor {

using platform::FileHandle;
using platform::FileIdentity;
using platform::HostCondition;
using platform::HostResult;
using platform::OpenMode;

TextFiles::TextFiles(platform::FileSystem& file_system, platform::Process* process)
    : file_system_(file_system), process_(process), resume_point_(file_system) {}

// The numbers in use are bits of a word each 64, so that a file is entered
// and let go without walking the table.
namespace {
constexpr std::size_t kBitsPerWord = 64;
}  // namespace

template <typename Test>
const TextFiles::OpenFile* TextFiles::FindOpenFile(Test test) const {
  for (std::size_t word = 0; word < open_bits_.size(); ++word) {
    for (std::uint64_t bits = open_bits_[word]; bits != 0; bits &= bits - 1) {
      const std::size_t number =
          word * kBitsPerWord + static_cast<std::size_t>(std::countr_zero(bits));
      if (test(*table_[number])) return table_[number].get();
    }
  }
  return nullptr;
}

TextFiles::~TextFiles() {
  // A test that no file passes visits them all.
  FindOpenFile([this](const OpenFile& file) {
    file_system_.Close(file.handle);
    return false;
  });
}

void TextFiles::Enter(int n, std::unique_ptr<OpenFile> file) {
  const auto number = static_cast<std::size_t>(n);
  table_[number] = std::move(file);
  open_bits_[number / kBitsPerWord] |= std::uint64_t{1} << (number % kBitsPerWord);
}

// An entry of the table, made from the one last let go when there is one, so
// that its buffers keep the memory they had.
std::unique_ptr<TextFiles::OpenFile> TextFiles::NewOpenFile(Mode mode, const Text& full_name,
                                                            FileHandle handle,
                                                            const FileIdentity& identity) {
  std::unique_ptr<OpenFile> file =
      spare_file_ ? std::move(spare_file_) : std::make_unique<OpenFile>();
  file->mode = mode;
  file->full_name = full_name;
  file->handle = handle;
  file->identity = identity;
  file->reader.reset();
  file->block_offset = 0;
  file->block.clear();
  file->pass = ReadingPass::kWhole;
  file->line_end_met = false;
  file->pass_watch = {};
  return file;
}

void TextFiles::Recycle(std::unique_ptr<OpenFile> file) { spare_file_ = std::move(file); }

std::unique_ptr<TextFiles::OpenFile> TextFiles::Leave(int n) {
  const auto number = static_cast<std::size_t>(n);
  open_bits_[number / kBitsPerWord] &= ~(std::uint64_t{1} << (number % kBitsPerWord));
  std::unique_ptr<OpenFile> file = std::move(table_[number]);
  // The block goes back for the next opening: one serves the whole run.
  if (file->reader) spare_block_ = file->reader->TakeBlock();
  return file;
}

const TextFiles::NameForms& TextFiles::FormsOf(const Text& name) {
  if (!forms_ || forms_->name != name) {
    forms_.reset();
    Text full_name = FullName(name);
    std::string preferred = PreferredEntry(name);
    forms_ = NameForms{name, std::move(full_name), std::move(preferred)};
  }
  return *forms_;
}

bool TextFiles::IsOpen(int n) const { return Find(n) != nullptr; }

void TextFiles::CheckNumberFree(int n) const {
  if (n < kLowestFileNumber || n > kHighestFileNumber) RaiseError(kBadFileNameOrNumber);
  if (Find(n) != nullptr) RaiseError(kFileAlreadyOpen);
}

void TextFiles::OpenForReading(const Text& name, int n, ReadingPass pass) {
  const NameForms& forms = FormsOf(name);  // the name is accepted before the number counts
  const Text& full_name = forms.full_name;
  CheckNumberFree(n);
  StopIfSignalled();
  RecoverGoneRunOf(forms);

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
    const std::string spelt = SpellingInDirectory(forms, &recalled, directory);
    if (spelt != entry) result = file_system_.Open(entry = spelt, OpenMode::kRead, &handle);
    // The remembered entry has gone: the directory decides again.
    if (result.condition == HostCondition::kNotFound && recalled) {
      name_memory_.Forget();
      const std::string listed = SpellingInDirectory(forms, &recalled, directory);
      if (listed != entry) result = file_system_.Open(entry = listed, OpenMode::kRead, &handle);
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
  const FileIdentity identity =
      IdentifyRegularFile(handle, HostOperation::kOpenForReading, full_name);
  read_opening_ = ReadOpening{full_name, entry, entry == forms.preferred, identity};

  std::unique_ptr<OpenFile> file = NewOpenFile(Mode::kReading, full_name, handle, identity);
  file->pass = pass;
  // A last-item pass, made for every elapsed line, ends where the opening's
  // size says; any other pass reads on until the host finds no more.
  const bool last_item = pass == ReadingPass::kLastItem;
  // The reader names the file by the entry's own copy of its name.
  file->reader.emplace(file_system_, handle, last_item ? identity.size : TextReader::kSizeUnknown,
                       last_item ? resume_point_.PassStart(identity) : 0, file->full_name,
                       std::move(spare_block_));
  if (last_item) {
    if (const std::optional<std::string_view> known = resume_point_.KnownBytes(identity)) {
      file->reader->TakeKnownBytes(*known);
    }
  }
  Enter(n, std::move(file));
}

bool TextFiles::LookAtCurrentDirectory(FileIdentity* directory) {
  try {
    return file_system_.IdentifyName(".", directory).ok() &&
           directory->kind == platform::FileKind::kDirectory;
  } catch (const std::bad_alloc&) {
    return false;  // only the memory is passed over
  }
}

// When the name memory holds a spelling for the name and the directory shows
// no change since the listing it trusts, no entry has come or gone: the
// upper-case entry is missing still and the listed one is there, so the
// listed one is opened at once, without trying the upper-case one first.
bool TextFiles::OpenRecalledSpelling(const NameForms& forms, std::string* entry, FileHandle* handle,
                                     HostResult* result, std::optional<FileIdentity>* directory) {
  if (!name_memory_.HoldsOtherSpelling(forms.full_name) || forms.preferred != forms.full_name) {
    return false;
  }
  FileIdentity looked;
  if (!LookAtCurrentDirectory(&looked)) return false;
  *directory = looked;
  const std::string* spelling = name_memory_.Recall(forms.full_name, looked);
  if (spelling == nullptr) return false;
  HostResult opened = file_system_.Open(*spelling, OpenMode::kRead, handle);
  if (opened.condition == HostCondition::kNotFound) {
    name_memory_.Forget();  // gone all the same: the upper-case entry is tried as usual
    return false;
  }
  *entry = *spelling;
  *result = std::move(opened);
  return true;
}

// The directory is listed only when the name memory cannot answer: the
// directory has changed since, or changed too shortly before it was listed.
std::string TextFiles::SpellingInDirectory(const NameForms& forms, bool* recalled,
                                           const std::optional<FileIdentity>& looked_already) {
  const Text& full_name = forms.full_name;
  *recalled = false;
  FileIdentity directory;
  bool looked = false;
  // Only a name in the current directory is remembered. A look this opening
  // has made already serves: it was made before any listing that follows.
  if (forms.preferred == full_name) {
    if (looked_already) directory = *looked_already;
    looked = looked_already.has_value() || LookAtCurrentDirectory(&directory);
  }
  if (looked) {
    if (const std::string* spelling = name_memory_.Recall(full_name, directory)) {
      *recalled = true;
      return *spelling;
    }
  }
  ResolvedName resolved = ResolveName(file_system_, forms.name, PreferredEntryIs::kMissing);
  // A refused listing says nothing of the spellings there: nothing to remember.
  if (looked && resolved.listing.ok())
    name_memory_.Remember(full_name, resolved.host_entry, directory);
  return std::move(resolved.host_entry);
}

bool TextFiles::IsOpenAs(const FileIdentity& identity) const {
  return FindOpenFile([&](const OpenFile& file) { return file.identity.SameFile(identity); }) !=
         nullptr;
}

FileIdentity TextFiles::IdentifyRegularFile(FileHandle handle, HostOperation operation,
                                            const Text& full_name) {
  FileIdentity identity;
  const HostResult result = file_system_.Identify(handle, &identity);
  if (!result.ok() || identity.kind != platform::FileKind::kRegular) {
    file_system_.Close(handle);
    if (!result.ok()) RaiseHostError(operation, result, full_name);
    RaiseFileError(kPathFileAccessError, operation, full_name,
                   identity.kind == platform::FileKind::kDirectory ? "it is a directory"
                                                                   : "it is not a regular file",
                   true);
  }
  NoteHostTimes(identity);
  return identity;
}

void TextFiles::NoteHostTimes(const std::optional<FileIdentity>& identity) {
  if (identity) name_memory_.NoteHostTime(std::max(identity->modified_ns, identity->changed_ns));
}

void TextFiles::CheckNameFree(const Text& full_name) const {
  if (FindOpenFile([&](const OpenFile& file) { return file.full_name == full_name; }) != nullptr) {
    RaiseError(kFileAlreadyOpen);
  }
}

namespace {

[[noreturn]] void RaiseOpenAlready(const Text& full_name) {
  RaiseFileError(kFileAlreadyOpen, HostOperation::kOpenForAppending, full_name,
                 "it is a file this run has open already");
}

}  // namespace

// A log that is a link to the history file must not be appended to while it
// is read: the host file counts as well as the full name, and that is told
// before the file is opened. One look at the preferred entry serves both: it
// says whether the directory must decide the entry, and what host file the
// entry is.
ResolvedName TextFiles::ResolveForAppending(const Text& name) const {
  const std::string preferred = PreferredEntry(name);
  FileIdentity existing;
  const HostResult found = file_system_.IdentifyName(preferred, &existing);
  ResolvedName resolved =
      ResolveName(file_system_, name,
                  found.condition == HostCondition::kNotFound ? PreferredEntryIs::kMissing
                                                              : PreferredEntryIs::kThere);
  // The upper-case entry is missing and the directory would not say whether
  // another spelling is there: creating one could start a second history
  // beside "dalvecor.log".
  if (!resolved.listing.ok()) {
    RaiseHostError(HostOperation::kOpenForAppending, resolved.listing, resolved.full_name,
                   "list the directory for its spelling");
  }
  if (resolved.host_entry != preferred) {
    if (file_system_.IdentifyName(resolved.host_entry, &existing).ok() && IsOpenAs(existing)) {
      RaiseOpenAlready(resolved.full_name);
    }
  } else if (found.ok() && IsOpenAs(existing)) {
    RaiseOpenAlready(resolved.full_name);
  }
  return resolved;
}

// The same look, answered by what the read opening of this name has just
// found: the entry it opened and the host file that was. The upper-case
// entry is looked at again only when the opening did not find it there.
// Nothing when the opening cannot answer.
const TextFiles::ReadOpening* TextFiles::ResolveFromReadOpening(const NameForms& forms) const {
  const std::optional<ReadOpening>& opening = read_opening_;
  if (!opening || opening->full_name != forms.full_name) return nullptr;
  if (!opening->preferred) {
    FileIdentity existing;
    if (file_system_.IdentifyName(forms.preferred, &existing).condition !=
        HostCondition::kNotFound) {
      return nullptr;  // the look is made as usual, and its answer kept
    }
  }
  if (IsOpenAs(opening->identity)) RaiseOpenAlready(opening->full_name);
  return &*opening;
}

void TextFiles::NoteAppended(const std::string& host_name) {
  if (std::find(appended_.begin(), appended_.end(), host_name) == appended_.end()) {
    appended_.push_back(host_name);
  }
}

void TextFiles::OpenForAppending(const Text& name, int n) {
  const NameForms& forms = FormsOf(name);
  const Text& full_name = forms.full_name;
  CheckNumberFree(n);
  CheckNameFree(full_name);
  // Before the run note: a run is never ended between its note and its
  // first append.
  HoldSignals();

  std::string opened;
  FileHandle handle = platform::kNoFileHandle;
  // What the read opening found serves this opening at most, however it ends.
  struct Spent {
    std::optional<ReadOpening>& opening;
    ~Spent() { opening.reset(); }
  } spent{read_opening_};
  RecoverGoneRunOf(forms);
  // The run's first append to the noted file takes the note first.
  const std::string* const noting =
      run_note_ != nullptr && !run_note_->attempted() && forms.full_name == run_note_full_name_
          ? &forms.preferred
          : nullptr;
  const ReadOpening* known = ResolveFromReadOpening(forms);
  if (known) {
    handle = OpenForAppendingOrCreate(full_name, known->entry, full_name, &opened,
                                      IfMissing::kGiveUp, noting);
  }
  // An entry that has gone since the read opening is looked for afresh.
  if (handle == platform::kNoFileHandle) {
    const ResolvedName resolved = ResolveForAppending(name);
    handle = OpenForAppendingOrCreate(resolved.full_name, resolved.host_entry, resolved.creation,
                                      &opened, IfMissing::kCreate, noting);
  }
  // Only a regular file is appended to: /dev/full would refuse every write.
  const FileIdentity identity =
      IdentifyRegularFile(handle, HostOperation::kOpenForAppending, full_name);
  // Another host file than the read opening found: the look is made again
  // on what was opened.
  if (known && !identity.SameFile(known->identity) && IsOpenAs(identity)) {
    file_system_.Close(handle);
    RaiseOpenAlready(full_name);
  }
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
  if (noting != nullptr) run_note_->TakeForExisting(*noting, opened, identity, last_bytes);

  std::unique_ptr<OpenFile> file = NewOpenFile(Mode::kAppending, full_name, handle, identity);
  file->block_offset = *append_point;
  resume_point_.AppendOpened(identity, &file->append_watch);
  Enter(n, std::move(file));
  BeginAppending();
  NoteAppended(opened);
}

// Holding signals from the run's first append to its end keeps every record
// whole, and lets the run's end take back its appends before a signal acts.
void TextFiles::BeginAppending() { ++files_appending_; }

void TextFiles::HoldSignals() {
  if (!signals_held_ && process_ != nullptr) {
    process_->HoldTerminationSignals();
    signals_held_ = true;
  }
}

void TextFiles::EndAppending() { --files_appending_; }

bool TextFiles::SignalPending() const {
  return signals_held_ && process_ != nullptr && process_->TerminationSignalPending();
}

void TextFiles::StopIfSignalled() const {
  if (!closing_all_ && files_appending_ == 0 && SignalPending()) RaiseInterruption();
}

void TextFiles::ReleaseHeldSignals() {
  if (!signals_held_) return;
  signals_held_ = false;
  process_->ReleaseTerminationSignals();
}

void TextFiles::KeepRunNote(RunNote& note, const Text& name) {
  run_note_ = &note;
  run_note_full_name_ = FullName(name);
}

void TextFiles::RecoverGoneRunOf(const NameForms& forms) {
  if (run_note_ == nullptr || run_note_recovered_ || forms.full_name != run_note_full_name_) {
    return;
  }
  run_note_recovered_ = true;
  run_note_->RecoverGoneRun(forms.preferred);
  // The directory and the file may have changed under the table's memories.
  name_memory_.Forget();
  resume_point_.Forget();
}

void TextFiles::SyncAppendedFiles() {
  while (!appended_.empty()) {
    const std::string name = appended_.back();
    appended_.pop_back();
    FileHandle handle = platform::kNoFileHandle;
    const HostResult opened = file_system_.Open(name, OpenMode::kRead, &handle);
    if (opened.condition == HostCondition::kNotFound) continue;
    // Unsynced, the file's appends could be lost after the run said it ended
    // well.
    if (!opened.ok()) RaiseHostError(HostOperation::kWrite, opened, name, "put on disk");
    // A name that reaches a special file by now has nothing to sync, and the
    // host says so as success.
    const HostResult result = file_system_.Sync(handle);
    file_system_.Close(handle);
    if (!result.ok()) RaiseHostError(HostOperation::kWrite, result, name, "put on disk");
  }
}

FileHandle TextFiles::OpenForAppendingOrCreate(const Text& full_name, const std::string& entry,
                                               const std::string& creation,
                                               std::string* opened_name, IfMissing if_missing,
                                               const std::string* noting) {
  std::string& opened = *opened_name;
  opened = entry;
  FileHandle handle = platform::kNoFileHandle;
  HostResult result = file_system_.Open(opened, OpenMode::kReadWrite, &handle);
  if (result.condition == HostCondition::kNotFound && if_missing == IfMissing::kGiveUp) {
    return platform::kNoFileHandle;
  }
  if (result.condition == HostCondition::kNotFound) {
    opened = creation;
    if (noting != nullptr) run_note_->TakeForCreation(*noting, opened);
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
    if (!result.ok()) {
      file_system_.Close(handle);
      RaiseHostError(HostOperation::kRead, result, full_name);
    }
    if (got == 0) break;  // shorter than it was a moment ago: its end is here
    have += got;
  }
  last_bytes->assign(tail, have);
  return AppendPointIn(std::string_view(tail, have), start + static_cast<std::int64_t>(have));
}

// A Ctrl-Z that ends the text is written over; one further back stays.
std::int64_t TextFiles::AppendPointIn(std::string_view last_bytes, std::int64_t end) {
  const std::size_t ctrl_z = last_bytes.find(TextReader::kCtrlZ);
  const std::int64_t start = end - static_cast<std::int64_t>(last_bytes.size());
  return ctrl_z == std::string_view::npos ? end : start + static_cast<std::int64_t>(ctrl_z);
}

void TextFiles::CloseFile(int n) {
  OpenFile* file = Find(n);
  if (file == nullptr) return;
  if (file->mode == Mode::kAppending && !file->block.empty()) {
    WriteBlock(n, *file, OnWriteFailure::kClose);
  }
  FileLeaving(*file);  // while the pass's last block is in hand
  std::unique_ptr<OpenFile> closing = Leave(n);
  const HostResult result = file_system_.Close(closing->handle);
  const bool appended = closing->mode == Mode::kAppending;
  if (appended) EndAppending();
  if (!result.ok()) {
    resume_point_.Forget();  // what the host kept is not known
    RaiseHostError(HostOperation::kClose, result, closing->full_name);
  }
  Recycle(std::move(closing));
  if (appended) StopIfSignalled();
}

// A pass over the whole file leaves the point alone: only last-item passes
// start anywhere but the first byte.
void TextFiles::FileLeaving(const OpenFile& file) {
  if (file.mode == Mode::kAppending) {
    NoteHostTimes(resume_point_.AppendEnding(file.handle, file.append_watch));
  } else if (file.pass == ReadingPass::kLastItem) {
    resume_point_.PassEnding(file.identity, file.pass_watch, file.reader->at_end(),
                             file.reader->block(), file.reader->block_offset());
  }
}

void TextFiles::CloseAllFiles() {
  closing_all_ = true;
  for (int n = kLowestFileNumber; n <= kHighestFileNumber; ++n) CloseFile(n);
}

void TextFiles::Release(int n) {
  const OpenFile& file = *table_[static_cast<std::size_t>(n)];
  if (file.mode == Mode::kAppending) {
    NoteHostTimes(resume_point_.AppendEnding(file.handle, file.append_watch));
  } else if (file.pass == ReadingPass::kLastItem) {
    resume_point_.Forget();  // the pass did not end
  }
  const std::unique_ptr<OpenFile> released = Leave(n);
  if (!file_system_.Close(released->handle).ok()) resume_point_.Forget();
  if (released->mode == Mode::kAppending) EndAppending();
}

}  // namespace dalvecor
