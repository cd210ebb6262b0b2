/*
 * Checks the text operations against tables of hand-worked rows, then against the arguments that
 * must raise an error. The slicing functions come in two forms, one giving a text and one a view,
 * and both are run over the same rows so they cannot drift apart. ErrorFrom turns a raised error
 * into its number for the error checks. The two byte searches are swept over every position of
 * short texts instead, with bytes sought and bytes that must be passed over. Zero bytes inside a
 * text count as ordinary content throughout.
 */
#include "runtime/values/text_operations.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "runtime/control/run_time_error.h"
#include "tests/runtime/raised_error.h"

namespace dalvecor {
namespace {

TEST(TextOperationsTest, TailText) {
  struct Row {
    // A text with a zero byte is built with an explicit length, because a bare literal would end
    // at that zero.
    Text text;
    int n;
    Text tail;
  } rows[] = {
      {"00:04:17", 2, "17"},  // bytes 7 and 8
      {"17", 8, "17"},        // n >= L: the whole text
      {"00:04:17", 0, ""},   {"00:04:17", 8, "00:04:17"},          {"abc", 32767, "abc"},
      {"", 3, ""},           {Text("a\0b", 3), 2, Text("\0b", 2)},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(TailText(row.text, static_cast<std::int16_t>(row.n)), row.tail) << row.n;
    // The view is the same bytes, where they stand in the text.
    const std::string_view view = TailView(row.text, static_cast<std::int16_t>(row.n));
    EXPECT_EQ(view, row.tail) << row.n;
    // Comparing end addresses also pins the empty tail: for n = 0 the view must stand at the end
    // of the text, not merely have size 0.
    EXPECT_EQ(view.data() + view.size(), row.text.data() + row.text.size()) << row.n;
  }
  EXPECT_EQ(ErrorFrom([] { TailText("00:04:17", -1); }), kIllegalFunctionCall);
  // A negative count is an error even for an empty text, so the sign has to be checked before any
  // shortcut on the length.
  EXPECT_EQ(ErrorFrom([] { TailText("", -32768); }), kIllegalFunctionCall);
  EXPECT_EQ(ErrorFrom([] { TailView("00:04:17", -1); }), kIllegalFunctionCall);
}

// Starts count from 1: start 4, length 2 in "00:04:17" takes bytes 4 and 5, "04". A start past the
// end gives an empty text, and a length that runs over is cut. With 32767 for both, their sum is
// 65534, which does not fit 16 bits.
TEST(TextOperationsTest, SliceText) {
  struct Row {
    Text text;
    int start;
    int length;
    Text slice;
  } rows[] = {
      {"abc", 2, 5, "bc"},  {"abc", 4, 1, ""},        {"abc", 1, 0, ""},
      {"abc", 1, 3, "abc"}, {"abc", 3, 1, "c"},       {"abc", 9, 0, ""},
      {"", 1, 5, ""},       {"00:04:17", 4, 2, "04"}, {"abc", 32767, 32767, ""},
  };
  for (const Row& row : rows) {
    const auto start = static_cast<std::int16_t>(row.start);
    const auto length = static_cast<std::int16_t>(row.length);
    EXPECT_EQ(SliceText(row.text, start, length), row.slice)
        << row.text << " " << row.start << " " << row.length;
    EXPECT_EQ(SliceView(row.text, start, length), row.slice)
        << row.text << " " << row.start << " " << row.length;
  }
  // The pair 9, -1 starts past the end of "abc" and must still raise, so the length is checked
  // before the empty result for a far start is given.
  struct ErrorRow {
    int start;
    int length;
  } errors[] = {{0, 1}, {2, -1}, {9, -1}, {-5, 2}, {0, -1}};
  for (const ErrorRow& row : errors) {
    const auto start = static_cast<std::int16_t>(row.start);
    const auto length = static_cast<std::int16_t>(row.length);
    EXPECT_EQ(ErrorFrom([&] { SliceText("abc", start, length); }), kIllegalFunctionCall)
        << row.start << " " << row.length;
    EXPECT_EQ(ErrorFrom([&] { SliceView("abc", start, length); }), kIllegalFunctionCall)
        << row.start << " " << row.length;
  }
}

// Positions count from 1, and 0 means not found. An empty pattern is found at 1, except in an
// empty text, where the answer is 0. The last row puts the match at 32767, the largest 16-bit
// position.
TEST(TextOperationsTest, FindText) {
  struct Row {
    Text text;
    Text pattern;
    int position;
  } rows[] = {
      {"QUAV elapsed: 00:04:17", "Elapsed:", 0},  // case matters
      {"Elapsed: 00:04:17", "Elapsed:", 1},
      {"", "Elapsed:", 0},
      {"", "", 0},
      {"abc", "", 1},
      {"ab", "abc", 0},
      {"abcabc", "bc", 2},
      {"x = 45 Minutes and 7 Seconds", "=", 3},
      {"x = 45 Minutes and 7 Seconds", "Min", 8},
      {"x = 45 Minutes and 7 Seconds", "and", 16},
      {"x = 45 Minutes and 7 Seconds", "Sec", 22},
      {Text("a\0b\0c", 5), Text("\0c", 2), 4},
      {Text(32767, 'a'), "b", 0},
      {Text(32766, 'a') + "b", "b", 32767},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(FindText(row.text, row.pattern), row.position) << row.pattern;
  }
}

// Every length up to past two blocks of 16, each byte sought or a near miss
// at every position, against a byte-by-byte look.
TEST(TextOperationsTest, AnyControlByteOrSeesEveryPosition) {
  const char sought[] = {'\0', '\t', '\n', '\r', '\x1A', '\x1F', ',', '"'};
  // Near misses: the space is one above the last control byte 0x1F, '+' and '-' stand on either
  // side of the comma, and '!' is just below the quote. 0x80 and 0xFF are negative as signed
  // chars, so a signed "less than space" test would wrongly stop at them.
  const char passed[] = {' ', '!', '+', '-', '\x7F', '\x80', '\xFF', 'x'};
  for (std::size_t length = 0; length <= 40; ++length) {
    const Text plain(length, 'x');
    EXPECT_FALSE(AnyControlByteOr(plain, ',', '"')) << length;
    for (std::size_t at = 0; at < length; ++at) {
      for (const char byte : sought) {
        Text text = plain;
        text[at] = byte;
        EXPECT_TRUE(AnyControlByteOr(text, ',', '"')) << length << " " << at << " " << int{byte};
      }
      for (const char byte : passed) {
        Text text = plain;
        text[at] = byte;
        EXPECT_FALSE(AnyControlByteOr(text, ',', '"')) << length << " " << at << " " << int{byte};
      }
    }
  }
  // The two bytes are the caller's: a space among them is sought too.
  EXPECT_TRUE(AnyControlByteOr("a b", ' ', '!'));
  EXPECT_TRUE(AnyControlByteOr("ab!", ' ', '!'));
  EXPECT_FALSE(AnyControlByteOr("a,b", ' ', '!'));
  // The view is 16 bytes, "b" to "q", starting one byte into the literal, with the match in its
  // last byte.
  EXPECT_TRUE(AnyControlByteOr(std::string_view("abcdefghijklmnopq", 17).substr(1), 'q', 'q'));
  EXPECT_FALSE(AnyControlByteOr(std::string_view("abcdefghijklmnopq", 16), 'q', 'q'));
}

// Every length up to past two blocks of 16, either byte sought or a near
// miss at every position, and the two at once.
TEST(TextOperationsTest, AnyByteOfSeesEveryPosition) {
  // Direct neighbours of 0x0A and 0x0D, and the same two values with the top bit set, which a
  // comparison that drops that bit would take for a match.
  const char passed[] = {'\0', '\t', '\x0B', '\x0C', '\x0E', '\x8D', '\x8A', 'x'};
  for (std::size_t length = 0; length <= 40; ++length) {
    const Text plain(length, 'x');
    EXPECT_FALSE(AnyByteOf(plain, '\r', '\n')) << length;
    for (std::size_t at = 0; at < length; ++at) {
      for (const char byte : {'\r', '\n'}) {
        Text text = plain;
        text[at] = byte;
        EXPECT_TRUE(AnyByteOf(text, '\r', '\n')) << length << " " << at << " " << int{byte};
        // The other byte goes to the mirrored position. In the middle of an odd length, such as at
        // 2 of 5, it replaces the first one, and a match is still there.
        text[length - 1 - at] = byte == '\r' ? '\n' : '\r';
        EXPECT_TRUE(AnyByteOf(text, '\r', '\n')) << length << " " << at << " " << int{byte};
      }
      for (const char byte : passed) {
        Text text = plain;
        text[at] = byte;
        EXPECT_FALSE(AnyByteOf(text, '\r', '\n')) << length << " " << at << " " << int{byte};
      }
    }
  }
  // The bytes looked at are the view's: one just past it is not among them.
  EXPECT_FALSE(AnyByteOf(std::string_view("abcdefghijklmnopq\r", 17), '\r', '\n'));
  EXPECT_TRUE(AnyByteOf(std::string_view("\nabcdefghijklmnopq", 18).substr(2, 16), 'q', 'q'));
  EXPECT_FALSE(AnyByteOf(std::string_view("\nabcdefghijklmnopq", 18).substr(1, 16), 'q', 'q'));
  EXPECT_FALSE(AnyByteOf(std::string_view("\nabcdefghijklmnopq", 18).substr(1, 16), '\n', '\n'));
}

TEST(TextOperationsTest, SameText) {
  EXPECT_FALSE(SameText("Dalvecor", "dalvecor"));
  EXPECT_FALSE(SameText("Dalvecor", "Dalvecor "));
  EXPECT_TRUE(SameText("", ""));
  EXPECT_TRUE(SameText("Dalvecor - Written By Varnoth", "Dalvecor - Written By Varnoth"));
  // Lengths count: a comparison that stops at the first zero byte would call these two equal.
  EXPECT_FALSE(SameText(Text("a\0", 2), "a"));
}

TEST(TextOperationsTest, JoinText) {
  EXPECT_EQ(JoinText("QUAV: ", "line"), "QUAV: line");
  EXPECT_EQ(JoinText("", ""), "");
  const Text longest(32767, 'x');
  EXPECT_EQ(JoinText(longest, ""), longest);
  EXPECT_EQ(JoinText("", longest), longest);
  EXPECT_EQ(JoinText(Text(32766, 'x'), "y").size(), 32767u);
  EXPECT_EQ(JoinText(Text("a\0", 2), Text("\0b", 2)), Text("a\0\0b", 4));
  const Text half(20000, 'x');
  EXPECT_EQ(ErrorFrom([&] { JoinText(half, half); }), kIllegalFunctionCall);
  // The shortest join that fails: 32767 + 1 = 32768 bytes, one over the limit that the joins above
  // just reach.
  EXPECT_EQ(ErrorFrom([&] { JoinText(longest, "y"); }), kIllegalFunctionCall);

  // Into a text that holds something: replaced by the join, or left as it
  // was on the error.
  Text into = "before, longer than the join";
  // The old content is 28 bytes and the join 10, so any leftover tail would show.
  JoinTextInto(into, "QUAV: ", "line");
  EXPECT_EQ(into, "QUAV: line");
  EXPECT_EQ(ErrorFrom([&] { JoinTextInto(into, half, half); }), kIllegalFunctionCall);
  EXPECT_EQ(into, "QUAV: line");
}

}  // namespace
}  // namespace dalvecor
