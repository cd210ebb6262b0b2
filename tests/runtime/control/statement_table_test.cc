/*
 * Checks how a table of three statements finds a line for a location and an address for a line,
 * without running any of them. The fixture adds labels and statements in program order and then
 * resolves the labels; the tests only look things up in the finished table.
 */
#include "runtime/control/statement_table.h"

#include <gtest/gtest.h>

namespace dalvecor {
namespace {

void NoStep(void* /*body*/, Control& /*control*/) {}

// Three statements: kFirst names the first, kThird the third and kAfter no
// statement (it is set after the last one); kGap lies among them, never set.
class StatementTableTest : public ::testing::Test {
 protected:
  // kGap is 1, between 0 and 2, so it tests a value inside the range of set labels that has no
  // line.
  enum : Location { kFirst, kGap, kThird, kAfter };

  StatementTableTest() : table_(0x1000, &NoStep) {
    table_.Label(kFirst);
    table_.Add(0x10, false, &NoStep, [] {});
    table_.Add(0x20, true, &NoStep, [] {});
    table_.Label(kThird);
    table_.Add(0x30, false, &NoStep, [] {});
    table_.Label(kAfter);
    table_.Label(-3);  // names nothing
    table_.ResolveLabels();
  }

  StatementTable table_;
};

TEST_F(StatementTableTest, ALocationFindsItsLineOrNone) {
  const struct {
    Location location;
    const StatementLine* line;
  } rows[] = {
      {kFirst, table_.First()},
      {kThird, table_.First() + 2},
      {kAfter, table_.TransferredPastEnd()},
      {kGap, nullptr},
      {kAfter + 1, nullptr},
      {kNoLocation, nullptr},
      {-3, nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.location);
    EXPECT_EQ(table_.Find(row.location), row.line);
  }
}

TEST_F(StatementTableTest, ALineIsReportedAtItsStatementAndPastTheEndAtTheLast) {
  const struct {
    const StatementLine* line;
    std::uint16_t offset;
  } rows[] = {
      {nullptr, 0x10},
      {table_.First() + 1, 0x20},
      {table_.GoneOnPastEnd(), 0x30},
      {table_.TransferredPastEnd(), 0x30},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.offset);
    EXPECT_EQ(table_.AddressOf(row.line).segment, 0x1000);
    EXPECT_EQ(table_.AddressOf(row.line).offset, row.offset);
  }
  // With no statement to fall back on, the past-end line of an empty table gives offset 0.
  const StatementTable empty(0x1000, &NoStep);
  EXPECT_EQ(empty.AddressOf(empty.GoneOnPastEnd()).offset, 0);
}

}  // namespace
}  // namespace dalvecor
