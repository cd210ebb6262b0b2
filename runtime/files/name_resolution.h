// Name resolution: a name's full name is the name with a to z upper-cased, and
// two names with one full name are one file: "Dalvecor.Log" -> "DALVECOR.LOG".
// An existing entry of the current directory equal to it without regard to case
// is the one used ("kenwallo.log"); of several, the one in upper case, else the
// first in byte order. A missing file is created under its full name.
#ifndef DALVECOR_RUNTIME_FILES_NAME_RESOLUTION_H_
#define DALVECOR_RUNTIME_FILES_NAME_RESOLUTION_H_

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
// raises for a host refusal: the opening reports those.
ResolvedName ResolveName(platform::FileSystem& file_system, const Text& name,
                         PreferredEntryIs preferred = PreferredEntryIs::kUnknown);

// For a kNotFound from opening or creating `name`: kPathNotFound when a
// directory of its path is what is missing, else `not_found` as it was. The
// look at the directory decides it, so every host answers alike.
//   "logs/x.log" with no logs/   -> kPathNotFound
//   "logs/x.log" with logs/      -> kNotFound
platform::HostResult WhatIsMissing(platform::FileSystem& file_system, const std::string& name,
                                   platform::HostResult not_found);

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_FILES_NAME_RESOLUTION_H_
