#include "tally/time_tally.h"

#include "runtime/control/run_time_error.h"
#include "runtime/files/text_file.h"
#include "runtime/values/date_time_text.h"
#include "runtime/values/format_single.h"
#include "runtime/values/parse_number.h"
#include "runtime/values/single_arithmetic.h"
#include "runtime/values/text_operations.h"
#include "tally/history_file.h"

namespace dalvecor {
namespace {

constexpr std::string_view kLogCopyStart = "QUAV: ";

// Whether the record, read back by a later run's item reader from its line
// start, ends on its own total line: an item of the longest text or more
// would stop that read with error 5, and a quote that nothing closes would
// make every later last item run from it to the end of the file.
bool ReadsBack(const Text& log_copy, const Text& total_line) {
  std::string record;
  record.reserve(kSeparatorLength + log_copy.size() + total_line.size() + 6);
  record.append(kSeparatorLength, '-').append("\r\n");
  record.append(log_copy).append("\r\n").append(total_line).append("\r\n");
  const ItemsRead read = ReadItemsOf(record);
  return !read.quote_open && read.last_item == total_line &&
         read.last_item_start == record.size() - total_line.size() - 2;
}

}  // namespace

void AddSummation(Machine& machine, ProgramState& state) {
  Control& control = machine.control;

  // An error in the summation would meet the restart path only to come back
  // here and fail the same way: it ends the run at once with its report.
  control.Label(kSummation);
  control.Statement(0x02F0, [&control] { control.SetRecoveryPoint(kNoLocation); });
  control.Statement(0x0300, [&state] { state.elapsed_field = TailText(state.current_line, 8); });
  control.Statement(0x0310, [&state] {
    state.field_seconds = StoreSingle(ParseNumber(TailText(state.elapsed_field, 2)));
  });
  control.Statement(0x0320, [&state] {
    state.field_minutes = StoreSingle(ParseNumber(SliceText(state.elapsed_field, 4, 2)));
  });
  control.Statement(0x0330, [&state] {
    state.new_total.minutes =
        StoreSingle(AddSingles(state.previous_total.minutes, state.field_minutes));
  });
  control.Statement(0x0340, [&state] {
    state.new_total.seconds =
        StoreSingle(AddSingles(state.previous_total.seconds, state.field_seconds));
  });
  // One carry only: 120 seconds or more stay above 59 after it.
  control.Statement(0x0350, [&state] {
    if (GreaterThan(state.new_total.seconds, 59)) {
      state.new_total.minutes = StoreSingle(AddSingles(state.new_total.minutes, 1));
      state.new_total.seconds = StoreSingle(SubtractSingles(state.new_total.seconds, 60));
    }
  });
  // Built in one buffer: the line is under 90 bytes (a number's text is 13
  // bytes at most), far from the longest text, so no join along the way can fail.
  // The date and the time still read the clock apart, date first.
  control.Statement(0x0360, [&machine, &state] {
    Text line;
    line.reserve(96);
    AppendDateText(line, machine.clock);
    line += ' ';
    AppendTimeText(line, machine.clock);
    line += "     TOTAL TIME =";
    line += FormatSingle(state.new_total.minutes);
    line += " Minutes and";
    line += FormatSingle(state.new_total.seconds);
    line += " Seconds";
    state.total_line.swap(line);
  });
  // Never write a record that this program could not read back: the
  // history would be stuck on it for every later run.
  control.Statement(0x0370, [&state] {
    if (state.current_line.size() > kMaxTextLength - kLogCopyStart.size()) {
      RaiseError(kIllegalFunctionCall);
    }
    if (!ReadsBack(Text(kLogCopyStart) + state.current_line, state.total_line)) {
      RaiseError(kIllegalFunctionCall);
    }
  });
  // The record append's errors go to the restart path again, unless it has
  // already run for this elapsed line.
  control.Statement(0x0380, [&control, &state] {
    control.SetRecoveryPoint(state.restarted ? kNoLocation : kRestartPath);
  });
}

}  // namespace dalvecor
