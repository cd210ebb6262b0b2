// The record check: whether a record this program is about to append reads
// back, for a later run's item reader, to the total its total line shows.
// A record that did not would leave every later run stuck on it, so the
// summation raises 5 for one before anything is written.
//
// Its two ways, for the record of an elapsed line (its log-copy line
// "QUAV: " and the line) and a total line. RecordReadsBack reads the record
// as a later run's item reader would: true when no quote is left open and
// the last item is the total line or parses to its total ("Elapsed:,\n"
// reads back: its LF before the CR ends no item). It raises 5 for an item
// of the longest text, and what the parse of a last item raises.
// RecordSurelyReadsBack answers without reading, from lines with no control
// byte, comma or quote and a total line with no space at either end: true
// only when the reading would give true, false when it cannot tell.
//   "Elapsed: 00:04:17", a total line       -> reads back
//   "Call x, \"open Elapsed: 00:01:00"      -> the quote stays open: refused
#ifndef DALVECOR_TALLY_RECORD_CHECK_H_
#define DALVECOR_TALLY_RECORD_CHECK_H_

#include <string_view>

namespace dalvecor {

bool RecordReadsBack(std::string_view line, std::string_view total_line);
bool RecordSurelyReadsBack(std::string_view line, std::string_view total_line);

// The check as the summation makes it: 5 for a log-copy line longer than
// the longest text, or a record that does not read back; the quick way
// first, the reading only when it cannot tell.
void CheckRecordReadsBack(std::string_view line, std::string_view total_line);

}  // namespace dalvecor

#endif  // DALVECOR_TALLY_RECORD_CHECK_H_
