// PutTwoDigits: the two decimal digits of a value from 0 to 99, from one
// table, for the value services that lay out numbers byte by byte.
//   PutTwoDigits(out, 7) writes "07"; PutTwoDigits(out, 59) writes "59".
#ifndef DALVECOR_RUNTIME_VALUES_TWO_DIGITS_H_
#define DALVECOR_RUNTIME_VALUES_TWO_DIGITS_H_

#include <array>
#include <cstring>

namespace dalvecor {

inline constexpr std::array<char, 200> kTwoDigits = [] {
  std::array<char, 200> digits{};
  for (int value = 0; value < 100; ++value) {
    digits[static_cast<std::size_t>(2 * value)] = static_cast<char>('0' + value / 10);
    digits[static_cast<std::size_t>(2 * value + 1)] = static_cast<char>('0' + value % 10);
  }
  return digits;
}();

// value is 0 to 99; gives the byte after the two written.
inline char* PutTwoDigits(char* out, unsigned value) {
  std::memcpy(out, kTwoDigits.data() + 2 * value, 2);
  return out + 2;
}

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_VALUES_TWO_DIGITS_H_
