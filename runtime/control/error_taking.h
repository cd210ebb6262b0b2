// ErrorTaking: the one recovery point, the handling state and the error in
// hand.
//
// An error raised while the handling state is off, with a recovery point
// that names a statement, is taken: the handling state goes on, the return
// stack of the interrupted code is set aside whole and the handler starts
// with an empty one of its own. Any other error is fatal, and the end of the
// run holds it for its report (end_of_run.h). Resuming clears the error and
// puts the set-aside stack back, entry for entry; the normal end clears the
// error too. The recovery point belongs to no subroutine and stays until it
// is set again.
//
//   errors.MayTake(error)       -> true: the handling state is off
//   errors.Take(error, stack)   -> handling; stack set aside, now empty
//   errors.MayTake(second)      -> false: fatal, though a recovery point is set
//   errors.Resume(stack)        -> error 0, stack as it was before the error
#ifndef DALVECOR_RUNTIME_CONTROL_ERROR_TAKING_H_
#define DALVECOR_RUNTIME_CONTROL_ERROR_TAKING_H_

#include <cstddef>
#include <optional>

#include "runtime/control/flow.h"
#include "runtime/control/run_time_error.h"
#include "runtime/control/statement_table.h"

namespace dalvecor {

class ErrorTaking {
 public:
  void SetRecoveryPoint(Location location) { recovery_point_ = location; }
  // From the fatal end on, no error reaches the recovery point.
  void StopTaking() { recovery_point_ = kNoLocation; }
  // The recovery point at `location` lets an error pass that a failure of
  // the host raised (ErrorDetail::host_failure): it is fatal instead.
  void PassHostFailuresBy(Location location) { host_failures_pass_ = location; }

  // Whether a recovery point that names a statement may take `error`: the
  // handling state is off, and the point does not let the error pass.
  bool MayTake(const RaisedError& error) const {
    return !handling_ && !(recovery_point_ == host_failures_pass_ && error.detail.host_failure);
  }
  // `error` becomes the error in hand and the handling state goes on, with
  // `stack` set aside and left empty. Only where MayTake allows it.
  void Take(RaisedError error, ReturnStack& stack);
  // `error` becomes the error in hand, and no recovery point sees it.
  void Hold(RaisedError error);
  // The handler is done: the error is cleared and `stack` is the set-aside
  // one again. Only while handling.
  void Resume(ReturnStack& stack);
  // The program ends normally: no error is in hand.
  void Clear();

  Location recovery_point() const { return recovery_point_; }
  bool handling() const { return handling_; }
  const RaisedError& current() const { return current_; }
  // The error that started the running handler; none outside one.
  const RaisedError* cause() const { return handling_ && cause_ ? &*cause_ : nullptr; }
  std::size_t set_aside_depth() const { return set_aside_stack_.size(); }

 private:
  Location recovery_point_ = kNoLocation;
  Location host_failures_pass_ = kNoLocation;
  bool handling_ = false;
  RaisedError current_;
  std::optional<RaisedError> cause_;
  ReturnStack set_aside_stack_;
};

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_CONTROL_ERROR_TAKING_H_
