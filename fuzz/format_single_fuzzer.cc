// FormatSingle over every single that four bytes make, against the exact
// oracle: its digits are the single's exact value rounded half up at the 7th
// significant digit, laid out as the program writes numbers. And the text
// read back: ParseNumber of it, stored into a single, is the decimal that the
// text shows rounded to the nearest double (strtod), then to a single. That
// is two roundings, as the program reads a number into a single variable; it
// is not always the single nearest the decimal: " 7.038531E-26" lies just
// below the point halfway between two singles, but its nearest double is that
// point itself, which then goes to the even single, the upper one.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_check.h"
#include "runtime/values/format_single.h"
#include "runtime/values/parse_number.h"
#include "runtime/values/single_arithmetic.h"
#include "tests/runtime/values/format_single_oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using dalvecor::fuzz::Check;
  if (size != 4) return 0;
  std::uint32_t bits;
  std::memcpy(&bits, data, sizeof bits);
  const float x = std::bit_cast<float>(bits);
  if (!std::isfinite(x)) return 0;
  char shown[16];
  std::snprintf(shown, sizeof shown, "0x%08X", bits);

  const std::string text = dalvecor::FormatSingle(x);
  const dalvecor::oracle::OracleResult expected = dalvecor::oracle::ExpectedFormat(x);
  Check(text == expected.text,
        std::string(shown) + ": \"" + text + "\", the oracle \"" + expected.text + "\"");
  Check(!expected.one_rounding_differs,
        std::string(shown) + ": two roundings differ from one at 7 digits");

  const float back = dalvecor::StoreSingle(dalvecor::ParseNumber(text));
  const float expected_back = dalvecor::StoreSingle(std::strtod(text.c_str(), nullptr));
  // The program reads "-0" as +0.
  const float wanted = expected_back == 0 ? 0.0f : expected_back;
  Check(std::bit_cast<std::uint32_t>(back) == std::bit_cast<std::uint32_t>(wanted),
        std::string(shown) + ": \"" + text + "\" reads back as another single");
  return 0;
}
