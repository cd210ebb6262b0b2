#include "runtime/files/name_resolution.h"

#include <algorithm>
#include <string_view>

#include "runtime/control/run_time_error.h"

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
  std::string first;
  bool found = false;
  resolved.listing = file_system.VisitCurrentDirectory([&](std::string_view entry) {
    if (!SpellsFullName(entry, resolved.full_name)) return;
    if (!found || entry < first) first.assign(entry);
    found = true;
  });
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
                              static_cast<std::uint64_t>(kCoarsestTimeNs);
  return long_after ? &entry_->spelling : nullptr;
}

void NameMemory::Remember(const Text& full_name, std::string spelling,
                          const platform::FileIdentity& directory) {
  const bool other_spelling = spelling != full_name;
  entry_ = Entry{full_name,       std::move(spelling),   directory.device,
                 directory.inode, directory.modified_ns, latest_host_time_,
                 other_spelling};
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

}  // namespace dalvecor
