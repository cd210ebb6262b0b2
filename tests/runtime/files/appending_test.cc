// Appending: the append point, the 512-byte blocks, and what a failed write
// or close leaves behind.
#include <gtest/gtest.h>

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

constexpr const char* kHistory = "DALVECOR.LOG";

// The writes made to the history file, as "offset:bytes".
std::vector<std::string> Writes(const fakes::FakeFileSystem& fs) {
  std::vector<std::string> writes;
  for (const FakeCall& call : fs.CallsOf(FakeOp::kWrite, kHistory)) {
    writes.push_back(std::to_string(call.offset) + ":" + call.stored);
  }
  return writes;
}

TEST_F(TextFileTest, AppendingWritesAtTheAppendPoint) {
  const std::string back(200, 'b');
  const struct {
    const char* what;
    std::string before;
    std::string after;  // once "x" has been written as a line
  } cases[] = {
      {"an empty file", "", "x\r\n"},
      {"after the last line end", "abc\r\n", "abc\r\nx\r\n"},
      {"a Ctrl-Z as the last byte is written over", "abc\x1A", "abcx\r\n"},
      {"the first Ctrl-Z of the last 128 bytes",
       "abc\x1A"
       "def\x1A"
       "ghij",
       "abcx\r\nf\x1A"
       "ghij"},
      {"the old bytes beyond the new text stay",
       "ab\x1A"
       "cdefghijk",
       "abx\r\nefghijk"},
      {"a Ctrl-Z 129 bytes from the end is not found", "\x1A" + std::string(128, 'b'),
       "\x1A" + std::string(128, 'b') + "x\r\n"},
      {"a Ctrl-Z 128 bytes from the end is found", "a\x1A" + std::string(127, 'b'),
       "ax\r\n" + std::string(125, 'b')},
      {"a Ctrl-Z far back is not found", "a\x1A" + back, "a\x1A" + back + "x\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fakes::FakeFileSystem fs;
    fs.AddFile(kHistory, c.before);
    TextFiles files(fs);
    files.OpenForAppending(kHistory, 3);
    files.WriteLine(3, "x");
    files.CloseFile(3);
    EXPECT_EQ(fs.Contents(kHistory), c.after);
  }
}

TEST_F(TextFileTest, AppendingToAMissingFileCreatesItInUpperCase) {
  files_.OpenForAppending("Dalvecor.Log", 2);
  files_.WriteLine(2, "Dalvecor - Written By Varnoth");
  files_.CloseFile(2);
  EXPECT_EQ(fs_.Contents(kHistory), "Dalvecor - Written By Varnoth\r\n");
  EXPECT_FALSE(fs_.Exists("Dalvecor.Log"));
  EXPECT_EQ(Writes(fs_), std::vector<std::string>{"0:Dalvecor - Written By Varnoth\r\n"});
}

// Reading never passes a Ctrl-Z that appending did not find.
TEST_F(TextFileTest, TextAppendedBeyondAnUnfoundCtrlZCannotBeReadBack) {
  fs_.AddFile(kHistory, "a\r\n\x1A" + std::string(200, 'b'));
  files_.OpenForAppending(kHistory, 3);
  files_.WriteLine(3, "x");
  files_.CloseFile(3);
  files_.OpenForReading(kHistory, 2);
  EXPECT_EQ(files_.ReadLine(2), "a");
  EXPECT_EQ(files_.AtEnd(2), -1);
}

TEST_F(TextFileTest, TheAppendPointSearchReadsOnlyTheLast128Bytes) {
  fs_.AddFile(kHistory, std::string(1000, 'a'));
  files_.OpenForAppending(kHistory, 3);
  const std::vector<FakeCall> reads = fs_.CallsOf(FakeOp::kRead);
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0].offset, 872);
  EXPECT_EQ(reads[0].size, 128u);
}

// Bytes reach the file in 512-byte blocks: each block as soon as it is full,
// the rest when the file is closed.
TEST_F(TextFileTest, LinesReachTheFileIn512ByteBlocks) {
  const std::string a600(598, 'a');
  const std::string b510(510, 'b');
  const struct {
    const char* what;
    std::vector<std::string> lines;
    std::vector<std::string> writes_before_close;
    std::vector<std::string> writes;
  } cases[] = {
      {"one short line, at close", {"x"}, {}, {"7:x\r\n"}},
      {"a line that fills a block exactly", {b510}, {"7:" + b510 + "\r\n"}, {"7:" + b510 + "\r\n"}},
      {"a long line, one block and the rest",
       {a600},
       {"7:" + a600.substr(0, 512)},
       {"7:" + a600.substr(0, 512), "519:" + a600.substr(512) + "\r\n"}},
      {"a block can end between CR and LF",
       {std::string(511, 'c'), "d"},
       {"7:" + std::string(511, 'c') + "\r"},
       {"7:" + std::string(511, 'c') + "\r", "519:\nd\r\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fakes::FakeFileSystem fs;
    fs.AddFile(kHistory, "header\n");
    TextFiles files(fs);
    files.OpenForAppending(kHistory, 3);
    for (const std::string& line : c.lines) files.WriteLine(3, line);
    EXPECT_EQ(Writes(fs), c.writes_before_close);
    files.CloseFile(3);
    EXPECT_EQ(Writes(fs), c.writes);
  }
}

TEST_F(TextFileTest, ManyShortLinesGatherIntoFullBlocks) {
  fs_.AddFile(kHistory);
  files_.OpenForAppending(kHistory, 3);
  for (int i = 0; i < 300; ++i) files_.WriteLine(3, "x");  // 900 bytes
  EXPECT_EQ(fs_.CallsOf(FakeOp::kWrite).size(), 1u);
  files_.CloseFile(3);
  const std::vector<FakeCall> writes = fs_.CallsOf(FakeOp::kWrite);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[1].offset, 512);
  EXPECT_EQ(writes[1].size, 388u);
  std::string all;
  for (int i = 0; i < 300; ++i) all += "x\r\n";
  EXPECT_EQ(fs_.Contents(kHistory), all);
}

// A write that stores fewer bytes than asked: the bytes stored stay, the file
// is closed and its number free before 61 is raised.
TEST_F(TextFileTest, AShortWriteClosesTheFileAndRaisesDiskFull) {
  const struct {
    const char* what;
    HostCondition host_error;
    std::size_t store;
    bool at_close;
  } cases[] = {
      {"disk full in a line's block, part stored", HostCondition::kDiskFull, 100, false},
      {"disk full in a line's block, nothing stored", HostCondition::kDiskFull, 0, false},
      {"a short store with no reason", HostCondition::kNone, 511, false},
      {"disk full at close", HostCondition::kDiskFull, 100, true},
      {"file too large at close", HostCondition::kFileTooLarge, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fakes::FakeFileSystem fs;
    fs.AddFile(kHistory, "old\r\n");
    fs.InjectFault(
        FakeFault{.op = FakeOp::kWrite, .name = kHistory, .error = c.host_error, .store = c.store});
    TextFiles files(fs);
    files.OpenForAppending(kHistory, 3);
    const std::string line(c.at_close ? 200 : 600, 'q');
    const int error = ErrorFrom([&] {
      files.WriteLine(3, line);
      files.CloseFile(3);
    });
    EXPECT_EQ(error, kDiskFull);
    EXPECT_FALSE(files.IsOpen(3));
    EXPECT_EQ(fs.open_handles(), 0u);
    EXPECT_EQ(fs.Contents(kHistory), "old\r\n" + line.substr(0, c.store));
    EXPECT_EQ(ErrorFrom([&] { files.OpenForAppending(kHistory, 3); }), 0) << "number and name free";
  }
}

TEST_F(TextFileTest, ADiskThatFillsUpKeepsWhatFitted) {
  fs_.AddFile(kHistory, "old\r\n");
  fs_.SetCapacity(10);
  files_.OpenForAppending(kHistory, 3);
  files_.WriteLine(3, "abcdefgh");
  EXPECT_EQ(ErrorFrom([&] { files_.CloseFile(3); }), kDiskFull);
  EXPECT_FALSE(files_.IsOpen(3));
  EXPECT_EQ(fs_.Contents(kHistory), "old\r\nabcde");
}

// Any other refused write leaves the file open, with the whole block kept,
// so that the next try writes it again in the same place.
TEST_F(TextFileTest, ARefusedBlockWriteKeepsTheFileOpenAndTheBlock) {
  const struct {
    HostCondition host_error;
    int error;
  } cases[] = {
      {HostCondition::kDeviceIoError, kDeviceIoError},
      {HostCondition::kAccessDenied, kPathFileAccessError},
      {HostCondition::kSharingConflict, kPermissionDenied},
      {HostCondition::kWriteProtected, kPermissionDenied},
      {HostCondition::kDeviceUnavailable, kDeviceUnavailable},
      {HostCondition::kWriteFault, kDeviceFault},
      {HostCondition::kOther, kPathFileAccessError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fakes::ConditionName(c.host_error));
    fakes::FakeFileSystem fs;
    fs.AddFile(kHistory);
    fs.InjectFault(FakeFault{.op = FakeOp::kWrite, .error = c.host_error, .store = 300});
    TextFiles files(fs);
    files.OpenForAppending(kHistory, 3);
    EXPECT_EQ(ErrorFrom([&] { files.WriteLine(3, std::string(600, 'a')); }), c.error);
    EXPECT_TRUE(files.IsOpen(3));
    files.WriteLine(3, "b");
    files.CloseFile(3);
    EXPECT_EQ(fs.Contents(kHistory), std::string(512, 'a') + "b\r\n");
    const std::vector<FakeCall> writes = fs.CallsOf(FakeOp::kWrite);
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[1].offset, 0);
  }
}

// Whatever fails while a file is closed, it is closed and its number free
// before the error is raised.
TEST_F(TextFileTest, AFailureWhileClosingFreesTheNumber) {
  const struct {
    const char* what;
    FakeOp op;
    HostCondition host_error;
    int error;
  } cases[] = {
      {"the last block's write", FakeOp::kWrite, HostCondition::kDeviceIoError, kDeviceIoError},
      {"the last block's write, locked", FakeOp::kWrite, HostCondition::kSharingConflict,
       kPermissionDenied},
      {"the close itself", FakeOp::kClose, HostCondition::kDeviceIoError, kDeviceIoError},
      {"the close itself, disk full", FakeOp::kClose, HostCondition::kDiskFull, kDiskFull},
      {"the close itself, any other", FakeOp::kClose, HostCondition::kOther, kPathFileAccessError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fakes::FakeFileSystem fs;
    fs.AddFile(kHistory);
    fs.InjectFault(FakeFault{.op = c.op, .error = c.host_error});
    TextFiles files(fs);
    files.OpenForAppending(kHistory, 3);
    files.WriteLine(3, "x");
    EXPECT_EQ(ErrorFrom([&] { files.CloseFile(3); }), c.error);
    EXPECT_FALSE(files.IsOpen(3));
    EXPECT_EQ(fs.open_handles(), 0u);
  }
}

TEST_F(TextFileTest, AFailureWhileClosingAFileReadFreesTheNumber) {
  fs_.AddFile("KENWALLO.LOG", "abc\r\n");
  fs_.InjectFault(FakeFault{.op = FakeOp::kClose, .error = HostCondition::kDeviceIoError});
  files_.OpenForReading("KENWALLO.LOG", 1);
  EXPECT_EQ(ErrorFrom([&] { files_.CloseFile(1); }), kDeviceIoError);
  EXPECT_FALSE(files_.IsOpen(1));
  EXPECT_EQ(ErrorFrom([&] { files_.OpenForReading("KENWALLO.LOG", 1); }), 0);
}

// The search for the append point is part of the opening: when it fails the
// file is closed again and the number stays free.
TEST_F(TextFileTest, AFailureWhileSeekingTheAppendPointLeavesTheNumberFree) {
  const struct {
    FakeOp op;
    HostCondition host_error;
    int error;
  } cases[] = {
      {FakeOp::kRead, HostCondition::kDeviceIoError, kDeviceIoError},
      {FakeOp::kRead, HostCondition::kAccessDenied, kPathFileAccessError},
      {FakeOp::kIdentify, HostCondition::kDeviceIoError, kDeviceIoError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fakes::ConditionName(c.host_error));
    fakes::FakeFileSystem fs;
    fs.AddFile(kHistory, "abc\r\n");
    fs.InjectFault(FakeFault{.op = c.op, .error = c.host_error});
    TextFiles files(fs);
    EXPECT_EQ(ErrorFrom([&] { files.OpenForAppending(kHistory, 3); }), c.error);
    EXPECT_FALSE(files.IsOpen(3));
    EXPECT_EQ(fs.open_handles(), 0u);
  }
}

// CloseAllFiles stops at the first close that fails, with that file out of
// the table; the next call closes the rest.
TEST_F(TextFileTest, CloseAllFilesGoesOnWithTheRestWhenCalledAgain) {
  fs_.AddFile("KENWALLO.LOG", "log\r\n");
  fs_.AddFile("A.LOG");
  fs_.AddFile("B.LOG");
  fs_.InjectFault(
      FakeFault{.op = FakeOp::kWrite, .name = "A.LOG", .error = HostCondition::kDiskFull});
  files_.OpenForReading("KENWALLO.LOG", 1);
  files_.OpenForAppending("A.LOG", 2);
  files_.OpenForAppending("B.LOG", 3);
  files_.WriteLine(2, "a");
  files_.WriteLine(3, "b");

  EXPECT_EQ(ErrorFrom([&] { files_.CloseAllFiles(); }), kDiskFull);
  EXPECT_FALSE(files_.IsOpen(1));
  EXPECT_FALSE(files_.IsOpen(2));
  EXPECT_TRUE(files_.IsOpen(3));
  EXPECT_EQ(ErrorFrom([&] { files_.CloseAllFiles(); }), 0);
  EXPECT_FALSE(files_.IsOpen(3));
  EXPECT_EQ(fs_.Contents("B.LOG"), "b\r\n");
  EXPECT_EQ(fs_.open_handles(), 0u);
}

}  // namespace
}  // namespace dalvecor
