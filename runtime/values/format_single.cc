#include "runtime/values/format_single.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

// Why the digits are exact: a finite single is significand x 2^power with
// both integers, so its value is whole x 10^-k exactly, where whole is
// significand x 5^k for power = -k < 0, and significand x 2^power otherwise.
// whole has at most 112 decimal digits, all computed in integers; the
// floating-point value is only split into its bits. The two roundings then
// work on those digits as the Part states them, half up, one after the other.

namespace dalvecor {
namespace {

// A natural number in 32-bit limbs, least significant first, big enough for
// the significand of any single times 5^149 (below 2^371).
class Natural {
 public:
  explicit Natural(std::uint32_t value) : size_(value == 0 ? 0 : 1) {
    limbs_[0] = value;
  }

  bool IsZero() const { return size_ == 0; }

  void MultiplyBy(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (int i = 0; i < size_; ++i) {
      const std::uint64_t product =
          static_cast<std::uint64_t>(limbs_[i]) * factor + carry;
      limbs_[i] = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limbs_[size_++] = static_cast<std::uint32_t>(carry);
  }

  void MultiplyByPowerOfTwo(int power) {
    for (; power > 0; power -= 31) {
      MultiplyBy(std::uint32_t{1} << (power < 31 ? power : 31));
    }
  }

  void MultiplyByPowerOfFive(int power) {
    constexpr std::uint32_t kFiveToThe13 = 1220703125;
    for (; power >= 13; power -= 13) MultiplyBy(kFiveToThe13);
    std::uint32_t rest = 1;
    for (; power > 0; --power) rest *= 5;
    MultiplyBy(rest);
  }

  // Divides in place and gives the remainder.
  std::uint32_t DivideByBillion() {
    constexpr std::uint64_t divisor = 1000000000;
    std::uint64_t remainder = 0;
    for (int i = size_ - 1; i >= 0; --i) {
      const std::uint64_t dividend = (remainder << 32) | limbs_[i];
      limbs_[i] = static_cast<std::uint32_t>(dividend / divisor);
      remainder = dividend % divisor;
    }
    while (size_ > 0 && limbs_[size_ - 1] == 0) --size_;
    return static_cast<std::uint32_t>(remainder);
  }

 private:
  std::uint32_t limbs_[12] = {};
  int size_;
};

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

SignificantDigits DigitsOfSingle(float x) {
  // x = significand * 2^power exactly.
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
  const int biased_exponent = static_cast<int>((bits >> 23) & 0xFF);
  std::uint32_t significand = bits & 0x7FFFFF;
  int power = -149;
  if (biased_exponent != 0) {
    significand |= std::uint32_t{1} << 23;
    power = biased_exponent - 150;
  }
  while (significand != 0 && (significand & 1) == 0) {  // fewer factors
    significand >>= 1;
    ++power;
  }

  // x = whole * 10^-fraction_places, with whole a natural number.
  Natural whole(significand);
  int fraction_places = 0;
  if (power >= 0) {
    whole.MultiplyByPowerOfTwo(power);
  } else {
    fraction_places = -power;
    whole.MultiplyByPowerOfFive(fraction_places);  // 2^-k = 5^k * 10^-k
  }

  // whole in base 10^9, least significant chunk first: at most 13 chunks, as
  // whole has at most 112 decimal digits.
  std::uint32_t chunks[13];
  int chunk_count = 0;
  while (!whole.IsZero()) chunks[chunk_count++] = whole.DivideByBillion();

  // The leading digits, 17 or all there are (at most 9 + 9 + 9 of them), and
  // how many digits whole has in all.
  char leading[27];
  int leading_count = 0;
  int length = 0;
  for (int chunk = chunk_count - 1; chunk >= 0 && leading_count < 17; --chunk) {
    char nine[9];
    std::uint32_t value = chunks[chunk];
    for (int i = 8; i >= 0; --i) {
      nine[i] = static_cast<char>('0' + value % 10);
      value /= 10;
    }
    int first = 0;
    if (chunk == chunk_count - 1) {
      while (nine[first] == '0') ++first;  // the top chunk is not zero
      length = (9 - first) + 9 * (chunk_count - 1);
    }
    for (int i = first; i < 9; ++i) leading[leading_count++] = nine[i];
  }

  SignificantDigits digits;
  digits.exponent = length - fraction_places;
  digits.count = leading_count < 16 ? leading_count : 16;
  for (int i = 0; i < digits.count; ++i) digits.digits[i] = leading[i];
  if (leading_count > 16 && leading[16] >= '5') IncrementLastDigit(digits);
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
