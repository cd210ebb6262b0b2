// A name spelt otherwise in a crowded directory: its spellings are looked at
// one by one instead of listing every entry. Held against the listing over
// the same entries, the looks must reach the same entry, and fail where the
// listing fails.
#include "runtime/files/spelling_looks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "runtime/files/name_lookup.h"
#include "tests/fakes/fake_file_system.h"

namespace dalvecor {
namespace {

using fakes::FakeFault;
using fakes::FakeFileSystem;
using fakes::FakeOp;
using platform::HostCondition;

// Enough bytes an entry that a few entries make a directory crowded.
constexpr std::int64_t kCrowded = std::int64_t{1} << 24;

// Every spelling of `lower_case` (letters in lower case), in byte order.
std::vector<std::string> SpellingsOf(const std::string& lower_case) {
  std::vector<std::string> spellings{""};
  for (const char c : lower_case) {
    std::vector<std::string> longer;
    for (const std::string& s : spellings) {
      if (c >= 'a' && c <= 'z') longer.push_back(s + static_cast<char>(c - 'a' + 'A'));
      longer.push_back(s + c);
    }
    spellings = longer;
  }
  return spellings;
}

TEST(SpellingLooksTest, TheLooksReachTheEntryTheListingReaches) {
  const std::vector<std::string> spellings = SpellingsOf("ab.c1d");
  ASSERT_EQ(spellings.size(), 16u);
  std::mt19937 random(20261231);
  int found_by_looks = 0;
  for (int trial = 0; trial < 400; ++trial) {
    std::vector<std::string> entries = {"ab.c1", "xab.c1d", "ab.c1d.old"};  // near misses
    for (const std::string& spelling : spellings) {
      if (random() % 6 == 0) entries.push_back(spelling);
    }
    std::shuffle(entries.begin(), entries.end(), random);
    FakeFileSystem listed;
    FakeFileSystem looked;
    looked.SetDirectoryBytesPerEntry(kCrowded);
    for (const std::string& entry : entries) {
      // A directory of a spelling counts as an entry as much as a file.
      const bool directory = random() % 4 == 0;
      for (FakeFileSystem* fs : {&listed, &looked}) {
        directory ? fs->AddDirectory(entry) : fs->AddFile(entry);
      }
    }
    const ResolvedName by_listing = ResolveName(listed, "Ab.C1d");
    const ResolvedName by_looks = ResolveName(looked, "Ab.C1d");
    SCOPED_TRACE(::testing::PrintToString(entries));
    EXPECT_EQ(by_looks.host_entry, by_listing.host_entry);
    EXPECT_TRUE(by_looks.listing.ok());
    EXPECT_TRUE(listed.CallsOf(FakeOp::kLookAtEntry).empty());
    const bool upper_case_there = listed.Exists("AB.C1D");
    if (!upper_case_there) {
      // The listing is begun, to be refused as a listing is, then ended.
      EXPECT_EQ(looked.CallsOf(FakeOp::kList).size(), 1u);
      EXPECT_FALSE(looked.CallsOf(FakeOp::kLookAtEntry).empty());
      found_by_looks += by_looks.host_entry != "AB.C1D";
    }
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(found_by_looks, 100) << "too few cases where the looks decided";
}

// Where the looks are not made: a directory of few entries, a host whose
// directories tell no size, a name of no letter or of too many letters
// (2 to the 13th spellings), and the upper-case entry there already.
TEST(SpellingLooksTest, OnlyACrowdedDirectoryAndANameOfFewLettersAreLookedThrough) {
  const struct {
    const char* what;
    std::int64_t bytes_per_entry;
    std::string name;     // the one spelling there, besides a thousand others
    bool looked_through;  // the spellings looked at, not the entries listed
  } cases[] = {
      {"a crowded directory", 2 * 1024, "dalvecor.log", true},
      {"few bytes an entry", 40, "dalvecor.log", false},
      {"no directory size", 0, "dalvecor.log", false},
      {"twelve letters", 8 * 1024, "dalvecor.logs", true},
      {"thirteen letters", 1024 * 1024, "dalvecor.logsx", false},
      {"no letter", kCrowded, "1234.567", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFileSystem fs;
    fs.SetDirectoryBytesPerEntry(c.bytes_per_entry);
    for (int i = 0; i < 1000; ++i) fs.AddFile("session-" + std::to_string(i) + ".txt");
    fs.AddFile(c.name);
    const ResolvedName resolved = ResolveName(fs, c.name, PreferredEntryIs::kMissing);
    EXPECT_TRUE(resolved.listing.ok());
    EXPECT_EQ(resolved.host_entry, c.name);
    EXPECT_EQ(SpellingsCostLessThanAListing(fs, FullName(c.name)), c.looked_through);
    EXPECT_EQ(!fs.CallsOf(FakeOp::kLookAtEntry).empty(), c.looked_through);
  }
}

// The host's failures end the looks as they end a listing: a refused
// listing is refused before any look, and a look the host fails (other than
// a missing entry) is the resolution's answer.
TEST(SpellingLooksTest, AFailedLookOrListingIsTheResolutionsAnswer) {
  const struct {
    const char* what;
    FakeFault fault;
    HostCondition answer;
    bool looks_made;
  } cases[] = {
      {"a refused listing",
       {.op = FakeOp::kList, .error = HostCondition::kAccessDenied},
       HostCondition::kAccessDenied,
       false},
      {"a failed look",
       {.op = FakeOp::kLookAtEntry, .nth = 3, .error = HostCondition::kDeviceIoError},
       HostCondition::kDeviceIoError,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFileSystem fs;
    fs.SetDirectoryBytesPerEntry(kCrowded);
    fs.AddFile("other.log");
    fs.AddFile("dalvecor.log");
    fs.InjectFault(c.fault);
    const ResolvedName resolved = ResolveName(fs, "DALVECOR.LOG", PreferredEntryIs::kMissing);
    EXPECT_EQ(resolved.listing.condition, c.answer);
    EXPECT_EQ(resolved.host_entry, "DALVECOR.LOG") << "no spelling found";
    EXPECT_EQ(!fs.CallsOf(FakeOp::kLookAtEntry).empty(), c.looks_made);
  }
}

}  // namespace
}  // namespace dalvecor
