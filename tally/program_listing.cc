/*
 * Assembles the program from statement groups that share one machine and state.
 */
#include "tally/program_listing.h"

#include "tally/driver.h"
#include "tally/history_file.h"
#include "tally/time_tally.h"

namespace dalvecor {

void AddProgramListing(Machine& machine, ProgramState& state) {
  AddDriver(machine, state);
  AddPreviousTotalRead(machine, state);
  // Stays ahead of the append, whose recovery point its last statement sets.
  AddSummation(machine, state);
  AddRecordAppend(machine, state);
  AddRestartPath(machine, state);
}

}  // namespace dalvecor
