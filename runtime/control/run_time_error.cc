#include "runtime/control/run_time_error.h"

#include <utility>

namespace dalvecor {

// One place to break on any run-time error.
void RaiseError(int number) { throw RunTimeError{number}; }

void RaiseError(int number, ErrorDetail detail) { throw RunTimeError{number, std::move(detail)}; }

void RaiseFatal(FatalCondition condition) { throw FatalConditionRaised{condition}; }

void RaiseInterruption() { throw RunInterrupted{}; }

}  // namespace dalvecor
