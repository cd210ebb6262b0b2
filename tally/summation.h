// The summation: the tally step's middle part, which adds the elapsed
// field's minutes and seconds to the previous running total, carries one
// minute, builds the total line (total_line.h) and checks that the record
// reads back (record_check.h).
//
// Field 00:04:17 on a previous total of 40 minutes 50 seconds gives 45 and 7:
//   03-15-1994 14:03:27     TOTAL TIME = 45 Minutes and 7 Seconds
// Bytes 1 to 3 of the field (the hours) are never read. A field whose
// minutes or seconds are not two digits counts what the number reading gives
// ("0:12:34 " adds 2 and 4, "00:ab:cd" nothing, "00:-5:00" takes 5 minutes
// off) and gets a warning on standard error that says so.
//
// No recovery point is in force while it runs: an error here (13 for a field
// such as "%1") ends the run with its report, and so does error 5 from the
// record check, before anything is written.
#ifndef DALVECOR_TALLY_SUMMATION_H_
#define DALVECOR_TALLY_SUMMATION_H_

#include "tally/program_services.h"
#include "tally/program_state.h"
#include "tally/running_total.h"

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

// The summation's statements; its first one is the location kSummation.
void AddSummation(ProgramServices& services, ProgramState& state);

}  // namespace dalvecor

#endif  // DALVECOR_TALLY_SUMMATION_H_
