// TextFiles: the text-file operations on file numbers 1 to 255, the one face
// of runtime/files that the program sees; every failure is a numbered
// run-time error, and a refusal of the host's carries the detail that names
// the file, what was being done and the host's reason (host_error_mapping.h).
// Lines reach the disk in 512-byte blocks. A write that stores fewer bytes
// than asked, and any failure while closing or seeking the append point, free
// the number first. Signal holding, the final sync and the run note are
// AppendDurability's (append_durability.h).
//
// Where each part lives: the table (open_file_table.cc), the name lookup
// and its memory (name_lookup.h), opening for reading (open_for_reading.cc),
// appending and the append point (appending.cc, end_of_text.h), the line
// reader (line_reader.cc), the item reader (item_reader.cc, item_skip.h),
// the look back at a text's end (text_tail.cc).
//
// A last-item pass (ReadingPass::kLastItem) is for a reader that keeps only a
// file's last item. Its ReadItem walks past every item that another follows
// and gives the last one, raising whatever reading those items one by one
// would raise (so a caller stopped by an error holds no item of the pass).
// It starts at the resume point (resume_point.h) when the file shows no
// change but this table's own appends since the previous such pass, else at
// the first byte; either way it ends as a whole pass would.
//
// The run note's file (the history) keeps its host file open from its close
// to the next opening of its name (HeldFile below), which takes it when it
// is as this run left it: the program still opens and closes it for every
// elapsed line, but the host is asked only for looks.
//
//   files.OpenForReading("KENWALLO.LOG", 1);   // 53 when it is missing
//   files.AtEnd(1) -> 0, or -1 at the end or the first Ctrl-Z; ReadLine(1) -> "abc"
//   files.OpenForAppending("Dalvecor.Log", 3); // created as DALVECOR.LOG
//   files.WriteLine(3, "x"); files.CloseFile(3);  // x CR LF at the append point
#ifndef DALVECOR_RUNTIME_FILES_TEXT_FILE_H_
#define DALVECOR_RUNTIME_FILES_TEXT_FILE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/control/error_number.h"
#include "runtime/control/run_time_error.h"
#include "runtime/files/append_durability.h"
#include "runtime/files/end_of_text.h"
#include "runtime/files/host_error_mapping.h"
#include "runtime/files/name_lookup.h"
#include "runtime/files/resume_point.h"
#include "runtime/files/run_note.h"
#include "runtime/files/text_reader.h"
#include "runtime/platform/file_system.h"
#include "runtime/platform/process.h"
#include "runtime/values/text.h"

namespace dalvecor {

enum class ReadingPass {
  kWhole,     // every line or item, from the first byte
  kLastItem,  // only the last item is wanted (see above)
};

// The end of a file's text as the item reader sees it, for a look back
// past its last item: NUL bytes dropped, nothing at or after a Ctrl-Z.
struct TextTail {
  std::string bytes;             // the last bytes of the text, NULs dropped
  bool whole = false;            // `bytes` begin at the text's first byte
  bool ends_in_nul = false;      // the text's last byte is a NUL
  bool ended_at_ctrl_z = false;  // a Ctrl-Z ends the text
  // That Ctrl-Z lies before the append point's window, so a line appended
  // would stand behind it, where no read reaches.
  bool ctrl_z_before_append_window = false;
};

// What reading `bytes` item by item from their first byte gives, as ReadItem
// gives it over a file that holds them: the last item, where it began, and
// whether it is a quoted item that no closing quote ends. Raises what
// ReadItem would: 5 for a raw item of 32767 bytes or more, 62 when only
// spaces remain.
//   "a, \"b\r\n" -> last item "b\r\n", begun at 2, open
//   "x\r\ny\r\n"  -> last item "y", begun at 3, closed
struct ItemsRead {
  Text last_item;
  std::size_t last_item_start = 0;
  bool quote_open = false;
};
ItemsRead ReadItemsOf(std::string_view bytes);

class TextFiles {
 public:
  static constexpr int kLowestFileNumber = 1;
  static constexpr int kHighestFileNumber = 255;
  static constexpr std::size_t kWriteBlockSize = 512;
  static constexpr std::int64_t kAppendPointWindow = dalvecor::kAppendPointWindow;

  explicit TextFiles(platform::FileSystem& file_system, platform::Process* process = nullptr);
  TextFiles(const TextFiles&) = delete;
  TextFiles& operator=(const TextFiles&) = delete;
  // Hands back what is still open without writing anything, and lets held
  // signals go: the program's ends close through CloseAllFiles, which can
  // report.
  ~TextFiles();

  // Opening: 52 for a number outside 1 to 255, 55 for a number in use; the
  // host's refusals as in host_error_mapping.cc. A directory named like the
  // file is refused with 75.
  void OpenForReading(const Text& name, int n, ReadingPass pass = ReadingPass::kWhole);
  // Also 55 when the file is open under any number, by full name or as the
  // same host file (a hard or symbolic link). A missing file is created.
  void OpenForAppending(const Text& name, int n);

  // -1 when no byte remains before the end of the file, else 0; consumes
  // nothing. 52 for a number not open, 54 for a file open for appending.
  std::int16_t AtEnd(int n);
  // abc CR LF -> "abc"; 62 at the end; 5 for a line of 32767 bytes or more.
  Text ReadLine(int n);
  // The same, into `into`, whose memory is reused; `into` is left as it was
  // when an error is raised.
  void ReadLineInto(int n, Text& into);
  // Whether a CR has ended any line ReadLine gave from file n: false for a
  // file whose text so far has been one line, ended by the end of the text.
  // 52 and 54 as for AtEnd.
  bool LineEndMet(int n) const;
  // SP SP abc SP COMMA -> "abc"; DQ a COMMA b DQ -> "a,b"; 62 at the end or
  // when only spaces remain; 5 for a raw item of 32767 bytes or more. On a
  // last-item pass, a b CR LF c CR LF -> "c", and x CR LF SP -> 62.
  Text ReadItem(int n);
  // The same, into `into`, as ReadLineInto.
  void ReadItemInto(int n, Text& into);
  // The last `most` bytes (NULs not counted) of file n's text, for a file
  // open for reading: the rest of the text is passed over first, as a read
  // to the end would, so a Ctrl-Z ends what is kept. A refused
  // read raises its error as ReadItem does; 52 and 54 as for AtEnd.
  TextTail ReadTextTail(int n, std::size_t most);
  // The same, into `tail`, whose memory is reused; on an error `tail` holds
  // nothing of use.
  void ReadTextTailInto(int n, std::size_t most, TextTail& tail);

  // text CR LF at the position. 52 for a number not open, 54 for a file open
  // for reading. A failed write leaves the file open, unless the disk is full.
  void WriteLine(int n, const Text& text);

  // Nothing for a number not open.
  void CloseFile(int n);
  // Closes every open file, lowest number first. When one close fails, that
  // file is already out of the table when its error is raised; calling again
  // goes on with the rest.
  void CloseAllFiles();

  // Forces every file appended to in this run onto the medium, one sync per
  // file. The history's host file, held between its openings, was synced
  // through its own handle when it was let go (CloseAllFiles, or an opening
  // its name no longer served): only that sync's failure is raised here.
  // Any other file is reopened by name: one that is gone by now, or that its
  // name no longer reaches, is passed over. A failure raises its error after
  // that file is done with; calling again goes on with the rest.
  void SyncAppendedFiles() { durability_.SyncAppendedFiles(); }

  bool IsOpen(int n) const;

  // The file of `name` is kept by `note`: a gone run's note is acted on at
  // the first opening of that name, and the note is taken before the name's
  // first opening for appending.
  void KeepRunNote(RunNote& note, const Text& name) {
    durability_.KeepRunNote(note, FullName(name));
    noted_forms_ = 0;
  }
  // Lets held termination signals act: the run's last end action. A signal
  // that came meanwhile ends the process here.
  void ReleaseHeldSignals() { durability_.ReleaseHeldSignals(); }
  // The run's appends are counted for good: the signals stay held to the
  // process's exit, and the release lets none act.
  void RunCounted() { durability_.RunCounted(); }
  // A held termination signal waits for the release.
  bool SignalPending() const { return durability_.SignalPending(); }

 private:
  enum class Mode { kReading, kAppending };
  struct OpenFile {
    Mode mode = Mode::kReading;
    Text full_name = {};
    platform::FileHandle handle = platform::kNoFileHandle;
    platform::FileIdentity identity = {};   // as opened
    std::optional<TextReader> reader = {};  // reading: the position and the block
    std::int64_t block_offset = 0;          // appending: where `block` goes
    std::string block = {};                 // appending: bytes not yet written
    ReadingPass pass = ReadingPass::kWhole;
    bool line_end_met = false;                   // reading: a CR has ended a line
    ResumePoint::PassWatch pass_watch = {};      // reading: what the resume point needs
    ResumePoint::AppendWatch append_watch = {};  // appending: the same
    // The host file may be held for the next opening of its name (HeldFile):
    // one opened for reading and writing, by `entry`.
    bool holdable = false;
    std::string entry = {};
    // Which names these are (NameForms::serial, entry_serial_): a later look
    // that finds the same serial knows the text without comparing it.
    std::uint64_t full_name_serial = 0;
    std::uint64_t entry_serial = 0;
    // Whether `entry` is the preferred entry of the forms of serial
    // `preferred_of`, as found for the entry of serial `preferred_entry`.
    std::uint64_t preferred_of = 0;
    std::uint64_t preferred_entry = 0;
    bool entry_preferred = false;
  };
  // The noted file's host file (the history's), held open between its
  // closing and the next opening of its name, so that a run opens it by
  // name once and not twice an elapsed line. The next opening takes it when
  // the name still reaches it (where the volume's times mark every change
  // of the file's names, the held handle's look tells so) and it is as this
  // run left it (the same file, size and times: any write, cut, rename, link
  // or change of access by another moves them on), and, for an entry not in
  // upper case, the upper-case entry is still missing; else it is let go and
  // the name opened as usual. Only files whose identity the host tells apart
  // are held.
  // The held file keeps the table's entry it left, names and all, so that
  // the next opening takes the entry back as it was instead of copies.
  // A file held by a reading's close comes back from an opening that looked
  // at it, with no change made since: that look stands for the opening right
  // after (the append of the same elapsed line), which makes none of its own.
  // Any opening ends it.
  struct HeldFile {
    std::unique_ptr<OpenFile> file;   // its handle, full name and entry
    platform::FileIdentity identity;  // as this run left it
    bool look_stands = false;
    explicit operator bool() const { return file != nullptr; }
  };
  // A value that may be missing, as std::optional, whose memory outlives
  // its reset: the history's names are set again for every elapsed line,
  // and so fill the memory the last ones had instead of taking new memory.
  template <typename T>
  class Kept {
   public:
    explicit operator bool() const { return present_; }
    T* operator->() { return &value_; }
    const T* operator->() const { return &value_; }
    T& operator*() { return value_; }
    const T& operator*() const { return value_; }
    // The value, present from now on, with whatever it held before: the
    // caller sets every part.
    T& Set() {
      present_ = true;
      return value_;
    }
    void reset() { present_ = false; }

   private:
    T value_{};
    bool present_ = false;
  };
  enum class OnWriteFailure { kCloseIfDiskFull, kClose };
  enum class IfMissing { kCreate, kGiveUp };
  // What the last opening for reading found: the entry it opened (the
  // upper-case one, `preferred`, or the directory's spelling) and its host
  // file. An opening for appending of the same name right after it uses
  // that instead of looking at the entry again.
  struct ReadOpening {
    Text full_name;
    std::string entry;
    bool preferred = true;
    platform::FileIdentity identity;
    // The serials of the names last copied in (0: none), so that the same
    // names, noted again for every elapsed line, are not copied again.
    std::uint64_t full_name_serial = 0;
    std::uint64_t entry_serial = 0;
  };

  // A name's full name and preferred entry, made once for the name last
  // asked about: the program opens the same name for every elapsed line.
  // The forms stay until another name is asked about. 64 for a name the
  // host cannot be given.
  struct NameForms {
    Text name;
    Text full_name;
    std::string preferred;
    std::uint64_t serial = 0;  // a new one for every forms made, from 1
  };
  const NameForms& FormsOf(const Text& name);
  // Whether `file`'s entry is the preferred entry of `forms`: compared once
  // for a pair of serials, the answer kept with the file.
  static bool EntryIsPreferred(OpenFile& file, const NameForms& forms);

  // The held host file, when it serves an opening of `forms`: its entry,
  // handle and all, is the caller's from then on (for NewOpenFile). Else
  // nothing, the held file let go.
  HeldFile TakeHeld(const NameForms& forms);
  // Keeps `file`'s host file, and the entry itself, for the next opening of
  // its name, as `identity` says it is now; false, `file` left in hand, when
  // it is not one to hold.
  bool Hold(std::unique_ptr<OpenFile>& file, const std::optional<platform::FileIdentity>& identity);
  // The opening for reading by name: the entry the name reaches, a regular
  // file only. Gives its identity; `*opened` gets the handle.
  platform::FileIdentity OpenByName(const NameForms& forms, platform::FileHandle* opened);
  // Closes the held host file, if any, having synced it through its handle
  // when this run appended to it (a failed sync waits for
  // SyncAppendedFiles): the result of its close.
  platform::HostResult LetHeldGo();

  // With `held`, the held file's entry is the one made, its names kept as
  // they are (the held file's are this name's), and it may be held again.
  std::unique_ptr<OpenFile> NewOpenFile(Mode mode, const Text& full_name,
                                        platform::FileHandle handle,
                                        const platform::FileIdentity& identity,
                                        HeldFile* held = nullptr);
  // The table's two verbs: a file goes in, a file comes out. The entry that
  // came out last is kept (KeepAsSpare) for the next to go in, so that its
  // buffers keep the memory they had.
  void Enter(int n, std::unique_ptr<OpenFile> file);
  std::unique_ptr<OpenFile> TakeOut(int n);
  void KeepAsSpare(std::unique_ptr<OpenFile> file);

  OpenFile* Find(int n) const;
  // The first open file, lowest number first, that passes `test`; or none.
  template <typename Test>
  const OpenFile* FindOpenFile(Test test) const;
  void CheckNumberFree(int n) const;
  OpenFile& FileForReading(int n) const;
  OpenFile& FileForWriting(int n) const;
  bool IsOpenAs(const platform::FileIdentity& identity) const;
  // The opening's steps, each raising its own errors.
  void CheckNameFree(const Text& full_name) const;
  ResolvedName ResolveForAppending(const Text& name) const;
  // What the read opening found, when it answers for this name; it stays in
  // place until the opening for appending lets it go.
  const ReadOpening* ResolveFromReadOpening(const NameForms& forms) const;
  // Notes what a read opening found, filling the last one's memory. A
  // serial other than 0 says which names these are: names of the serials
  // noted last are not copied again.
  void NoteReadOpening(const Text& full_name, std::uint64_t full_name_serial,
                       const std::string& entry, std::uint64_t entry_serial, bool preferred,
                       const platform::FileIdentity& identity);
  // The entry the directory gives for a name whose upper-case entry is
  // missing, from the name memory when it can say (*recalled), else listed.
  // `looked_already`: the directory as this opening has just looked at it.
  // *listing gets the listing's answer (success when none was made).
  std::string SpellingInDirectory(const NameForms& forms, bool* recalled,
                                  const std::optional<platform::FileIdentity>& looked_already,
                                  platform::HostResult* listing);
  // Opens, for reading, the entry the name memory recalls for the name,
  // when it recalls one other than the upper-case one; false, opening
  // nothing, when it cannot say. `directory` gets the look it made.
  bool OpenRecalledSpelling(const NameForms& forms, std::string* entry,
                            platform::FileHandle* handle, platform::HostResult* result,
                            std::optional<platform::FileIdentity>* directory);
  // The current directory's identity, for the name memory; false when the
  // host does not give it.
  bool LookAtCurrentDirectory(platform::FileIdentity* directory);
  // What the current directory's volume keeps of times, asked of the host
  // once a run, when a listing first needs it.
  platform::TimesKept VolumeTimes();
  // The times of a look the table made, for the name memory.
  void NoteHostTimes(const std::optional<platform::FileIdentity>& identity);
  // The identity of what was just opened, when it is a regular file; else
  // the error is raised, and the caller closes the handle.
  platform::FileIdentity IdentifyRegularFile(platform::FileHandle handle, HostOperation operation,
                                             const Text& full_name);
  // The run note to take when a creation comes first, with the name's
  // preferred entry; no note: nothing to take.
  struct Noting {
    RunNote* note;
    const std::string& preferred;
  };
  // Opens `entry`, or creates `creation` when it is missing; kGiveUp: gives
  // kNoFileHandle when the entry is missing, creating nothing.
  platform::FileHandle OpenForAppendingOrCreate(const Text& full_name, const std::string& entry,
                                                const std::string& creation, std::string* opened,
                                                IfMissing if_missing, const Noting& noting);
  [[noreturn]] static void RaiseOpenAlready(const Text& full_name);
  // The run note's part in the first opening of `forms`.
  void RecoverGoneRunOf(const NameForms& forms);
  // `last_bytes` gets the bytes it looked at, the file's last ones. The
  // caller closes the handle when this raises.
  std::int64_t FindAppendPoint(platform::FileHandle handle, std::int64_t size,
                               const Text& full_name, std::string* last_bytes);
  // A write the host refused or cut short: the error it raises.
  struct WriteFailure {
    int error;
    ErrorDetail detail;
  };
  // Neither takes the file out of the table: the caller decides (FailWrite).
  std::optional<WriteFailure> Put(OpenFile& file, std::string_view bytes);
  std::optional<WriteFailure> WriteBlock(OpenFile& file);
  // Raises the failure, having closed file n first when the disk is full or
  // `on_failure` says so. The caller holds no reference to the entry any more.
  [[noreturn]] void FailWrite(int n, WriteFailure failure, OnWriteFailure on_failure);
  // Takes n out of the table and closes its host file, keeping quiet about a
  // failing close: the error about to be raised is the one that counts.
  void CloseQuietly(int n);
  // The resume point's part when a file leaves the table; a last-item pass
  // that an error cut short leaves no point. Gives the identity the file
  // leaves with, when it is known.
  enum class PassEnd { kEnded, kCutShort };
  std::optional<platform::FileIdentity> FileLeaving(const OpenFile& file, PassEnd pass_end);

  platform::FileSystem& file_system_;
  AppendDurability durability_;
  Text raw_item_;    // ReadItem's bytes before the value is taken
  Text spare_text_;  // ReadLineInto's line until it is whole
  std::optional<NameForms> forms_;
  std::uint64_t forms_made_ = 0;     // the serial of the last NameForms made
  std::uint64_t entries_named_ = 0;  // the serial of the last OpenFile::entry set
  // The serial of a NameForms whose full name is the noted file's, once Hold
  // has found so (0: none): the note's name does not change until the next
  // KeepRunNote.
  std::uint64_t noted_forms_ = 0;
  ResumePoint resume_point_;
  Kept<ReadOpening> read_opening_;
  NameMemory name_memory_;
  std::optional<platform::TimesKept> volume_times_;
  HeldFile held_;
  // This run has seen two of its records, written well inside a clock tick
  // of each other, get change times of their own (Hold).
  bool change_times_tell_each_change_ = false;
  std::unique_ptr<char[]> spare_block_;   // a reading block between openings
  std::unique_ptr<OpenFile> spare_file_;  // the entry last taken out, for the next
  std::array<std::unique_ptr<OpenFile>, kHighestFileNumber + 1> table_;
  // The numbers in use, a bit each (bit n % 64 of word n / 64).
  std::array<std::uint64_t, (kHighestFileNumber + 64) / 64> open_bits_{};
};

// Looked up for every line and item read: inline, so that a read costs no
// call to find its file.
inline TextFiles::OpenFile* TextFiles::Find(int n) const {
  if (n < kLowestFileNumber || n > kHighestFileNumber) return nullptr;
  return table_[static_cast<std::size_t>(n)].get();
}

inline TextFiles::OpenFile& TextFiles::FileForReading(int n) const {
  OpenFile* file = Find(n);
  if (file == nullptr) RaiseError(kBadFileNameOrNumber);
  if (file->mode != Mode::kReading) RaiseError(kBadFileMode);
  return *file;
}

inline TextFiles::OpenFile& TextFiles::FileForWriting(int n) const {
  OpenFile* file = Find(n);
  if (file == nullptr) RaiseError(kBadFileNameOrNumber);
  if (file->mode != Mode::kAppending) RaiseError(kBadFileMode);
  return *file;
}

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_FILES_TEXT_FILE_H_
