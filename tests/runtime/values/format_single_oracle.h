// An exact oracle for FormatSingle, built apart from runtime/values/format_single.cc.
//
// It splits the single with frexp (not its bits), expands the exact value in
// base 10, one decimal digit per element, from tables of 2^q and 5^k made by
// repeated doubling and multiplying by five in decimal, and rounds with
// integer arithmetic on the leading digits. The text is laid out by place
// values rather than by the program's three layouts. It also tells whether
// the program's two roundings in a row (half up at 16 digits, then at 7)
// differ from one half-up rounding of the exact value at 7 digits.
#ifndef DALVECOR_TESTS_RUNTIME_VALUES_FORMAT_SINGLE_ORACLE_H_
#define DALVECOR_TESTS_RUNTIME_VALUES_FORMAT_SINGLE_ORACLE_H_

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace dalvecor::oracle {

// A natural number as decimal digits, least significant first.
using DecimalDigits = std::vector<std::uint8_t>;

inline DecimalDigits TimesSmall(const DecimalDigits& number, std::uint64_t factor) {
  DecimalDigits product;
  product.reserve(number.size() + 10);
  std::uint64_t carry = 0;
  for (std::uint8_t digit : number) {
    const std::uint64_t place = digit * factor + carry;
    product.push_back(static_cast<std::uint8_t>(place % 10));
    carry = place / 10;
  }
  for (; carry != 0; carry /= 10) product.push_back(static_cast<std::uint8_t>(carry % 10));
  return product;
}

// powers[i] = base^i in decimal, for i = 0 .. count - 1.
inline std::vector<DecimalDigits> DecimalPowers(std::uint64_t base, int count) {
  std::vector<DecimalDigits> powers{DecimalDigits{1}};
  while (static_cast<int>(powers.size()) < count) powers.push_back(TimesSmall(powers.back(), base));
  return powers;
}

// The exact value of a positive finite single: 0.digits x 10^point, the first
// digit not zero, every digit of the expansion up to its last non-zero one.
struct ExactDecimal {
  std::string digits;
  int point = 0;
};

inline ExactDecimal ExactValue(float x) {
  static const std::vector<DecimalDigits> kPowersOfTwo = DecimalPowers(2, 105);
  static const std::vector<DecimalDigits> kPowersOfFive = DecimalPowers(5, 175);
  int binary_exponent = 0;
  const double fraction = std::frexp(static_cast<double>(x), &binary_exponent);
  const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 24));
  const int q = binary_exponent - 24;  // x = significand * 2^q exactly
  const DecimalDigits& power = q >= 0 ? kPowersOfTwo.at(q) : kPowersOfFive.at(-q);

  // whole = significand * power, least significant digit first.
  std::uint8_t whole[200];
  std::size_t size = 0;
  std::uint64_t carry = 0;
  for (std::uint8_t digit : power) {
    const std::uint64_t place = digit * significand + carry;
    whole[size++] = static_cast<std::uint8_t>(place % 10);
    carry = place / 10;
  }
  for (; carry != 0; carry /= 10) whole[size++] = static_cast<std::uint8_t>(carry % 10);
  while (size > 1 && whole[size - 1] == 0) --size;
  std::size_t lowest = 0;
  while (lowest + 1 < size && whole[lowest] == 0) ++lowest;

  ExactDecimal exact;
  exact.digits.resize(size - lowest);
  for (std::size_t i = 0; i < size - lowest; ++i) {
    exact.digits[i] = static_cast<char>('0' + whole[size - 1 - i]);
  }
  exact.point = static_cast<int>(size) + (q >= 0 ? 0 : q);  // whole * 10^q when q < 0
  return exact;
}

// The first `count` digits as an integer, zeros filled in past the end.
inline std::uint64_t Leading(const ExactDecimal& exact, int count) {
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i) {
    value = value * 10 + (i < static_cast<int>(exact.digits.size()) ? exact.digits[i] - '0' : 0);
  }
  return value;
}

inline std::uint64_t PowerOfTen(int n) {
  std::uint64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

struct OracleResult {
  std::string text;
  bool one_rounding_differs = false;  // from the program's two roundings
  ExactDecimal exact;                 // for messages
};

// value = seven * 10^(point - 7), seven of 7 digits; the text with its sign.
inline std::string LayOutByPlaces(bool negative, std::uint64_t seven, int point) {
  std::string digits = std::to_string(seven);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int n = static_cast<int>(digits.size());
  const int last = point - n;  // the power of ten of the last digit
  std::string text = negative ? "-" : " ";
  auto digit_at = [&](int place) {  // the digit for 10^place
    const int index = point - 1 - place;
    return index >= 0 && index < n ? digits[index] : '0';
  };
  if (point <= 7 && last >= -7 && last <= 7) {
    for (int place = point - 1; place >= 0; --place) text += digit_at(place);
    if (last < 0) {
      text += '.';
      for (int place = -1; place >= last; --place) text += digit_at(place);
    }
    return text;
  }
  text += digits.substr(0, 1);
  if (n > 1) {
    text += '.';
    text += digits.substr(1);
  }
  const int shown = point - 1;
  text += 'E';
  text += shown >= 0 ? '+' : '-';
  text += static_cast<char>('0' + std::abs(shown) / 10);
  text += static_cast<char>('0' + std::abs(shown) % 10);
  return text;
}

inline OracleResult ExpectedFormat(float x) {
  OracleResult result;
  const bool negative = std::signbit(x);
  if (x == 0) {
    result.text = " 0";
    return result;
  }
  result.exact = ExactValue(std::fabs(x));
  const int point = result.exact.point;

  // As the program rounds: half up at the 16th digit, then at the 7th.
  int point16 = point;
  std::uint64_t sixteen = (Leading(result.exact, 17) + 5) / 10;
  if (sixteen == PowerOfTen(16)) {
    sixteen /= 10;
    ++point16;
  }
  int point7 = point16;
  std::uint64_t seven = (sixteen + 5 * PowerOfTen(8)) / PowerOfTen(9);
  if (seven == PowerOfTen(7)) {
    seven /= 10;
    ++point7;
  }

  // One half-up rounding of the exact value at 7 digits.
  int point_once = point;
  std::uint64_t seven_once = (Leading(result.exact, 8) + 5) / 10;
  if (seven_once == PowerOfTen(7)) {
    seven_once /= 10;
    ++point_once;
  }
  result.one_rounding_differs = seven_once != seven || point_once != point7;

  result.text = LayOutByPlaces(negative, seven, point7);
  return result;
}

}  // namespace dalvecor::oracle

#endif  // DALVECOR_TESTS_RUNTIME_VALUES_FORMAT_SINGLE_ORACLE_H_
