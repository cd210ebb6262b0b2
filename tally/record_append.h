// The record append: the tally step's last part, after the summation, which
// appends the elapsed line's record to the history, three lines each ended
// by CR LF (the separator, "QUAV: " and the elapsed line, the total line;
// history_format.h), and returns to the driver. Every line appended starts a
// line of its own: a line end the history's text owes comes first.
//
// The restart path, reached only through the recovery point when the
// previous-total read or the record append fails: unless the anchor can
// stand for the last item (previous_total_read.h), it appends the header
// line and goes on at the summation from the values in hand. It runs once at
// most for one elapsed line, and never for an error of the summation itself.
#ifndef DALVECOR_TALLY_RECORD_APPEND_H_
#define DALVECOR_TALLY_RECORD_APPEND_H_

#include "tally/program_services.h"
#include "tally/program_state.h"

namespace dalvecor {

// The record append and the return to the driver.
void AddRecordAppend(ProgramServices& services, ProgramState& state);

// The restart path, the location kRestartPath.
void AddRestartPath(ProgramServices& services, ProgramState& state);

}  // namespace dalvecor

#endif  // DALVECOR_TALLY_RECORD_APPEND_H_
