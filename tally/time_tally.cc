#include "tally/time_tally.h"

#include "runtime/values/date_time_text.h"
#include "runtime/values/format_single.h"
#include "runtime/values/parse_number.h"
#include "runtime/control/run_time_error.h"
#include "runtime/values/single_arithmetic.h"
#include "runtime/files/text_file.h"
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
  const std::string record = std::string(kSeparatorLength, '-') + "\r\n" + log_copy + "\r\n" +
                             total_line + "\r\n";
  const ItemsRead read = ReadItemsOf(record);
  return !read.quote_open && read.last_item == total_line &&
         read.last_item_start == record.size() - total_line.size() - 2;
}

}  // namespace

void AddSummation(Machine& m, ProgramState& s) {
  Control& c = m.control;

  // An error in the summation would meet the restart path only to come back
  // here and fail the same way: it ends the run at once with its report.
  c.Label(kSummation);
  c.Statement(0x02F0, [&c] { c.SetRecoveryPoint(kNoLocation); });
  c.Statement(0x0300, [&s] { s.elapsed_field = TailText(s.current_line, 8); });
  c.Statement(0x0310, [&s] {
    s.field_seconds = StoreSingle(ParseNumber(TailText(s.elapsed_field, 2)));
  });
  c.Statement(0x0320, [&s] {
    s.field_minutes = StoreSingle(ParseNumber(SliceText(s.elapsed_field, 4, 2)));
  });
  c.Statement(0x0330, [&s] {
    s.new_total.minutes = StoreSingle(AddSingles(s.previous_total.minutes, s.field_minutes));
  });
  c.Statement(0x0340, [&s] {
    s.new_total.seconds = StoreSingle(AddSingles(s.previous_total.seconds, s.field_seconds));
  });
  // One carry only: 120 seconds or more stay above 59 after it.
  c.Statement(0x0350, [&s] {
    if (GreaterThan(s.new_total.seconds, 59)) {
      s.new_total.minutes = StoreSingle(AddSingles(s.new_total.minutes, 1));
      s.new_total.seconds = StoreSingle(SubtractSingles(s.new_total.seconds, 60));
    }
  });
  c.Statement(0x0360, [&m, &s] {
    Text line = DateText(m.clock);
    line = JoinText(line, " ");
    line = JoinText(line, TimeText(m.clock));
    line = JoinText(line, "     TOTAL TIME =");
    line = JoinText(line, FormatSingle(s.new_total.minutes));
    line = JoinText(line, " Minutes and");
    line = JoinText(line, FormatSingle(s.new_total.seconds));
    line = JoinText(line, " Seconds");
    s.total_line = line;
  });
  // Never write a record that this program could not read back: the
  // history would be stuck on it for every later run.
  c.Statement(0x0370, [&s] {
    if (s.current_line.size() > kMaxTextLength - kLogCopyStart.size()) {
      RaiseError(kIllegalFunctionCall);
    }
    if (!ReadsBack(Text(kLogCopyStart) + s.current_line, s.total_line)) {
      RaiseError(kIllegalFunctionCall);
    }
  });
  // The record append's errors go to the restart path again, unless it has
  // already run for this elapsed line.
  c.Statement(0x0380, [&c, &s] { c.SetRecoveryPoint(s.restarted ? kNoLocation : kRestartPath); });
}

}  // namespace dalvecor
