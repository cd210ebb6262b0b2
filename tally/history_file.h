// The history file "DALVECOR.LOG": the frame of the tally step.
//
// The previous-total read takes the running total from the file's last item,
// a total line such as
//   03-15-1994 14:03:27     TOTAL TIME = 45 Minutes and 7 Seconds
// unless that item is the header line. When the last item is not the text's
// last line and either gives no total or ends a record cut short, the anchor
// (the last whole total line or header line, cut_record.h) stands for it;
// only when there is none, or its own parse fails, does the restart path run.
// A Ctrl-Z before the append point's window ends the run (5) before anything
// is written. Every line appended starts a line of its own. The record
// append adds three lines: 77 hyphens, "QUAV: " and the elapsed line, the
// total line. The restart path appends the header line and goes on at the
// summation; it runs once at most for one elapsed line, and never for an
// error of the summation itself.
#ifndef DALVECOR_TALLY_HISTORY_FILE_H_
#define DALVECOR_TALLY_HISTORY_FILE_H_

#include <optional>
#include <string_view>

#include "tally/machine.h"
#include "tally/program_state.h"

namespace dalvecor {

inline constexpr std::string_view kHistoryFileName = "DALVECOR.LOG";
inline constexpr std::string_view kHistoryFileRestartName = "Dalvecor.Log";
inline constexpr std::string_view kHeaderLine = "Dalvecor - Written By Varnoth";
inline constexpr std::size_t kSeparatorLength = 77;
// What a record's copy of its elapsed line begins with.
inline constexpr std::string_view kLogCopyStart = "QUAV: ";

// The total that the previous-total read's parse takes from a last item,
// none for the header line; it raises what the parse raises (5 for a
// negative length, 13 or 6 from the number reading).
//   "07-04-1995 13:05:09     TOTAL TIME = 46 Minutes and 20 Seconds" -> 46, 20
std::optional<RunningTotal> TotalOfItem(const Text& item);

// The tally step's first statements: the recovery point, then the
// previous-total read and its parse. The summation follows them.
void AddPreviousTotalRead(Machine& machine, ProgramState& state);

// The restart path's first step, for an error of the previous-total read:
// a parse that failed on the anchor standing for the last item goes back to
// the last item's own parse; a failed parse of the last item lets the anchor
// stand for it (a header line: on at the summation), unless the anchor's own
// parse failed too, which leaves what the last item's parse stored. Resumes
// there, or returns when the restart path is to go on.
void StandAnchorForFailure(Control& control, ProgramState& state);

// The record append and the return to the driver.
void AddRecordAppend(Machine& machine, ProgramState& state);

// The restart path, a location reached only through the recovery point.
void AddRestartPath(Machine& machine, ProgramState& state);

}  // namespace dalvecor

#endif  // DALVECOR_TALLY_HISTORY_FILE_H_
