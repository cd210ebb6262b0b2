// Numbers: storing into a single, sums and differences of singles, the
// conversions between integers and singles, and the greater-than test.
//
// A sum or difference of two singles behaves as if formed with a 64-bit
// significand and rounded to the nearest single, ties to even, only when it
// is stored. It is formed in double on every machine, whatever its long
// double: that gives the same stored single and the same rounded integer
// (single_arithmetic.cc says why). Storing raises error 6 "Overflow" for a
// magnitude at or beyond the largest finite single plus half a unit in its
// last place (2^128 - 2^103): that exact halfway value rounds to even, which
// is out of range. Below the smallest normal single the IEEE default result
// (subnormal or zero) is stored without an error.
//
//   StoreSingle(AddSingles(3e38f, 3e38f))   raises 6
//   StoreSingle(16777217.0)                 16777216 (tie, to even)
//   RoundToInt16(2.5) 2   RoundToInt16(3.5) 4   RoundToInt16(-2.5) -2
//   RoundToInt16(32767.5) raises 6   RoundToInt16(-32768.5) -32768
//   GreaterThan(59, 59) false   GreaterThan(59.5, 59) true
#ifndef DALVECOR_RUNTIME_VALUES_SINGLE_ARITHMETIC_H_
#define DALVECOR_RUNTIME_VALUES_SINGLE_ARITHMETIC_H_

#include <cstdint>

namespace dalvecor {

// Storing a number into a single variable: nearest single, ties to even.
float StoreSingle(double value);

// a + b and a - b, not yet rounded to a single.
double AddSingles(float a, float b);
double SubtractSingles(float a, float b);

// Exactly n.
float Int16ToSingle(std::int16_t n);

// Nearest integer, ties to the even neighbour; error 6 when that lies outside
// -32768 to 32767. Takes a stored single or an unstored difference.
std::int16_t RoundToInt16(double value);

// True only when a is greater than b; equal values give false.
bool GreaterThan(float a, float b);

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_VALUES_SINGLE_ARITHMETIC_H_
