/*
 * Writes a file's state down as a short text note, reads it back and undoes appends from it. Two
 * paths share the same undo step, PutBack: RecoverGoneRun reads and parses a note found on the
 * medium, while TakeBack uses the copy in noted_ that Take left in memory. PutBack first looks at
 * the file without writing and changes it only when that look allows. The order of syncs matters
 * throughout: note before first append, restored file before the note's removal. Recovery has to
 * come before Take, which gives up when a note is already there.
 */
#include "runtime/files/run_note.h"

#include <charconv>
#include <new>
#include <utility>

#include "runtime/files/end_of_text.h"
#include "runtime/files/host_error_mapping.h"

namespace dalvecor {

using platform::FileHandle;
using platform::FileIdentity;
using platform::HostCondition;
using platform::HostResult;
using platform::OpenMode;

namespace {

// The first line tells a note from any other file of that name.
constexpr std::string_view kFirstLine = "run note 1";
// A note is a few hundred bytes; more is no note.
constexpr std::size_t kLongestNote = 4096;

constexpr char kHexDigits[] = "0123456789abcdef";

// Two lower-case digits for each byte, high half first: 0x1A gives 1 and 10, so "1a". The cast to
// unsigned char keeps a byte above 0x7F from becoming a negative index where char is signed.
std::string Hex(std::string_view bytes) {
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    hex += kHexDigits[value >> 4];
    hex += kHexDigits[value & 0xF];
  }
  return hex;
}

// The value of one digit, or -1 for anything else. Upper-case digits are refused too, as Hex
// writes none.
int HexValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  return -1;
}

// Undoes Hex: "1a" becomes 1 * 16 + 10 = 26. An empty text is valid and gives no bytes, which is
// what the note of an empty or new file holds. On false, `bytes` may hold the part decoded so far.
bool Unhex(std::string_view hex, std::string* bytes) {
  if (hex.size() % 2 != 0) return false;
  bytes->clear();
  for (std::size_t at = 0; at < hex.size(); at += 2) {
    const int high = HexValue(hex[at]);
    const int low = HexValue(hex[at + 1]);
    if (high < 0 || low < 0) return false;
    *bytes += static_cast<char>(high * 16 + low);
  }
  return true;
}

// Takes the text only when all of it is one decimal number that fits: "12x" stops early, an empty
// text or a number out of range is an error. from_chars allows a minus sign for signed types, so
// ParseNote checks the size for that itself.
template <typename Number>
bool ParseWhole(std::string_view text, Number* number) {
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, *number);
  return error == std::errc() && stop == end && !text.empty();
}

// The next line of `text` after "KEY ", moving `text` past it; nothing when
// the line does not begin so or no line end follows.
std::optional<std::string_view> Field(std::string_view* text, std::string_view key) {
  const std::size_t end = text->find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view line = text->substr(0, end);
  text->remove_prefix(end + 1);
  // The space is checked apart from the key, so a longer key with the same beginning does not
  // match. For "size 300" and the key "size", line[4] is the space and "300" comes back; "last "
  // gives an empty value, not nothing.
  if (line.size() < key.size() + 1 || line.substr(0, key.size()) != key ||
      line[key.size()] != ' ') {
    return std::nullopt;
  }
  return line.substr(key.size() + 1);
}

// Reads up to `size` bytes at `offset`, as many as the file holds.
HostResult ReadFully(platform::FileSystem& file_system, FileHandle handle, std::int64_t offset,
                     char* buffer, std::size_t size, std::size_t* have) {
  *have = 0;
  while (*have < size) {
    std::size_t got = 0;
    HostResult result = file_system.ReadAt(handle, offset + static_cast<std::int64_t>(*have),
                                           buffer + *have, size - *have, &got);
    if (!result.ok()) return result;
    // A read of no bytes is the end of the file. That is still success, so callers must look at
    // `have` to learn how much they got.
    if (got == 0) break;
    *have += got;
  }
  return {};
}

// Repeats the write until all bytes are stored, since one WriteAt may store fewer than asked.
HostResult WriteFully(platform::FileSystem& file_system, FileHandle handle, std::int64_t offset,
                      std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    std::size_t stored = 0;
    HostResult result = file_system.WriteAt(handle, offset + static_cast<std::int64_t>(done),
                                            bytes.data() + done, bytes.size() - done, &stored);
    done += stored;
    if (!result.ok()) return result;
    // A write that succeeds but stores nothing would keep this loop going forever, so it counts as
    // a full disk.
    if (stored == 0) return {HostCondition::kDiskFull, {}};
  }
  return {};
}

// Closes a handle however the code that holds it is left: a fake host's
// read may run out of memory.
class ClosingHandle {
 public:
  ClosingHandle(platform::FileSystem& file_system, FileHandle handle)
      : file_system_(file_system), handle_(handle) {}
  ClosingHandle(const ClosingHandle&) = delete;
  ClosingHandle& operator=(const ClosingHandle&) = delete;
  ~ClosingHandle() { Close(); }
  // Closes at most once: the handle is given up before the host is asked, so the destructor does
  // nothing after an explicit Close, even a failed one. Code that writes calls this itself, as the
  // destructor drops the result.
  HostResult Close() {
    if (handle_ == platform::kNoFileHandle) return {};
    const FileHandle handle = std::exchange(handle_, platform::kNoFileHandle);
    return file_system_.Close(handle);
  }

 private:
  platform::FileSystem& file_system_;
  FileHandle handle_;
};

// The view may point into `result`, so it must be used while `result` lives; callers copy it into
// their message at once.
std::string_view WhyText(const HostResult& result) {
  return result.reason.empty() ? std::string_view("refused by the host")
                               : std::string_view(result.reason);
}

}  // namespace

std::int64_t NotedFile::AppendPoint() const { return AppendPointIn(last_bytes, size); }

// The order of the lines is the order ParseNote asks for them, so the two must change together. A
// line feed in the entry would break the layout; Take refuses such names beforehand. The closing
// "end" line shows that nothing was cut off.
std::string NoteText(const NotedFile& noted) {
  std::string text(kFirstLine);
  text.append("\nentry ").append(noted.entry);
  text.append("\nexisted ").append(noted.existed ? "1" : "0");
  text.append("\ndevice ").append(std::to_string(noted.device));
  text.append("\ninode ").append(std::to_string(noted.inode));
  text.append("\nsize ").append(std::to_string(noted.size));
  text.append("\nlast ").append(Hex(noted.last_bytes));
  text.append("\nend\n");
  return text;
}

std::optional<NotedFile> ParseNote(std::string_view text) {
  if (text.substr(0, kFirstLine.size() + 1) != std::string(kFirstLine) + "\n") return std::nullopt;
  text.remove_prefix(kFirstLine.size() + 1);
  NotedFile noted;
  // Each call moves `text` past one line, so these calls must stay in this order. What is left
  // after the last one has to be exactly "end\n": a note that is cut short or has more after it is
  // refused.
  const auto entry = Field(&text, "entry");
  const auto existed = Field(&text, "existed");
  const auto device = Field(&text, "device");
  const auto inode = Field(&text, "inode");
  const auto size = Field(&text, "size");
  const auto last = Field(&text, "last");
  if (!entry || entry->empty() || !existed || (*existed != "0" && *existed != "1") || !device ||
      !ParseWhole(*device, &noted.device) || !inode || !ParseWhole(*inode, &noted.inode) || !size ||
      !ParseWhole(*size, &noted.size) || noted.size < 0 || !last ||
      !Unhex(*last, &noted.last_bytes) || text != "end\n") {
    return std::nullopt;
  }
  noted.entry = std::string(*entry);
  noted.existed = *existed == "1";
  // LookBeforePutBack relies on both limits: the last bytes must not begin before offset 0, and
  // they must fit its buffer of kLastBytes.
  if (static_cast<std::int64_t>(noted.last_bytes.size()) > noted.size ||
      noted.last_bytes.size() > RunNote::kLastBytes) {
    return std::nullopt;
  }
  return noted;
}

RunNote::RunNote(platform::FileSystem& file_system, platform::Console& console, std::string program)
    : file_system_(file_system), console_(console), program_(std::move(program)) {}

std::string RunNote::NoteNameFor(const std::string& entry) {
  const std::size_t directory_end = platform::LastDirectorySeparator(entry);
  const std::size_t name_start = directory_end == std::string::npos ? 0 : directory_end + 1;
  std::size_t dot = entry.rfind('.');
  // A dot before the name belongs to a directory: "A.B/HIST" has no extension and becomes
  // "A.B/HIST.RUN".
  if (dot == std::string::npos || dot < name_start) dot = entry.size();
  std::string extension = entry.substr(dot);
  // Only the copy used for the comparison is put in upper case, so "x.run" also gets ".NOT", while
  // the rest of the name keeps its spelling.
  for (char& letter : extension) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  }
  return entry.substr(0, dot) + (extension == ".RUN" ? ".NOT" : ".RUN");
}

void RunNote::Say(std::string_view text) noexcept {
  try {
    std::string line = program_;
    line.append(": ").append(text).append("\n");
    console_.WriteStandardError(line);
  } catch (const std::bad_alloc&) {
    // A warning is not worth a failure of its own.
  }
}

// A note that is already gone counts as removed. The directory is synced because a power loss
// could otherwise bring the note back, and the next run would then cut off records that were meant
// to stay.
HostResult RunNote::RemoveNote() {
  HostResult result = file_system_.RemoveFile(note_name_);
  if (result.condition == HostCondition::kNotFound) return {};
  if (!result.ok()) return result;
  return file_system_.SyncDirectoryOf(note_name_);
}

// Gives nothing when the note cannot be read, with the cause in `result`; kNotFound there means
// that there is no note, which RecoverGoneRun treats as the ordinary case.
std::optional<std::string> RunNote::ReadNote(HostResult* result) {
  FileHandle handle = platform::kNoFileHandle;
  *result = file_system_.Open(note_name_, OpenMode::kRead, &handle);
  if (!result->ok()) return std::nullopt;
  ClosingHandle closing(file_system_, handle);
  std::string text(kLongestNote + 1, '\0');
  std::size_t have = 0;
  *result = ReadFully(file_system_, handle, 0, text.data(), text.size(), &have);
  closing.Close();
  if (!result->ok()) return std::nullopt;
  text.resize(have);
  return text;
}

HostResult RunNote::LookBeforePutBack(const NotedFile& noted, std::string* why_not, bool* as_it_was,
                                      std::size_t* kept) {
  why_not->clear();
  *as_it_was = false;
  *kept = 0;
  // A look for reading: a run that wrote nothing has nothing to put back,
  // even where it may not write.
  FileHandle handle = platform::kNoFileHandle;
  HostResult result = file_system_.Open(noted.entry, OpenMode::kRead, &handle);
  if (result.condition == HostCondition::kNotFound) {
    *why_not = "it is gone";
    return {};
  }
  if (!result.ok()) return result;
  ClosingHandle looking(file_system_, handle);
  FileIdentity identity;
  result = file_system_.Identify(handle, &identity);
  // Where the noted last bytes begin: with a size of 1000 and 128 bytes noted, at 872. They number
  // at most kLastBytes, so the read below stays within `found`.
  const std::int64_t tail_start = noted.size - static_cast<std::int64_t>(noted.last_bytes.size());
  char found[kLastBytes];
  std::size_t have = 0;
  if (result.ok()) {
    result = ReadFully(file_system_, handle, tail_start, found, noted.last_bytes.size(), &have);
  }
  looking.Close();
  if (!result.ok()) return result;
  // The name may lead to another file by now, and cutting that one to the noted size would destroy
  // bytes the run never wrote.
  if (identity.device != noted.device || identity.inode != noted.inode) {
    *why_not = "it is another file now";
    return {};
  }
  if (identity.size < noted.size) {
    *why_not = "it is shorter than it was";
    return {};
  }
  const std::string_view now(found, have);
  if (identity.size == noted.size && now == noted.last_bytes) {
    *as_it_was = true;
    return {};
  }
  // Everything before the append point is as the run found it; what the
  // appends wrote over comes back from the note.
  *kept = static_cast<std::size_t>(noted.AppendPoint() - tail_start);
  // With a size of 1000, 128 bytes noted and the first Ctrl-Z at 990, `kept` is 990 - 872 = 118:
  // those 118 bytes must match, while the last 10 may have been written over. Without a Ctrl-Z all
  // 128 must match.
  if (now.substr(0, *kept) != std::string_view(noted.last_bytes).substr(0, *kept)) {
    *why_not = "its bytes before the run's records are not the noted ones";
  }
  return {};
}

HostResult RunNote::PutBack(const NotedFile& noted, std::string* why_not) {
  why_not->clear();
  // For a file the run created, the note has no identity to compare, so the entry is removed by
  // name alone. An entry that is already gone is success.
  if (!noted.existed) {
    HostResult removed = file_system_.RemoveFile(noted.entry);
    if (removed.condition == HostCondition::kNotFound) return {};
    if (!removed.ok()) return removed;
    return file_system_.SyncDirectoryOf(noted.entry);
  }
  bool as_it_was = false;
  std::size_t kept = 0;
  HostResult result = LookBeforePutBack(noted, why_not, &as_it_was, &kept);
  // Goes on only when the look succeeded, found no objection and saw a difference; a file that is
  // as noted is never opened for writing.
  if (!result.ok() || !why_not->empty() || as_it_was) return result;

  const std::int64_t tail_start = noted.size - static_cast<std::int64_t>(noted.last_bytes.size());
  FileHandle handle = platform::kNoFileHandle;
  result = file_system_.Open(noted.entry, OpenMode::kReadWrite, &handle);
  if (!result.ok()) return result;
  ClosingHandle writing(file_system_, handle);
  // Cuts first, then writes the noted bytes from the append point on: in the example of 1000
  // bytes, 10 bytes at 872 + 118 = 990. If this is interrupted, the note is still there and the
  // file still passes the look, so the same steps can be run again.
  result = file_system_.SetLength(handle, noted.size);
  if (result.ok()) {
    result = WriteFully(file_system_, handle, tail_start + static_cast<std::int64_t>(kept),
                        std::string_view(noted.last_bytes).substr(kept));
  }
  if (result.ok()) result = file_system_.Sync(handle);
  // The close is asked for its result because it can fail too, but an earlier failure is the one
  // reported.
  const HostResult closed = writing.Close();
  return result.ok() ? closed : result;
}

std::optional<NotedFile> RunNote::GoneRunToTakeBack(const std::string& preferred_entry) {
  note_name_ = NoteNameFor(preferred_entry);
  HostResult result;
  const std::optional<std::string> text = ReadNote(&result);
  if (!text) return std::nullopt;
  std::optional<NotedFile> noted = ParseNote(*text);
  if (!noted) return std::nullopt;
  if (!noted->existed) {
    FileIdentity identity;
    // Only a clear "not found" means there is nothing to remove; if the host fails in another way,
    // the note is still given back.
    if (file_system_.IdentifyName(noted->entry, &identity).condition == HostCondition::kNotFound) {
      return std::nullopt;
    }
    return noted;
  }
  std::string why_not;
  bool as_it_was = false;
  std::size_t kept = 0;
  result = LookBeforePutBack(*noted, &why_not, &as_it_was, &kept);
  if (!result.ok() || !why_not.empty() || as_it_was) return std::nullopt;
  return noted;
}

void RunNote::RecoverGoneRun(const std::string& preferred_entry) {
  {
    note_name_ = NoteNameFor(preferred_entry);
    HostResult result;
    const std::optional<std::string> text = ReadNote(&result);
    if (!text) {
      if (result.condition == HostCondition::kNotFound) return;
      Say(note_name_ + ": warning: cannot read the note of a run that did not finish (" +
          std::string(WhyText(result)) + "); the history is left as it is");
      return;
    }
    const std::optional<NotedFile> noted = ParseNote(*text);
    if (!noted) {
      // A note is whole on the medium before the run's first append: one
      // that is not whole belongs to a run that wrote nothing.
      Say(note_name_ +
          ": a run that did not finish left its note unfinished, before it wrote anything; the "
          "history is left as it is");
    } else {
      std::string why_not;
      result = PutBack(*noted, &why_not);
      if (!result.ok()) {
        Say(noted->entry + ": warning: cannot take back a run that did not finish (" +
            std::string(WhyText(result)) + "); its note " + note_name_ + " is kept");
        // Leaves before RemoveNote, so that a later run can try again after a failure of the host.
        return;
      }
      if (!why_not.empty()) {
        Say(noted->entry + ": warning: " + note_name_ +
            " notes a run that did not finish, but the history is not as it noted (" + why_not +
            "); the history is left as it is");
      } else if (noted->existed) {
        Say(noted->entry + ": took back a run that did not finish: cut back to " +
            std::to_string(noted->size) + " bytes, as it was before that run");
      } else {
        Say(noted->entry +
            ": took back a run that did not finish: removed the history that run had created");
      }
    }
    // Reached also when the note was unfinished or the history did not match it. If the note
    // stayed, Create in Take would find it and this run could keep no note of its own.
    result = RemoveNote();
    if (!result.ok()) {
      Say(note_name_ + ": warning: cannot remove the note (" + std::string(WhyText(result)) + ")");
    }
  }
}

void RunNote::TakeForCreation(const std::string& preferred_entry, const std::string& creation) {
  NotedFile noted;
  noted.entry = creation;
  Take(preferred_entry, std::move(noted));
}

void RunNote::TakeForExisting(const std::string& preferred_entry, const std::string& entry,
                              const platform::FileIdentity& identity, std::string_view last_bytes) {
  NotedFile noted;
  noted.entry = entry;
  noted.existed = true;
  noted.device = identity.device;
  noted.inode = identity.inode;
  noted.size = identity.size;
  // Keeps the end of what the caller read: of 200 bytes, those from 72 on, which are the last 128.
  noted.last_bytes = std::string(
      last_bytes.substr(last_bytes.size() > kLastBytes ? last_bytes.size() - kLastBytes : 0));
  Take(preferred_entry, std::move(noted));
}

void RunNote::Take(const std::string& preferred_entry, NotedFile noted) {
  // Once a run: a note taken after the first append would note the run's own
  // bytes as the file's.
  if (attempted_) return;
  // Set before anything can fail, so a note that could not be kept is not tried again later in the
  // run, when the file may already hold appends.
  attempted_ = true;
  note_name_ = NoteNameFor(preferred_entry);
  const auto cannot = [this](const HostResult& why) {
    Say(note_name_ + ": warning: cannot keep the run's note (" + std::string(WhyText(why)) +
        "); should this run not finish, it cannot be taken back");
  };
  if (noted.entry.find('\n') != std::string::npos) {
    return cannot({HostCondition::kOther, "the history's name holds a line feed"});
  }
  const std::string text = NoteText(noted);
  // Create comes apart from Open so that a note already there is noticed and left untouched. From
  // here on the note is this run's own, which is why a later failure may remove it.
  HostResult result = file_system_.Create(note_name_);
  if (result.condition == HostCondition::kAlreadyExists) {
    return cannot({result.condition, "a note of another run is there"});
  }
  if (!result.ok()) return cannot(result);
  FileHandle handle = platform::kNoFileHandle;
  result = file_system_.Open(note_name_, OpenMode::kWriteOnly, &handle);
  if (result.ok()) {
    ClosingHandle writing(file_system_, handle);
    result = WriteFully(file_system_, handle, 0, text);
    if (result.ok()) result = file_system_.Sync(handle);
    const HostResult closed = writing.Close();
    if (result.ok()) result = closed;
  }
  // The note's entry is on the medium before the first append.
  if (result.ok()) result = file_system_.SyncDirectoryOf(note_name_);
  if (!result.ok()) {
    file_system_.RemoveFile(note_name_);
    return cannot(result);
  }
  // Set last, once the note is synced: Finish and TakeBack act only when this holds a value, so
  // they never touch a note this run did not complete.
  noted_ = std::move(noted);
}

void RunNote::Finish() {
  if (!noted_) return;
  const HostResult result = RemoveNote();
  if (!result.ok()) RaiseHostError(HostOperation::kWrite, result, note_name_, "remove");
  // Cleared only after the note is gone; when the removal raises, noted_ stays set and TakeBack
  // can still act on it.
  noted_.reset();
}

void RunNote::TakeBack() {
  if (!noted_) return;
  if (!put_back_) {
    put_back_ = true;
    std::string why_not;
    const HostResult result = PutBack(*noted_, &why_not);
    if (!result.ok()) {
      // The note stays: the next run takes this one back.
      const std::string entry = noted_->entry;
      // Cleared before raising, so that a second TakeBack does nothing and the failure is raised
      // once. The entry is copied first because this destroys the string it comes from.
      noted_.reset();
      RaiseHostError(HostOperation::kWrite, result, entry, "take back the run's records");
    }
    if (!why_not.empty()) {
      Say(noted_->entry + ": warning: cannot take back this run's appends (" + why_not +
          "); the history is left as it is");
    }
  }
  // The note goes only after PutBack has synced the file; the other way round, a power loss in
  // between would leave appends that no note describes.
  const HostResult result = RemoveNote();
  noted_.reset();
  if (!result.ok()) RaiseHostError(HostOperation::kWrite, result, note_name_, "remove");
}

}  // namespace dalvecor
