#include "runtime/files/append_durability.h"

#include <algorithm>
#include <utility>

#include "runtime/control/run_time_error.h"
#include "runtime/files/host_error_mapping.h"
#include "runtime/files/host_file_guard.h"

namespace dalvecor {

using platform::FileHandle;
using platform::FileIdentity;
using platform::HostCondition;
using platform::HostResult;

void AppendDurability::HoldSignals() {
  if (!signals_held_ && process_ != nullptr) {
    process_->HoldTerminationSignals();
    signals_held_ = true;
  }
}

void AppendDurability::AppendOpened(const std::string& host_name, const FileIdentity& identity,
                                    std::uint64_t name_serial) {
  ++files_appending_;
  // The history, appended to for every elapsed line, is found by its serial
  // without comparing its name.
  const auto by_serial = [&](const AppendedFile& file) { return file.name_serial == name_serial; };
  const auto same = [&](const AppendedFile& file) { return file.host_name == host_name; };
  auto found = name_serial == 0 ? appended_.end()
                                : std::find_if(appended_.begin(), appended_.end(), by_serial);
  if (found == appended_.end()) found = std::find_if(appended_.begin(), appended_.end(), same);
  if (found == appended_.end()) {
    appended_.push_back({host_name, identity, name_serial});
    return;
  }
  found->name_serial = name_serial;
  if (found->synced) {
    // Written again after its sync: the name's file now is the one to sync.
    found->identity = identity;
    found->synced = false;
  }
}

void AppendDurability::SyncLetGo(FileHandle handle, const FileIdentity& identity) {
  bool synced = false;
  HostResult result;
  for (AppendedFile& appended : appended_) {
    if (appended.synced || !appended.identity.SameFile(identity)) continue;
    // One sync serves every name the run appended to the file by.
    if (!synced) result = file_system_.Sync(handle);
    synced = true;
    appended.synced = true;
    if (!result.ok() && !appended.failed_sync) appended.failed_sync = result;
  }
}

bool AppendDurability::SignalPending() const {
  return signals_held_ && process_ != nullptr && process_->TerminationSignalPending();
}

void AppendDurability::StopIfSignalled() const {
  if (!run_ending_ && files_appending_ == 0 && SignalPending()) RaiseInterruption();
}

void AppendDurability::ReleaseHeldSignals() {
  if (!signals_held_ || run_counted_) return;
  signals_held_ = false;
  process_->ReleaseTerminationSignals();
}

void AppendDurability::SyncAppendedFiles() {
  while (!appended_.empty()) {
    const AppendedFile appended = appended_.back();
    appended_.pop_back();
    const std::string& name = appended.host_name;
    if (appended.failed_sync) {
      RaiseHostError(HostOperation::kWrite, *appended.failed_sync, name, "put on disk");
    }
    if (appended.synced) continue;
    FileHandle handle = platform::kNoFileHandle;
    const HostResult opened = file_system_.Open(name, platform::OpenMode::kRead, &handle);
    if (opened.condition == HostCondition::kNotFound) continue;
    // Unsynced, the file's appends could be lost after the run said it ended
    // well.
    if (!opened.ok()) RaiseHostError(HostOperation::kWrite, opened, name, "put on disk");
    HostFileGuard guard(file_system_, handle);
    // A name that reaches another file by now no longer reaches the one
    // written: that one is gone from here, and the other one is not ours.
    FileIdentity now;
    const HostResult identified = file_system_.Identify(handle, &now);
    if (!identified.ok()) RaiseHostError(HostOperation::kWrite, identified, name, "put on disk");
    if (appended.identity.Known() && !now.SameFile(appended.identity)) continue;
    // A name that reaches a special file by now has nothing to sync, and the
    // host says so as success.
    const HostResult result = file_system_.Sync(handle);
    guard.Keep();
    file_system_.Close(handle);
    if (!result.ok()) RaiseHostError(HostOperation::kWrite, result, name, "put on disk");
  }
}

void AppendDurability::KeepRunNote(RunNote& note, Text full_name) {
  run_note_ = &note;
  run_note_full_name_ = std::move(full_name);
}

bool AppendDurability::RecoverGoneRunOf(const Text& full_name, const std::string& preferred_entry) {
  if (run_note_ == nullptr || run_note_recovered_ || full_name != run_note_full_name_) {
    return false;
  }
  run_note_recovered_ = true;
  run_note_->RecoverGoneRun(preferred_entry);
  return true;
}

RunNote* AppendDurability::NoteToTake(const Text& full_name) const {
  return run_note_ != nullptr && !run_note_->attempted() && full_name == run_note_full_name_
             ? run_note_
             : nullptr;
}

}  // namespace dalvecor
