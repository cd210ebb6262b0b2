// ParseNumber over arbitrary texts, and over plain decimals built from the
// same bytes. Any text gives a finite number or raises 6 or 13; a comma after
// the text changes nothing; a minus sign before a text that begins with a
// digit negates it. A plain decimal (digits, a point, an exponent) is the
// correctly rounded double of its first 18 significant digits, the rest
// dropped: strtod of the decimal with those digits made zeros, and 6 exactly
// where that overflows.
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_check.h"
#include "runtime/control/run_time_error.h"
#include "runtime/values/parse_number.h"

namespace dalvecor::fuzz {
namespace {

struct Outcome {
  int error = 0;
  double value = 0;

  bool operator==(const Outcome& other) const {
    return error == other.error &&
           (error != 0 || std::memcmp(&value, &other.value, sizeof value) == 0);
  }
};

Outcome Parse(const std::string& text) {
  Outcome outcome;
  try {
    outcome.value = ParseNumber(text);
  } catch (const RunTimeError& error) {
    outcome.error = error.number;
  }
  return outcome;
}

std::string Show(const std::string& text) {
  std::string shown;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F) {
      shown += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      shown += escape;
    }
  }
  return "\"" + shown + "\"";
}

void AnyText(const std::string& text) {
  const Outcome outcome = Parse(text);
  Check(outcome.error == 0 || outcome.error == kOverflow || outcome.error == kTypeMismatch,
        Show(text) + " raised " + std::to_string(outcome.error));
  Check(outcome.error != 0 || std::isfinite(outcome.value), Show(text) + " gave no finite value");
  Check(ScanNumber(text).consumed <= text.size(), Show(text) + ": consumed past the end");
  Check(Parse(text + ",") == outcome, Show(text) + ": a comma after it changed the number");
  // Below the 255 bytes looked at, so the sign pushes nothing out of sight.
  if (!text.empty() && text.size() < 250 && text[0] >= '0' && text[0] <= '9') {
    const Outcome negated = Parse("-" + text);
    Check(negated.error != 0 || outcome.error != 0 || negated.value == -outcome.value,
          Show(text) + ": a minus sign before it does not negate it");
  }
}

// Digits from the bytes, a point among them, an exponent from the first two.
void PlainDecimal(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return;
  const std::size_t count = std::min<std::size_t>(size - 2, 30);
  std::string digits;
  for (std::size_t i = 0; i < count; ++i) digits += static_cast<char>('0' + data[2 + i] % 10);
  const std::size_t point = data[0] % (count + 1);
  const int exponent = static_cast<int>((data[0] | (data[1] << 8)) % 701) - 350;
  const std::string mantissa = digits.substr(0, point) + "." + digits.substr(point);
  const std::string text = mantissa + "E" + std::to_string(exponent);

  // The 19th significant digit on is dropped: zeros in its place.
  std::string kept = mantissa;
  int significant = 0;
  for (char& c : kept) {
    if (c == '.') continue;
    if (significant > 0 || c != '0') ++significant;
    if (significant > 18) c = '0';
  }
  errno = 0;
  const double expected = std::strtod((kept + "E" + std::to_string(exponent)).c_str(), nullptr);
  const Outcome outcome = Parse(text);
  if (std::isinf(expected)) {
    Check(outcome.error == kOverflow, text + ": no overflow");
  } else {
    Check(outcome == Outcome{0, expected}, text + ": not the nearest double of its 18 digits");
  }
}

}  // namespace
}  // namespace dalvecor::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 400) return 0;  // only 255 bytes of a number are ever looked at
  dalvecor::fuzz::AnyText(std::string(reinterpret_cast<const char*>(data), size));
  dalvecor::fuzz::PlainDecimal(data, size);
  return 0;
}
