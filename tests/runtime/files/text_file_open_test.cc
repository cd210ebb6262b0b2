// Opening: file-number misuse, the host's refusals, "File already open", and
// which host entry a name reaches.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "runtime/control/error_number.h"
#include "tests/runtime/files/text_file_fixture.h"

namespace dalvecor {
namespace {

using platform::HostCondition;

using namespace std::string_literals;
using fakes::FakeCall;
using fakes::FakeFault;
using fakes::FakeOp;
using platform::OpenMode;

// File 1 open for reading, file 3 for appending.
class TextFileNumberTest : public TextFileTest {
 protected:
  void SetUp() override {
    fs_.AddFile("KENWALLO.LOG", "abc\r\n");
    fs_.AddFile("DALVECOR.LOG");
    files_.OpenForReading("KENWALLO.LOG", 1);
    files_.OpenForAppending("DALVECOR.LOG", 3);
  }
};

TEST_F(TextFileNumberTest, MisusedFileNumbersRaiseTheirErrors) {
  const struct {
    const char* what;
    std::function<void(TextFiles&)> call;
    int error;
  } cases[] = {
      {"AtEnd on a number not open", [](TextFiles& f) { f.AtEnd(2); }, kBadFileNameOrNumber},
      {"ReadLine on a number not open", [](TextFiles& f) { f.ReadLine(255); },
       kBadFileNameOrNumber},
      {"ReadItem on number 0", [](TextFiles& f) { f.ReadItem(0); }, kBadFileNameOrNumber},
      {"AtEnd on number 256", [](TextFiles& f) { f.AtEnd(256); }, kBadFileNameOrNumber},
      {"WriteLine on a number not open", [](TextFiles& f) { f.WriteLine(4, "x"); },
       kBadFileNameOrNumber},
      {"WriteLine on a file open for reading", [](TextFiles& f) { f.WriteLine(1, "x"); },
       kBadFileMode},
      {"ReadLine on a file open for appending", [](TextFiles& f) { f.ReadLine(3); }, kBadFileMode},
      {"ReadItem on a file open for appending", [](TextFiles& f) { f.ReadItem(3); }, kBadFileMode},
      {"AtEnd on a file open for appending", [](TextFiles& f) { f.AtEnd(3); }, kBadFileMode},
      {"opening number 0", [](TextFiles& f) { f.OpenForReading("KENWALLO.LOG", 0); },
       kBadFileNameOrNumber},
      {"opening number 256", [](TextFiles& f) { f.OpenForAppending("X.LOG", 256); },
       kBadFileNameOrNumber},
      {"opening number -1", [](TextFiles& f) { f.OpenForReading("KENWALLO.LOG", -1); },
       kBadFileNameOrNumber},
      {"opening a number open for reading",
       [](TextFiles& f) { f.OpenForReading("DALVECOR.LOG", 1); }, kFileAlreadyOpen},
      {"appending under a number open", [](TextFiles& f) { f.OpenForAppending("X.LOG", 1); },
       kFileAlreadyOpen},
      {"a NUL in a name, before the number counts",
       [](TextFiles& f) { f.OpenForReading("A\0B"s, 0); }, 64},
      {"closing a number never opened", [](TextFiles& f) { f.CloseFile(2); }, 0},
      {"closing number 0", [](TextFiles& f) { f.CloseFile(0); }, 0},
      {"closing number 300", [](TextFiles& f) { f.CloseFile(300); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t calls = fs_.calls().size();
    EXPECT_EQ(ErrorFrom([&] { c.call(files_); }), c.error);
    EXPECT_EQ(fs_.calls().size(), calls) << "the host is not asked";
    EXPECT_TRUE(files_.IsOpen(1));
    EXPECT_TRUE(files_.IsOpen(3));
  }
  EXPECT_EQ(files_.ReadLine(1), "abc") << "file 1 untouched";
}

// The host's refusals of an opening. n stays free, and nothing is left open.
TEST_F(TextFileTest, RefusedOpeningsRaiseTheErrorForTheirCause) {
  const struct {
    const char* what;
    bool reading;
    bool exists;
    FakeOp op;  // the call refused, kAny for none
    HostCondition host_error;
    int error;
  } cases[] = {
      {"reading a missing file", true, false, FakeOp::kAny, HostCondition::kNone, kFileNotFound},
      {"reading, access denied", true, true, FakeOp::kOpen, HostCondition::kAccessDenied,
       kPathFileAccessError},
      {"reading, locked", true, true, FakeOp::kOpen, HostCondition::kSharingConflict,
       kPermissionDenied},
      {"reading, no handle free", true, true, FakeOp::kOpen, HostCondition::kOther, kFileNotFound},
      {"reading, a directory of the path", true, true, FakeOp::kOpen, HostCondition::kPathNotFound,
       kPathNotFound},
      {"reading, a directory", true, true, FakeOp::kOpen, HostCondition::kNotRegularFile,
       kPathFileAccessError},
      {"reading, a socket", true, true, FakeOp::kOpen, HostCondition::kNotRegularFile,
       kPathFileAccessError},
      {"reading, device failure", true, true, FakeOp::kOpen, HostCondition::kDeviceIoError,
       kDeviceIoError},
      {"reading, no such device", true, true, FakeOp::kOpen, HostCondition::kDeviceUnavailable,
       kDeviceUnavailable},
      {"reading, no medium", true, true, FakeOp::kOpen, HostCondition::kNotReady, kDiskNotReady},
      {"reading, wrong medium", true, true, FakeOp::kOpen, HostCondition::kMediaError,
       kDiskMediaError},
      {"reading, cannot tell what was opened", true, true, FakeOp::kIdentify,
       HostCondition::kDeviceIoError, kDeviceIoError},
      {"appending, no handle free", false, true, FakeOp::kOpen, HostCondition::kOther,
       kPathFileAccessError},
      {"appending, write-protected", false, true, FakeOp::kOpen, HostCondition::kWriteProtected,
       kPermissionDenied},
      {"appending, device failure", false, true, FakeOp::kOpen, HostCondition::kDeviceIoError,
       kDeviceIoError},
      {"appending, a FIFO with no reader", false, true, FakeOp::kOpen,
       HostCondition::kNotRegularFile, kPathFileAccessError},
      {"creating, directory full", false, false, FakeOp::kCreate, HostCondition::kDiskFull,
       kTooManyFiles},
      {"creating, reported not found", false, false, FakeOp::kCreate, HostCondition::kNotFound,
       kFileNotFound},
      {"creating, access denied", false, false, FakeOp::kCreate, HostCondition::kAccessDenied,
       kPathFileAccessError},
      {"creating, write-protected", false, false, FakeOp::kCreate, HostCondition::kWriteProtected,
       kPermissionDenied},
      {"creating, any other", false, false, FakeOp::kCreate, HostCondition::kOther,
       kPathFileAccessError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fakes::FakeFileSystem fs;
    if (c.exists) fs.AddFile("DALVECOR.LOG", "abc\r\n");
    if (c.op != FakeOp::kAny) fs.InjectFault(FakeFault{.op = c.op, .error = c.host_error});
    TextFiles files(fs);
    EXPECT_EQ(ErrorFrom([&] {
                if (c.reading) {
                  files.OpenForReading("DALVECOR.LOG", 2);
                } else {
                  files.OpenForAppending("DALVECOR.LOG", 2);
                }
              }),
              c.error);
    EXPECT_FALSE(files.IsOpen(2));
    EXPECT_EQ(fs.open_handles(), 0u);
  }
}

// Appending needs to read the file's end: a file that may be written but not
// read is refused, and the second try only tells a lock from a denial.
TEST_F(TextFileTest, AppendingToAFileThatCannotBeReadIsRefused) {
  const struct {
    const char* what;
    HostCondition second_try;  // the write-only open's answer; kNone when it succeeds
    int error;
  } cases[] = {
      {"write-only access granted", HostCondition::kNone, kPathFileAccessError},
      {"denied as well", HostCondition::kAccessDenied, kPathFileAccessError},
      {"locked", HostCondition::kSharingConflict, kPermissionDenied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fakes::FakeFileSystem fs;
    fs.AddFile("DALVECOR.LOG");
    fs.InjectFault(FakeFault{.op = FakeOp::kOpen, .error = HostCondition::kAccessDenied});
    if (c.second_try != HostCondition::kNone) {
      fs.InjectFault(FakeFault{.op = FakeOp::kOpen, .nth = 2, .error = c.second_try});
    }
    TextFiles files(fs);
    EXPECT_EQ(ErrorFrom([&] { files.OpenForAppending("DALVECOR.LOG", 3); }), c.error);
    const std::vector<FakeCall> opens = fs.CallsOf(FakeOp::kOpen);
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(opens[0].mode, OpenMode::kReadWrite);
    EXPECT_EQ(opens[1].mode, OpenMode::kWriteOnly);
    EXPECT_EQ(fs.open_handles(), 0u);
    EXPECT_FALSE(files.IsOpen(3));
  }
}

TEST_F(TextFileTest, AReadOnlyHistoryFileCannotBeAppendedTo) {
  fs_.AddFile("DALVECOR.LOG", "abc\r\n");
  fs_.SetAccess("DALVECOR.LOG", true, false);
  EXPECT_EQ(ErrorFrom([&] { files_.OpenForAppending("DALVECOR.LOG", 3); }), kPathFileAccessError);
  files_.OpenForReading("DALVECOR.LOG", 2);
  EXPECT_EQ(files_.ReadLine(2), "abc");
}

// The host lets a directory be opened for reading; here it is refused as
// DOS refuses a directory entry that is not a file.
TEST_F(TextFileTest, ADirectoryNamedLikeTheFileIsRefused) {
  fs_.AddDirectory("dalvecor.log");
  EXPECT_EQ(ErrorFrom([&] { files_.OpenForReading("DALVECOR.LOG", 2); }), kPathFileAccessError);
  EXPECT_EQ(ErrorFrom([&] { files_.OpenForAppending("DALVECOR.LOG", 3); }), kPathFileAccessError);
  EXPECT_FALSE(files_.IsOpen(2));
  EXPECT_FALSE(files_.IsOpen(3));
  EXPECT_EQ(fs_.open_handles(), 0u);
  EXPECT_FALSE(fs_.Exists("DALVECOR.LOG")) << "nothing created beside it";
}

// A FIFO, a device or a socket is refused as a directory is, whether the host
// opens it or not: nothing of it is read, nothing written, nothing created.
// The fake's special file reads NUL bytes for ever and has no room, so a
// file taken for a regular one would show here.
TEST_F(TextFileTest, ASpecialFileNamedLikeTheFileIsRefused) {
  const struct {
    const char* what;
    HostCondition open_error;
  } cases[] = {
      {"one the host opens (a FIFO, /dev/zero, /dev/full)", HostCondition::kNone},
      {"one the host will not open (a FIFO with no reader, a socket)",
       HostCondition::kNotRegularFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : {"DALVECOR.LOG", "dalvecor.log"}) {
      SCOPED_TRACE(name);
      fakes::FakeFileSystem fs;
      fs.AddSpecialFile(name, c.open_error);
      TextFiles files(fs);
      EXPECT_EQ(ErrorFrom([&] { files.OpenForReading("DALVECOR.LOG", 2); }), kPathFileAccessError);
      EXPECT_EQ(ErrorFrom([&] { files.OpenForReading("DALVECOR.LOG", 2, ReadingPass::kLastItem); }),
                kPathFileAccessError);
      EXPECT_EQ(ErrorFrom([&] { files.OpenForAppending("Dalvecor.Log", 3); }),
                kPathFileAccessError);
      EXPECT_FALSE(files.IsOpen(2));
      EXPECT_FALSE(files.IsOpen(3));
      EXPECT_EQ(fs.open_handles(), 0u);
      EXPECT_TRUE(fs.CallsOf(FakeOp::kRead).empty());
      EXPECT_TRUE(fs.CallsOf(FakeOp::kWrite).empty());
      EXPECT_TRUE(fs.CallsOf(FakeOp::kCreate).empty());
      std::vector<std::string> entries;
      fs.ListCurrentDirectory(&entries);
      EXPECT_EQ(entries, std::vector<std::string>{name}) << "nothing created beside it";
    }
  }
}

// Memory that runs out between the host's opening and the table's entry
// leaves no host file open behind the table's back.
TEST_F(TextFileTest, MemoryRunningOutWhileOpeningLeavesNoHostFileOpen) {
  const struct {
    const char* name;
    bool appending;
    fakes::FakeOp op;  // the call that runs out
  } cases[] = {
      {"reading, its identity", false, fakes::FakeOp::kIdentify},
      {"appending, its identity", true, fakes::FakeOp::kIdentify},
      {"appending, its last bytes", true, fakes::FakeOp::kRead},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    fakes::FakeFileSystem fs;
    fs.AddFile("DALVECOR.LOG", "a record\r\n");
    {
      TextFiles files(fs);
      fs.InjectFault({.op = row.op, .out_of_memory = true});
      EXPECT_THROW(row.appending ? files.OpenForAppending("DALVECOR.LOG", 3)
                                 : files.OpenForReading("DALVECOR.LOG", 3),
                   std::bad_alloc);
      EXPECT_EQ(fs.faults_fired(), 1);
      EXPECT_FALSE(files.IsOpen(3));
    }
    EXPECT_EQ(fs.open_handles(), 0u);
  }
}

TEST_F(TextFileTest, AMissingDirectoryOfThePathIsPathNotFound) {
  fs_.AddDirectory("logs");
  fs_.AddFile("plain");
  EXPECT_EQ(ErrorFrom([&] { files_.OpenForReading("nowhere/x.log", 1); }), kPathNotFound);
  EXPECT_EQ(ErrorFrom([&] { files_.OpenForAppending("nowhere/x.log", 1); }), kPathNotFound);
  EXPECT_EQ(ErrorFrom([&] { files_.OpenForReading("plain/x.log", 1); }), kPathNotFound);
  EXPECT_EQ(ErrorFrom([&] { files_.OpenForReading("logs/x.log", 1); }), kFileNotFound);
  files_.OpenForAppending("logs/x.log", 1);
  EXPECT_TRUE(fs_.Exists("logs/x.log"));
}

TEST_F(TextFileTest, AFileOpenUnderAnyNumberCannotBeOpenedForAppending) {
  fs_.AddFile("DALVECOR.LOG", "abc\r\n");
  files_.OpenForReading("DALVECOR.LOG", 2);
  EXPECT_EQ(ErrorFrom([&] { files_.OpenForAppending("Dalvecor.Log", 3); }), kFileAlreadyOpen);
  EXPECT_FALSE(files_.IsOpen(3));
  files_.CloseFile(2);
  files_.OpenForAppending("DALVECOR.LOG", 3);
  EXPECT_EQ(ErrorFrom([&] { files_.OpenForAppending("DALVECOR.LOG", 2); }), kFileAlreadyOpen);
  EXPECT_EQ(ErrorFrom([&] { files_.OpenForReading("DALVECOR.LOG", 2); }), 0)
      << "opening for reading does not ask";
}

// The full name counts even when the host can no longer say which file it was.
TEST_F(TextFileTest, AFullNameOpenCountsWhenItsFileIsGone) {
  fs_.AddFile("DALVECOR.LOG", "abc\r\n");
  files_.OpenForReading("DALVECOR.LOG", 2);
  fs_.Remove("DALVECOR.LOG");
  EXPECT_EQ(ErrorFrom([&] { files_.OpenForAppending("Dalvecor.Log", 3); }), kFileAlreadyOpen);
  EXPECT_FALSE(fs_.Exists("DALVECOR.LOG"));
}

TEST_F(TextFileTest, AFileMayBeReadUnderTwoNumbers) {
  fs_.AddFile("DALVECOR.LOG", "abc\r\n");
  files_.OpenForReading("DALVECOR.LOG", 2);
  files_.OpenForReading("Dalvecor.Log", 4);
  EXPECT_EQ(files_.ReadLine(2), "abc");
  EXPECT_EQ(files_.ReadLine(4), "abc");
}

// A log that is a link to the history file must not be appended to while it
// is read, or the tally would read its own records for ever.
TEST_F(TextFileTest, ALinkToAnOpenFileCountsAsTheSameFile) {
  fs_.AddFile("DALVECOR.LOG", "abc\r\n");
  fs_.Link("DALVECOR.LOG", "KENWALLO.LOG");
  files_.OpenForReading("KENWALLO.LOG", 1);
  EXPECT_EQ(ErrorFrom([&] { files_.OpenForAppending("DALVECOR.LOG", 3); }), kFileAlreadyOpen);
  EXPECT_TRUE(fs_.CallsOf(FakeOp::kOpen, "DALVECOR.LOG").empty()) << "refused before it is opened";
  EXPECT_EQ(fs_.open_handles(), 1u);
}

// An opening for appending right after the read opening of the same name
// takes the host file that opening found for its link check, and looks again
// only when the file it opens turns out to be another.
TEST_F(TextFileTest, TheReadOpeningAnswersTheLinkCheckOfTheAppend) {
  fs_.AddFile("KENWALLO.LOG", "log\r\n");
  fs_.AddFile("DALVECOR.LOG", "abc\r\n");
  files_.OpenForReading("KENWALLO.LOG", 1);
  files_.OpenForReading("DALVECOR.LOG", 2);
  files_.CloseFile(2);
  files_.OpenForAppending("DALVECOR.LOG", 3);
  files_.WriteLine(3, "x");
  files_.CloseFile(3);
  EXPECT_TRUE(fs_.CallsOf(FakeOp::kIdentifyName, "DALVECOR.LOG").empty());
  EXPECT_EQ(fs_.Contents("DALVECOR.LOG"), "abc\r\nx\r\n");

  // Between the two openings the history became a link to the open log.
  files_.OpenForReading("DALVECOR.LOG", 2);
  files_.CloseFile(2);
  fs_.Remove("DALVECOR.LOG");
  fs_.Link("KENWALLO.LOG", "DALVECOR.LOG");
  EXPECT_EQ(ErrorFrom([&] { files_.OpenForAppending("DALVECOR.LOG", 3); }), kFileAlreadyOpen);
  EXPECT_FALSE(files_.IsOpen(3));
  EXPECT_EQ(fs_.open_handles(), 1u);
  EXPECT_EQ(fs_.Contents("KENWALLO.LOG"), "log\r\n");

  // Gone since the read opening: the entry is looked for afresh and made.
  fs_.Remove("DALVECOR.LOG");
  fs_.AddFile("dalvecor.log", "lower\r\n");
  files_.OpenForReading("DALVECOR.LOG", 2);
  files_.CloseFile(2);
  fs_.Remove("dalvecor.log");
  files_.OpenForAppending("DALVECOR.LOG", 3);
  files_.WriteLine(3, "y");
  files_.CloseFile(3);
  EXPECT_EQ(fs_.Contents("DALVECOR.LOG"), "y\r\n");
}

// A history spelt in lower case is found by listing the directory; the
// spelling is kept while the directory shows no change and was listed well
// after its last one, so that not every elapsed line lists it again.
TEST_F(TextFileTest, TheDirectoryIsListedAgainOnlyWhenItMayHaveChanged) {
  constexpr std::int64_t kSecond = 1'000'000'000;
  std::int64_t now = 1'700'000'000 * kSecond;
  fs_.SetTime(now);
  fs_.AddFile("dalvecor.log", "a\r\n");
  auto tally_step = [&](const std::string& record) {
    files_.OpenForReading("DALVECOR.LOG", 2, ReadingPass::kLastItem);
    while (files_.AtEnd(2) == 0) files_.ReadItem(2);
    files_.CloseFile(2);
    files_.OpenForAppending("DALVECOR.LOG", 3);
    files_.WriteLine(3, record);
    files_.CloseFile(3);
    return fs_.CallsOf(FakeOp::kList).size();
  };
  // The directory changed a moment before each of the first listings.
  EXPECT_EQ(tally_step("b"), 1u);
  EXPECT_EQ(tally_step("c"), 2u);
  fs_.SetTime(now += 3 * kSecond);
  EXPECT_EQ(tally_step("d"), 3u);  // listed before any time this late was seen
  EXPECT_EQ(tally_step("e"), 4u);  // listed 3 s after the directory's last change
  // While the spelling is recalled, the upper-case entry, known to be
  // missing, is not tried first: only the append's look at it remains.
  const std::size_t upper_case_opens = fs_.CallsOf(FakeOp::kOpen, "DALVECOR.LOG").size();
  EXPECT_EQ(tally_step("f"), 4u);
  EXPECT_EQ(tally_step("g"), 4u);
  EXPECT_EQ(fs_.CallsOf(FakeOp::kOpen, "DALVECOR.LOG").size(), upper_case_opens);
  // A new entry changes the directory: listed again, and one that comes
  // first in byte order is the one reached from then on.
  fs_.AddFile("Dalvecor.log", "A\r\n");
  fs_.SetTime(now + 3 * kSecond);
  EXPECT_EQ(tally_step("h"), 5u);
  EXPECT_EQ(tally_step("i"), 6u);
  EXPECT_EQ(tally_step("j"), 6u);
  EXPECT_EQ(fs_.Contents("Dalvecor.log"), "A\r\nh\r\ni\r\nj\r\n");
  EXPECT_EQ(fs_.Contents("dalvecor.log"), "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\n");
  // The upper-case entry wins as soon as it is there, listing or not.
  fs_.AddFile("DALVECOR.LOG", "U\r\n");
  EXPECT_EQ(tally_step("k"), 6u);
  EXPECT_EQ(fs_.Contents("DALVECOR.LOG"), "U\r\nk\r\n");
}

// How soon a listing counts goes by what the volume keeps of times: on one
// that keeps them finer than 2 s, a listing made once a time later than the
// directory's has been seen is trusted at once; on FAT, or a volume that will
// not say, only 2 s after the directory's change. The volume is asked once,
// and only when a listing needs it.
TEST_F(TextFileTest, TheNameMemoryTrustsAListingAsSoonAsTheVolumeTimesAllow) {
  using platform::TimesKept;
  const struct {
    TimesKept kept;
    std::vector<std::size_t> listings;  // after each step, all within 2 s of the change
  } cases[] = {
      {TimesKept::kFiner, {1, 2, 2, 2}},
      {TimesKept::kTwoSeconds, {1, 2, 3, 4}},
      {TimesKept::kUnknown, {1, 2, 3, 4}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(static_cast<int>(row.kept));
    fakes::FakeFileSystem fs;
    fs.SetVolumeTimes(row.kept);
    fs.AddFile("dalvecor.log", "a\r\n");
    TextFiles files(fs);
    std::vector<std::size_t> listings;
    for (const char* record : {"b", "c", "d", "e"}) {
      files.OpenForReading("DALVECOR.LOG", 2, ReadingPass::kLastItem);
      while (files.AtEnd(2) == 0) files.ReadItem(2);
      files.CloseFile(2);
      files.OpenForAppending("DALVECOR.LOG", 3);
      files.WriteLine(3, record);
      files.CloseFile(3);
      listings.push_back(fs.CallsOf(FakeOp::kList).size());
    }
    EXPECT_EQ(listings, row.listings);
    EXPECT_EQ(fs.volume_looks(), 1);
    EXPECT_EQ(fs.Contents("dalvecor.log"), "a\r\nb\r\nc\r\nd\r\ne\r\n");
  }
  // The upper-case entry is there: nothing is listed, nothing asked.
  fakes::FakeFileSystem fs;
  fs.SetVolumeTimes(TimesKept::kFiner);
  fs.AddFile("DALVECOR.LOG");
  TextFiles files(fs);
  files.OpenForAppending("DALVECOR.LOG", 3);
  files.WriteLine(3, "x");
  files.CloseFile(3);
  EXPECT_EQ(fs.volume_looks(), 0);
}

// Which existing entry a name reaches when the host tells case apart, in a
// directory listed and in one so crowded that the name's spellings are
// looked at instead.
TEST_F(TextFileTest, NamesReachTheirEntryWithoutRegardToCase) {
  const struct {
    const char* what;
    std::vector<std::string> entries;  // made in this order; each holds its own name
    const char* opened;
    std::string reached;
  } cases[] = {
      {"a lower-case entry is found", {"kenwallo.log"}, "KENWALLO.LOG", "kenwallo.log"},
      {"the exact upper-case spelling wins",
       {"dalvecor.log", "DALVECOR.LOG", "Dalvecor.Log"},
       "Dalvecor.Log",
       "DALVECOR.LOG"},
      {"else the first in byte order",
       {"dalvecor.log", "Dalvecor.LOG", "DALVECOR.log"},
       "Dalvecor.Log",
       "DALVECOR.log"},
      {"other names are not matched",
       {"dalvecor.lo", "xdalvecor.log", "dalvecor.log"},
       "DALVECOR.LOG",
       "dalvecor.log"},
  };
  for (const auto& c : cases) {
    for (const std::int64_t bytes_per_entry : {std::int64_t{0}, std::int64_t{1} << 24}) {
      SCOPED_TRACE(std::string(c.what) + (bytes_per_entry != 0 ? ", crowded" : ""));
      fakes::FakeFileSystem fs;
      fs.SetDirectoryBytesPerEntry(bytes_per_entry);
      for (const std::string& entry : c.entries) fs.AddFile(entry, entry);
      TextFiles files(fs);
      files.OpenForReading(c.opened, 1);
      EXPECT_EQ(files.ReadLine(1), c.reached);
      files.CloseFile(1);
      files.OpenForAppending(c.opened, 3);
      files.WriteLine(3, "+");
      files.CloseFile(3);
      EXPECT_EQ(fs.Contents(c.reached), c.reached + "+\r\n");
      EXPECT_EQ(fs.CallsOf(FakeOp::kCreate).size(), 0u);
      const bool upper_case_there = c.reached == FullName(c.reached);
      EXPECT_EQ(!fs.CallsOf(FakeOp::kLookAtEntry).empty(),
                bytes_per_entry != 0 && !upper_case_there);
    }
  }
}

TEST_F(TextFileTest, BothSpellingsReachTheOneFileCreated) {
  files_.OpenForAppending("Dalvecor.Log", 2);
  files_.WriteLine(2, "Dalvecor - Written By Varnoth");
  files_.CloseFile(2);
  files_.OpenForReading("DALVECOR.LOG", 2);
  EXPECT_EQ(files_.ReadItem(2), "Dalvecor - Written By Varnoth");
  EXPECT_EQ(ErrorFrom([&] { files_.OpenForAppending("Dalvecor.Log", 3); }), kFileAlreadyOpen);
  files_.CloseFile(2);
  files_.OpenForAppending("DALVECOR.LOG", 3);
  files_.WriteLine(3, "x");
  files_.CloseFile(3);
  EXPECT_EQ(fs_.Contents("DALVECOR.LOG"), "Dalvecor - Written By Varnoth\r\nx\r\n");
  std::vector<std::string> entries;
  fs_.ListCurrentDirectory(&entries);
  EXPECT_EQ(entries, std::vector<std::string>{"DALVECOR.LOG"});
}

}  // namespace
}  // namespace dalvecor
