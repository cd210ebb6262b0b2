#include "runtime/values/single_arithmetic.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "runtime/control/run_time_error.h"
#include "tests/runtime/raised_error.h"

namespace dalvecor {
namespace {

std::uint32_t Bits(float x) { return std::bit_cast<std::uint32_t>(x); }

TEST(SingleArithmeticTest, RoundToInt16Table) {
  struct Row {
    double value;
    int expected;
  } rows[] = {
      {2.5, 2},         {3.5, 4},           {-2.5, -2},    {-32768.5, -32768},
      {0.5, 0},         {1.5, 2},           {-0.5, 0},     {-1.5, -2},
      {2.4999, 2},      {2.5001, 3},        {-2.5001, -3}, {32767.4999, 32767},
      {32767.0, 32767}, {-32768.0, -32768}, {0.0, 0},      {59.0, 59},
  };
  for (const Row& row : rows) EXPECT_EQ(RoundToInt16(row.value), row.expected) << row.value;
}

TEST(SingleArithmeticTest, RoundToInt16Overflow) {
  for (double value : {32767.5, -32768.5000001, 40000.0, -40000.0, 1e30}) {
    EXPECT_EQ(ErrorFrom([&] { RoundToInt16(value); }), kOverflow) << value;
  }
  EXPECT_EQ(ErrorFrom([] { RoundToInt16(std::nan("")); }), kOverflow);
  EXPECT_EQ(ErrorFrom([] { RoundToInt16(32767.5f); }), kOverflow);
}

TEST(SingleArithmeticTest, RoundToInt16OfAnUnstoredDifference) {
  // 32767.5 - 0.00001 is not a single. Converted as it stands it gives
  // 32767; stored as a single first it would be 32767.5, and error 6.
  EXPECT_EQ(RoundToInt16(SubtractSingles(32767.5f, 0.00001f)), 32767);
  EXPECT_EQ(RoundToInt16(SubtractSingles(32767.25f, 0.75f)), 32766);  // tie, to even
  EXPECT_EQ(RoundToInt16(SubtractSingles(40.0f, 38.0f)), 2);
  EXPECT_EQ(RoundToInt16(SubtractSingles(2.0f, 40.0f)), -38);
}

// Against the library's rounding to the nearest, ties to even (the default
// mode): every quarter over the range and the values just beside each of them.
TEST(SingleArithmeticTest, RoundToInt16SweepsTheRange) {
  int mismatches = 0;
  const auto check = [&mismatches](double value) {
    if (!(value >= -32768.5 && value < 32767.5)) return;
    const int expected = static_cast<int>(std::nearbyint(value));
    if (RoundToInt16(value) == expected || ++mismatches > 5) return;
    ADD_FAILURE() << std::hexfloat << value << ": " << RoundToInt16(value) << " against "
                  << expected;
  };
  for (int quarter = -4 * 32769; quarter <= 4 * 32768; ++quarter) {
    const double value = quarter / 4.0;
    check(value);
    check(std::nextafter(value, -1e9));
    check(std::nextafter(value, 1e9));
    check(value + 0x1p-40);
    check(value - 0x1p-40);
  }
  EXPECT_EQ(RoundToInt16(-32768.5 + 0x1p-37), -32768);
  EXPECT_EQ(RoundToInt16(32767.5 - 0x1p-38), 32767);
  EXPECT_EQ(mismatches, 0);
}

TEST(SingleArithmeticTest, Int16ToSingleIsExact) {
  EXPECT_EQ(Int16ToSingle(-32768), -32768.0f);
  EXPECT_EQ(Int16ToSingle(32767), 32767.0f);
  EXPECT_EQ(Int16ToSingle(0), 0.0f);
}

TEST(SingleArithmeticTest, GreaterThanIsStrict) {
  EXPECT_FALSE(GreaterThan(59.0f, 59.0f));
  EXPECT_TRUE(GreaterThan(59.5f, 59.0f));
  EXPECT_FALSE(GreaterThan(58.0f, 59.0f));
  EXPECT_FALSE(GreaterThan(0.0f, -0.0f));
}

TEST(SingleArithmeticTest, StoreRoundsToNearestTiesToEven) {
  struct Row {
    double value;
    float single;
  } rows[] = {
      {16777217.0, 16777216.0f},  // tie, to even
      {16777219.0, 16777220.0f},  // tie, to even
      {16777217.5, 16777218.0f},  // above the tie
      {0.1, 0.1f},
      {1.0 + 0x1p-24, 1.0f},  // tie, to even
      {1.0 + 0x1p-24 + 0x1p-52, 0x1.000002p+0f},
      {0x1p-150, 0.0f},         // half the smallest subnormal: tie, to even 0
      {0x1.8p-149, 0x1p-148f},  // 1.5 units: tie, to even 2 units
      {-0x1p-160, -0.0f},       // IEEE default: a zero of the sign
      {0x1.fffffefffffffp127, FLT_MAX},
      {-0x1.fffffefffffffp127, -FLT_MAX},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Bits(StoreSingle(row.value)), Bits(row.single)) << row.value;
  }
}

TEST(SingleArithmeticTest, StoreOverflow) {
  // The largest finite single plus half a unit: 2^128 - 2^103.
  const double threshold = 0x1.ffffffp127;
  EXPECT_EQ(ErrorFrom([&] { StoreSingle(threshold); }), kOverflow);
  EXPECT_EQ(ErrorFrom([&] { StoreSingle(-threshold); }), kOverflow);
  EXPECT_EQ(ErrorFrom([&] { StoreSingle(1e39); }), kOverflow);
  EXPECT_EQ(ErrorFrom([&] { StoreSingle(HUGE_VAL); }), kOverflow);
  // Just below the threshold: FLT_MAX.
  EXPECT_EQ(Bits(StoreSingle(std::nextafter(threshold, 0.0))), Bits(FLT_MAX));
}

TEST(SingleArithmeticTest, SumOfTwo3E38RaisesOverflow) {
  EXPECT_EQ(ErrorFrom([] { StoreSingle(AddSingles(3e38f, 3e38f)); }), kOverflow);
  EXPECT_EQ(ErrorFrom([] { StoreSingle(SubtractSingles(-3e38f, 3e38f)); }), kOverflow);
}

TEST(SingleArithmeticTest, SumsAreRoundedOnlyWhenStored) {
  // 2^24 + 1 is not a single, but the unstored sum holds it exactly.
  EXPECT_EQ(AddSingles(16777216.0f, 1.0f), 16777217.0);
  EXPECT_EQ(StoreSingle(AddSingles(16777216.0f, 1.0f)), 16777216.0f);
  EXPECT_EQ(StoreSingle(AddSingles(16777216.0f, 3.0f)), 16777220.0f);
  EXPECT_EQ(StoreSingle(AddSingles(40.0f, 4.0f)), 44.0f);
  EXPECT_EQ(StoreSingle(SubtractSingles(67.0f, 60.0f)), 7.0f);
  // 1 + 2^-40 needs 41 bits: kept in the sum, lost when stored.
  EXPECT_EQ(AddSingles(1.0f, 0x1p-40f), 1.0 + 0x1p-40);
}

}  // namespace
}  // namespace dalvecor
