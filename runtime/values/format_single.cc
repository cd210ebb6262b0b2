#include "runtime/values/format_single.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/values/two_digits.h"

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

std::size_t LayOutSingleInto(bool negative, const SignificantDigits& seven_digits, char* out) {
  const int n = seven_digits.count;
  const int point = seven_digits.exponent;  // P: digits before the point
  const int last_power = point - n;         // E: power of ten of the last digit
  const char* digits = seven_digits.digits.data();
  const auto put = [&out](const char* from, int count) {
    std::memcpy(out, from, static_cast<std::size_t>(count));
    out += count;
  };
  const auto put_zeros = [&out](int count) {
    std::memset(out, '0', static_cast<std::size_t>(count));
    out += count;
  };

  char* const start = out;
  *out++ = negative ? '-' : ' ';
  if (last_power >= -7 && last_power <= 7 && point <= 7) {
    if (point <= 0) {
      *out++ = '.';
      put_zeros(-point);
      put(digits, n);
    } else if (point < n) {
      put(digits, point);
      *out++ = '.';
      put(digits + point, n - point);
    } else {
      put(digits, n);
      put_zeros(point - n);
    }
    return static_cast<std::size_t>(out - start);
  }
  *out++ = digits[0];
  if (n > 1) {
    *out++ = '.';
    put(digits + 1, n - 1);
  }
  const int shown_power = point - 1;
  const int magnitude = shown_power < 0 ? -shown_power : shown_power;
  *out++ = 'E';
  *out++ = shown_power >= 0 ? '+' : '-';
  *out++ = static_cast<char>('0' + magnitude / 10);  // a single needs two digits
  *out++ = static_cast<char>('0' + magnitude % 10);
  return static_cast<std::size_t>(out - start);
}

Text LayOutSingle(bool negative, const SignificantDigits& seven_digits) {
  char text[kLongestSingleText];
  return Text(text, LayOutSingleInto(negative, seven_digits, text));
}

namespace {

// The general way, apart from the whole numbers' way so that theirs needs
// no room for the digits.
[[gnu::noinline]] std::size_t LayOutByDigits(float x, char* out) {
  return LayOutSingleInto(std::signbit(x), RoundToSevenDigits(DigitsOfSingle(x)), out);
}

}  // namespace

std::size_t FormatSingleInto(float x, char* out) {
  const bool negative = std::signbit(x);
  if (x == 0) {
    std::memcpy(out, " 0", 2);
    return 2;
  }
  if (!std::isfinite(x)) {
    out[0] = negative ? '-' : ' ';
    std::memcpy(out + 1, std::isnan(x) ? "NAN" : "INF", 3);
    return 4;
  }
  // A whole magnitude of at most 7 digits (every running total short of ten
  // million minutes) is its own 7 digits, the point after the last: the
  // fixed form is the sign column and the digits of the whole number.
  const float magnitude = std::fabs(x);
  if (magnitude >= 1.0f && magnitude <= 9999999.0f) {
    const auto whole = static_cast<std::uint32_t>(magnitude);
    if (static_cast<float>(whole) == magnitude) {
      const std::size_t count = whole < 100     ? (whole < 10 ? 1 : 2)
                                : whole < 10000 ? (whole < 1000 ? 3 : 4)
                                                : (whole < 100000    ? 5
                                                   : whole < 1000000 ? 6
                                                                     : 7);
      out[0] = negative ? '-' : ' ';
      char* digit = out + 1 + count;  // written from the last digit back
      std::uint32_t rest = whole;
      for (; rest >= 100; rest /= 100) PutTwoDigits(digit -= 2, rest % 100);
      if (rest >= 10) {
        PutTwoDigits(digit - 2, rest);
      } else {
        digit[-1] = static_cast<char>('0' + rest);
      }
      return count + 1;
    }
  }
  return LayOutByDigits(x, out);
}

Text FormatSingle(float x) {
  char text[kLongestSingleText];
  return Text(text, FormatSingleInto(x, text));
}

}  // namespace dalvecor
