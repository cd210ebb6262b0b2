#include "runtime/files/spelling_looks.h"

#include <cstdint>
#include <vector>

namespace dalvecor {
namespace {

// Names of more letters than this have too many spellings to look at.
constexpr std::size_t kMostLetters = 12;

// A directory of more bytes than this for each spelling costs more to list
// than the spellings do to look at. An entry of a short name takes about 40
// bytes of an ext4 directory, and a listing about 0.6 us an entry; a look at
// a missing name takes 3 to 7 us while the directory's own blocks are in
// memory and its missing names not yet known, less once they are. So 512
// bytes, about 13 entries, are listed in about the time a spelling is looked
// at.
constexpr std::int64_t kDirectoryBytesPerSpelling = 512;

bool IsLetter(char c) { return c >= 'A' && c <= 'Z'; }

// Where the name's letters stand; none for a name whose spellings are not
// looked at (no letter, or too many).
std::vector<std::size_t> LetterPositions(const Text& full_name) {
  std::vector<std::size_t> letters;
  for (std::size_t i = 0; i < full_name.size(); ++i) {
    if (IsLetter(full_name[i])) letters.push_back(i);
  }
  if (letters.size() > kMostLetters) letters.clear();
  return letters;
}

}  // namespace

bool SpellingsCostLessThanAListing(platform::FileSystem& file_system, const Text& full_name) {
  const std::size_t letters = LetterPositions(full_name).size();
  if (letters == 0) return false;
  platform::FileIdentity directory;
  if (!file_system.IdentifyName(".", &directory).ok() ||
      directory.kind != platform::FileKind::kDirectory) {
    return false;
  }
  return directory.size >= (std::int64_t{1} << letters) * kDirectoryBytesPerSpelling;
}

platform::HostResult FirstSpellingThere(platform::FileSystem& file_system, const Text& full_name,
                                        std::string* first, bool* found) {
  const std::vector<std::size_t> letters = LetterPositions(full_name);
  *found = false;
  if (letters.empty()) return {};
  // Spelling number k, counted in binary from the first letter down, has a
  // letter in lower case where k has a one: counting up is byte order.
  const std::uint32_t spellings = std::uint32_t{1} << letters.size();
  std::string spelling = full_name;
  for (std::uint32_t k = 0; k < spellings; ++k) {
    for (std::size_t i = 0; i < letters.size(); ++i) {
      const bool lower = ((k >> (letters.size() - 1 - i)) & 1u) != 0;
      const char upper = full_name[letters[i]];
      spelling[letters[i]] = lower ? static_cast<char>(upper - 'A' + 'a') : upper;
    }
    const platform::HostResult looked = file_system.LookAtEntry(spelling);
    if (looked.ok()) {
      *first = spelling;
      *found = true;
      return {};
    }
    if (looked.condition != platform::HostCondition::kNotFound) return looked;
  }
  return {};
}

}  // namespace dalvecor
