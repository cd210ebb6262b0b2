// ParseNumber: the number that a text begins with, as a double.
//
// Whatever follows the number is ignored, and a text that holds no number
// gives 0. Leading spaces, tabs and line feeds are skipped; then "&" begins a
// radix form (&H hex, &O or & octal, no blanks inside, 16- or 32-bit reading),
// anything else a decimal form, inside which blanks (also carriage returns)
// are skipped wherever they stand. At most 255 bytes after the leading blanks
// (after the prefix in a radix form) are looked at. The decimal value is the
// correctly rounded double of its first 18 significant digits (the rest are
// dropped without rounding) times the power of ten.
//
//   "12" 12   " 12 " 12   "1 2" 12   "- 5" -5   "12:34" 12   "5-3" 5   "1.2.3" 1.2
//   "..5" 0   "1e3" "1D3" "1 E 3" 1000   "1E" 1   "E5" 0   "-0" +0   "abc" 0
//   "&H10" 16   "&o17" "&17" 15   "&HFFFF" -1   "&HFFFF&" 65535   "&H" 0
//   "12%" 12   "40000&" 40000   "1.5#" "1.5!" 1.5   "1E39" 1E39 (a double)
//   "8388608.50000000094" 8388608.500000001862645149230957 (stores as 8388609)
//
// Errors, raised before anything is stored:
//   6 "Overflow"       a magnitude at or beyond the largest double plus half a
//                      unit ("1E999"); too small a value is subnormal or 0
//   13 "Type mismatch" a "%" or "&" suffix that does not fit: after a point or
//                      an exponent letter, after no digit at all, or outside
//                      -32768..32767 ("%") or -2147483648..2147483647 ("&")
//                      ("1.5%", "40000%", "%", " %", "-&")
// A radix form whose digits need more than 32 bits keeps their low 32 bits.
#ifndef DALVECOR_RUNTIME_VALUES_PARSE_NUMBER_H_
#define DALVECOR_RUNTIME_VALUES_PARSE_NUMBER_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/values/text.h"

namespace dalvecor {

// Takes a text or its bytes where they stand: ParseNumber(SliceView(line, 4, 2)).
double ParseNumber(std::string_view text);

// ParseNumber's first way, for a count written as 1 to 15 plain digits with
// blanks before and after and nothing else: what ParseNumber gives for the
// text; none for any other text, which ParseNumber reads the general way.
//   " 45" 45   "007 " 7   "4.5" none   "-5" none   "" none
std::optional<double> PlainWholeNumber(std::string_view text);

// The two units ParseNumber is made of.

// What the lexical scan found: the form, its sign and digits, the byte after
// it and how far it reaches. A decimal form's value is
// significant_digits x 10^(scale + exponent): the first 18 significant digits
// as written, scale placing their point (dropped digits before the point
// count), exponent the written one, capped at +-32767.
//   ScanNumber("  -1 2.50e+3 %rest"): negative, "1250", scale -2, exponent 3,
//   suffix '%', consumed 13.
struct ScannedNumber {
  bool radix = false;  // "&" form; its value is radix_bits
  bool negative = false;
  bool any_digit = false;          // a mantissa (or radix) digit was written
  bool point_or_letter = false;    // a "." or an exponent letter was written
  std::string significant_digits;  // decimal form only
  int scale = 0;
  int exponent = 0;
  std::uint32_t radix_bits = 0;  // unsigned digits, negated by a "-", mod 2^32
  char suffix = '\0';            // the byte after the number, if there is one
  bool has_suffix = false;
  std::size_t consumed = 0;  // bytes of the text up to the suffix byte
};
ScannedNumber ScanNumber(std::string_view text);

// The correctly rounded double of digits x 10^power_of_ten, with the sign.
// digits are 1 to 18 decimal digits, the first not zero. The value converted
// is M x 10^X: M the digits filled up with zeros to 18 digits, X the matching
// power of ten, limited to -346..314 (past either end the result is already a
// zero or an overflow, as M lies in 10^17..10^18). Error 6 at or beyond the double overflow
// threshold; below the normal range the IEEE default result (subnormal, or a
// zero of the sign).
//   DecimalToDouble("15", -1, false) 1.5   DecimalToDouble("1", 999, false) error 6
double DecimalToDouble(std::string_view digits, int power_of_ten, bool negative);

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_VALUES_PARSE_NUMBER_H_
