// The open-file table: file numbers 1 to 255, what each holds, the checks
// on numbers and names, and the one way out of it for every file (TakeOut),
// whether closed in order (CloseFile), after an error (CloseQuietly) or with
// the table given up (the destructor).
#include <algorithm>
#include <bit>
#include <utility>

#include "runtime/control/error_number.h"
#include "runtime/control/run_time_error.h"
#include "runtime/files/host_error_mapping.h"
#include "runtime/files/host_file_guard.h"
#include "runtime/files/text_file.h"

namespace dalvecor {

using platform::FileHandle;
using platform::FileIdentity;
using platform::HostCondition;
using platform::HostResult;

TextFiles::TextFiles(platform::FileSystem& file_system, platform::Process* process)
    : file_system_(file_system), durability_(file_system, process), resume_point_(file_system) {}

// The numbers in use are bits of a word each 64, so that a file is entered
// and taken out without walking the table.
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
  for (int n = kLowestFileNumber; n <= kHighestFileNumber; ++n) {
    if (Find(n) != nullptr) file_system_.Close(TakeOut(n)->handle);
  }
  // Closed unsynced, as the files above: a table given up has no end left
  // to say a failure, nor to promise what is on disk.
  if (held_) file_system_.Close(held_.file->handle);
  held_.file.reset();
}

void TextFiles::Enter(int n, std::unique_ptr<OpenFile> file) {
  const auto number = static_cast<std::size_t>(n);
  table_[number] = std::move(file);
  open_bits_[number / kBitsPerWord] |= std::uint64_t{1} << (number % kBitsPerWord);
}

// An entry of the table, made from the one last taken out when there is one, so
// that its buffers keep the memory they had.
std::unique_ptr<TextFiles::OpenFile> TextFiles::NewOpenFile(Mode mode, const Text& full_name,
                                                            FileHandle handle,
                                                            const FileIdentity& identity,
                                                            HeldFile* held) {
  const bool reused = held != nullptr && *held;
  std::unique_ptr<OpenFile> file = reused        ? std::move(held->file)
                                   : spare_file_ ? std::move(spare_file_)
                                                 : std::make_unique<OpenFile>();
  file->mode = mode;
  // The held entry's names are this name's: TakeHeld compared them.
  if (!reused) {
    file->full_name = full_name;
    file->entry.clear();
    // Every opening passes its NameForms' full name (FormsOf).
    file->full_name_serial = forms_ && &full_name == &forms_->full_name ? forms_->serial : 0;
    file->entry_serial = ++entries_named_;
  }
  file->handle = handle;
  file->identity = identity;
  file->reader.reset();
  file->block_offset = 0;
  file->block.clear();
  file->pass = ReadingPass::kWhole;
  file->line_end_met = false;
  file->pass_watch = {};
  file->holdable = reused;
  held_.look_stands = false;  // a look stands for the next opening only
  return file;
}

void TextFiles::KeepAsSpare(std::unique_ptr<OpenFile> file) { spare_file_ = std::move(file); }

std::unique_ptr<TextFiles::OpenFile> TextFiles::TakeOut(int n) {
  const auto number = static_cast<std::size_t>(n);
  open_bits_[number / kBitsPerWord] &= ~(std::uint64_t{1} << (number % kBitsPerWord));
  std::unique_ptr<OpenFile> file = std::move(table_[number]);
  // The block goes back for the next opening: one serves the whole run.
  if (file->reader) spare_block_ = file->reader->TakeBlock();
  return file;
}

bool TextFiles::IsOpen(int n) const { return Find(n) != nullptr; }

void TextFiles::CheckNumberFree(int n) const {
  if (n < kLowestFileNumber || n > kHighestFileNumber) RaiseError(kBadFileNameOrNumber);
  if (Find(n) != nullptr) RaiseError(kFileAlreadyOpen);
}

bool TextFiles::IsOpenAs(const FileIdentity& identity) const {
  return FindOpenFile([&](const OpenFile& file) { return file.identity.SameFile(identity); }) !=
         nullptr;
}

void TextFiles::CheckNameFree(const Text& full_name) const {
  if (FindOpenFile([&](const OpenFile& file) { return file.full_name == full_name; }) != nullptr) {
    RaiseError(kFileAlreadyOpen);
  }
}

void TextFiles::CloseFile(int n) {
  OpenFile* file = Find(n);
  if (file == nullptr) return;
  if (file->mode == Mode::kAppending && !file->block.empty()) {
    if (std::optional<WriteFailure> failure = WriteBlock(*file)) {
      FailWrite(n, std::move(*failure), OnWriteFailure::kClose);
    }
  }
  // While the pass's last block is in hand.
  const std::optional<FileIdentity> leaving = FileLeaving(*file, PassEnd::kEnded);
  std::unique_ptr<OpenFile> closing = TakeOut(n);
  const bool appended = closing->mode == Mode::kAppending;
  // A held entry is out of hand from here on.
  const HostResult result =
      Hold(closing, leaving) ? HostResult() : file_system_.Close(closing->handle);
  if (appended) durability_.AppendClosed();
  if (!result.ok()) {
    resume_point_.Forget();  // what the host kept is not known
    RaiseHostError(HostOperation::kClose, result, closing->full_name);
  }
  if (closing) KeepAsSpare(std::move(closing));
  if (appended) durability_.StopIfSignalled();
}

// A pass over the whole file leaves the point alone: only last-item passes
// start anywhere but the first byte.
std::optional<FileIdentity> TextFiles::FileLeaving(const OpenFile& file, PassEnd pass_end) {
  if (file.mode == Mode::kAppending) {
    std::optional<FileIdentity> left = resume_point_.AppendEnding(file.handle, file.append_watch);
    NoteHostTimes(left);
    return left;
  }
  if (file.pass == ReadingPass::kLastItem && pass_end == PassEnd::kCutShort) {
    resume_point_.Forget();
  } else if (file.pass == ReadingPass::kLastItem) {
    resume_point_.PassEnding(file.identity, file.pass_watch, file.reader->at_end(),
                             file.reader->block(), file.reader->block_offset());
  }
  return file.identity;  // reading leaves it as it was opened
}

void TextFiles::CloseAllFiles() {
  durability_.RunEnding();
  for (int n = kLowestFileNumber; n <= kHighestFileNumber; ++n) CloseFile(n);
  const Text held_name = held_ ? held_.file->full_name : Text();
  const HostResult result = LetHeldGo();
  if (!result.ok()) {
    resume_point_.Forget();  // what the host kept is not known
    RaiseHostError(HostOperation::kClose, result, held_name);
  }
}

namespace {
// Two changes of the same file less than this apart can have distinct
// change times only where the host keeps them finer than its clock's tick
// (a tick is a millisecond or more).
constexpr std::int64_t kWellInsideATickNs = 500'000;
}  // namespace

bool TextFiles::Hold(std::unique_ptr<OpenFile>& file, const std::optional<FileIdentity>& identity) {
  if (!file->holdable || !identity || !identity->Known()) return false;
  const std::uint64_t serial = file->full_name_serial;
  if (serial == 0 || serial != noted_forms_) {
    if (!durability_.Notes(file->full_name)) return false;
    noted_forms_ = serial;
  }
  // A record written well inside a tick after the change before it, with a
  // change time of its own: the host marks each change with a time of its
  // own, so any change after this run's last look moves the time on.
  const std::int64_t moved = identity->changed_ns - file->identity.changed_ns;
  if (file->mode == Mode::kAppending && moved > 0 && moved < kWellInsideATickNs) {
    change_times_tell_each_change_ = true;
  }
  if (held_) LetHeldGo();  // none in the steady state: the opening took it
  // A reading is held only when its opening took the held file, after the
  // look that TakeHeld makes, and a reading changes nothing.
  held_.look_stands = file->mode == Mode::kReading;
  held_.file = std::move(file);
  held_.identity = *identity;
  return true;
}

TextFiles::HeldFile TextFiles::TakeHeld(const NameForms& forms) {
  const bool look_stands = std::exchange(held_.look_stands, false);
  if (!held_) return {};
  OpenFile& held = *held_.file;
  bool serves = false;
  const bool same_name = (held.full_name_serial != 0 && held.full_name_serial == forms.serial) ||
                         held.full_name == forms.full_name;
  if (same_name && look_stands) {
    // The reading's opening looked at it a moment ago, and the run has made
    // no change of it since: a second look would narrow, not close, the
    // moment in which another program's change goes unseen, as the moment
    // between any look and the write after it. The check an elapsed line
    // makes, that the file is as the run's last record left it, is the
    // reading's.
    serves = true;
  } else if (same_name) {
    // The name reaches the held file still, unchanged; and a name that the
    // directory spelt otherwise would not reach an upper-case entry now.
    // On a local volume of times finer than FAT's, every change of the file
    // moves its change time on: of its bytes, its access, and of any of its
    // names (an entry renamed, removed, linked, or another file renamed over
    // it), once the host gives each change a time of its own (see Hold). A
    // look at the held handle then tells all that a look at its name would,
    // at less cost. Elsewhere the name is looked at.
    FileIdentity reached;
    const bool by_handle =
        change_times_tell_each_change_ && VolumeTimes() == platform::TimesKept::kFiner;
    const HostResult looked = by_handle ? file_system_.Identify(held.handle, &reached)
                                        : file_system_.IdentifyName(held.entry, &reached);
    serves = looked.ok() && reached == held_.identity;
    if (serves && !EntryIsPreferred(held, forms)) {
      FileIdentity upper_case;
      serves = file_system_.IdentifyName(forms.preferred, &upper_case).condition ==
               HostCondition::kNotFound;
    }
  }
  if (!serves) {
    LetHeldGo();
    return {};
  }
  return HeldFile{std::move(held_.file), held_.identity};
}

bool TextFiles::EntryIsPreferred(OpenFile& file, const NameForms& forms) {
  if (file.preferred_of != forms.serial || file.preferred_entry != file.entry_serial) {
    file.entry_preferred = file.entry == forms.preferred;
    file.preferred_of = forms.serial;
    file.preferred_entry = file.entry_serial;
  }
  return file.entry_preferred;
}

HostResult TextFiles::LetHeldGo() {
  if (!held_) return {};
  const FileHandle handle = held_.file->handle;
  const FileIdentity identity = held_.identity;
  // Its entry serves the next opening, as any other taken out.
  KeepAsSpare(std::move(held_.file));
  HostFileGuard guard(file_system_, handle);
  // Through its own handle: by the end, its name may reach another file.
  durability_.SyncLetGo(handle, identity);
  guard.Keep();
  return file_system_.Close(handle);
}

void TextFiles::CloseQuietly(int n) {
  FileLeaving(*Find(n), PassEnd::kCutShort);
  const std::unique_ptr<OpenFile> closing = TakeOut(n);
  if (!file_system_.Close(closing->handle).ok()) resume_point_.Forget();
  if (closing->mode == Mode::kAppending) durability_.AppendClosed();
}

void TextFiles::RaiseOpenAlready(const Text& full_name) {
  RaiseFileError(kFileAlreadyOpen, HostOperation::kOpenForAppending, full_name,
                 "it is a file this run has open already");
}

void TextFiles::RecoverGoneRunOf(const NameForms& forms) {
  // Once the note is acted on (or when there is none), every later opening
  // passes by here: the cheap look comes first.
  if (durability_.NoGoneRunLeft()) return;
  if (!durability_.RecoverGoneRunOf(forms.full_name, forms.preferred)) return;
  // The directory and the file may have changed under the table's memories.
  name_memory_.Forget();
  resume_point_.Forget();
  LetHeldGo();
}

}  // namespace dalvecor
