// RunNote: a run's appends to one file count all together or not at all.
//
// Before the run's first byte reaches the file, a small note beside it
// (DALVECOR.LOG -> DALVECOR.RUN, a name a DOS directory holds too) says
// what the file was: its identity, its size and its last bytes, or that it
// did not exist. The note is on the medium, its directory entry too, before
// the first append. A run that ends well removes it after its final sync; any
// other end first takes the run back (TakeBack): the file is cut to the noted
// size, its noted last bytes put back (an append that lands on a Ctrl-Z
// writes over up to 128 of them), or a file the run created is removed. A run
// that finds the note of a run that is gone (killed, a power loss) takes that
// run back before it reads, when the file is still the noted one and its
// bytes before the noted append point are the noted ones, and says so on
// standard error; otherwise it leaves the file alone and says why.
//
//   note.RecoverGoneRun("DALVECOR.LOG");   // before the first read
//   note.TakeForExisting("DALVECOR.LOG", "DALVECOR.LOG", identity, last);  // before the first
//   append
//   ... appends, the final sync ...
//   note.Finish();                          // or note.TakeBack()
//
// Take and RecoverGoneRun raise nothing but memory running out: where no note
// can be kept (a directory the user may not write), the run goes on without
// one and standard error says so. Finish and TakeBack raise the host's failure once,
// leaving the note for the next run to act on.
#ifndef DALVECOR_RUNTIME_FILES_RUN_NOTE_H_
#define DALVECOR_RUNTIME_FILES_RUN_NOTE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/platform/console.h"
#include "runtime/platform/file_system.h"

namespace dalvecor {

// What a note holds.
struct NotedFile {
  std::string entry;     // the file's entry, as the run appends to it
  bool existed = false;  // else the run creates it: taking it back removes it
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::string last_bytes;  // the last min(size, 128) bytes

  // Where the first append lands: the first Ctrl-Z of the last bytes, else
  // the end.
  std::int64_t AppendPoint() const;
};

// The note's bytes, and back; nothing from bytes that are not a whole note.
std::string NoteText(const NotedFile& noted);
std::optional<NotedFile> ParseNote(std::string_view text);

class RunNote {
 public:
  static constexpr std::size_t kLastBytes = 128;

  // `program` begins every line on standard error: "dalvecor: ...".
  RunNote(platform::FileSystem& file_system, platform::Console& console, std::string program);

  // "DALVECOR.LOG" -> "DALVECOR.RUN", "A/HIST" -> "A/HIST.RUN";
  // "X.RUN" -> "X.NOT", so that a note is never its own file.
  static std::string NoteNameFor(const std::string& entry);

  // The preferred entry of the file the note keeps names the note.
  void RecoverGoneRun(const std::string& preferred_entry);
  // Before the run's first append to the file: one that is missing and
  // about to be made as `creation`, or one just opened as `entry`, with its
  // identity and the last bytes of it (at least the last 128 when it holds
  // as many). The first call of a run decides; the rest do nothing.
  void TakeForCreation(const std::string& preferred_entry, const std::string& creation);
  void TakeForExisting(const std::string& preferred_entry, const std::string& entry,
                       const platform::FileIdentity& identity, std::string_view last_bytes);
  bool taken() const { return noted_.has_value(); }
  bool attempted() const { return attempted_; }

  void Finish();
  void TakeBack();

  // What RecoverGoneRun would do now, found by reading only (the note stays,
  // the file is left as it is): the note, when it is of a run that did not
  // finish and taking that run back would change the file (cut it back to
  // the noted size and last bytes, or remove the file the run created);
  // nothing when there is no such note, or the take-back would leave the
  // file as it is or could not be made. A run under way keeps its note too:
  // its appends are then what this gives back.
  std::optional<NotedFile> GoneRunToTakeBack(const std::string& preferred_entry);

 private:
  void Take(const std::string& preferred_entry, NotedFile noted);
  void Say(std::string_view text) noexcept;
  // Puts `noted` back; empty on success, else why not (the file is then left
  // as it is). Raises nothing.
  platform::HostResult PutBack(const NotedFile& noted, std::string* why_not);
  // PutBack's look at the file, which only reads: why not to put it back
  // (empty: put it back), whether it is as noted already, and how many of
  // the noted last bytes stand before the append point.
  platform::HostResult LookBeforePutBack(const NotedFile& noted, std::string* why_not,
                                         bool* as_it_was, std::size_t* kept);
  platform::HostResult RemoveNote();
  std::optional<std::string> ReadNote(platform::HostResult* result);

  platform::FileSystem& file_system_;
  platform::Console& console_;
  std::string program_;
  std::string note_name_;
  std::optional<NotedFile> noted_;
  bool attempted_ = false;  // Take has been called
  bool put_back_ = false;   // TakeBack has put the file back
};

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_FILES_RUN_NOTE_H_
