// The previous-total read: the tally step's first part, which takes the
// running total that this elapsed line adds to from the history's last item,
// a total line (total_line.h), unless that item is the header line, which
// leaves the values in hand. When the last item is not the text's last line
// and either gives no total or ends a record cut short, the anchor (the last
// whole total line or header line, history_end.h) stands for it; only when
// there is none, or its own parse fails, does the restart path run. A Ctrl-Z
// before the append point's window ends the run (5) before anything is
// written. The summation follows it.
#ifndef DALVECOR_TALLY_PREVIOUS_TOTAL_READ_H_
#define DALVECOR_TALLY_PREVIOUS_TOTAL_READ_H_

#include "tally/program_services.h"
#include "tally/program_state.h"

namespace dalvecor {

// The tally step's first statements: the recovery point, then the read of
// the last item, the look at the end of the text, and the parse.
void AddPreviousTotalRead(ProgramServices& services, ProgramState& state);

// The restart path's first step, for an error of the previous-total read:
// a parse that failed on the anchor standing for the last item goes back to
// the last item's own parse; a failed parse of the last item lets the anchor
// stand for it (a header line: on at the summation), unless the anchor's own
// parse failed too, which leaves what the last item's parse stored. Resumes
// there, or returns when the restart path is to go on.
void StandAnchorForFailure(Control& control, ProgramState& state);

}  // namespace dalvecor

#endif  // DALVECOR_TALLY_PREVIOUS_TOTAL_READ_H_
