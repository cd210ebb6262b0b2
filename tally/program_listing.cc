/*
 * Assembles the program from its parts in sequence, all sharing one services and state.
 */
#include "tally/program_listing.h"

#include "tally/driver.h"
#include "tally/previous_total_read.h"
#include "tally/record_append.h"
#include "tally/summation.h"

namespace dalvecor {

void AddProgramListing(ProgramServices& services, ProgramState& state) {
  AddDriver(services, state);
  AddPreviousTotalRead(services, state);
  AddSummation(services, state);
  // Must directly follow the summation, which ends without a branch and runs on into this.
  AddRecordAppend(services, state);
  AddRestartPath(services, state);
}

}  // namespace dalvecor
