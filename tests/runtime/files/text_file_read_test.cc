// Reading: the end test, line reading and item reading, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/control/error_number.h"
#include "tests/runtime/files/text_file_fixture.h"

namespace dalvecor {
namespace {

using platform::HostCondition;

using namespace std::string_literals;
using fakes::FakeFault;
using fakes::FakeOp;

// One call on file 1: 'E' AtEnd (gives "-1" or "0"), 'L' ReadLine, 'I' ReadItem.
struct Step {
  char op;
  std::string result;
  int error = 0;
};

struct ReadCase {
  const char* what;
  std::string bytes;
  std::vector<Step> steps;
};

const Step kAtEnd{'E', "-1"};
const Step kNotAtEnd{'E', "0"};
const Step kLinePastEnd{'L', "", kInputPastEndOfFile};
const Step kItemPastEnd{'I', "", kInputPastEndOfFile};

const ReadCase kReadCases[] = {
    {"lines end in CR LF", "abc\r\ndef\r\n", {{'L', "abc"}, {'L', "def"}, kAtEnd, kLinePastEnd}},
    {"a last line without its line end", "abc", {{'L', "abc"}, kAtEnd}},
    {"a CR alone ends a line", "abc\rdef\r\n", {{'L', "abc"}, {'L', "def"}, kAtEnd}},
    {"CR CR LF gives an empty line", "abc\r\r\ndef\r\n", {{'L', "abc"}, {'L', ""}, {'L', "def"}}},
    {"a CR at the very end", "abc\r", {{'L', "abc"}, kAtEnd}},
    {"an LF is kept in a line", "abc\ndef\r\n", {{'L', "abc\ndef"}, kAtEnd}},
    {"an LF is dropped from an item", "abc\ndef\r\n", {{'I', "abcdef"}, kAtEnd}},
    {"LF CR does not end a line", "abc\n\rdef\r\n", {{'L', "abc\n\rdef"}, kAtEnd}},
    {"LF CR does not end an item", "abc\n\rdef\r\n", {{'I', "abcdef"}, kAtEnd}},
    {"LFs then CR, kept in a line", "a\n\n\rb\r\n", {{'L', "a\n\n\rb"}, kAtEnd}},
    {"an LF after CR LF begins the next line",
     "abc\r\n\ndef\r\n",
     {{'L', "abc"}, {'L', "\ndef"}, kAtEnd}},
    {"an LF after CR LF is dropped from the next item",
     "abc\r\n\ndef\r\n",
     {{'I', "abc"}, {'I', "def"}, kAtEnd}},
    {"LF CR CR: the second CR ends the item", "a\n\r\rb", {{'I', "a"}, {'I', "b"}, kAtEnd}},
    {"an item ended by LF and the end", "ab\n", {{'I', "ab"}, kAtEnd}},
    {"NUL is dropped from a line", "a\0b\r\n"s, {{'L', "ab"}, kAtEnd}},
    {"NUL is dropped from an item", "a\0b\r\n"s, {{'I', "ab"}, kAtEnd}},
    {"a line keeps commas, quotes and tabs", "a,\"b\"\tc \r\n", {{'L', "a,\"b\"\tc "}}},
    {"nothing after a Ctrl-Z is read",
     "abc\r\n\x1Axyz",
     {{'L', "abc"}, kAtEnd, kLinePastEnd, kAtEnd}},
    {"a Ctrl-Z in mid-line ends it for good",
     "ab\x1A"
     "cd",
     {{'L', "ab"}, kAtEnd, kItemPastEnd}},
    {"a Ctrl-Z first: at the end at once",
     "\x1A"
     "abc",
     {kAtEnd, kItemPastEnd}},
    {"an empty file is at its end", "", {kAtEnd, kLinePastEnd, kAtEnd}},
    {"an empty file has no item", "", {kItemPastEnd, kAtEnd}},
    {"spaces only: not at the end, but no item",
     "abc\r\n   ",
     {{'L', "abc"}, kNotAtEnd, kItemPastEnd, kAtEnd}},
    {"spaces only: a line of spaces",
     "abc\r\n   ",
     {{'L', "abc"}, kNotAtEnd, {'L', "   "}, kAtEnd}},
    {"line ends alone are not the end", "\r\n\0\n"s, {kNotAtEnd, {'L', ""}, kNotAtEnd}},
    {"an empty line is an empty item", "abc\r\n\r\n", {{'I', "abc"}, kNotAtEnd, {'I', ""}, kAtEnd}},
    {"spaces around an item go", "  abc  ,def\r\n", {{'I', "abc"}, {'I', "def"}, kAtEnd}},
    {"tabs stay at both ends, unless leading", "\tabc\t\r\n", {{'I', "abc\t"}, kAtEnd}},
    {"only trailing spaces go, not tabs between", "ab \t  ,x", {{'I', "ab \t"}, {'I', "x"}}},
    {"a comma first gives an empty item", ",x\r\n", {{'I', ""}, {'I', "x"}, kAtEnd}},
    {"a quoted item holds a comma and a space", "\"a, b\"\r\n", {{'I', "a, b"}, kAtEnd}},
    {"a quoted item holds a line end", "\"a\r\nb\"\r\n", {{'I', "a\r\nb"}, kAtEnd}},
    {"after the closing quote the next item begins",
     "\"ab\"cd,ef\r\n",
     {{'I', "ab"}, {'I', "cd"}, {'I', "ef"}, kAtEnd}},
    {"spaces and a line end after the closing quote go",
     "\"a\"  \r\nb",
     {{'I', "a"}, {'I', "b"}, kAtEnd}},
    {"a quoted item drops NUL", "\"a\0b\""s, {{'I', "ab"}, kAtEnd}},
    {"a quoted item without its closing quote", "\"a,b", {{'I', "a,b"}, kAtEnd}},
    {"a Ctrl-Z ends a quoted item", "\"ab\x1A\"", {{'I', "ab"}, kAtEnd}},
    {"quotes inside an unquoted item stay", "ab\"c\"d,e", {{'I', "ab\"c\"d"}, {'I', "e"}}},
    {"a quote after a leading tab opens the value", "\t\"ab\"cd\r\n", {{'I', "ab"}, kAtEnd}},
    {"a total line is one item",
     "01-02-1995 13:05:09     TOTAL TIME = 45 Minutes and 7 Seconds\r\n",
     {{'I', "01-02-1995 13:05:09     TOTAL TIME = 45 Minutes and 7 Seconds"}, kAtEnd}},
    {"a line of 300 bytes is read whole",
     std::string(300, 'a') + "\r\n",
     {{'L', std::string(300, 'a')}, kAtEnd}},
};

// What one step gives: its text, or "error N".
std::string Perform(TextFiles& files, const Step& step) {
  std::string result;
  const int error = ErrorFrom([&] {
    switch (step.op) {
      case 'E': result = std::to_string(files.AtEnd(1)); break;
      case 'L': result = files.ReadLine(1); break;
      case 'I': result = files.ReadItem(1); break;
    }
  });
  return error != 0 ? "error " + std::to_string(error) : result;
}

std::string Wanted(const Step& step) {
  return step.error != 0 ? "error " + std::to_string(step.error) : step.result;
}

// Each case twice: by the reads that give a new text, then by ReadLineInto
// and ReadItemInto into one text that every step reuses, which give the same
// and, on a step that raises, leave the text as the step before left it.
TEST_F(TextFileTest, ByteSequencesGiveTheirLinesItemsAndEnds) {
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(c.what);
    fakes::FakeFileSystem fs;
    fs.AddFile("KENWALLO.LOG", c.bytes);
    TextFiles files(fs);
    files.OpenForReading("KENWALLO.LOG", 1);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      EXPECT_EQ(Perform(files, c.steps[i]), Wanted(c.steps[i])) << "step " << i + 1;
    }
    EXPECT_TRUE(files.IsOpen(1)) << "an error while reading leaves the file open";

    files.CloseFile(1);
    files.OpenForReading("KENWALLO.LOG", 1);
    Text into = "left from before, longer than most lines here";
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      if (step.op == 'E') {
        files.AtEnd(1);
        continue;
      }
      const Text before = into;
      const int error = ErrorFrom(
          [&] { step.op == 'L' ? files.ReadLineInto(1, into) : files.ReadItemInto(1, into); });
      EXPECT_EQ(error, step.error) << "into, step " << i + 1;
      EXPECT_EQ(into, error != 0 ? before : step.result) << "into, step " << i + 1;
    }
  }
}

// A line, or the raw bytes of an item (an opening quote counts, dropped bytes
// do not), may hold at most 32766 bytes.
TEST_F(TextFileTest, LinesAndRawItemsOf32767BytesRaiseIllegalFunctionCall) {
  const std::string longest(32766, 'a');
  struct LengthCase {
    const char* what;
    std::string bytes;
    char op;
    std::size_t length;  // of the text given, when no error
    int error;
  } cases[] = {
      {"a line of 32766 bytes", longest + "\r\n", 'L', 32766, 0},
      {"a line of 32767 bytes", longest + "a\r\n", 'L', 0, kIllegalFunctionCall},
      {"dropped NULs do not count", longest + "\0\0\r\n"s, 'L', 32766, 0},
      {"kept LFs count", longest + "\n\r\n", 'L', 0, kIllegalFunctionCall},
      {"an LF that reaches the limit, no CR", longest + "\n", 'L', 0, kIllegalFunctionCall},
      {"an LF just short of the limit", longest.substr(1) + "\n", 'L', 32766, 0},
      {"an unquoted item of 32766 bytes", longest + ",", 'I', 32766, 0},
      {"an unquoted item of 32767 bytes", longest + "a,", 'I', 0, kIllegalFunctionCall},
      {"the opening quote counts", "\""s + longest + "\"", 'I', 0, kIllegalFunctionCall},
      {"a quoted item of 32765 bytes", "\""s + longest.substr(1) + "\"", 'I', 32765, 0},
  };
  for (const LengthCase& c : cases) {
    SCOPED_TRACE(c.what);
    fakes::FakeFileSystem fs;
    fs.AddFile("KENWALLO.LOG", c.bytes);
    TextFiles files(fs);
    files.OpenForReading("KENWALLO.LOG", 1);
    Text text;
    EXPECT_EQ(ErrorFrom([&] { text = c.op == 'L' ? files.ReadLine(1) : files.ReadItem(1); }),
              c.error);
    EXPECT_EQ(text.size(), c.length);
    EXPECT_TRUE(files.IsOpen(1));

    // Read again into a text that holds something: a raise leaves it so.
    files.CloseFile(1);
    files.OpenForReading("KENWALLO.LOG", 1);
    Text into = "before";
    EXPECT_EQ(
        ErrorFrom([&] { c.op == 'L' ? files.ReadLineInto(1, into) : files.ReadItemInto(1, into); }),
        c.error);
    EXPECT_EQ(into.size(), c.error != 0 ? 6 : c.length);
  }
}

// The error comes with the byte that reaches the bound; reading goes on after it.
TEST_F(TextFileTest, ReadingGoesOnRightAfterTheByteThatMadeALineTooLong) {
  fs_.AddFile("KENWALLO.LOG", std::string(32767, 'a') + "bc\r\nnext\r\n");
  files_.OpenForReading("KENWALLO.LOG", 1);
  EXPECT_EQ(ErrorFrom([&] { files_.ReadLine(1); }), kIllegalFunctionCall);
  EXPECT_EQ(files_.ReadLine(1), "bc");
  EXPECT_EQ(files_.ReadLine(1), "next");
}

// Lines that straddle the reader's blocks come out whole, a CR LF split
// between two blocks included, and no byte is read from the host twice.
TEST_F(TextFileTest, LookingAheadAcrossBlocksNeverRereads) {
  std::string bytes;
  std::vector<std::string> lines;
  while (bytes.size() < TextReader::kBlockSize - 200) {
    lines.push_back(std::string(98, static_cast<char>('a' + lines.size() % 26)));
    bytes += lines.back() + "\r\n";
  }
  // The last byte of the first block is a CR, the first of the next its LF.
  lines.push_back(std::string(TextReader::kBlockSize - 1 - bytes.size(), 'z'));
  bytes += lines.back() + "\r\n";
  for (int i = 0; i < 700; ++i) {
    lines.push_back("line " + std::to_string(i));
    bytes += lines.back() + "\r\n";
  }
  ASSERT_EQ(bytes[TextReader::kBlockSize - 1], '\r');
  fs_.AddFile("KENWALLO.LOG", bytes);
  files_.OpenForReading("KENWALLO.LOG", 1);

  std::vector<std::string> read;
  while (files_.AtEnd(1) == 0) read.push_back(files_.ReadLine(1));
  EXPECT_EQ(read, lines);

  std::int64_t next = 0;
  for (const fakes::FakeCall& call : fs_.CallsOf(FakeOp::kRead, "KENWALLO.LOG")) {
    EXPECT_EQ(call.offset, next) << "a read that is not the next one";
    next += static_cast<std::int64_t>(call.done);
  }
  EXPECT_EQ(next, static_cast<std::int64_t>(bytes.size()));
  EXPECT_EQ(fs_.CallsOf(FakeOp::kRead, "KENWALLO.LOG").size(), 3u) << "two blocks and the end";
}

// Once the physical end has been met, bytes added later are not read.
TEST_F(TextFileTest, TheEndOnceMetStaysWhenTheFileGrows) {
  fs_.AddFile("KENWALLO.LOG", "abc\r\n");
  files_.OpenForReading("KENWALLO.LOG", 1);
  EXPECT_EQ(files_.ReadLine(1), "abc");
  EXPECT_EQ(files_.AtEnd(1), -1);
  fs_.SetContents("KENWALLO.LOG", "abc\r\ndef\r\n");
  EXPECT_EQ(files_.AtEnd(1), -1);
  EXPECT_EQ(ErrorFrom([&] { files_.ReadItem(1); }), kInputPastEndOfFile);
}

// A refused read raises its error and leaves the file open where it was: the
// next call reads the same bytes again.
TEST_F(TextFileTest, ARefusedReadLeavesTheFileOpenAtItsPosition) {
  const struct {
    HostCondition host_error;
    int error;
  } cases[] = {
      {HostCondition::kAccessDenied, kPathFileAccessError},
      {HostCondition::kSharingConflict, kPermissionDenied},
      {HostCondition::kDeviceIoError, kDeviceIoError},
      {HostCondition::kDeviceUnavailable, kDeviceUnavailable},
      {HostCondition::kOther, kPathFileAccessError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fakes::ConditionName(c.host_error));
    fakes::FakeFileSystem fs;
    fs.AddFile("KENWALLO.LOG", "abc\r\n");
    fs.InjectFault(FakeFault{.op = FakeOp::kRead, .error = c.host_error});
    TextFiles files(fs);
    files.OpenForReading("KENWALLO.LOG", 1);
    EXPECT_EQ(ErrorFrom([&] { files.AtEnd(1); }), c.error);
    EXPECT_TRUE(files.IsOpen(1));
    EXPECT_EQ(files.ReadLine(1), "abc");
    const auto reads = fs.CallsOf(FakeOp::kRead);
    ASSERT_GE(reads.size(), 2u);
    EXPECT_EQ(reads[1].offset, 0);
  }
}

// A read refused part-way through a line stops it; the bytes taken before
// stay taken, and reading goes on from where it stopped.
TEST_F(TextFileTest, AReadRefusedInMidLineKeepsThePositionReached) {
  std::string bytes;
  while (bytes.size() + 100 <= TextReader::kBlockSize - 3) bytes += std::string(98, 'x') + "\r\n";
  bytes += std::string(TextReader::kBlockSize - 3 - bytes.size(), 'x') + "\r\n";
  bytes += "abcdef\r\n";  // its first byte is the last of the first block
  fs_.AddFile("KENWALLO.LOG", bytes);
  fs_.InjectFault(FakeFault{.op = FakeOp::kRead, .nth = 2, .error = HostCondition::kDeviceIoError});
  files_.OpenForReading("KENWALLO.LOG", 1);
  int error = 0;
  while (error == 0 && files_.AtEnd(1) == 0) error = ErrorFrom([&] { files_.ReadLine(1); });
  EXPECT_EQ(error, kDeviceIoError);
  EXPECT_EQ(files_.ReadLine(1), "bcdef");
}

}  // namespace
}  // namespace dalvecor
