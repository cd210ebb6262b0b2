// The Ctrl-Z's rule for reading and appending, and how far the item skip of
// a last-item pass goes.
#include "runtime/files/end_of_text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/files/item_skip.h"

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
      {R"(a,"b",c)"sv, 2},    // stops before a quoted item
      {"a\r"sv, 0},           // an LF may follow the CR
      {"  a , b"sv, 5},       // leading spaces belong to the item
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(testing::PrintToString(row.bytes));
    EXPECT_EQ(SkipWholeItems(row.bytes), row.skipped);
  }
}

}  // namespace
}  // namespace dalvecor
