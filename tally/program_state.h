// The program-wide variables of the tally and the locations it names.
//
// Every text starts empty and every number at zero; the first elapsed line of
// a run relies on that for its previous running total.
#ifndef DALVECOR_TALLY_PROGRAM_STATE_H_
#define DALVECOR_TALLY_PROGRAM_STATE_H_

#include "runtime/control/control.h"
#include "runtime/values/text.h"
#include "tally/history_end.h"
#include "tally/running_total.h"

namespace dalvecor {

struct ProgramState {
  // The driver's.
  Text elapsed_marker;
  Text current_line;
  // Lines of the log read so far: the current line's number, for the lines
  // on standard error.
  int log_lines_read = 0;

  // The previous-total read's and the restart path's.
  Text last_item;
  RunningTotal previous_total;
  float minutes_start = 0;
  float minutes_end = 0;
  float seconds_start = 0;
  float seconds_end = 0;
  // The last item is the total line the summation made last, as the parse
  // found at its first position: the rest of the parse takes what was known
  // of that line as it was made. The parse's later statements are reached
  // only from its first.
  bool last_item_made = false;
  // What the end of the history's text said at this elapsed line's read,
  // and the bytes of the look back it came from (kept between elapsed lines
  // only so that their memory serves the next look).
  HistoryEnd history_end;
  TextTail history_tail;
  // The history's text is not empty and does not end in CR LF: the next line
  // appended for this elapsed line, header or separator, owes one first.
  bool line_end_owed = false;
  // Whether the anchor may stand, or stands, for a last item that gives no
  // total; the item and the values in hand before the read, to go back to.
  enum class AnchorUse { kNone, kIfParseFails, kStanding, kStandingAfterFailure };
  AnchorUse anchor_use = AnchorUse::kNone;
  Text item_passed_over;
  RunningTotal total_before_read;
  RunningTotal total_after_failed_parse;
  // The first time this run an anchor stood for the last item: how many
  // bytes after it were passed over, and whether it was the header line.
  bool passed_over = false;
  std::size_t bytes_passed_over = 0;
  bool passed_over_to_header = false;
  // A history whose line ends were converted to LF alone was read.
  bool history_lf_line_ends = false;
  // The restart path ran for this elapsed line; it runs once at most.
  bool restarted = false;

  // The summation's.
  Text elapsed_field;
  float field_minutes = 0;
  float field_seconds = 0;
  // The log line whose field was last looked at for the warning: a summation
  // that runs again after the restart path warns no more.
  int field_checked_line = 0;
  RunningTotal new_total;
  Text total_line;
  // What the next read's parse will find in the total line last made.
  MadeTotalLine made_total_line;

  // The record append's: "QUAV: " and the elapsed line.
  Text log_copy;
};

// The labelled statements control can be sent to.
enum ProgramLocation : Location {
  kNotFoundPath,
  kTallyStep,
  kSummation,
  kRestartPath,
  kScanNextLine,
  kScanDone,
  kReadNextItem,
  kReadDone,
  kCloseHistory,
  kParse,
};

// The code segment that every error location of the program names; each
// statement's offset is fixed in its listing.
inline constexpr std::uint16_t kProgramSegment = 0x1000;

}  // namespace dalvecor

#endif  // DALVECOR_TALLY_PROGRAM_STATE_H_
