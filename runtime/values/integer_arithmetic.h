// Integer arithmetic: sums of 16-bit two's complement integers.
//
//   AddInt16(36, 2)     -> 38
//   AddInt16(32766, 2)  -> error 6 "Overflow"
#ifndef DALVECOR_RUNTIME_VALUES_INTEGER_ARITHMETIC_H_
#define DALVECOR_RUNTIME_VALUES_INTEGER_ARITHMETIC_H_

#include <cstdint>

#include "runtime/control/run_time_error.h"

namespace dalvecor {

inline std::int16_t AddInt16(std::int16_t a, std::int16_t b) {
  const int sum = int{a} + int{b};
  if (sum < INT16_MIN || sum > INT16_MAX) RaiseError(kOverflow);
  return static_cast<std::int16_t>(sum);
}

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_VALUES_INTEGER_ARITHMETIC_H_
