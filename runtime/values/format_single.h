// FormatSingle: a single as the text the program writes for it, 2 to 13 bytes.
//
// The text is a sign column ("-" for a negative value, a space otherwise),
// then at most 7 significant digits in fixed form, or in exponent form when
// the last digit's power of ten lies outside -7 to 7 or the value has more
// than 7 digits before the point. The digits are exact for every single: the
// exact value rounded half up at the 16th significant digit, then half up at
// the 7th. Three units make it up: DigitsOfSingle (value to 16 digits),
// RoundToSevenDigits, LayOutSingle (the text); a whole number of at most 7
// digits, which they would lay out as its own digits, is written straight.
//
//   0 " 0"   5 " 5"   -60 "-60"   0.5 " .5"   12.5 " 12.5"   1234567 " 1234567"
//   12345678 " 1.234568E+07"   10000000 " 1E+07"   1000000.5 " 1000001"
//   0.1f " .1"   (2/3)f " .6666667"   1.9999999f " 2"   1e-7f " .0000001"
//   1.2e-7f " 1.2E-07"   1e-8f " 1E-08"   largest finite " 3.402823E+38"
//   0.00999999977648258209228515625 (the single below 0.01) " .01"
//
// x is a value a single variable can hold: finite. (An infinity or NaN, which
// storing never makes, gives the sign column and "INF" or "NAN".)
#ifndef DALVECOR_RUNTIME_VALUES_FORMAT_SINGLE_H_
#define DALVECOR_RUNTIME_VALUES_FORMAT_SINGLE_H_

#include <array>
#include <cstddef>

#include "runtime/values/text.h"

namespace dalvecor {

// A positive value 0.d1 d2 ... dn x 10^exponent, d1 not zero, no trailing zero.
struct SignificantDigits {
  std::array<char, 16> digits{};  // '0' to '9'; the first count are used
  int count = 0;                  // 1 to 16
  int exponent = 0;               // P
};

// The exact magnitude of a finite, non-zero x, rounded half up at the 16th
// significant digit (a carry out of d1 gives 0.1 x 10^(P+1)).
SignificantDigits DigitsOfSingle(float x);
// The same digits by the general way alone, which DigitsOfSingle takes for
// every x but a whole one below 2^24.
SignificantDigits ExactDigitsOfSingle(float x);

// At most 7 digits: half up at the 8th digit, with carry.
SignificantDigits RoundToSevenDigits(const SignificantDigits& digits);

// The sign column and the fixed or exponent form of at most 7 digits.
Text LayOutSingle(bool negative, const SignificantDigits& seven_digits);

Text FormatSingle(float x);

// The same texts put at `out`, which has room for kLongestSingleText bytes,
// for a line built in one buffer; each gives the length it wrote.
inline constexpr std::size_t kLongestSingleText = 13;
std::size_t LayOutSingleInto(bool negative, const SignificantDigits& seven_digits, char* out);
std::size_t FormatSingleInto(float x, char* out);

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_VALUES_FORMAT_SINGLE_H_
