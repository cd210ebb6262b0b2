// The summation: the elapsed field's minutes and seconds added to the previous
// running total, one carry, and the total line.
//
// Field 00:04:17 on a previous total of 40 minutes 50 seconds gives 45 and 7:
//   03-15-1994 14:03:27     TOTAL TIME = 45 Minutes and 7 Seconds
// Bytes 1 to 3 of the field (the hours) are never read.
#ifndef DALVECOR_TALLY_TIME_TALLY_H_
#define DALVECOR_TALLY_TIME_TALLY_H_

#include "tally/machine.h"
#include "tally/program_state.h"

namespace dalvecor {

// The summation's statements; its first one is the location kSummation.
void AddSummation(Machine& machine, ProgramState& state);

}  // namespace dalvecor

#endif  // DALVECOR_TALLY_TIME_TALLY_H_
