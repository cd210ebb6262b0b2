#include "runtime/control/run_time_error.h"

namespace dalvecor {

// One place to break on any run-time error.
void RaiseError(int number) { throw RunTimeError{number}; }

void RaiseFatal(FatalCondition condition) { throw FatalConditionRaised{condition}; }

}  // namespace dalvecor
