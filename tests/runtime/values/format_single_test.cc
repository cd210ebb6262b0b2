/*
 * Checks how a single becomes text, both through FormatSingle and stage by stage. A value's digits
 * are taken, rounded to seven, then laid out in fixed or exponent form; tables of hand-worked rows
 * test each stage alone. One long sweep then runs the stages by hand from ExactDigitsOfSingle and
 * demands that DigitsOfSingle and FormatSingle agree with them. Between stages a number is a row
 * of digits with the point in front of the first, and an exponent P: 12.5 is .125 x 10^2.
 */
#include "runtime/values/format_single.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace dalvecor {
namespace {

// For failure messages: neighbouring singles can print as the same text, but their bits differ.
// The ten characters and the terminator fit in the 16 bytes.
std::string Bits(float x) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", std::bit_cast<std::uint32_t>(x));
  return text;
}

constexpr float FromBits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// The expected text includes its first byte, a blank for zero and above and a minus below zero.
// The label appears only in failure messages.
struct FormatRow {
  const char* what;
  float value;
  const char* text;
};

// The worked values, one row per value of the single.
constexpr FormatRow kWorkedRows[] = {
    {"0", 0.0f, " 0"},
    {"5", 5.0f, " 5"},
    {"59", 59.0f, " 59"},
    {"123", 123.0f, " 123"},
    {"1234567", 1234567.0f, " 1234567"},
    {"12345678: 8 digits, rounded to 7", 12345678.0f, " 1.234568E+07"},
    {"10000000: P = 8", 10000000.0f, " 1E+07"},
    {"-60", -60.0f, "-60"},
    {"0.5", 0.5f, " .5"},
    {"-0.5", -0.5f, "-.5"},
    {"12.5", 12.5f, " 12.5"},
    {"1000000.5: 8th digit 5, half up", 1000000.5f, " 1000001"},
    {"nearest 0.1 = .100000001490116...", 0.1f, " .1"},
    {"nearest 2/3 = .666666686534881...", 2.0f / 3.0f, " .6666667"},
    {"nearest 1.9999999 = 1.99999988079071", 1.9999999f, " 2"},
    {"nearest 0.0000001 = 1.00000001168609742e-7: E = -7", 0.0000001f, " .0000001"},
    {"nearest 0.00000012: E = -8", 0.00000012f, " 1.2E-07"},
    {"nearest 0.00000001: E = -8", 0.00000001f, " 1E-08"},
    {"largest finite 3.40282346638528859811704183484516925440e38", FLT_MAX, " 3.402823E+38"},
};

// Further rows: halfway values, carries that add a digit, the limits of the
// fixed form, the extremes of the single.
constexpr FormatRow kMoreRows[] = {
    {"-0 has no minus", -0.0f, " 0"},
    {"1000001.5: half up, not to even", 1000001.5f, " 1000002"},
    {"1234567.5: half up", 1234567.5f, " 1234568"},
    {"8388607.5: carry through the 7th digit", 8388607.5f, " 8388608"},
    {"999999.5 has 7 digits, kept", 999999.5f, " 999999.5"},
    {"9999999: P = 7, fixed", 9999999.0f, " 9999999"},
    {"16777216 = 2^24", 16777216.0f, " 1.677722E+07"},
    {"12345670: 7 digits but P = 8", 12345670.0f, " 1.234567E+07"},
    {"0.00999999977648258209228515625: 9999999|7 carries to .01", 0.01f, " .01"},
    {"99999997952, the single below 1E+11, carries to 1E+11", 1e11f, " 1E+11"},
    {"123456.703125", 123456.7f, " 123456.7"},
    {"0.0000015: E = -7", 0.0000015f, " .0000015"},
    {"0.00000015: E = -8", 0.00000015f, " 1.5E-07"},
    {"1000000", 1000000.0f, " 1000000"},
    {"-1e-8", -0.00000001f, "-1E-08"},
    {"smallest subnormal 2^-149 = 1.40129846e-45", FromBits(0x00000001), " 1.401298E-45"},
    {"largest subnormal", FromBits(0x007FFFFF), " 1.175494E-38"},
    {"smallest normal 2^-126", FromBits(0x00800000), " 1.175494E-38"},
    {"most negative", -FLT_MAX, "-3.402823E+38"},
    {"2^-24 = 5.9604644775390625e-8", FromBits(0x33800000), " 5.960464E-08"},
    {"1E+10 is exact", 1e10f, " 1E+10"},
    {"0.1234567 nearest = .123456701636314...", 0.1234567f, " .1234567"},
    {"0.001 nearest = .00100000004749745...", 0.001f, " .001"},
};

TEST(FormatSingleTest, WorkedValues) {
  for (const FormatRow& row : kWorkedRows) {
    EXPECT_EQ(FormatSingle(row.value), row.text) << row.what << " bits " << Bits(row.value);
  }
}

TEST(FormatSingleTest, MoreRows) {
  for (const FormatRow& row : kMoreRows) {
    EXPECT_EQ(FormatSingle(row.value), row.text) << row.what << " bits " << Bits(row.value);
  }
}

TEST(FormatSingleTest, TextIsTwoToThirteenBytes) {
  // The longest form is a sign, eight bytes of mantissa and four of exponent: -1.401298E-45 has 1
  // + 8 + 4 = 13. The shortest is the sign place and one digit.
  EXPECT_EQ(FormatSingle(-FromBits(0x00000001)).size(), 13u);
  EXPECT_EQ(FormatSingle(-FLT_MAX).size(), 13u);
  EXPECT_EQ(FormatSingle(1.0f).size(), 2u);
}

// Builds an expected value from readable text: "125" with exponent 2 stands for 12.5. The text
// must fit the digits array, and entries past count carry no meaning.
SignificantDigits Digits(const std::string& digits, int exponent) {
  SignificantDigits d;
  d.count = static_cast<int>(digits.size());
  for (int i = 0; i < d.count; ++i) d.digits[i] = digits[i];
  d.exponent = exponent;
  return d;
}

// Two values give the same string only when digits and exponent both agree, so the tables compare
// these strings and a failure shows the numbers themselves.
std::string Show(const SignificantDigits& d) {
  return "0." + std::string(d.digits.data(), d.count) + " x 10^" + std::to_string(d.exponent);
}

// At most 16 digits come back, with trailing zeros removed and the sign left out: -12.5 gives
// "125" and exponent 2. The caller must take the sign from the value.
TEST(FormatSingleTest, DigitsOfSingleRoundsHalfUpAtTheSixteenth) {
  struct Row {
    float value;
    const char* digits;
    int exponent;
  } rows[] = {
      // 2^-24 = .59604644775390625 x 10^-7: 17 digits ending in 5, half up.
      {FromBits(0x33800000), "5960464477539063", -7},
      // 0.1f = .100000001490116119384765625: 17th digit 1, dropped.
      {0.1f, "1000000014901161", 0},
      {0.5f, "5", 0},
      {1000000.5f, "10000005", 7},
      // FLT_MAX = .3402823466385288|598... x 10^39: up.
      {FLT_MAX, "3402823466385289", 39},
      // 2^-149 = .1401298464324817|07... x 10^-44.
      {FromBits(0x00000001), "1401298464324817", -44},
      {-12.5f, "125", 2},
      // .1883071262369814|4999999967... x 10^-27: down. Digits cut short
      // anywhere up to the 24th would carry into the 17th and round up.
      {FromBits(0x116EB528), "1883071262369814", -27},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Show(DigitsOfSingle(row.value)), Show(Digits(row.digits, row.exponent)))
        << "bits " << Bits(row.value);
  }
}

// The counts are compared first, so the range taken from one side also fits the other. Bytes past
// count are ignored.
bool SameDigits(const SignificantDigits& a, const SignificantDigits& b) {
  return a.count == b.count && a.exponent == b.exponent &&
         std::equal(a.digits.begin(), a.digits.begin() + a.count, b.digits.begin());
}

// The whole-number ways of DigitsOfSingle and FormatSingle against the
// general way: every whole single of either sign up to 2^24, the singles just
// beside each of them, and whole singles past 2^24, where the general way
// takes over.
TEST(FormatSingleTest, WholeNumberDigitsAreTheExactDigits) {
  int mismatches = 0;
  auto check = [&mismatches](float x) {
    const SignificantDigits exact = ExactDigitsOfSingle(x);
    const Text text = LayOutSingle(std::signbit(x), RoundToSevenDigits(exact));
    // A match returns before the counter moves. Mismatches one to five are reported in full; later
    // ones are only counted, so a broad failure does not flood the log.
    if ((SameDigits(DigitsOfSingle(x), exact) && FormatSingle(x) == text) || ++mismatches > 5) {
      return;
    }
    ADD_FAILURE() << "bits " << Bits(x) << ": " << Show(DigitsOfSingle(x)) << " against "
                  << Show(exact) << ", \"" << FormatSingle(x) << "\" against \"" << text << "\"";
  };
  // Up to 2^24 each whole number is exactly a single, so the cast loses nothing. Starting at 1
  // keeps zero out of the sweep; the tables above cover it.
  for (std::uint32_t n = 1; n <= (1u << 24); ++n) {
    const float x = static_cast<float>(n);
    check(x);
    check(-x);
    // Neighbours are taken near both ends and at multiples of 4099. Below 2^23 they have a
    // fraction, so they must not be handled as whole numbers.
    if (n % 4099 == 0 || n < 64 || n > (1u << 24) - 64) {
      check(std::nextafter(x, 0.0f));
      check(std::nextafter(x, FLT_MAX));
    }
  }
  // From 2^24 on, singles are whole, so growing x by about a thousandth per step still gives whole
  // values, some four thousand of them before 1e9.
  for (float x = 16777216.0f; x < 1e9f; x = std::nextafter(x, FLT_MAX) * 1.001f) {
    check(x);
    check(std::nextafter(x, FLT_MAX));
  }
  check(FromBits(0x00000001));
  check(FLT_MAX);
  EXPECT_EQ(mismatches, 0);
}

// Only the eighth digit decides the rounding. In 9999999|5 the carry runs through all seven nines,
// leaving the single digit 1 and an exponent one higher.
TEST(FormatSingleTest, RoundToSevenDigits) {
  struct Row {
    const char* digits;
    int exponent;
    const char* seven;
    int seven_exponent;
  } rows[] = {
      {"1234567", 7, "1234567", 7},         // 7 digits stay
      {"12345675", 8, "1234568", 8},        // 8th digit 5: up
      {"12345674999999", 8, "1234567", 8},  // 8th digit 4: down
      {"99999995", 0, "1", 1},              // carry out of d1
      {"99999994", 0, "9999999", 0},
      {"10000004", 3, "1", 3},  // trailing zeros removed
      {"12999995", 3, "13", 3},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Show(RoundToSevenDigits(Digits(row.digits, row.exponent))),
              Show(Digits(row.seven, row.seven_exponent)));
  }
}

// P is the exponent, n the digit count and E = P - n the place of the last digit. Fixed form needs
// P at most 7, and for P <= 0 also E at least -7. So "12" with P = -5 stays fixed, while P = -6
// gives E = -8 and the exponent form, which prints P - 1 = -7.
TEST(FormatSingleTest, LayOutSingle) {
  struct Row {
    bool negative;
    const char* digits;
    int exponent;
    const char* text;
  } rows[] = {
      {false, "1", -6, " .0000001"},      // P <= 0, E = -7
      {false, "1", -7, " 1E-08"},         // E = -8
      {false, "12", -5, " .0000012"},     // E = -7
      {false, "12", -6, " 1.2E-07"},      // E = -8
      {true, "125", 2, "-12.5"},          // 0 < P < n
      {false, "1234567", 7, " 1234567"},  // P = n = 7
      {false, "1", 7, " 1000000"},        // P = 7, E = 6
      {false, "1", 8, " 1E+07"},          // P = 8
      {false, "1234567", 1, " 1.234567"},
      {false, "1234567", 0, " .1234567"},
      {false, "1234567", -1, " 1.234567E-02"},  // E = -8
      {false, "3402823", 39, " 3.402823E+38"},
      {false, "1401298", -44, " 1.401298E-45"},
      {false, "5", 1, " 5"},
      {true, "5", 0, "-.5"},
      {false, "1", 1, " 1"},
      {false, "1", -9, " 1E-10"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(LayOutSingle(row.negative, Digits(row.digits, row.exponent)), row.text)
        << row.digits << " P=" << row.exponent;
  }
}

}  // namespace
}  // namespace dalvecor
