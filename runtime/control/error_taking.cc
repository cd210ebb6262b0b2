#include "runtime/control/error_taking.h"

#include <new>
#include <utility>

namespace dalvecor {

void ErrorTaking::Take(RaisedError error, ReturnStack& stack) {
  Hold(std::move(error));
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
