// The whole program as one flat listing of statements: the driver and its
// not-found path, then the tally step (the previous-total read, the summation
// in its middle, the record append), then the restart path.
//
// Every statement's offset is what the fatal report names as the failing
// statement's address, so the offsets stay the same from version to version;
// a new statement takes an offset not used before, between its neighbours'.
#ifndef DALVECOR_TALLY_PROGRAM_LISTING_H_
#define DALVECOR_TALLY_PROGRAM_LISTING_H_

#include "tally/program_services.h"
#include "tally/program_state.h"

namespace dalvecor {

void AddProgramListing(ProgramServices& services, ProgramState& state);

}  // namespace dalvecor

#endif  // DALVECOR_TALLY_PROGRAM_LISTING_H_
