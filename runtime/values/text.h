// Text: the program's string value, 0 to 32767 bytes of any value (a zero byte
// included). Positions count from 1. Storing a text stores a copy.
#ifndef DALVECOR_RUNTIME_VALUES_TEXT_H_
#define DALVECOR_RUNTIME_VALUES_TEXT_H_

#include <cstddef>
#include <string>

namespace dalvecor {

using Text = std::string;

inline constexpr std::size_t kMaxTextLength = 32767;

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_VALUES_TEXT_H_
