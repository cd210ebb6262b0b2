// The summation: the elapsed field's minutes and seconds added to the previous
// running total, one carry, and the total line.
//
// Field 00:04:17 on a previous total of 40 minutes 50 seconds gives 45 and 7:
//   03-15-1994 14:03:27     TOTAL TIME = 45 Minutes and 7 Seconds
// Bytes 1 to 3 of the field (the hours) are never read. A field whose
// minutes or seconds are not two digits counts what the number reading gives
// ("0:12:34 " adds 2 and 4, "00:ab:cd" nothing, "00:-5:00" takes 5 minutes
// off) and gets a warning on standard error that says so.
//
// No recovery point is in force while it runs: an error here (13 for a field
// such as "%1") ends the run with its report. Last comes the record check:
// error 5, before anything is written, for a record this program could not
// read back ("QUAV: " and the line longer than 32766 bytes, a quote after a
// comma that nothing closes, as in Call x, "open Elapsed: 00:01:00, or a
// record whose last item read back gives another total than its total line).
#ifndef DALVECOR_TALLY_TIME_TALLY_H_
#define DALVECOR_TALLY_TIME_TALLY_H_

#include <cstddef>
#include <string_view>

#include "runtime/values/format_single.h"
#include "tally/machine.h"
#include "tally/program_state.h"

namespace dalvecor {

// The summation's rules, which its statements take one by one: the numbers
// of an elapsed field (bytes 4 and 5, the last two; 13 or 6 as ParseNumber
// raises), the one carry of a minute out of more than 59 seconds, and the
// whole sum of a field on a previous running total.
//   FieldMinutes("00:04:17") 4   FieldSeconds("00:04:17") 17
//   CarryOnce(44, 67) -> 45, 7   CarryOnce(1, 120) -> 2, 60
//   AddElapsedField({40, 50}, "00:04:17") -> 45, 7
float FieldSeconds(const Text& elapsed_field);
float FieldMinutes(const Text& elapsed_field);
void CarryOnce(RunningTotal& total);
RunningTotal AddElapsedField(const RunningTotal& previous, const Text& elapsed_field);

// The total line's text after the date and the time, put at `out`, which has
// room for kLongestTotalText bytes; gives its length:
//   45, 7 -> "     TOTAL TIME = 45 Minutes and 7 Seconds"
inline constexpr std::string_view kTotalTime = "     TOTAL TIME =";
inline constexpr std::string_view kMinutesAnd = " Minutes and";
inline constexpr std::string_view kSeconds = " Seconds";
inline constexpr std::size_t kLongestTotalText = kTotalTime.size() + kLongestSingleText +
                                                 kMinutesAnd.size() + kLongestSingleText +
                                                 kSeconds.size();
std::size_t PutTotalText(const RunningTotal& total, char* out);

// The summation's statements; its first one is the location kSummation.
void AddSummation(Machine& machine, ProgramState& state);

// The record check's two ways, for the record of an elapsed line (its
// log-copy line "QUAV: " and the line) and a total line. RecordReadsBack
// reads the record as a later run's item reader would: true when no quote is
// left open and the last item is the total line or parses to its total
// ("Elapsed:,\n" reads back: its LF before the CR ends no item). It raises 5
// for an item of the longest text, and what the parse of a last item raises. RecordSurelyReadsBack
// answers without reading, from lines with no control byte, comma or quote and a total line with no
// space at either end: true only when the reading would give true, false when it cannot tell.
bool RecordReadsBack(std::string_view line, std::string_view total_line);
bool RecordSurelyReadsBack(std::string_view line, std::string_view total_line);

}  // namespace dalvecor

#endif  // DALVECOR_TALLY_TIME_TALLY_H_
