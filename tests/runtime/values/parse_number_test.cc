/*
 * Checks the reading of a number from text, from the first blank to the type suffix. Most tests
 * are tables passed to CheckValues or CheckErrors, which turn the outcome of ParseNumber into a
 * string, either an exact value or an error number, and compare that. The result is a double;
 * tests that care about the single pass it on to StoreSingle, where a second rounding or an
 * overflow can occur. The last tests take ScanNumber and DecimalToDouble separately and use the
 * pair as the reference for plain digits.
 */
#include "runtime/values/parse_number.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/control/run_time_error.h"
#include "runtime/values/format_single.h"
#include "runtime/values/single_arithmetic.h"

namespace dalvecor {
namespace {

// The hexadecimal form shows each bit of the double and also the sign of a zero, so a row that
// expects 0 fails on minus zero. The decimal form is there for the reader.
std::string Exact(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%a (%.17g)", value, value);
  return text;
}

// "value" or "error N".
std::string Outcome(const Text& text) {
  // Values and errors share one string form, so a row that expects a value but meets an error
  // fails with "error N" in the message instead of ending the test.
  try {
    return Exact(ParseNumber(text));
  } catch (const RunTimeError& error) {
    return "error " + std::to_string(error.number);
  }
}

// The text is a Text and not a plain pointer so that a row can hold a zero byte or a built-up run
// of blanks.
struct ValueRow {
  const char* what;
  Text text;
  double value;
};
struct ErrorRow {
  const char* what;
  Text text;
  int error;
};

void CheckValues(const std::vector<ValueRow>& rows) {
  for (const ValueRow& row : rows) {
    EXPECT_EQ(Outcome(row.text), Exact(row.value)) << row.what << ": \"" << row.text << "\"";
  }
}
void CheckErrors(const std::vector<ErrorRow>& rows) {
  for (const ErrorRow& row : rows) {
    EXPECT_EQ(Outcome(row.text), "error " + std::to_string(row.error))
        << row.what << ": \"" << row.text << "\"";
  }
}

// The count must not be negative, because the cast would turn it into a huge size.
Text Spaces(int n) { return Text(static_cast<std::size_t>(n), ' '); }

// Reading goes as far as the bytes fit a number and ignores the rest: "12:34" gives 12, and a text
// with no number gives 0, not an error. A suffix counts only where the reading stopped.
TEST(ParseNumberTest, WorkedTexts) {
  CheckValues({
      {"empty", "", 0},
      {"blanks only", " \t\n ", 0},
      {"digits", "12", 12},
      {"blanks around", " 12 ", 12},
      {"blank between digits", "1 2", 12},
      {"blank after the sign", "- 5", -5},
      {"leading zero", "05", 5},
      {"colon ends it", "12:34", 12},
      {"sign after the mantissa ends it", "5-3", 5},
      {"point", "1.5", 1.5},
      {"point first", ".5", 0.5},
      {"second point ends it", "1.2.3", 1.2},
      {"second point before any digit", "..5", 0},
      {"E", "1e3", 1000},
      {"D", "1D3", 1000},
      {"blanks around the letter", "1 E 3", 1000},
      {"letter without digits", "1E", 1},
      {"exponent without mantissa", "E5", 0},
      {"word", "abc", 0},
      {"hex", "&H10", 16},
      {"octal with O", "&o17", 15},
      {"octal without letter", "&17", 15},
      {"16-bit reading", "&HFFFF", -1},
      {"32-bit reading for &", "&HFFFF&", 65535},
      {"radix without digits", "&H", 0},
      {"% suffix", "12%", 12},
      {"& suffix", "40000&", 40000},
      {"# suffix", "1.5#", 1.5},
      {"! suffix", "1.5!", 1.5},
      {"beyond the single range, still a double", "1E39", 1e39},
  });
  // Error 13 comes from a suffix that the number before it does not meet; error 6 comes from a
  // value too large for a double.
  CheckErrors({
      {"% after a point", "1.5%", 13},
      {"% out of range", "40000%", 13},
      {"% alone", "%", 13},
      {"% after a blank", " %", 13},
      {"& after a lone sign", "-&", 13},
      {"beyond the double range", "1E999", 6},
  });
}

// Bytes looked at where they stand end where the view ends: what follows in
// the text around them is not read, neither as digits nor as a suffix.
TEST(ParseNumberTest, AViewEndsTheNumber) {
  const std::string_view field = "00:12:34%5";
  EXPECT_EQ(ParseNumber(field.substr(3, 2)), 12);
  EXPECT_EQ(ParseNumber(field.substr(6, 2)), 34);  // the "%" after it is not seen
  // The view holds only "1E", a letter without exponent digits, so the value is 1 and not 100000.
  EXPECT_EQ(ParseNumber(std::string_view("1E5", 2)), 1);
  EXPECT_EQ(ParseNumber(std::string_view("  7 8", 4)), 7);
  EXPECT_EQ(ParseNumber(std::string_view("9", 0)), 0);
  const std::string_view point = "1.5%";
  EXPECT_EQ(ParseNumber(point.substr(0, 3)), 1.5);
  // The same bytes with the "%" inside the view: the suffix is now seen, and it does not go with a
  // point.
  EXPECT_EQ(Outcome(Text(point)), "error 13");
}

// Minus zero compares equal to zero, so the sign bit is looked at directly. Without a nonzero
// digit the minus is dropped.
TEST(ParseNumberTest, MinusZeroIsPositive) {
  EXPECT_FALSE(std::signbit(ParseNumber("-0")));
  EXPECT_FALSE(std::signbit(ParseNumber("-0.000E5")));
  EXPECT_FALSE(std::signbit(ParseNumber("-")));
}

// ParseNumber accepts what fits a double. 1E39 is above the largest single, about 3.4E38, so the
// error belongs to the store and not to the reading.
TEST(ParseNumberTest, OneE39RaisesOverflowWhenStored) {
  const double value = ParseNumber("1E39");
  try {
    StoreSingle(value);
    // Without this line a store that raised nothing would pass unnoticed.
    FAIL() << "no error";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.number, kOverflow);
  }
}

TEST(ParseNumberTest, BlanksInTheDecimalForm) {
  // Blanks may stand anywhere in a decimal form, even between exponent digits: "1E3 4" is 1E34.
  // The zero-byte literal is split so that the 3 does not join the escape, and its length is given
  // so that the zero does not end the Text.
  CheckValues({
      {"carriage return is a blank in the decimal form", "\r12", 12},
      {"carriage return between digits", "1\r2", 12},
      {"blanks everywhere", "\t-\n1 . 5 e + 1", -15},
      {"blank inside the exponent", "1E- 3", 0.001},
      {"blank between exponent digits", "1E3 4", 1e34},
      {"blanks before a radix form", " \t\n&H10", 16},
      {"no blank skipped after &: octal beginning with a space", "& H10", 0},
      {"no blank skipped inside a radix form", "&H 10", 0},
      {"blank before the suffix in a decimal form", "1 2 %", 12},
      {"a blank ends a radix form, suffix unseen", "&H10 %", 16},
      {"zero byte ends the number",
       Text("12\0"
            "3",
            4),
       12},
  });
  // A carriage return is not a leading blank, so "&" falls into the decimal
  // form, where it is a "&" suffix after no digit.
  CheckErrors({{"carriage return before &", "\r&H10", 13}});
}

TEST(ParseNumberTest, SignsPointsAndExponents) {
  // One sign is taken, and a second ends the number before any digit, giving 0. In "1.5.%" the
  // reading stops at the second point, so the "%" behind it is never looked at.
  CheckValues({
      {"plus", "+5", 5},
      {"two signs", "+-5", 0},
      {"minus minus", "--5", 0},
      {"lone sign", "-", 0},
      {"negative fraction", "-.5", -0.5},
      {"sign and point", "-.", 0},
      {"no digit, exponent", "-.e5", 0},
      {"trailing point", "5.", 5},
      {"point after a fraction", ".5.5", 0.5},
      {"point as the suffix byte is no suffix", "1.5.%", 1.5},
      {"letter and plus", "1E+", 1},
      {"letter and minus", "1E-", 1},
      {"positive exponent", "1E+2", 100},
      {"D with minus", "1d-2", 0.01},
      {"second letter ends it", "1EE2", 1},
      {"point in the exponent ends it", "2E3.5", 2000},
      {"second exponent", "1E2E3", 100},
      {"lower-case letters", "2.5e1", 25},
      {"leading zeros are not significant", "00000000000000000000000012", 12},
      {"zeros after the point place it", "0.000000000000000000000000000001234", 1.234e-30},
  });
}

TEST(ParseNumberTest, EighteenDigitsAndTheRestDropped) {
  // Digits dropped before the point still raise the power of ten; those after it vanish. In
  // 1234567890123456789.5 both the 9 and the 5 go, but only the 9 counts, giving
  // 123456789012345678 x 10^1.
  CheckValues({
      // 123456789012345678|901234567890: twelve dropped digits still count.
      {"thirty digits", "123456789012345678901234567890", 123456789012345678e12},
      {"twenty-one nines", "999999999999999999999", 999999999999999999e3},
      {"digits before the point beyond 18", "1234567890123456789.5", 123456789012345678e1},
      // 1 + 2^-53 = 1.00000000000000011102230246...; the 18 digits
      // 1.00000000000000011 lie below it, the dropped 9 is not rounded in.
      // (A correctly rounded reading of the whole text gives 1 + 2^-52.)
      {"dropped digit not rounded in", "1.000000000000000119", 1.0},
      {"18 digits decide", "1.00000000000000012", 0x1.0000000000001p+0},
      // Above the middle 8388608.5 + 2^-30 of two doubles: the upper one.
      {"18 digits, a bit decided", "8388608.50000000094", 0x1.0000010000001p+23},
  });
}

// The value is the correctly rounded double, and storing it rounds again, so
// the last bit of the double decides ties between two singles.
TEST(ParseNumberTest, HalfwayBetweenTwoSingles) {
  // Near 2^24 doubles are 2^-28 apart, about 3.7e-9. In 16777217.000000001 the excess of 1e-9 is
  // under half of that, so the double is 16777217, a tie that goes to the even 16777216. An excess
  // of 2e-9 is over half, so the next double is taken and the single is 16777218.
  struct Row {
    const char* text;
    float single;
    const char* why;
  } rows[] = {
      {"8388608.5", 8388608.0f, "exact tie, to even"},
      {"8388609.5", 8388610.0f, "exact tie, to even"},
      // 8388608.50000000094 is above 8388608.5 + 2^-30 (the middle between
      // 8388608.5 and the next double), so the double is above the tie.
      {"8388608.50000000094", 8388609.0f, "the double is past the tie"},
      {"8388608.50000000093", 8388608.0f, "the double is the tie"},
      {"8388608.5000000000000001", 8388608.0f, "the 1 is beyond 18 digits"},
      {"16777217", 16777216.0f, "tie, to even"},
      {"16777219", 16777220.0f, "tie, to even"},
      // The double nearest 16777217.000000001 is 16777217 itself.
      {"16777217.000000001", 16777216.0f, "double rounding to the tie"},
      {"16777217.000000002", 16777218.0f, "the double is past the tie"},
      // 1 + 2^-24 = 1.000000059604644775390625, the middle of 1 and 1 + 2^-23.
      {"1.000000059604644775390625", 1.0f, "the tie, truncated to 18 digits"},
      {"1.00000005960464478", 1.0f, "within half a double unit of the tie"},
      {"1.0000000596046449", 0x1.000002p+0f, "past the tie by more"},
      // As FormatSingle writes 0x15AE43FD and 0x15AE43FE: just below the
      // middle of the two, whose double is that middle, so to even, upwards.
      {" 7.038531E-26", std::bit_cast<float>(0x15AE43FEu), "double rounding up to the even"},
      {"-7.038531E-26", std::bit_cast<float>(0x95AE43FEu), "double rounding up to the even"},
  };
  for (const Row& row : rows) {
    const float stored = StoreSingle(ParseNumber(row.text));
    // Compared as bits, so the sign and the last place must both agree.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(stored), std::bit_cast<std::uint32_t>(row.single))
        << row.text << " (" << row.why << "): stored " << Exact(stored);
  }
}

TEST(ParseNumberTest, ExponentsAtTheCaps) {
  // The written exponent is joined with the place of the digits before the range is judged:
  // 0.0001E312 is 1 x 10^308 and fits, although 312 alone would not. With zero digits the exponent
  // does not matter.
  CheckValues({
      {"largest exponent, tiny", "1E-32767", 0},
      {"exponent past the cap", "1E-99999999999", 0},
      {"zero with a huge exponent", "0E99999", 0},
      {"1E308", "1E308", 1e308},
      {"largest double", "1.7976931348623157E308", DBL_MAX},
      // The threshold is 1.797693134862315807937...E308; its first 18
      // digits lie below it.
      {"threshold truncated to 18 digits", "1.79769313486231580793728E308", DBL_MAX},
      {"X limited to -346: still zero", "1E-400", 0},
      {"fraction times a large exponent", "0.0001E312", 1e308},
  });
  // The conversion comes before the suffix check, so "1E999%" gives 6 although "%" would refuse
  // the letter with 13.
  CheckErrors({
      {"at the cap", "1E32767", 6},
      {"beyond the cap", "1E32768", 6},
      {"just past the double threshold", "1.79769313486231581E308", 6},
      {"1E309", "1E309", 6},
      {"negative overflow", "-1E309", 6},
      {"X limited to 314: still too big", "0.0001E32767", 6},
      {"overflow comes before the suffix", "1E999%", 6},
      {"overflow with #", "1E999#", 6},
  });
}

TEST(ParseNumberTest, SubnormalResults) {
  // Half the smallest subnormal lies between 2.4703282292062327E-324 and ...328E-324, so one step
  // in the last digit decides between zero and the smallest value.
  CheckValues({
      {"smallest subnormal", "4.9406564584124654E-324", 0x0.0000000000001p-1022},
      {"just above half of it", "2.4703282292062328E-324", 0x0.0000000000001p-1022},
      {"just below half of it", "2.4703282292062327E-324", 0},
      {"largest subnormal", "2.2250738585072009E-308", 0x0.fffffffffffffp-1022},
      {"negative subnormal", "-4.9406564584124654E-324", -0x0.0000000000001p-1022},
  });
  // Here a nonzero digit was read and the value underflowed, so the minus stays, unlike "-0",
  // which gives plain zero.
  EXPECT_TRUE(std::signbit(ParseNumber("-1E-400"))) << "underflow keeps the sign of zero";
  // Stored into a single: subnormal singles, or zero.
  EXPECT_EQ(StoreSingle(ParseNumber("1.4E-45")), 0x1p-149f);
  // Half the smallest single is 2^-150, about 7.006E-46: 7.1E-46 lies above it and rounds up,
  // 7E-46 lies below it and becomes zero.
  EXPECT_EQ(StoreSingle(ParseNumber("7.1E-46")), 0x1p-149f);
  EXPECT_EQ(StoreSingle(ParseNumber("7E-46")), 0.0f);
}

TEST(ParseNumberTest, TheWindowOf255Bytes) {
  // At most 255 bytes are looked at, counted after leading spaces, tabs and newlines; a carriage
  // return already counts. "1", 253 blanks and "2" make exactly 255, so the 2 is read; one more
  // blank hides it. A radix form counts from after its prefix, so 254 zeros leave room for one
  // more digit.
  CheckValues({
      {"digit at byte 255", "1" + Spaces(253) + "2", 12},
      {"digit at byte 256 unseen", "1" + Spaces(254) + "2", 1},
      {"leading blanks not counted", Spaces(300) + "1" + Spaces(253) + "2", 12},
      {"carriage return counted", "\r1" + Spaces(252) + "2", 12},
      {"carriage return counted, one more", "\r1" + Spaces(253) + "2", 1},
      {"suffix at byte 256 unseen", "1.5" + Spaces(252) + "%", 1.5},
      {"255 digits", "1" + Text(300, '0'), 1e254},
      {"radix digits after the prefix", "&H" + Text(254, '0') + "1F", 1},
      {"radix digit at byte 255", "&H" + Text(254, '0') + "F", 15},
      {"octal window starts after &", "&" + Text(254, '0') + "17", 1},
  });
  // Three bytes and 251 blanks put the "%" at byte 255, where it is refused because of the point.
  // One blank more, in the table above, and it goes unseen.
  CheckErrors({{"suffix at byte 255 seen", "1.5" + Spaces(251) + "%", 13}});
}

TEST(ParseNumberTest, RadixForms) {
  // The low 32 bits are kept and negated after a minus. If the upper 16 are then zero and no "&"
  // follows, the rest is read as a signed 16-bit number: &HFFFF is -1, &HFFFF& is 65535. &H-FFFF
  // becomes FFFF0001, whose upper bits are set, so it is read in 32 bits as -65535.
  CheckValues({
      {"largest 16-bit", "&H7FFF", 32767},
      {"16-bit negative", "&H8000", -32768},
      {"upper bits set: 32-bit reading", "&H10000", 65536},
      {"all ones", "&HFFFFFFFF", -1},
      {"32-bit negative", "&H80000000", -2147483648.0},
      {"largest 32-bit", "&H7FFFFFFF", 2147483647},
      {"minus one: negated, 32 bits", "&H-1", -1},
      {"negated FFFF is FFFF0001", "&H-FFFF", -65535},
      {"plus", "&H+10", 16},
      {"beyond 32 bits: the low 32 bits", "&H123456789", 0x23456789},
      {"beyond 32 bits, 16-bit reading", "&H10000FFFF", -1},
      {"octal all ones, 16 bits", "&O177777", -1},
      {"octal all ones, 32 bits", "&O37777777777", -1},
      {"8 ends an octal number", "&18", 1},
      {"9 is no octal digit", "&9", 0},
      {"lone &", "&", 0},
      {"octal with minus", "&-7", -7},
      {"G is no hex digit", "&HG", 0},
      {"lower case", "&h1f", 31},
      {"lower-case digits", "&Hff", 255},
      {"16-bit reading, then %", "&HFFFF%", -1},
      {"& suffix, 32 bits", "&HFFFFFFFF&", -1},
      {"& suffix keeps 32768", "&H8000&", 32768},
      {"! suffix", "&H10!", 16},
  });
  // A bare prefix is 0, but with "%" or "&" behind it at least one digit is required. &H10000 is
  // 65536, beyond the 16-bit range of "%".
  CheckErrors({
      {"% out of range", "&H10000%", 13},
      {"% without digits", "&H%", 13},
      {"& without digits", "&H&", 13},
      {"&& without digits", "&&", 13},
  });
}

TEST(ParseNumberTest, TypeSuffixes) {
  // "%" holds the value to 16 signed bits and "&" to 32, both ends included. "!" and "#" ask for
  // nothing, not even a digit. In "12x%" the x ends the number, so the "%" is not its suffix.
  CheckValues({
      {"lowest %", "-32768%", -32768},
      {"highest %", "32767%", 32767},
      {"highest &", "2147483647&", 2147483647},
      {"lowest &", "-2147483648&", -2147483648.0},
      {"blanks inside digits", "12 34&", 1234},
      {"! alone", "!", 0},
      {"# alone", "#", 0},
      {"sign and !", "-!", 0},
      {"zero %", "0%", 0},
      {"minus zero %", "-0%", 0},
      {"another byte between", "12x%", 12},
      {"leading zeros and %", "000012%", 12},
  });
  // "%" and "&" refuse a point or an exponent letter by its presence, even where the value is
  // whole: "1.%" and "1E2%" both fail.
  CheckErrors({
      {"above %", "32768%", 13},
      {"below %", "-32769%", 13},
      {"above &", "2147483648&", 13},
      {"letter and %", "1E2%", 13},
      {"letter and &", "1E2&", 13},
      {"point and %", "1.%", 13},
      {"point alone and %", ".%", 13},
      {"sign and %", "-%", 13},
      {"plus and &", "+&", 13},
      {"19 digits and %", "1234567890123456789%", 13},
      {"letter without mantissa and %", "E5%", 13},
  });
}

TEST(ParseNumberTest, ScanNumberReportsWhatItSaw) {
  const ScannedNumber number = ScanNumber("  -1 2.50e+3 %rest");
  EXPECT_FALSE(number.radix);
  EXPECT_TRUE(number.negative);
  EXPECT_TRUE(number.any_digit);
  EXPECT_TRUE(number.point_or_letter);
  // The digits are kept without point or blanks, trailing zero included. Scale and exponent stay
  // apart, and their sum places the digits: 1250 x 10^(-2 + 3) = 12500.
  EXPECT_EQ(number.significant_digits, "1250");
  EXPECT_EQ(number.scale, -2);
  EXPECT_EQ(number.exponent, 3);
  EXPECT_TRUE(number.has_suffix);
  EXPECT_EQ(number.suffix, '%');
  // Counts the bytes before the suffix: two leading blanks, ten bytes of number with a blank among
  // them, and the blank before "%". The suffix itself is not included.
  EXPECT_EQ(number.consumed, 13u);

  const ScannedNumber radix = ScanNumber("&H-1F&");
  EXPECT_TRUE(radix.radix);
  // The minus is already applied in 32 bits: 2^32 - 1F = FFFFFFE1.
  EXPECT_EQ(radix.radix_bits, 0xFFFFFFE1u);
  EXPECT_EQ(radix.suffix, '&');
  EXPECT_EQ(radix.consumed, 5u);
}

// The tally reads its own total lines back: every whole number that
// FormatSingle writes in fixed form reads back as itself.
TEST(ParseNumberTest, ReadsBackWhatFormatSingleWrites) {
  // These whole numbers have at most six digits, so the seven that are written lose nothing and
  // the value must come back exactly.
  for (int n = -99999; n <= 999999; ++n) {
    const float value = static_cast<float>(n);
    ASSERT_EQ(StoreSingle(ParseNumber(FormatSingle(value))), value) << FormatSingle(value);
  }
  for (float value : {0.5f, 12.5f, -0.25f, 0.1f, 1e-8f, 3.4e38f}) {
    const float back = StoreSingle(ParseNumber(FormatSingle(value)));
    // The texts are compared, not the values, because seven digits do not single out each single:
    // 0x15AE43FD is written as 7.038531E-26, which reads back as 0x15AE43FE.
    EXPECT_EQ(FormatSingle(back), FormatSingle(value));
  }
}

// ParseNumber as its two units alone make it, for a decimal text with no
// suffix: the way every text took before plain digits had a quicker one.
double ByScanAndConversion(const Text& text) {
  const ScannedNumber number = ScanNumber(text);
  EXPECT_FALSE(number.radix || number.has_suffix) << text;
  // Without significant digits the result is plain zero, whatever sign or exponent was scanned,
  // and DecimalToDouble is not called with an empty text.
  if (number.significant_digits.empty()) return 0;
  return DecimalToDouble(number.significant_digits, number.scale + number.exponent,
                         number.negative);
}

// Plain digits between blanks read as the scan and the conversion read them,
// to the bit: every count up to 10^6 in the ways the history and the log
// write them, leading zeros, all the blanks, and digit counts on either side
// of the most that the quick way takes.
TEST(ParseNumberTest, PlainDigitsReadAsTheGeneralWay) {
  auto check = [](const Text& text) {
    // Compares bits, so the sign of a zero counts too. A failed assertion leaves only this lambda;
    // the loops go on.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(ParseNumber(text)),
              std::bit_cast<std::uint64_t>(ByScanAndConversion(text)))
        << "\"" << text << "\"";
  };
  for (int n = 0; n <= 1000000; ++n) {
    const Text digits = std::to_string(n);
    check(digits);
    check(" " + digits + " ");
    if (n % 97 == 0) {
      check("00" + digits);
      check(" \t\n" + digits + " \t\r\n ");
    }
  }
  Text digits;
  // Grows 1, 12, 123 and so on to 20 digits, past the 18 that are kept, so both ways must also
  // drop the same digits.
  for (int count = 1; count <= 20; ++count) {
    digits += static_cast<char>('0' + count % 10);
    check(digits);
    check(" " + digits + "\r");
    check(Text(static_cast<std::size_t>(count), '9'));
  }
  // More blanks on each side than the 255-byte window holds: those in front are not counted, and
  // those behind run past its end.
  check(Text(300, ' ') + "42" + Text(300, ' '));
  check("000000000000000000000000000007");
}

// The digits are a whole number times ten to the second argument: "15" with -1 is 1.5. Too small a
// result becomes zero, while too large a one raises the overflow error.
TEST(ParseNumberTest, DecimalToDouble) {
  EXPECT_EQ(DecimalToDouble("15", -1, false), 1.5);
  EXPECT_EQ(DecimalToDouble("15", -1, true), -1.5);
  EXPECT_EQ(DecimalToDouble("123456789012345678", 0, false), 123456789012345678.0);
  EXPECT_EQ(DecimalToDouble("1", -400, false), 0.0);
  try {
    DecimalToDouble("1", 999, false);
    FAIL() << "no error";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.number, kOverflow);
  }
}

}  // namespace
}  // namespace dalvecor
