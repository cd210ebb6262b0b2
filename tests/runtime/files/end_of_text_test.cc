// The Ctrl-Z's rule for reading and appending, and how far the item skip of
// a last-item pass goes.
#include "runtime/files/end_of_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/control/run_time_error.h"
#include "runtime/files/item_skip.h"
#include "runtime/files/text_file.h"

namespace dalvecor {
namespace {

using namespace std::string_view_literals;

TEST(EndOfTextTest, AnAppendLandsOnTheFirstCtrlZOfTheLastBytes) {
  const struct {
    std::string_view last_bytes;
    std::int64_t end;
    std::int64_t point;
  } cases[] = {
      {"ab\x1A"sv, 3, 2},
      {"ab"sv, 2, 2},
      {"a\x1A\x1A"sv, 10, 8},
      {""sv, 0, 0},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(testing::PrintToString(row.last_bytes));
    EXPECT_EQ(AppendPointIn(row.last_bytes, row.end), row.point);
  }
}

TEST(EndOfTextTest, ReadingStopsAtTheFirstCtrlZ) {
  const struct {
    std::string_view bytes;
    std::size_t text;
  } cases[] = {
      {"ab\x1A"
       "cd"sv,
       2},
      {"ab"sv, 2},
      {"\x1A\x1A"sv, 0},
      {""sv, 0},
      {"a\0\x1A"sv, 2},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(testing::PrintToString(row.bytes));
    EXPECT_EQ(TextLengthIn(row.bytes), row.text);
  }
}

// A Ctrl-Z that ends the text is written over exactly when the append
// point's search reaches it; one further back is told to lie before the
// window, so that the record appended behind it is known to be unreadable.
TEST(EndOfTextTest, ACtrlZIsBeforeTheWindowExactlyWhenTheSearchMissesIt) {
  for (const std::int64_t from_ctrl_z : {1, 2, 127, 128, 129, 130, 600}) {
    SCOPED_TRACE(from_ctrl_z);
    std::string file(700, 'x');
    const std::int64_t at = static_cast<std::int64_t>(file.size()) - from_ctrl_z;
    file[static_cast<std::size_t>(at)] = '\x1A';
    const std::size_t window = static_cast<std::size_t>(kAppendPointWindow);
    const std::string_view last = std::string_view(file).substr(file.size() - window);
    const std::int64_t point = AppendPointIn(last, static_cast<std::int64_t>(file.size()));
    EXPECT_EQ(point == at, !CtrlZBeforeAppendWindow(from_ctrl_z));
    EXPECT_EQ(CtrlZBeforeAppendWindow(from_ctrl_z), from_ctrl_z > 128);
  }
}

TEST(ItemSkipTest, PassesOverTheItemsThatMoreFollowAndNoMore) {
  const struct {
    std::string_view bytes;
    std::size_t skipped;
  } cases[] = {
      {"a,b\r\nc\r\n"sv, 5},  // "c" is left to the reader
      {"x"sv, 0},             // the last item
      {R"(a,"b",c)"sv, 6},    // a quoted item closed in hand is passed over
      {R"(a,"b,c)"sv, 2},     // one left open is the reader's
      {"a\r"sv, 0},           // an LF may follow the CR
      {"  a , b"sv, 5},       // leading spaces belong to the item
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(testing::PrintToString(row.bytes));
    EXPECT_EQ(SkipWholeItems(row.bytes), row.skipped);
  }
}

// What the items from `bytes` on give: the last item, whether its quote is
// left open, or the error that reading them raises.
struct ItemsFrom {
  Text last_item;
  bool quote_open = false;
  int error = 0;
  bool operator==(const ItemsFrom& other) const {
    return last_item == other.last_item && quote_open == other.quote_open && error == other.error;
  }
};
ItemsFrom ReadItemsFrom(std::string_view bytes) {
  ItemsFrom from;
  try {
    const ItemsRead read = ReadItemsOf(bytes);
    from.last_item = read.last_item;
    from.quote_open = read.quote_open;
  } catch (const RunTimeError& error) {
    from.error = error.number;
  }
  return from;
}

// Every build of the skip (one byte at a time, 16- and 32-byte compares, as
// the machine has them) passes over the same bytes, and what it passes over
// is whole items: the item reader, started where the skip stopped, ends on
// the same last item as from the first byte. Over bytes drawn mostly from
// those the item rules look at, in runs as long as a crash's NULs or a hostile
// log line's quotes, some reaching the longest text.
TEST(ItemSkipTest, EveryBuildPassesOverTheSameWholeItems) {
  std::mt19937 random(20261230);
  const std::string alphabet = std::string("a ,\"\r\n\t\x01", 8) + std::string(1, '\0');
  for (int round = 0; round < 4000; ++round) {
    std::string bytes;
    const std::size_t pieces = random() % 40;
    for (std::size_t i = 0; i < pieces; ++i) {
      const char byte = alphabet[random() % alphabet.size()];
      const std::size_t run = random() % 8 == 0 ? random() % 300 : 1 + random() % 3;
      bytes.append(run, byte);
    }
    if (round % 500 == 0) bytes.insert(random() % (bytes.size() + 1), kMaxTextLength, 'x');
    if (round % 500 == 250) {
      bytes.insert(random() % (bytes.size() + 1), "\"" + std::string(kMaxTextLength - 3, 'q'));
    }
    SCOPED_TRACE(testing::PrintToString(bytes.substr(0, 200)));
    const std::vector<std::size_t> skipped = SkipWholeItemsByEveryBuild(bytes);
    for (std::size_t build = 1; build < skipped.size(); ++build) {
      ASSERT_EQ(skipped[build], skipped[0]) << "build " << build;
    }
    ASSERT_EQ(SkipWholeItems(bytes), skipped[0]);
    ASSERT_LE(skipped[0], bytes.size());
    if (skipped[0] > 0) {
      ASSERT_LT(skipped[0], bytes.size());  // the last item is the reader's
      ASSERT_TRUE(ReadItemsFrom(std::string_view(bytes).substr(skipped[0])) ==
                  ReadItemsFrom(bytes));
    }
  }
}

// Every build of the skip passes over the same bytes, and they are whole
// items: the reader started there ends on the same last item.
void ExpectEveryBuildPassesOverTheSameWholeItems(std::string_view bytes) {
  const std::vector<std::size_t> skipped = SkipWholeItemsByEveryBuild(bytes);
  for (std::size_t build = 1; build < skipped.size(); ++build) {
    ASSERT_EQ(skipped[build], skipped[0]) << "build " << build;
  }
  ASSERT_LT(skipped[0], bytes.size());
  if (skipped[0] > 0) {
    ASSERT_TRUE(ReadItemsFrom(bytes.substr(skipped[0])) == ReadItemsFrom(bytes));
  }
}

// Lines of a plain history of at least `size` bytes: items, commas and
// spaces, some lines empty, each ended by CR LF.
std::string PlainLines(std::mt19937& random, std::size_t size) {
  std::string lines;
  while (lines.size() < size) {
    const std::size_t length = random() % 4 == 0 ? random() % 4 : random() % 130;
    for (std::size_t i = 0; i < length; ++i) {
      const std::size_t pick = random() % 16;
      lines += pick == 0 ? ',' : pick == 1 ? ' ' : static_cast<char>('a' + pick);
    }
    lines += "\r\n";
  }
  return lines;
}

// Over lines of a plain history, where the vector builds test several blocks
// at once: with bytes that stop the plain-line scan (a quote, NULs, an LF
// without its CR, a CR without its LF or before a quote, a NUL or a '(', a
// control byte, and these together) anywhere in them, or none, every build
// gives the same skip. The bytes start at any offset into a line, so that
// line ends fall on every place of a block.
TEST(ItemSkipTest, EveryBuildPassesOverTheSameLinesOfAPlainHistory) {
  std::mt19937 random(20261231);
  const std::string_view stoppers[] = {"\""sv,     "\n"sv,   "\r"sv,     "\t"sv,   "\0"sv,
                                       "\0\0"sv,   "\0\""sv, " \0 \""sv, "\"\0"sv, "\n\0\r"sv,
                                       "\r\0\n"sv, "\n\r"sv, "\r\""sv,   "\r\0"sv, "\r("sv};
  for (int round = 0; round < 3000; ++round) {
    std::string lines = PlainLines(random, 64 + random() % 3000);
    if (round % 3 == 0) {
      const std::string_view stopper = stoppers[random() % std::size(stoppers)];
      std::size_t at = random() % (lines.size() - stopper.size());
      if (random() % 2 == 0) {
        // Often where an item starts, which is where a quote matters.
        at = std::min(lines.find_first_of(",\n", at) + 1, lines.size() - stopper.size());
      }
      lines.replace(at, stopper.size(), stopper);
    }
    const std::string_view bytes = std::string_view(lines).substr(random() % 64);
    SCOPED_TRACE(testing::Message() << "round " << round);
    ExpectEveryBuildPassesOverTheSameWholeItems(bytes);
    if (testing::Test::HasFatalFailure()) return;
  }
}

// An item among plain lines that reaches the longest text or ends a few
// bytes short of it, its end at every place of the blocks around it: passed
// over only where the block-by-block scan is sure of it.
TEST(ItemSkipTest, EveryBuildStopsAtTheSameItemNearTheLongestText) {
  std::mt19937 random(20261229);
  const std::string before = PlainLines(random, 300);
  const std::string after = PlainLines(random, 3000);
  for (std::size_t length = kMaxTextLength - 300; length <= kMaxTextLength + 2; ++length) {
    SCOPED_TRACE(testing::Message() << "length " << length);
    const std::string lines = before + std::string(length, 'x') + "\r\n" + after;
    ExpectEveryBuildPassesOverTheSameWholeItems(lines);
    if (testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace dalvecor
