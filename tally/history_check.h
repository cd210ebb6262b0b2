// CheckHistory (--check): reads the whole history and replays it, record by
// record, as the program would have written it: from the previous total
// line's total (zero after a header line, and at the start) and the elapsed
// field at the end of the record's log-copy line, with the summation's own
// parse, single arithmetic and carry. One line on standard output for each
// finding, naming the history's line (lines as the reader reads them, each
// ended by a CR), then one summary line:
//   DALVECOR.LOG line 9: total 45:42, want 45:07 from 40:50 + "00:04:17"
//   DALVECOR.LOG line 10: a header line resets the total, dropping 45:42
//   DALVECOR.LOG line 11: a record cut short
//   DALVECOR.LOG lines 14 to 15: not a record or header line: "junk"
//   DALVECOR.LOG: a Ctrl-Z after line 20 ends the text more than 128 bytes
//     before the end of the file; nothing behind it is ever read
//   DALVECOR.LOG: 4 records, 2 header lines, 4 findings; total now 45:42
// The header line that starts the file is no finding. Status 0 when nothing
// was found (no history at all included), 1 when anything was or when
// standard output lost the answer, and 1 with the fatal report and the
// reason on standard error for a history that cannot be read. Fields from
// the log are quoted as the diagnostics quote them (Quoted in
// diagnostics.h). The history is read as the next run will find it
// (HistoryAsTheNextRunFindsIt in total_question.h), once, in blocks,
// holding one line at a time.
#ifndef DALVECOR_TALLY_HISTORY_CHECK_H_
#define DALVECOR_TALLY_HISTORY_CHECK_H_

#include <string>
#include <string_view>

#include "tally/dalvecor_program.h"

namespace dalvecor {

// Each line of the answer ends in `line_end`: the host's text line end,
// "\r\n" for the Windows program.
int CheckHistory(Host& host, std::string_view line_end);

}  // namespace dalvecor

#endif  // DALVECOR_TALLY_HISTORY_CHECK_H_
