// Where an append lands, and how far the item skip of a last-item pass goes.
#include "runtime/files/end_of_text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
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

TEST(ItemSkipTest, PassesOverTheItemsThatMoreFollowAndNoMore) {
  const struct {
    std::string_view bytes;
    std::size_t skipped;
  } cases[] = {
      {"a,b\r\nc\r\n"sv, 5},  // "c" is left to the reader
      {"x"sv, 0},             // the last item
      {"a,\"b\",c"sv, 2},     // stops before a quoted item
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
