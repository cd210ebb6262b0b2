#include "tally/summation.h"

#include <optional>
#include <string>

#include "runtime/values/parse_number.h"
#include "runtime/values/single_arithmetic.h"
#include "runtime/values/text_operations.h"
#include "tally/diagnostics.h"
#include "tally/record_check.h"
#include "tally/total_line.h"

namespace dalvecor {

float FieldSeconds(const Text& elapsed_field) {
  return StoreSingle(ParseNumber(TailView(elapsed_field, 2)));
}

float FieldMinutes(const Text& elapsed_field) {
  return StoreSingle(ParseNumber(SliceView(elapsed_field, 4, 2)));
}

// One carry only: 120 seconds or more stay above 59 after it.
void CarryOnce(RunningTotal& total) {
  if (GreaterThan(total.seconds, 59)) {
    total.minutes = StoreSingle(AddSingles(total.minutes, 1));
    total.seconds = StoreSingle(SubtractSingles(total.seconds, 60));
  }
}

RunningTotal AddElapsedField(const RunningTotal& previous, const Text& elapsed_field) {
  const float seconds = FieldSeconds(elapsed_field);
  const float minutes = FieldMinutes(elapsed_field);
  RunningTotal total;
  total.minutes = StoreSingle(AddSingles(previous.minutes, minutes));
  total.seconds = StoreSingle(AddSingles(previous.seconds, seconds));
  CarryOnce(total);
  return total;
}

void AddSummation(ProgramServices& services, ProgramState& state) {
  Control& control = services.control;

  // An error in the summation would meet the restart path only to come back
  // here and fail the same way: it ends the run at once with its report.
  control.Label(kSummation);
  // Past the parse no anchor stands in for the last item any more.
  control.Statement(0x02F0, [&control, &state] {
    control.SetRecoveryPoint(kNoLocation);
    state.anchor_use = ProgramState::AnchorUse::kNone;
  });
  // The field is kept in the variable's own buffer, and its two numbers are
  // read where they stand in it.
  control.Statement(0x0300,
                    [&state] { state.elapsed_field.assign(TailView(state.current_line, 8)); });
  control.Statement(0x0310, [&state] { state.field_seconds = FieldSeconds(state.elapsed_field); });
  control.Statement(0x0320, [&state] { state.field_minutes = FieldMinutes(state.elapsed_field); });
  // A field whose minutes or seconds are not two digits still counts what
  // the number reading made of them; the user is told what that was, once
  // for each elapsed line.
  control.Statement(0x0328, [&control, &state] {
    if (state.field_checked_line == state.log_lines_read) return;
    state.field_checked_line = state.log_lines_read;
    if (const std::optional<std::string> warning = ElapsedFieldWarning(state)) {
      control.Warn(*warning);
    }
  });
  control.Statement(0x0330, [&state] {
    state.new_total.minutes =
        StoreSingle(AddSingles(state.previous_total.minutes, state.field_minutes));
  });
  control.Statement(0x0340, [&state] {
    state.new_total.seconds =
        StoreSingle(AddSingles(state.previous_total.seconds, state.field_seconds));
  });
  control.Statement(0x0350, [&state] { CarryOnce(state.new_total); });
  control.Statement(0x0360, [&services, &state] {
    MakeTotalLine(services.clock, state.new_total, state.total_line, state.made_total_line);
  });
  // Never write a record that this program could not read back: the
  // history would be stuck on it for every later run.
  control.Statement(0x0370,
                    [&state] { CheckRecordReadsBack(state.current_line, state.total_line); });
  // The record append's errors go to the restart path again, unless it has
  // already run for this elapsed line.
  control.Statement(0x0380, [&control, &state] {
    control.SetRecoveryPoint(state.restarted ? kNoLocation : kRestartPath);
  });
}

}  // namespace dalvecor
