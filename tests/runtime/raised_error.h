// ErrorFrom: the number of the run-time error that an action raises, 0 when
// it completes; what the tests of every service check errors with.
#ifndef DALVECOR_TESTS_RUNTIME_RAISED_ERROR_H_
#define DALVECOR_TESTS_RUNTIME_RAISED_ERROR_H_

#include <utility>

#include "runtime/control/run_time_error.h"

namespace dalvecor {

template <typename Action>
int ErrorFrom(Action&& action) {
  try {
    std::forward<Action>(action)();
  } catch (const RunTimeError& error) {
    return error.number;
  }
  return 0;
}

}  // namespace dalvecor

#endif  // DALVECOR_TESTS_RUNTIME_RAISED_ERROR_H_
