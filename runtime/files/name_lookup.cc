// The name lookup: which entry of the host a name reaches (the full name,
// the directory's own spelling of it), the memory of a listing that spares
// the next one, and the checks that an opening for appending makes on the
// entry before it opens it.
#include "runtime/files/name_lookup.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include "runtime/control/run_time_error.h"
#include "runtime/files/host_error_mapping.h"
#include "runtime/files/spelling_looks.h"
#include "runtime/files/text_file.h"

namespace dalvecor {
namespace {

char UpperCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

Text UpperCased(Text name) {
  std::transform(name.begin(), name.end(), name.begin(), UpperCase);
  return name;
}

// Whether `entry`, upper-cased, is `full_name`; made without a copy, for
// every entry of a directory that may hold many thousand.
bool SpellsFullName(std::string_view entry, const Text& full_name) {
  if (entry.size() != full_name.size()) return false;
  for (std::size_t i = 0; i < entry.size(); ++i) {
    if (UpperCase(entry[i]) != full_name[i]) return false;
  }
  return true;
}

bool HoldsDirectory(const std::string& name) {
  return platform::LastDirectorySeparator(name) != std::string::npos;
}

}  // namespace

Text FullName(const Text& name) {
  // The host takes names as NUL-ended strings: "A\0B" would reach "A".
  if (name.find('\0') != Text::npos) RaiseError(kBadFileName);
  return UpperCased(name);
}

std::string PreferredEntry(const Text& name) {
  return HoldsDirectory(name) ? std::string(name) : FullName(name);
}

ResolvedName ResolveName(platform::FileSystem& file_system, const Text& name,
                         PreferredEntryIs preferred) {
  ResolvedName resolved;
  resolved.full_name = FullName(name);
  if (HoldsDirectory(name)) {
    resolved.host_entry = name;
    resolved.creation = name;
    return resolved;
  }
  resolved.host_entry = resolved.full_name;
  resolved.creation = resolved.full_name;

  // The entry spelt in upper case wins whenever it exists, so only a missing
  // one needs the directory listed. Among the spellings of one name, the one
  // in upper case is also the first in byte order, as 'A' to 'Z' come before
  // 'a' to 'z'.
  if (preferred == PreferredEntryIs::kUnknown) {
    platform::FileIdentity identity;
    preferred = file_system.IdentifyName(resolved.full_name, &identity).condition ==
                        platform::HostCondition::kNotFound
                    ? PreferredEntryIs::kMissing
                    : PreferredEntryIs::kThere;
  }
  if (preferred == PreferredEntryIs::kThere) return resolved;
  // In a crowded directory the spellings are looked at instead of every
  // entry. The listing is begun all the same, and ended at its first entry:
  // a directory that may be searched but not read refuses either way, and
  // the refusal is the listing's.
  const bool look_at_spellings = SpellingsCostLessThanAListing(file_system, resolved.full_name);
  bool listable = false;
  std::string first;
  bool found = false;
  resolved.listing = file_system.VisitCurrentDirectory([&](std::string_view entry) {
    if (look_at_spellings) {
      listable = true;
      return false;
    }
    if (!SpellsFullName(entry, resolved.full_name)) return true;
    if (!found || entry < first) first.assign(entry);
    found = true;
    return true;
  });
  if (resolved.listing.ok() && listable) {
    resolved.listing = FirstSpellingThere(file_system, resolved.full_name, &first, &found);
  }
  if (resolved.listing.ok() && found) resolved.host_entry = std::move(first);
  return resolved;
}

const std::string* NameMemory::Recall(const Text& full_name,
                                      const platform::FileIdentity& directory) const {
  if (!entry_ || entry_->full_name != full_name || entry_->device != directory.device ||
      entry_->inode != directory.inode || entry_->modified_ns != directory.modified_ns) {
    return nullptr;
  }
  // In unsigned arithmetic: times are only compared, and may lie far apart.
  const bool long_after = entry_->listed_after_ns > entry_->modified_ns &&
                          static_cast<std::uint64_t>(entry_->listed_after_ns) -
                                  static_cast<std::uint64_t>(entry_->modified_ns) >=
                              static_cast<std::uint64_t>(entry_->margin_ns);
  return long_after ? &entry_->spelling : nullptr;
}

void NameMemory::Remember(const Text& full_name, std::string spelling,
                          const platform::FileIdentity& directory, platform::TimesKept kept) {
  const bool other_spelling = spelling != full_name;
  entry_ = Entry{full_name,       std::move(spelling),   directory.device,
                 directory.inode, directory.modified_ns, latest_host_time_,
                 MarginOf(kept),  other_spelling};
}

platform::HostResult WhatIsMissing(platform::FileSystem& file_system, const std::string& name,
                                   platform::HostResult not_found) {
  using platform::HostCondition;
  const std::size_t slash = platform::LastDirectorySeparator(name);
  if (slash == std::string::npos || slash == 0) return not_found;
  // A drive letter's colon belongs to the directory part: "A:X" looks at "A:".
  const std::size_t end = name[slash] == ':' ? slash + 1 : slash;
  platform::FileIdentity directory;
  const platform::HostResult result = file_system.IdentifyName(name.substr(0, end), &directory);
  const bool missing = result.condition == HostCondition::kNotFound ||
                       result.condition == HostCondition::kPathNotFound ||
                       (result.ok() && directory.kind != platform::FileKind::kDirectory);
  if (missing) not_found.condition = HostCondition::kPathNotFound;
  return not_found;
}

using platform::FileHandle;
using platform::FileIdentity;
using platform::HostCondition;
using platform::HostResult;
using platform::OpenMode;

const TextFiles::NameForms& TextFiles::FormsOf(const Text& name) {
  if (!forms_ || forms_->name != name) {
    forms_.reset();
    Text full_name = FullName(name);
    std::string preferred = PreferredEntry(name);
    forms_ = NameForms{name, std::move(full_name), std::move(preferred), ++forms_made_};
  }
  return *forms_;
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
                                           const std::optional<FileIdentity>& looked_already,
                                           HostResult* listing) {
  const Text& full_name = forms.full_name;
  *recalled = false;
  *listing = {};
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
    name_memory_.Remember(full_name, resolved.host_entry, directory, VolumeTimes());
  *listing = std::move(resolved.listing);
  return std::move(resolved.host_entry);
}

platform::TimesKept TextFiles::VolumeTimes() {
  if (!volume_times_) volume_times_ = file_system_.CurrentVolumeTimes();
  return *volume_times_;
}

void TextFiles::NoteHostTimes(const std::optional<FileIdentity>& identity) {
  if (identity) name_memory_.NoteHostTime(std::max(identity->modified_ns, identity->changed_ns));
}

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
  const Kept<ReadOpening>& opening = read_opening_;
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

}  // namespace dalvecor
