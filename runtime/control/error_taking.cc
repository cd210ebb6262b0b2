#include "runtime/control/error_taking.h"

#include <new>
#include <utility>

namespace dalvecor {

bool ErrorTaking::Take(RaisedError error, bool handler_found, ReturnStack& stack) {
  Hold(std::move(error));
  const bool passed_by = recovery_point_ == host_failures_pass_ && current_.detail.host_failure;
  if (handling_ || passed_by || !handler_found) return false;
  handling_ = true;
  set_aside_stack_ = std::move(stack);
  stack.clear();
  // Kept for the line on standard error: an error in the handler may have
  // this one as its cause.
  try {
    cause_ = current_;
  } catch (const std::bad_alloc&) {
    cause_ = RaisedError{current_.number, current_.location, {}};
  }
  return true;
}

void ErrorTaking::Hold(RaisedError error) { current_ = std::move(error); }

void ErrorTaking::Resume(ReturnStack& stack) {
  Clear();
  handling_ = false;
  stack = std::move(set_aside_stack_);
  set_aside_stack_.clear();
}

void ErrorTaking::Clear() {
  current_.number = 0;
  current_.detail = {};
  cause_.reset();
}

}  // namespace dalvecor
