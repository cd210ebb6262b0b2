// ErrorMessage: the fixed text of a run-time error number.
//
//   ErrorMessage(53) -> "File not found"
//   ErrorMessage(1)  -> "Unprintable error"   (every number without a text)
#ifndef DALVECOR_RUNTIME_CONTROL_ERROR_MESSAGE_H_
#define DALVECOR_RUNTIME_CONTROL_ERROR_MESSAGE_H_

#include <string_view>

#include "runtime/control/error_number.h"

namespace dalvecor {

std::string_view ErrorMessage(int number);
std::string_view FatalConditionMessage(FatalCondition condition);

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_CONTROL_ERROR_MESSAGE_H_
