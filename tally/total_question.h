// The two questions a user asks of the history without adding to it: what
// the running total is now (--total, here) and whether the history is sound
// (--check, history_check.h). Neither takes the run lock, creates a file,
// writes to one or clears the screen.
//
// AnswerTotal prints the total that the next elapsed line would start from,
// under the previous-total read's own rules (the last item, the header
// line's reset, the anchor standing for a tail passed over), with the
// numbers as the total line writes them but for the blank of the sign
// column:
//   history ending "... TOTAL TIME = 45 Minutes and 42 Seconds\r\n"
//     -> "45 Minutes and 42 Seconds\n", status 0
//   no history, or one ending in its header line -> "0 Minutes and 0 Seconds\n"
//   a history the next run could not read (spaces after the last line end,
//   a refused opening) -> the fatal report, the reason on standard error, 1
//   an answer that standard output lost -> 1
#ifndef DALVECOR_TALLY_TOTAL_QUESTION_H_
#define DALVECOR_TALLY_TOTAL_QUESTION_H_

#include <string>
#include <string_view>

#include "runtime/files/taken_back_view.h"
#include "tally/dalvecor_program.h"
#include "tally/program_state.h"

namespace dalvecor {

// The answer's line ends in `line_end`: the host's text line end, "\r\n" for
// the Windows program.
int AnswerTotal(Host& host, std::string_view line_end);

// The history as the next run will find it, for reading only: a run that
// did not finish, whose note stands, is taken back in the view (and standard
// error says so once), but the note stays and the file is not cut.
//   DALVECOR.RUN noting 400 bytes of a DALVECOR.LOG of 500 -> its 400 bytes,
//     and "dalvecor: DALVECOR.LOG: DALVECOR.RUN notes a run that has not
//     finished (one under way now, or one cut off); this answer leaves out
//     what that run appended, as the next run takes it back"
TakenBackView HistoryAsTheNextRunFindsIt(Host& host);

// A number as the total line writes it, without the sign column's blank:
//   45 -> "45"   -7 -> "-7"   .5 -> ".5"
std::string NumberText(float value);
// "45 Minutes and 42 Seconds"
std::string TotalAnswerText(const RunningTotal& total);
// The short form of the check's lines, seconds in two digits when whole:
//   45, 7 -> "45:07"   250, 59 -> "250:59"   0, 0 -> "0:00"
std::string ShortTotalText(const RunningTotal& total);

}  // namespace dalvecor

#endif  // DALVECOR_TALLY_TOTAL_QUESTION_H_
