// Last-item passes: the item they give and the errors they raise, held
// against a whole pass over the same bytes; and where the next such pass
// starts after what happened to the file in between.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "runtime/control/error_number.h"
#include "tests/runtime/files/text_file_fixture.h"

namespace dalvecor {
namespace {

using namespace std::string_literals;
using fakes::FakeFault;
using fakes::FakeFileSystem;
using fakes::FakeOp;

constexpr const char* kFile = "DALVECOR.LOG";

// What the reader's loop (the end test, then an item, until the end) leaves:
// the last item read and the number of the error that stopped it, if any.
// After an error the item in hand is not compared: a last-item pass that
// meets one has given its caller no item at all.
struct LoopResult {
  Text last_item;
  int error = 0;
  bool operator==(const LoopResult&) const = default;
};

std::ostream& operator<<(std::ostream& out, const LoopResult& r) {
  return out << "last item \"" << r.last_item << "\", error " << r.error;
}

LoopResult ReadLoop(TextFiles& files, ReadingPass pass) {
  LoopResult result;
  files.OpenForReading(kFile, 2, pass);
  result.error = ErrorFrom([&] {
    while (files.AtEnd(2) == 0) result.last_item = files.ReadItem(2);
  });
  files.CloseFile(2);
  return result;
}

TEST(TextFileLastItemTest, ALastItemPassEndsAsAWholePassDoes) {
  const std::string longest(32766, 'a');
  const struct {
    const char* what;
    std::string bytes;
    LoopResult expected;
  } cases[] = {
      {"lines", "a\r\nb\r\nc\r\n", {"c"}},
      {"items of one line", "a, b ,\"c,d\"\r\n", {"c,d"}},
      {"a quote that nothing closes swallows the rest",
       "x, \"open\r\nmore\r\n",
       {"open\r\nmore\r\n"}},
      {"the last item runs to the end", "a\r\nbc", {"bc"}},
      {"a CR as the last byte", "a\r\nb\r", {"b"}},
      {"reading ends at the first Ctrl-Z",
       "a\r\nb\x1A"
       "c\r\n\x1A",
       {"b"}},
      {"an empty line last", "a\r\n\r\n", {""}},
      {"only spaces after the last line end", "a\r\n  ", {"a", kInputPastEndOfFile}},
      {"an item before the last one too long", longest + "a\r\nz\r\n", {"", kIllegalFunctionCall}},
      {"the longest item there may be", longest + "\r\nz\r\n", {"z"}},
      {"nothing at all", "", {""}},
      {"a NUL dropped", "a\r\nb\0c"s, {"bc"}},
      // Last items taken where they stand, and their near misses.
      {"spaces and tabs around the last item", "a\r\n  \tb c  \r\n", {"b c"}},
      {"a tab at the end of the last item stays", "a\r\nb\t\r\n", {"b\t"}},
      {"a quote after a leading tab opens the last item", "a\r\n\t\"q\"r\r\n", {"q"}},
      {"the last item the longest there may be", "a\r\n" + longest + "\r\n", {longest}},
      {"the last item a byte too long", "a\r\n" + longest + "b\r\n", {"a", kIllegalFunctionCall}},
      {"a CR, then not an LF, before the last item", "a\r\nb\r\rc", {"c"}},
      {"an LF inside the last item", "a\r\nb\nc\r\n", {"bc"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFileSystem fs;
    fs.AddFile(kFile, c.bytes);
    TextFiles files(fs);
    const LoopResult whole = ReadLoop(files, ReadingPass::kWhole);
    EXPECT_EQ(whole, c.expected);
    const LoopResult last = ReadLoop(files, ReadingPass::kLastItem);
    EXPECT_EQ(last.error, whole.error);
    if (whole.error == 0) {
      EXPECT_EQ(last.last_item, whole.last_item);
    }
  }
}

// Between two last-item passes over "a\r\nbc\r\n" (whose last item begins
// at offset 3), something happens to the file; the second pass must start at
// 3 only when nothing but the table's own appends touched the file, and end
// as a whole pass would either way. Starting at 3 it reads nothing: the
// bytes from 3 on, the table's own appends with them, are in hand. On a host
// that gives no file index the same holds, but the opening first reads those
// bytes once, from 3 on, to see that they are still the file's.
TEST(TextFileLastItemTest, WhereTheNextPassStarts) {
  const std::string bytes = "a\r\nbc\r\n";
  const struct {
    const char* what;
    std::function<void(TextFiles&, FakeFileSystem&)> between;
    std::int64_t start;
    bool no_index_only = false;  // where the host gives a file index, the change is not seen
  } cases[] = {
      {"nothing", [](TextFiles&, FakeFileSystem&) {}, 3},
      {"a line appended by the table",
       [](TextFiles& files, FakeFileSystem&) {
         files.OpenForAppending(kFile, 3);
         files.WriteLine(3, "de");
         files.CloseFile(3);
       },
       3},
      {"a line appended under the other spelling",
       [](TextFiles& files, FakeFileSystem&) {
         files.OpenForAppending("Dalvecor.Log", 2);
         files.WriteLine(2, "Dalvecor - Written By Varnoth");
         files.CloseFile(2);
       },
       3},
      {"a whole pass in between",
       [](TextFiles& files, FakeFileSystem&) { ReadLoop(files, ReadingPass::kWhole); }, 3},
      // The disk fills part-way: the bytes that fitted are the table's own.
      {"an append that fills the disk",
       [](TextFiles& files, FakeFileSystem& fs) {
         fs.SetCapacity(9);
         files.OpenForAppending(kFile, 3);
         files.WriteLine(3, "de");
         EXPECT_EQ(ErrorFrom([&] { files.CloseFile(3); }), kDiskFull);
         fs.SetCapacity(1000);
       },
       3},
      {"the same bytes written by someone else",
       [](TextFiles&, FakeFileSystem& fs) { fs.SetContents(kFile, "a\r\nbc\r\n"); }, 0},
      {"a line appended by someone else",
       [](TextFiles&, FakeFileSystem& fs) { fs.SetContents(kFile, "a\r\nbc\r\nx\r\n"); }, 0},
      // More than the table's own write can account for.
      {"a line appended by someone else while the table appends",
       [](TextFiles& files, FakeFileSystem& fs) {
         files.OpenForAppending(kFile, 3);
         fs.SetContents(kFile, "a\r\nbc\r\n" + std::string(100, 'x') + "\r\n");
         files.WriteLine(3, "de");
         files.CloseFile(3);
       },
       0},
      {"a look after the append that fails",
       [](TextFiles& files, FakeFileSystem& fs) {
         files.OpenForAppending(kFile, 3);
         files.WriteLine(3, "de");
         fs.InjectFault(FakeFault{.op = FakeOp::kIdentify, .name = kFile});
         EXPECT_EQ(ErrorFrom([&] { files.CloseFile(3); }), 0) << "the look is the table's own";
       },
       0},
      // A failed close leaves unknown what the host kept of the append.
      {"an append whose close fails",
       [](TextFiles& files, FakeFileSystem& fs) {
         files.OpenForAppending(kFile, 3);
         files.WriteLine(3, "de");
         fs.InjectFault(FakeFault{.op = FakeOp::kClose, .name = kFile});
         EXPECT_EQ(ErrorFrom([&] { files.CloseFile(3); }), kDeviceIoError);
       },
       0},
      {"an append whose last block and close both fail",
       [](TextFiles& files, FakeFileSystem& fs) {
         files.OpenForAppending(kFile, 3);
         files.WriteLine(3, "de");
         fs.InjectFault(FakeFault{.op = FakeOp::kWrite, .name = kFile});
         fs.InjectFault(FakeFault{.op = FakeOp::kClose, .name = kFile});
         EXPECT_EQ(ErrorFrom([&] { files.CloseFile(3); }), kDeviceIoError);
       },
       0},
      {"a look after the append that runs out of memory",
       [](TextFiles& files, FakeFileSystem& fs) {
         files.OpenForAppending(kFile, 3);
         files.WriteLine(3, "de");
         fs.InjectFault(FakeFault{.op = FakeOp::kIdentify, .name = kFile, .out_of_memory = true});
         EXPECT_EQ(ErrorFrom([&] { files.CloseFile(3); }), 0);
       },
       0},
      // Only the bytes can tell: size and times are as the run left them.
      {"the last item rewritten, size and times kept",
       [](TextFiles&, FakeFileSystem& fs) { fs.SetContentsKeepingTimes(kFile, "a\r\nbd\r\n"); }, 0,
       true},
      {"the last line end rewritten, size and times kept",
       [](TextFiles&, FakeFileSystem& fs) { fs.SetContentsKeepingTimes(kFile, "a\r\nbc,\n"); }, 0,
       true},
      {"a line appended by the table, then its bytes rewritten, size and times kept",
       [](TextFiles& files, FakeFileSystem& fs) {
         files.OpenForAppending(kFile, 3);
         files.WriteLine(3, "de");
         files.CloseFile(3);
         fs.SetContentsKeepingTimes(kFile, "a\r\nbc\r\nd,\r\n");
       },
       0, true},
      {"a read of the bytes kept that fails",
       [](TextFiles&, FakeFileSystem& fs) {
         fs.InjectFault(FakeFault{.op = FakeOp::kRead, .name = kFile});
       },
       0, true},
  };
  for (const bool file_index : {true, false}) {
    for (const auto& c : cases) {
      if (file_index && c.no_index_only) continue;
      SCOPED_TRACE(std::string(c.what) + (file_index ? "" : ", no file index"));
      FakeFileSystem fs;
      if (!file_index) fs.GiveNoFileIndexes();
      fs.AddFile(kFile, bytes);
      TextFiles files(fs);
      ASSERT_EQ(ReadLoop(files, ReadingPass::kLastItem), LoopResult{"bc"});
      c.between(files, fs);
      const std::size_t reads_before = fs.CallsOf(FakeOp::kRead, kFile).size();
      const LoopResult resumed = ReadLoop(files, ReadingPass::kLastItem);
      const std::vector<fakes::FakeCall> reads = fs.CallsOf(FakeOp::kRead, kFile);
      if (c.start == 0) {
        ASSERT_GT(reads.size(), reads_before);
        // After the look at the bytes kept, where one was made.
        bool whole_pass = false;
        for (std::size_t i = reads_before; i < reads.size(); ++i) {
          whole_pass = whole_pass || reads[i].offset == 0;
        }
        EXPECT_TRUE(whole_pass) << "the pass starts at the first byte";
      } else if (file_index) {
        EXPECT_EQ(reads.size(), reads_before) << "the bytes from " << c.start << " were in hand";
      } else {
        ASSERT_EQ(reads.size(), reads_before + 1) << "one look at the bytes kept, no pass";
        EXPECT_EQ(reads.back().offset, c.start);
        EXPECT_EQ(reads.back().offset + static_cast<std::int64_t>(reads.back().done),
                  fs.IdentityOf(kFile).size);
      }
      EXPECT_EQ(resumed, ReadLoop(files, ReadingPass::kWhole));
      EXPECT_EQ(fs.open_handles(), 0u);
    }
  }
}

// Long runs of plain lines, as a history is mostly made of, with now and
// then a byte that needs the item reader (a comma, a quote, a NUL, a lone LF,
// a CR with no LF, spaces), lines near the longest text, and sizes across the
// 64-byte blocks and the read blocks: the last-item pass walks past them
// without taking their values, and must end as a whole pass does.
TEST(TextFileLastItemTest, PlainLinesWalkedPastEndAsAWholePassDoes) {
  std::mt19937 random(13);
  const char* const kOdd[] = {",", "\"", "(a NUL)", "\n", "\r", "  ", "\t"};
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string bytes;
    const std::size_t size = 1000 + random() % 140'000;
    const unsigned odd_every = round % 3 == 0 ? 0 : 1 + random() % 400;  // 0: none
    while (bytes.size() < size) {
      std::size_t length = random() % 120;
      if (random() % 500 == 0) length = 32760 + random() % 12;  // about the longest text
      for (std::size_t i = 0; i < length; ++i) {
        if (odd_every != 0 && random() % odd_every == 0) {
          const std::size_t which = random() % std::size(kOdd);
          if (which == 2) {
            bytes.push_back('\0');
          } else {
            bytes.append(kOdd[which]);
          }
        } else {
          bytes += static_cast<char>('a' + random() % 26);
        }
      }
      const unsigned end = random() % 20;
      bytes += end == 0 ? "\r" : end == 1 ? "\r\r\n" : "\r\n";
    }
    if (random() % 2 == 0) bytes += "tail without a line end";
    FakeFileSystem fs;
    fs.AddFile(kFile, bytes);
    TextFiles files(fs);
    const LoopResult whole = ReadLoop(files, ReadingPass::kWhole);
    const LoopResult last = ReadLoop(files, ReadingPass::kLastItem);
    ASSERT_EQ(last.error, whole.error);
    if (whole.error == 0) {
      ASSERT_EQ(last, whole);
    }
  }
}

// Where the last item began in an earlier block than the pass's last, the
// bytes from there are not all in hand: the next pass reads them again, from
// where that item began, and the append point is sought by reading.
TEST(TextFileLastItemTest, ALastItemAcrossBlocksIsReadAgainFromItsStart) {
  const std::int64_t start = static_cast<std::int64_t>(TextReader::kBlockSize) - 3;
  std::string bytes;
  while (bytes.size() + 100 < static_cast<std::size_t>(start)) {
    bytes += std::string(98, 'x') + "\r\n";
  }
  bytes += std::string(static_cast<std::size_t>(start) - bytes.size() - 2, 'x') + "\r\n";
  bytes += "last item\r\n";
  for (const bool read_fails : {false, true}) {
    SCOPED_TRACE(read_fails ? "the read from there fails" : "the read from there works");
    FakeFileSystem fs;
    fs.AddFile(kFile, bytes);
    TextFiles files(fs);
    ASSERT_EQ(ReadLoop(files, ReadingPass::kLastItem), LoopResult{"last item"});
    files.OpenForAppending(kFile, 3);
    files.WriteLine(3, "de");
    files.CloseFile(3);
    const std::vector<fakes::FakeCall> appending_reads = fs.CallsOf(FakeOp::kRead, kFile);
    ASSERT_EQ(appending_reads.size(), 3u);  // two blocks, then the append point's
    EXPECT_EQ(appending_reads[2].offset, static_cast<std::int64_t>(bytes.size()) - 128);
    if (read_fails) fs.InjectFault(FakeFault{.op = FakeOp::kRead, .name = kFile});
    const LoopResult expected = read_fails ? LoopResult{"", kDeviceIoError} : LoopResult{"de"};
    EXPECT_EQ(ReadLoop(files, ReadingPass::kLastItem), expected);
    EXPECT_EQ(fs.CallsOf(FakeOp::kRead, kFile).at(3).offset, start);
    EXPECT_EQ(fs.Contents(kFile), bytes + "de\r\n");
    if (!read_fails) continue;
    // A pass that met an error keeps no point: the next starts at byte 0.
    EXPECT_EQ(ReadLoop(files, ReadingPass::kLastItem), LoopResult{"de"});
    EXPECT_EQ(fs.CallsOf(FakeOp::kRead, kFile).at(4).offset, 0);
  }
}

// With the bytes in hand, an append finds its append point among them, as
// a read of the last 128 bytes would: over a Ctrl-Z that ends the text, after
// one further back, and at the end otherwise.
TEST(TextFileLastItemTest, TheAppendPointComesFromTheBytesInHand) {
  const struct {
    const char* what;
    std::string bytes;
    std::string after;
  } cases[] = {
      {"no Ctrl-Z", "a\r\nbc\r\n", "a\r\nbc\r\nde\r\n"},
      {"a Ctrl-Z at the end", "a\r\nbc\r\n\x1A", "a\r\nbc\r\nde\r\n"},
      {"a Ctrl-Z with bytes after it", "a\r\nbc\x1Azz", "a\r\nbcde\r\n"},
      {"a Ctrl-Z further back than 128 bytes",
       std::string(1, '\x1A').append(200, 'y').append("\r\nbc\r\n"),
       std::string(1, '\x1A').append(200, 'y').append("\r\nbc\r\nde\r\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFileSystem fs;
    fs.AddFile(kFile, c.bytes);
    TextFiles files(fs);
    ReadLoop(files, ReadingPass::kLastItem);
    const std::size_t reads_before = fs.CallsOf(FakeOp::kRead, kFile).size();
    files.OpenForAppending(kFile, 3);
    files.WriteLine(3, "de");
    files.CloseFile(3);
    EXPECT_EQ(fs.Contents(kFile), c.after);
    // Only a pass whose last item was not at byte 0 keeps the bytes.
    if (c.bytes[0] != '\x1A') {
      EXPECT_EQ(fs.CallsOf(FakeOp::kRead, kFile).size(), reads_before);
    }
  }
}

// A line read first moves the items: a pass of items alone would read
// "a\r\nbc" as one quoted item, so "bc" is no place to start from.
TEST(TextFileLastItemTest, APassThatReadALineIsNotResumed) {
  FakeFileSystem fs;
  fs.AddFile(kFile, "\"a\r\nbc\r\n");
  TextFiles files(fs);
  files.OpenForReading(kFile, 2, ReadingPass::kLastItem);
  EXPECT_EQ(files.ReadLine(2), "\"a");
  EXPECT_EQ(files.ReadItem(2), "bc");
  files.CloseFile(2);
  const std::size_t reads_before = fs.CallsOf(FakeOp::kRead, kFile).size();
  EXPECT_EQ(ReadLoop(files, ReadingPass::kLastItem), LoopResult{"a\r\nbc\r\n"});
  EXPECT_EQ(fs.CallsOf(FakeOp::kRead, kFile).at(reads_before).offset, 0);
}

}  // namespace
}  // namespace dalvecor
