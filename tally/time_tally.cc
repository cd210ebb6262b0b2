#include "tally/time_tally.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "runtime/control/run_time_error.h"
#include "runtime/files/text_file.h"
#include "runtime/values/date_time_text.h"
#include "runtime/values/format_single.h"
#include "runtime/values/parse_number.h"
#include "runtime/values/single_arithmetic.h"
#include "runtime/values/text_operations.h"
#include "tally/diagnostics.h"
#include "tally/history_file.h"

namespace dalvecor {
namespace {

// The quick check looks at the elapsed line alone: the log-copy start never
// holds a byte it looks for.
static_assert(std::ranges::none_of(kLogCopyStart, [](char byte) {
  return static_cast<unsigned char>(byte) < 0x20 || byte == ',' || byte == '"';
}));

// A byte that could end an item (CR, LF, comma, the Ctrl-Z that ends the
// text), be dropped (NUL, LF) or open a quoted item, or a tab: each is left
// to the reading.
bool HoldsItemBreak(std::string_view bytes) { return AnyControlByteOr(bytes, ',', '"'); }

// An item of the longest text or more would stop the read with error 5.
bool FitsAnItem(std::size_t length) { return length < kMaxTextLength; }

}  // namespace

bool RecordReadsBack(std::string_view line, std::string_view total_line) {
  std::string record;
  record.reserve(kSeparatorLength + kLogCopyStart.size() + line.size() + total_line.size() + 6);
  record.append(kSeparatorLength, '-').append("\r\n");
  record.append(kLogCopyStart).append(line).append("\r\n");
  record.append(total_line).append("\r\n");
  const ItemsRead read = ReadItemsOf(record);
  // A quote left open would swallow the next record: the reader must be
  // back in step at the record's end.
  if (read.quote_open) return false;
  if (read.last_item == total_line) return true;
  const std::optional<RunningTotal> read_back = TotalOfItem(read.last_item);
  const std::optional<RunningTotal> written = TotalOfItem(Text(total_line));
  return read_back && written && read_back->minutes == written->minutes &&
         read_back->seconds == written->seconds;
}

// With no byte that ends, opens or drops anything, each of the record's lines
// is one unquoted item that its CR LF ends, the total line last, kept whole
// when no space stands at either end of it.
bool RecordSurelyReadsBack(std::string_view line, std::string_view total_line) {
  return FitsAnItem(kLogCopyStart.size() + line.size()) && FitsAnItem(total_line.size()) &&
         !total_line.empty() && total_line.front() != ' ' && total_line.back() != ' ' &&
         !HoldsItemBreak(line) && !HoldsItemBreak(total_line);
}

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

std::size_t PutTotalText(const RunningTotal& total, char* out) {
  char* at = out;
  const auto put = [&at](std::string_view bytes) {
    std::memcpy(at, bytes.data(), bytes.size());
    at += bytes.size();
  };
  put(kTotalTime);
  at += FormatSingleInto(total.minutes, at);
  put(kMinutesAnd);
  at += FormatSingleInto(total.seconds, at);
  put(kSeconds);
  return static_cast<std::size_t>(at - out);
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

void AddSummation(Machine& machine, ProgramState& state) {
  Control& control = machine.control;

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
  // Built in one buffer: the line is under 90 bytes (a number's text is 13
  // bytes at most), far from the longest text, so no join along the way can
  // fail. The date and the time still read the clock apart, date first.
  control.Statement(0x0360, [&machine, &state] {
    char line[kDateTextLength + 1 + kTimeTextLength + kLongestTotalText];
    char* at = line;
    PutDateText(machine.clock, at);
    at += kDateTextLength;
    *at++ = ' ';
    PutTimeText(machine.clock, at);
    at += kTimeTextLength;
    at += PutTotalText(state.new_total, at);
    state.total_line.assign(line, static_cast<std::size_t>(at - line));
  });
  // Never write a record that this program could not read back: the
  // history would be stuck on it for every later run.
  control.Statement(0x0370, [&state] {
    if (state.current_line.size() > kMaxTextLength - kLogCopyStart.size()) {
      RaiseError(kIllegalFunctionCall);
    }
    if (!RecordSurelyReadsBack(state.current_line, state.total_line) &&
        !RecordReadsBack(state.current_line, state.total_line)) {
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
