#include "tally/time_tally.h"

#include "runtime/date_time_text.h"
#include "runtime/format_single.h"
#include "runtime/parse_number.h"
#include "runtime/single_arithmetic.h"
#include "runtime/text_operations.h"

namespace dalvecor {
void AddSummation(Machine& m, ProgramState& s) {
  Control& c = m.control;

  c.Label(kSummation);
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
}

}  // namespace dalvecor
