// Name resolution: a name's full name is the name with a to z upper-cased, and
// two names with one full name are one file: "Dalvecor.Log" -> "DALVECOR.LOG".
// An existing entry of the current directory equal to it without regard to case
// is the one used ("kenwallo.log"); of several, the one in upper case, else the
// first in byte order. A missing file is created under its full name.
#ifndef DALVECOR_RUNTIME_FILES_NAME_LOOKUP_H_
#define DALVECOR_RUNTIME_FILES_NAME_LOOKUP_H_

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "runtime/platform/file_system.h"
#include "runtime/values/text.h"

namespace dalvecor {

// Raises 64 "Bad file name" for a name the host cannot be given.
Text FullName(const Text& name);

struct ResolvedName {
  Text full_name;          // "DALVECOR.LOG"
  std::string host_entry;  // what to open: "DALVECOR.LOG" or "dalvecor.log"
  std::string creation;    // what to create when missing: "DALVECOR.LOG"
  // The directory's answer when it was listed for another spelling: a
  // refusal (a directory that may be searched but not read) leaves the
  // spelling unknown, and creating `creation` could then make a second file
  // beside one spelt otherwise.
  platform::HostResult listing;
};

// The entry that is used whenever it exists: the full name ("DALVECOR.LOG"),
// or a name that holds a directory ("logs/x.log") as it stands. An opening
// can try it first and resolve the name only when the host finds nothing.
std::string PreferredEntry(const Text& name);

// What the caller already knows of the preferred entry: whether the host
// found nothing there (kNotFound), or found it or refused to say.
enum class PreferredEntryIs { kUnknown, kMissing, kThere };

// A name that holds a directory is given to the host as it stands; only
// names in the current directory are matched without regard to case, and
// the directory is searched only when the preferred entry is missing. Never
// raises for a host refusal: the opening reports those, a refused listing
// included (`listing`).
ResolvedName ResolveName(platform::FileSystem& file_system, const Text& name,
                         PreferredEntryIs preferred = PreferredEntryIs::kUnknown);

// NameMemory: the spelling that a listing of the current directory gave for
// a full name, kept with the directory's identity (device, inode and
// modification time), so that a later resolution of that name need not list
// the directory again while it shows no change. A listing made while the
// directory's modification time was the latest time of its volume is not
// trusted: a change in the same tick would leave the time as it was. How
// long a tick may be is the volume's to say: on one that keeps times to 2 s
// (FAT, exFAT), or that will not say (a network volume), a listing counts
// only when made kCoarsestTimeNs after the directory's time; on one that
// keeps them finer, any time strictly later proves that a later change moves
// the directory's time on. When the listing was made is known from the
// host's own times: any time the host gave a file before the listing (the
// history's, as this run's last append left it) is no later than it.
//
//   memory.Remember("DALVECOR.LOG", "dalvecor.log", directory, TimesKept::kFiner);
//   memory.Recall("DALVECOR.LOG", directory) -> "dalvecor.log", or nothing
class NameMemory {
 public:
  static constexpr std::int64_t kCoarsestTimeNs = 2'000'000'000;

  // How much later than the directory's time a listing must be made to count.
  static std::int64_t MarginOf(platform::TimesKept kept) {
    return kept == platform::TimesKept::kFiner ? 1 : kCoarsestTimeNs;
  }

  // The spelling last listed for `full_name`, when `directory` is as it was
  // listed and was listed late enough after its last change.
  const std::string* Recall(const Text& full_name, const platform::FileIdentity& directory) const;
  // What a listing of `directory`, on a volume that keeps times as `kept`
  // says, has just given for `full_name`.
  void Remember(const Text& full_name, std::string spelling,
                const platform::FileIdentity& directory, platform::TimesKept kept);
  void Forget() { entry_.reset(); }
  // Whether a spelling for `full_name` other than itself is held, whatever
  // the directory: a listing found only another spelling there.
  bool HoldsOtherSpelling(const Text& full_name) const {
    return entry_ && entry_->other_spelling && entry_->full_name == full_name;
  }
  // A modification or change time the host gave a file: every listing made
  // after that look is at least that late.
  void NoteHostTime(std::int64_t ns) { latest_host_time_ = std::max(latest_host_time_, ns); }

 private:
  struct Entry {
    Text full_name;
    std::string spelling;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t modified_ns = 0;
    std::int64_t listed_after_ns = 0;
    std::int64_t margin_ns = kCoarsestTimeNs;
    bool other_spelling = false;  // `spelling` is not `full_name`
  };
  std::optional<Entry> entry_;
  std::int64_t latest_host_time_ = INT64_MIN;
};

// For a kNotFound from opening or creating `name`: kPathNotFound when a
// directory of its path is what is missing, else `not_found` as it was. The
// look at the directory decides it, so every host answers alike.
//   "logs/x.log" with no logs/   -> kPathNotFound
//   "logs/x.log" with logs/      -> kNotFound
platform::HostResult WhatIsMissing(platform::FileSystem& file_system, const std::string& name,
                                   platform::HostResult not_found);

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_FILES_NAME_LOOKUP_H_
