// What runs before the program's first statement, and its failure report.
//
// FloatingPointStartUp echoes a non-empty "NO87=" value (leading spaces
// dropped) followed by CR LF: NO87=  x87 -> "x87\r\n". The arithmetic is the
// same with or without it.
//
// WriteStartUpFailure("Out of memory") -> "\r\nOut of memory\r\n", no location,
// and on standard error "dalvecor: out of memory" (the message's first letter
// in lower case).
#ifndef DALVECOR_RUNTIME_CONTROL_START_UP_H_
#define DALVECOR_RUNTIME_CONTROL_START_UP_H_

#include <string>
#include <string_view>
#include <vector>

#include "runtime/control/screen.h"

namespace dalvecor {

void FloatingPointStartUp(const std::vector<std::string>& environment, Screen& screen);

// Gives the exit status to end with.
int WriteStartUpFailure(Screen& screen, std::string_view message);

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_CONTROL_START_UP_H_
