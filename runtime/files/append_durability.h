// AppendDurability: what keeps a run's appends whole and on the medium.
// Termination signals are held (given a Process) from the run's first
// opening for appending to ReleaseHeldSignals at its end: one that comes ends
// the run (RaiseInterruption) at StopIfSignalled, called at the close of an
// appended file and at an opening for reading, never while a file is open
// for appending nor once the run's end has begun, so the end takes the run's
// appends back before the signal acts. Each host file appended to is synced
// once: a host file held open between its openings through its own handle,
// as it is let go (SyncLetGo), whatever its name reaches by then; any other
// at the end (SyncAppendedFiles), by name, and only while its name still
// reaches it. A failed sync is raised at the end either way. With a run
// note (KeepRunNote), the run's appends to the noted file count all or none
// (run_note.h).
//
//   durability.HoldSignals();                     // before the first append
//   durability.AppendOpened("DALVECOR.LOG", id);  ... durability.AppendClosed();
//   durability.StopIfSignalled();                 // raises when a signal waits
//   durability.SyncLetGo(handle, id);             // before a held file's close
//   durability.SyncAppendedFiles(); durability.ReleaseHeldSignals();
#ifndef DALVECOR_RUNTIME_FILES_APPEND_DURABILITY_H_
#define DALVECOR_RUNTIME_FILES_APPEND_DURABILITY_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/files/run_note.h"
#include "runtime/platform/file_system.h"
#include "runtime/platform/process.h"
#include "runtime/values/text.h"

namespace dalvecor {

class AppendDurability {
 public:
  AppendDurability(platform::FileSystem& file_system, platform::Process* process)
      : file_system_(file_system), process_(process) {}
  AppendDurability(const AppendDurability&) = delete;
  AppendDurability& operator=(const AppendDurability&) = delete;
  // A run given up without its end actions must not leave the signals held.
  ~AppendDurability() { ReleaseHeldSignals(); }

  // Before the first opening for appending, and before its run note: a run
  // is never ended between its note and its first append.
  void HoldSignals();
  // `host_name` is open for appending as `identity`, until AppendClosed.
  // A `name_serial` other than 0 stands for that text of the name: a later
  // opening by the same serial is known to be by the same name.
  void AppendOpened(const std::string& host_name, const platform::FileIdentity& identity,
                    std::uint64_t name_serial = 0);
  void AppendClosed() { --files_appending_; }
  // The run's end has begun: no signal stops it.
  void RunEnding() { run_ending_ = true; }
  // Ends the run (RaiseInterruption) when a held signal waits, unless a file
  // is open for appending or the run's end has begun.
  void StopIfSignalled() const;
  bool SignalPending() const;
  // A signal that came meanwhile ends the process here, unless the run has
  // been counted (RunCounted).
  void ReleaseHeldSignals();
  // The run's appends are counted for good (its note is gone): from here on
  // the signals stay held to the process's exit, and one that comes is let
  // pass unanswered. Ending by it now would tell the caller that the run was
  // taken back while its records stand, and a run started again would count
  // the same lines twice.
  void RunCounted() { run_counted_ = true; }

  // A held host file, `identity`, is about to be closed through `handle`:
  // when this run appended to it since it was last synced, it is synced
  // through that handle now. Raises nothing but memory running out: a failure
  // is kept for SyncAppendedFiles to raise.
  void SyncLetGo(platform::FileHandle handle, const platform::FileIdentity& identity);
  // One sync per host file appended to, on the file itself: one synced as it
  // was let go is done with, its failure, if any, raised here; any other is
  // reopened by name, and a name that is gone by now, or reaches another
  // file, is passed over. A failure raises its error after that file is done
  // with; calling again goes on with the rest.
  void SyncAppendedFiles();

  void KeepRunNote(RunNote& note, Text full_name);
  // The first opening of the noted name acts on a gone run's note; true when
  // this one did, so that what the caller remembers of the directory and the
  // file is forgotten.
  bool RecoverGoneRunOf(const Text& full_name, const std::string& preferred_entry);
  // No opening has a gone run's note left to act on: there is no note, or
  // it has been acted on already.
  bool NoGoneRunLeft() const { return run_note_ == nullptr || run_note_recovered_; }
  // The note to take before the run's first append to `full_name`, or none.
  RunNote* NoteToTake(const Text& full_name) const;
  // Whether `full_name` is the noted file (the history), note taken or not.
  bool Notes(const Text& full_name) const {
    return run_note_ != nullptr && full_name == run_note_full_name_;
  }

 private:
  struct AppendedFile {
    std::string host_name;  // each once
    platform::FileIdentity identity;
    std::uint64_t name_serial = 0;  // as AppendOpened was last given it
    // Synced through its held handle as it was let go, and not appended to
    // since; a failure of any such sync stays until the end says it.
    bool synced = false;
    std::optional<platform::HostResult> failed_sync = std::nullopt;
  };

  platform::FileSystem& file_system_;
  platform::Process* process_;
  int files_appending_ = 0;
  bool signals_held_ = false;
  bool run_ending_ = false;
  bool run_counted_ = false;
  RunNote* run_note_ = nullptr;
  Text run_note_full_name_;
  bool run_note_recovered_ = false;
  std::vector<AppendedFile> appended_;
};

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_FILES_APPEND_DURABILITY_H_
