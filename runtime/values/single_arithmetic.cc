#include "runtime/values/single_arithmetic.h"

#include <cmath>
#include <limits>

#include "runtime/control/run_time_error.h"

namespace dalvecor {
namespace {

static_assert(std::numeric_limits<long double>::digits >= 64,
              "sums of singles need a 64-bit significand");

// The largest finite single plus half a unit in its last place: 2^128 - 2^103.
// It has 25 significant bits, so double and long double hold it exactly.
constexpr double kSingleOverflowThreshold = 0x1.ffffffp127;

}  // namespace

float StoreSingle(long double value) {
  // The negated test also sends a NaN to the error.
  if (!(std::fabs(value) < kSingleOverflowThreshold)) RaiseError(kOverflow);
  return static_cast<float>(value);  // round to nearest, ties to even
}

float StoreSingle(double value) {
  if (!(std::fabs(value) < kSingleOverflowThreshold)) RaiseError(kOverflow);
  return static_cast<float>(value);
}

long double AddSingles(float a, float b) {
  return static_cast<long double>(a) + static_cast<long double>(b);
}

long double SubtractSingles(float a, float b) {
  return static_cast<long double>(a) - static_cast<long double>(b);
}

float Int16ToSingle(std::int16_t n) { return static_cast<float>(n); }

namespace {

// The nearest integer of a value in range, done by hand so that the result
// does not depend on the rounding mode: a conversion to an integer always
// cuts toward zero, and what it cuts off is exact for magnitudes this small.
// A half goes away from zero only to an even neighbour.
template <typename Value>
std::int16_t NearestInt16(Value value) {
  const int toward_zero = static_cast<int>(value);
  const Value cut = value - static_cast<Value>(toward_zero);
  const bool odd = (toward_zero & 1) != 0;
  int nearest = toward_zero;
  if (cut > 0.5 || (cut == 0.5 && odd)) ++nearest;
  if (cut < -0.5 || (cut == -0.5 && odd)) --nearest;
  return static_cast<std::int16_t>(nearest);
}

}  // namespace

std::int16_t RoundToInt16(long double value) {
  // -32768.5 rounds to the even -32768; 32767.5 rounds to 32768, out of range.
  if (!(value >= -32768.5L && value < 32767.5L)) RaiseError(kOverflow);
  // A value that a double holds (the differences of the positions the
  // program parses by) is worked in double, which the machine converts to
  // an integer without a change of mode.
  const double as_double = static_cast<double>(value);
  if (static_cast<long double>(as_double) == value) return NearestInt16(as_double);
  return NearestInt16(value);
}

std::int16_t RoundToInt16(double value) {
  if (!(value >= -32768.5 && value < 32767.5)) RaiseError(kOverflow);
  return NearestInt16(value);
}

bool GreaterThan(float a, float b) { return a > b; }

}  // namespace dalvecor
