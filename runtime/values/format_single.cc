#include "runtime/values/format_single.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>

// Why the digits are exact: a finite single is significand x 2^power with
// both integers, so its value is whole x 10^-k exactly, with whole =
// significand x 5^k for power = -k < 0, and significand x 2^power otherwise.
// whole has at most 112 decimal digits, so the library's correctly rounded
// conversion asked for 112 significant digits has nothing left to round: every
// digit it writes is a digit of the exact value, and its rounding of ties to
// even never comes into play. The two roundings then work on those digits,
// half up, one after the other: at the 16th significant digit, then at the 7th.

namespace dalvecor {
namespace {

// Every single has at most this many significant decimal digits.
constexpr int kExactDigits = 112;

void RemoveTrailingZeros(SignificantDigits& digits) {
  while (digits.count > 1 && digits.digits[digits.count - 1] == '0') {
    --digits.count;
  }
}

// Adds one to the last of the first `count` digits. A carry out of d1 leaves
// the single digit 1 and raises the exponent.
void IncrementLastDigit(SignificantDigits& digits) {
  int place = digits.count - 1;
  while (place >= 0 && digits.digits[place] == '9') {
    digits.digits[place] = '0';
    --place;
  }
  if (place < 0) {
    digits.digits[0] = '1';
    digits.count = 1;
    ++digits.exponent;
  } else {
    ++digits.digits[place];
  }
}

}  // namespace

SignificantDigits ExactDigitsOfSingle(float x) {
  // The magnitude as d1.d2...d112e-NN or e+NN: 112 significant digits, then
  // the power of ten of d1, two digits for any single.
  char text[kExactDigits + 8];
  std::to_chars(text, text + sizeof text, std::fabs(x), std::chars_format::scientific,
                kExactDigits - 1);
  const char* const digit_after_point = text + 2;
  const char* const exponent = digit_after_point + (kExactDigits - 1);  // at the 'e'
  const int first_power = (exponent[2] - '0') * 10 + (exponent[3] - '0');

  SignificantDigits digits;
  digits.exponent = (exponent[1] == '-' ? -first_power : first_power) + 1;  // 0.d1 d2 ...
  digits.count = 16;
  digits.digits[0] = text[0];
  for (int i = 1; i < digits.count; ++i) digits.digits[i] = digit_after_point[i - 1];
  if (digit_after_point[15] >= '5') IncrementLastDigit(digits);  // d17
  RemoveTrailingZeros(digits);
  return digits;
}

SignificantDigits DigitsOfSingle(float x) {
  // A whole magnitude below 2^24 (every count of minutes and seconds) has at
  // most 8 digits, all of them significant and none past the 16th, so its
  // digits are those of the whole number itself.
  const float magnitude = std::fabs(x);
  if (!(magnitude >= 1.0f && magnitude < 16777216.0f)) return ExactDigitsOfSingle(x);
  const auto whole = static_cast<std::uint32_t>(magnitude);
  if (static_cast<float>(whole) != magnitude) return ExactDigitsOfSingle(x);
  char text[8];
  int count = 0;
  for (std::uint32_t rest = whole; rest != 0; rest /= 10) {
    text[count++] = static_cast<char>('0' + rest % 10);
  }
  SignificantDigits digits;
  digits.exponent = count;
  digits.count = count;
  for (int i = 0; i < count; ++i) digits.digits[i] = text[count - 1 - i];
  RemoveTrailingZeros(digits);
  return digits;
}

SignificantDigits RoundToSevenDigits(const SignificantDigits& digits) {
  if (digits.count <= 7) return digits;
  SignificantDigits seven = digits;
  seven.count = 7;
  if (digits.digits[7] >= '5') IncrementLastDigit(seven);
  RemoveTrailingZeros(seven);
  return seven;
}

Text LayOutSingle(bool negative, const SignificantDigits& seven_digits) {
  const int n = seven_digits.count;
  const int point = seven_digits.exponent;  // P: digits before the point
  const int last_power = point - n;         // E: power of ten of the last digit
  const char* digits = seven_digits.digits.data();

  Text text(1, negative ? '-' : ' ');
  if (last_power >= -7 && last_power <= 7 && point <= 7) {
    if (point <= 0) {
      text += '.';
      text.append(static_cast<std::size_t>(-point), '0');
      text.append(digits, static_cast<std::size_t>(n));
    } else if (point < n) {
      text.append(digits, static_cast<std::size_t>(point));
      text += '.';
      text.append(digits + point, static_cast<std::size_t>(n - point));
    } else {
      text.append(digits, static_cast<std::size_t>(n));
      text.append(static_cast<std::size_t>(point - n), '0');
    }
    return text;
  }
  text += digits[0];
  if (n > 1) {
    text += '.';
    text.append(digits + 1, static_cast<std::size_t>(n - 1));
  }
  const int shown_power = point - 1;
  const int magnitude = shown_power < 0 ? -shown_power : shown_power;
  text += 'E';
  text += shown_power >= 0 ? '+' : '-';
  text += static_cast<char>('0' + magnitude / 10);  // a single needs two digits
  text += static_cast<char>('0' + magnitude % 10);
  return text;
}

Text FormatSingle(float x) {
  const bool negative = std::signbit(x);
  if (x == 0) return " 0";
  if (!std::isfinite(x)) {
    return Text(1, negative ? '-' : ' ') + (std::isnan(x) ? "NAN" : "INF");
  }
  return LayOutSingle(negative, RoundToSevenDigits(DigitsOfSingle(x)));
}

}  // namespace dalvecor
