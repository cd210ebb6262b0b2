// The driver: one run over the communications log.
//
// It clears the screen, reads "KENWALLO.LOG" line by line (the end test before
// every read) and calls the tally step for every line that holds "Elapsed:",
// byte for byte. Any error before the first elapsed line shows
// "Kenwallo.LOG not found" and ends the run with no report: status 0 when no
// log is there, 1 when one is there that could not be read (a directory, no
// permission, a line too long, a read that failed).
#ifndef DALVECOR_TALLY_DRIVER_H_
#define DALVECOR_TALLY_DRIVER_H_

#include "tally/program_services.h"
#include "tally/program_state.h"

namespace dalvecor {

// The driver's statements, then the not-found path.
void AddDriver(ProgramServices& services, ProgramState& state);

}  // namespace dalvecor

#endif  // DALVECOR_TALLY_DRIVER_H_
