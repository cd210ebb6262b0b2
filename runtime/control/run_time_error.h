// RaiseError and RaiseFatal: the one way a service reports a failure.
//
// Both stop the statement in progress at once, by unwinding to the control
// layer (control.h), which alone decides where execution goes next: the
// recovery point, or the fatal end. Nothing after the point of failure runs.
//
//   if (length < 0) RaiseError(kIllegalFunctionCall);   // never returns
#ifndef DALVECOR_RUNTIME_CONTROL_RUN_TIME_ERROR_H_
#define DALVECOR_RUNTIME_CONTROL_RUN_TIME_ERROR_H_

#include "runtime/control/error_number.h"

namespace dalvecor {

// What unwinds. Only the control layer catches these.
struct RunTimeError {
  int number;  // 1 to 255
};
struct FatalConditionRaised {
  FatalCondition condition;
};

[[noreturn]] void RaiseError(int number);
[[noreturn]] void RaiseFatal(FatalCondition condition);

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_CONTROL_RUN_TIME_ERROR_H_
