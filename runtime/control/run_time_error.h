// RaiseError and RaiseFatal: the one way a service reports a failure.
//
// Both stop the statement in progress at once, by unwinding to the control
// layer (control.h), which alone decides where execution goes next: the
// recovery point, or the fatal end. Nothing after the point of failure runs.
// A service that knows more than the number (which file, what it was doing,
// the host's reason) raises the error with that detail; the control layer
// shows it on standard error with the fatal report.
//
//   if (length < 0) RaiseError(kIllegalFunctionCall);   // never returns
//   RaiseError(kPathFileAccessError,
//              {"DALVECOR.LOG: cannot open for appending: Permission denied"});
#ifndef DALVECOR_RUNTIME_CONTROL_RUN_TIME_ERROR_H_
#define DALVECOR_RUNTIME_CONTROL_RUN_TIME_ERROR_H_

#include <string>

#include "runtime/control/error_number.h"

namespace dalvecor {

// What a raised error tells beyond its number, for the user on standard
// error. Empty text: the service knew nothing more.
struct ErrorDetail {
  std::string text;  // "FILE: what was being done: why", without "dalvecor: "
  // The host found no such file (or no such directory): the program's own
  // words for the error say everything.
  bool file_missing = false;
  // The host refused or failed the call for another reason (denied, disk
  // full, input/output error, no free handle...): the file may well be
  // there and whole, so nothing may take it for a missing one.
  bool host_failure = false;
};

// What unwinds. Only the control layer catches these.
struct RunTimeError {
  int number;  // 1 to 255
  ErrorDetail detail = {};
};
struct FatalConditionRaised {
  FatalCondition condition;
};
// A termination signal waits while the run's appends are held together: the
// run ends as after a fatal error, with no report, and the signal acts once
// the end is done.
struct RunInterrupted {};

[[noreturn]] void RaiseError(int number);
[[noreturn]] void RaiseError(int number, ErrorDetail detail);
[[noreturn]] void RaiseFatal(FatalCondition condition);
[[noreturn]] void RaiseInterruption();

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_CONTROL_RUN_TIME_ERROR_H_
