#include "runtime/values/parse_number.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <system_error>

#include "runtime/control/run_time_error.h"

namespace dalvecor {
namespace {

constexpr std::size_t kWindow = 255;
constexpr std::size_t kMaxSignificantDigits = 18;
constexpr int kExponentCap = 32767;
constexpr int kLowestPower = -346;
constexpr int kHighestPower = 314;

bool IsLeadingBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsDecimalBlank(char c) { return IsLeadingBlank(c) || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The decimal form within its window: a sign, mantissa digits with at most one
// point, an exponent letter with its own sign and digits, then the suffix
// byte. Blanks, carriage returns too, are skipped wherever they stand.
void ScanDecimal(std::string_view window, ScannedNumber& number) {
  std::size_t at = 0;
  auto next = [&]() -> int {  // the next byte that is not a blank, or -1
    while (at < window.size() && IsDecimalBlank(window[at])) ++at;
    return at < window.size() ? static_cast<unsigned char>(window[at]) : -1;
  };

  int c = next();
  if (c == '+' || c == '-') {
    number.negative = c == '-';
    ++at;
  }

  bool point = false;
  for (c = next(); c != -1; c = next()) {
    if (c == '.') {
      if (point) break;  // a second point ends the number
      point = true;
      number.point_or_letter = true;
    } else if (IsDigit(static_cast<char>(c))) {
      number.any_digit = true;
      if (c == '0' && number.significant_digits.empty()) {
        if (point) --number.scale;  // a leading zero only places the point
      } else if (number.significant_digits.size() < kMaxSignificantDigits) {
        number.significant_digits += static_cast<char>(c);
        if (point) --number.scale;
      } else if (!point) {
        ++number.scale;  // dropped, but it still counts for the magnitude
      }
    } else {
      break;
    }
    ++at;
  }

  if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
    number.point_or_letter = true;
    ++at;
    bool negative_exponent = false;
    c = next();
    if (c == '+' || c == '-') {
      negative_exponent = c == '-';
      ++at;
    }
    int exponent = 0;
    for (c = next(); c != -1 && IsDigit(static_cast<char>(c)); c = next()) {
      exponent = std::min(exponent * 10 + (c - '0'), kExponentCap);
      ++at;
    }
    number.exponent = negative_exponent ? -exponent : exponent;
  }

  c = next();
  number.has_suffix = c != -1;
  if (number.has_suffix) number.suffix = static_cast<char>(c);
  number.consumed = at;
}

// The radix form within its window after the prefix: a sign, then octal or
// hexadecimal digits with no blanks, then the suffix byte.
void ScanRadix(std::string_view window, bool hexadecimal, ScannedNumber& number) {
  std::size_t at = 0;
  bool negative = false;
  if (at < window.size() && (window[at] == '+' || window[at] == '-')) {
    negative = window[at] == '-';
    ++at;
  }
  std::uint32_t bits = 0;
  for (; at < window.size(); ++at) {
    const char c = Upper(window[at]);
    std::uint32_t digit;
    if (c >= '0' && c <= (hexadecimal ? '9' : '7')) {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (hexadecimal && c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      break;
    }
    number.any_digit = true;
    bits = (bits << (hexadecimal ? 4 : 3)) | digit;  // bits past 32 are lost
  }
  number.radix_bits = negative ? 0u - bits : bits;
  number.has_suffix = at < window.size();
  if (number.has_suffix) number.suffix = window[at];
  number.consumed = at;
}

double RadixValue(const ScannedNumber& number) {
  const std::uint32_t bits = number.radix_bits;
  if ((number.has_suffix && number.suffix == '&') || (bits >> 16) != 0) {
    return static_cast<double>(static_cast<std::int32_t>(bits));
  }
  return static_cast<double>(static_cast<std::int16_t>(static_cast<std::uint16_t>(bits)));
}

}  // namespace

ScannedNumber ScanNumber(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && IsLeadingBlank(text[start])) ++start;

  ScannedNumber number;
  if (start < text.size() && text[start] == '&') {
    number.radix = true;
    std::size_t digits_start = start + 1;
    bool hexadecimal = false;
    if (digits_start < text.size()) {
      const char letter = Upper(text[digits_start]);
      if (letter == 'H' || letter == 'O') {
        hexadecimal = letter == 'H';
        ++digits_start;
      }
    }
    ScanRadix(text.substr(std::min(digits_start, text.size()), kWindow), hexadecimal, number);
    number.consumed += digits_start;
  } else {
    ScanDecimal(text.substr(start, kWindow), number);
    number.consumed += start;
  }
  return number;
}

double DecimalToDouble(std::string_view digits, int power_of_ten, bool negative) {
  // M x 10^X with M of exactly 18 digits.
  char buffer[kMaxSignificantDigits + 8];
  char* end = std::copy(digits.begin(), digits.end(), buffer);
  end = std::fill_n(end, kMaxSignificantDigits - digits.size(), '0');
  const int power =
      std::clamp(power_of_ten - static_cast<int>(kMaxSignificantDigits - digits.size()),
                 kLowestPower, kHighestPower);
  *end++ = 'e';
  end = std::to_chars(end, buffer + sizeof buffer, power).ptr;

  double magnitude = 0;
  const std::from_chars_result result = std::from_chars(buffer, end, magnitude);
  if (result.ec == std::errc::result_out_of_range) {
    // M lies in 10^17..10^18, so a positive X means overflow and the rest
    // an underflow to zero.
    if (power > 0) RaiseError(kOverflow);
    magnitude = 0;
  }
  return negative ? -magnitude : magnitude;
}

// The common case of a count written as plain digits, with blanks before and
// after and nothing else: its value is the whole number the digits spell,
// which a double holds exactly, so it is what the scan and the correctly
// rounded conversion give. Any other text, or more digits than are kept
// significant, takes the general way.
std::optional<double> PlainWholeNumber(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && IsLeadingBlank(text[at])) ++at;
  const std::size_t first_digit = at;
  std::uint64_t value = 0;
  while (at < text.size() && IsDigit(text[at])) {
    value = value * 10 + static_cast<std::uint64_t>(text[at] - '0');
    ++at;
  }
  const std::size_t digit_count = at - first_digit;
  if (digit_count == 0 || digit_count > kMaxSignificantDigits - 3) return std::nullopt;
  while (at < text.size() && IsDecimalBlank(text[at])) ++at;
  if (at != text.size()) return std::nullopt;
  return static_cast<double>(value);
}

double ParseNumber(std::string_view text) {
  if (const std::optional<double> whole = PlainWholeNumber(text)) return *whole;
  const ScannedNumber number = ScanNumber(text);

  double value = 0;
  if (number.radix) {
    value = RadixValue(number);
  } else if (!number.significant_digits.empty()) {
    value =
        DecimalToDouble(number.significant_digits, number.scale + number.exponent, number.negative);
  }

  if (number.has_suffix && (number.suffix == '%' || number.suffix == '&')) {
    const bool digits_alone = number.any_digit && !number.point_or_letter;
    const bool fits = number.suffix == '%' ? value >= -32768 && value <= 32767
                                           : value >= -2147483648.0 && value <= 2147483647.0;
    if (!digits_alone || !fits) RaiseError(kTypeMismatch);
  }
  return value;
}

}  // namespace dalvecor
