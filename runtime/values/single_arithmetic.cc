#include "runtime/values/single_arithmetic.h"

#include <cmath>
#include <limits>

#include "runtime/control/run_time_error.h"

namespace dalvecor {
namespace {

// Why double stands in for the 64-bit significand of a sum, on every machine
// (ARM's and others' long double is double; x86's is wider; s390x's wider
// still), so that the program gives the same bytes everywhere:
//
// 1. A sum or difference that is stored. Let s be the exact a + b or a - b of
//    two singles, s in [2^k, 2^(k+1)), and u = 2^(k-23) the unit of a single
//    there: the store rounds to nearest about the midpoints, the odd
//    multiples of u/2. A format of q significand bits first moves s by at
//    most half its own unit, d = u * 2^(23-q), which is u/2^27 for q = 50
//    and less for more. That first rounding changes the stored single only
//    if it takes s onto or across a midpoint m from off it, so only if
//    0 < |s - m| <= d. It cannot:
//    - when the smaller operand's unit e is at least u/2^26, a, b and m are
//      all multiples of min(e, u/2), so a nonzero s - m is at least u/2^26;
//    - when e is less, the smaller operand is below 2^24 e < u/4, so s lies
//      within u/4 of the other operand, a single and so a multiple of u,
//      and at least u/4 from every midpoint.
//    So any q >= 50 stores the one correctly rounded single of s, ties to
//    even included: the 64-bit significand (q = 64) and double (q = 53) give
//    the same single on every machine. Double's exponent range covers every
//    single; a sum below 2^-126 is a multiple of 2^-149 that a single (and a
//    double) holds exactly.
//
// 2. The overflow of a store. Its threshold T = 2^128 - 2^103 is a double, so
//    rounding is monotone about it: an exact |s| >= T stays >= T. An |s| < T
//    could reach T only from within half a double's unit of it (2^74); a sum
//    that close to T would need an operand below 2^98 beside one within
//    2^98 of T, and the singles there are multiples of 2^104 no greater than
//    T - 2^103: their sum with the small operand stays below T - 2^102. So
//    double and the 64-bit significand raise error 6 for the same sums.
//
// 3. A difference rounded to an integer unstored. The program forms one only
//    of two positions of the last item, whole numbers from Int16ToSingle, so
//    it is a whole number of at most 17 bits, exact in double as in 64 bits.
//
// No value of the program keeps more than a single across two operations:
// each sum is stored at once (the carry's two stores included), and each
// difference of positions goes straight to RoundToInt16.
static_assert(std::numeric_limits<double>::is_iec559 && std::numeric_limits<double>::digits >= 50,
              "sums of singles need a double of at least 50 significand bits");
static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<float>::digits == 24,
              "singles are IEEE singles");

// The largest finite single plus half a unit in its last place: 2^128 - 2^103.
// It has 25 significant bits, so a double holds it exactly.
constexpr double kSingleOverflowThreshold = 0x1.ffffffp127;

}  // namespace

float StoreSingle(double value) {
  // The negated test also sends a NaN to the error.
  if (!(std::fabs(value) < kSingleOverflowThreshold)) RaiseError(kOverflow);
  return static_cast<float>(value);  // round to nearest, ties to even
}

double AddSingles(float a, float b) { return static_cast<double>(a) + static_cast<double>(b); }

double SubtractSingles(float a, float b) { return static_cast<double>(a) - static_cast<double>(b); }

float Int16ToSingle(std::int16_t n) { return static_cast<float>(n); }

std::int16_t RoundToInt16(double value) {
  // -32768.5 rounds to the even -32768; 32767.5 rounds to 32768, out of range.
  if (!(value >= -32768.5 && value < 32767.5)) RaiseError(kOverflow);
  // Done by hand so that the result does not depend on the rounding mode: a
  // conversion to an integer always cuts toward zero, and what it cuts off is
  // exact for magnitudes this small. A half goes away from zero only to an
  // even neighbour.
  const int toward_zero = static_cast<int>(value);
  const double cut = value - static_cast<double>(toward_zero);
  const bool odd = (toward_zero & 1) != 0;
  int nearest = toward_zero;
  if (cut > 0.5 || (cut == 0.5 && odd)) ++nearest;
  if (cut < -0.5 || (cut == -0.5 && odd)) --nearest;
  return static_cast<std::int16_t>(nearest);
}

bool GreaterThan(float a, float b) { return a > b; }

}  // namespace dalvecor
