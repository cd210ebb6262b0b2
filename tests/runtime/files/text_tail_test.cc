// The look back over a file's text (ReadTextTail) and the item reader over
// bytes in memory (ReadItemsOf).
#include <gtest/gtest.h>

#include <string>

#include "tests/runtime/files/text_file_fixture.h"

namespace dalvecor {
namespace {

using platform::HostCondition;

using namespace std::string_literals;
using fakes::FakeOp;

// Each row gives the file's bytes, the most bytes wanted and the answer expected. The limit counts
// bytes after NULs are dropped: "abc\0d\0e" with a limit of 3 gives "cde", though its last three
// raw bytes hold only two letters. `whole` says that nothing of the text before a Ctrl-Z or the
// end was cut off, so "abc" with a limit of exactly 3 is still whole.
TEST_F(TextFileTest, TheTailOfTheTextDropsNulsAndStopsAtACtrlZ) {
  std::string long_text;
  // Ends at 10002 bytes with the line "1851". Numbered lines keep neighbouring stretches
  // different, so a tail taken at a wrong offset does not compare equal.
  for (int i = 0; long_text.size() < 10000; ++i) long_text += std::to_string(i) + "\r\n";
  std::string huge_text;
  // Grows to 70006 bytes. The row that uses it cuts it to 70000, inside the last line, so its tail
  // of 69000 bytes starts at offset 1000.
  for (int i = 0; huge_text.size() < 70000; ++i) huge_text += std::to_string(i) + "\r\n";
  const struct {
    const char* what;
    std::string bytes;
    std::size_t most;
    std::string tail;
    bool whole, ends_in_nul, ctrl_z;
    bool ctrl_z_before_window = false;
  } cases[] = {
      {"a short file whole", "abc\r\ndef", 100, "abc\r\ndef", true, false, false},
      {"an empty file", "", 100, "", true, false, false},
      {"NULs dropped, the last byte a NUL", "a\0b\r\n\0\0"s, 100, "ab\r\n", true, true, false},
      {"only the last bytes, NULs not counted", "abc\0d\0e"s, 3, "cde", false, false, false},
      {"exactly the whole text", "abc", 3, "abc", true, false, false},
      {"a Ctrl-Z ends the text",
       "abc\x1A"
       "def",
       100, "abc", true, false, true},
      // The append point's window is the last 128 bytes.
      {"a Ctrl-Z 128 bytes from the end", "abc\x1A" + std::string(127, 'x'), 2, "bc", false, false,
       true, false},
      {"a Ctrl-Z 129 bytes from the end", "abc\x1A" + std::string(128, 'x'), 2, "bc", false, false,
       true, true},
      {"past one block of the look back", long_text, 5000,
       long_text.substr(long_text.size() - 5000), false, false, false},
      {"a long text whole", long_text, 100000, long_text, true, false, false},
      // The last bytes taken as they stand, a NUL just before them or not.
      {"a NUL just before the bytes kept", "ab\0cd"s, 2, "cd", false, false, false},
      {"a NUL among them", "ab\0cd"s, 3, "bcd", false, false, false},
      // Past the reader's last block: the look reads the rest from the host.
      {"longer than the reader's block", huge_text.substr(0, 70000), 69000,
       huge_text.substr(1000, 69000), false, false, false},
      {"a NUL past one block of the look back", long_text + '\0', 5000,
       long_text.substr(long_text.size() - 5000), false, true, false},
  };
  // A line read leaves the reader past its last block; a last-item pass, as
  // the previous-total read makes it, leaves the text's last block in hand.
  for (const ReadingPass pass : {ReadingPass::kWhole, ReadingPass::kLastItem}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (pass == ReadingPass::kWhole ? ", lines" : ", last item"));
      fakes::FakeFileSystem fs;
      fs.AddFile("DALVECOR.LOG", c.bytes);
      TextFiles files(fs);
      // One line or item is read before the look back, except from an empty file, where that read
      // would raise input past end of file.
      files.OpenForReading("DALVECOR.LOG", 2, pass);
      // The tail is the text's, wherever reading stands.
      if (!c.bytes.empty()) pass == ReadingPass::kWhole ? files.ReadLine(2) : files.ReadItem(2);
      const TextTail tail = files.ReadTextTail(2, c.most);
      EXPECT_EQ(tail.bytes, c.tail);
      EXPECT_EQ(tail.whole, c.whole);
      EXPECT_EQ(tail.ends_in_nul, c.ends_in_nul);
      EXPECT_EQ(tail.ended_at_ctrl_z, c.ctrl_z);
      // With 127 bytes after it the Ctrl-Z is at offset 3 of 131, just where the last 128 bytes
      // begin, so the flag is false. One more byte moves the window's start to offset 4 and the
      // flag becomes true.
      EXPECT_EQ(tail.ctrl_z_before_append_window, c.ctrl_z_before_window);
      EXPECT_EQ(files.AtEnd(2), -1) << "the text is passed over to its end";
    }
  }
}

TEST_F(TextFileTest, ARefusedReadOfTheTailRaisesItsErrorAndLeavesTheFileOpen) {
  fs_.AddFile("DALVECOR.LOG", "abc\r\n");
  files_.OpenForReading("DALVECOR.LOG", 2);
  while (files_.AtEnd(2) == 0) files_.ReadItem(2);
  // Injected only after the loop has met the end, so the reads above succeed. The look back must
  // then ask the host again, and the persistent fault refuses each of its reads.
  fs_.InjectFault({.op = FakeOp::kRead,
                   .name = "DALVECOR.LOG",
                   .persistent = true,
                   .error = HostCondition::kDeviceIoError});
  EXPECT_EQ(ErrorFrom([&] { files_.ReadTextTail(2, 100); }), kDeviceIoError);
  EXPECT_TRUE(files_.IsOpen(2));
  // Number 3 was never opened, so this raises the bad number error rather than the host's.
  EXPECT_EQ(ErrorFrom([&] { files_.ReadTextTail(3, 100); }), kBadFileNameOrNumber);
}

// The start is where the item's raw bytes begin, right after what ended the item before, not where
// its value begins. In `a, "b` the comma is at offset 1, so the start is 2, the space, although
// the value begins at 4.
TEST(ReadItemsOfTest, GivesWhatAnItemsOnlyReadOfAFileGives) {
  const struct {
    const char* what;
    std::string bytes;
    std::string last_item;
    std::size_t start;
    bool quote_open;
  } cases[] = {
      {"an open quote", "a, \"b\r\n", "b\r\n", 2, true},
      {"two lines", "x\r\ny\r\n", "y", 3, false},
      {"a closed quote, then the rest", "a,\"b\"c\r\nd\r\n", "d", 8, false},
      {"NULs dropped", "a\0b"s, "ab", 0, false},
      {"nothing after a Ctrl-Z",
       "a\r\nb\x1A"
       "c,\"d",
       "b", 3, false},
      {"no item at all", "", "", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ItemsRead read = ReadItemsOf(c.bytes);
    EXPECT_EQ(read.last_item, c.last_item);
    // In the row with the closed quote, c is an item of its own after "b", and its CR LF takes
    // offsets 6 and 7, so d starts at 8.
    EXPECT_EQ(read.last_item_start, c.start);
    EXPECT_EQ(read.quote_open, c.quote_open);
  }
  // Spaces after the last line end are not yet the end but hold no item, so they raise, whereas
  // the empty input above gives an empty item without an error.
  EXPECT_EQ(ErrorFrom([] { ReadItemsOf("x\r\n  "); }), kInputPastEndOfFile);
  // The same bound as for items read from a file: 32767 raw bytes raise, and 32766 pass, where
  // ErrorFrom gives 0.
  EXPECT_EQ(ErrorFrom([] { ReadItemsOf(std::string(32767, 'a')); }), kIllegalFunctionCall);
  EXPECT_EQ(ErrorFrom([] { ReadItemsOf(std::string(32766, 'a')); }), 0);
}

}  // namespace
}  // namespace dalvecor
