#include "tally/history_file.h"

#include <optional>

#include "runtime/values/integer_arithmetic.h"
#include "runtime/values/parse_number.h"
#include "runtime/values/single_arithmetic.h"
#include "runtime/values/text_operations.h"
#include "tally/cut_record.h"

namespace dalvecor {
namespace {

// A position of the last item: where `pattern` first stands, moved by `shift`,
// as a single. 0 when the pattern is absent, so the shift alone remains.
float Position(const Text& last_item, std::string_view pattern, std::int16_t shift) {
  return Int16ToSingle(AddInt16(FindText(last_item, Text(pattern)), shift));
}

// The number that stands between two positions of the last item.
double NumberBetween(const Text& last_item, float start, float end) {
  const std::int16_t first = RoundToInt16(start);
  // The difference keeps full precision; it is not stored as a single first.
  const std::int16_t length = RoundToInt16(SubtractSingles(end, start));
  return ParseNumber(SliceText(last_item, first, length));
}

}  // namespace

void AddPreviousTotalRead(Machine& m, ProgramState& s) {
  Control& c = m.control;

  c.Label(kTallyStep);
  c.Statement(0x0200, [&c, &s] {
    c.SetRecoveryPoint(kRestartPath);
    s.restarted = false;
  });
  // Resuming, only the last item is wanted; the file is opened all the same,
  // so that every refusal comes where it always did.
  c.Statement(0x0210, [&m] {
    m.files.OpenForReading(Text(kHistoryFileName), 2,
                           m.history_reading == HistoryReading::kResume ? ReadingPass::kLastItem
                                                                        : ReadingPass::kWhole);
  });
  c.Label(kReadNextItem);
  // Read in full, the loop goes round once per item of the file, so both its
  // ends are branches; resuming, ReadItem gives the last item at once. An
  // error in the loop leaves file number 2 open, and the restart path's
  // opening then ends the run, so the item in hand after one is never used.
  c.Branch(0x0220, [&m] { return m.files.AtEnd(2) != 0 ? Flow::GoTo(kReadDone) : Flow::Next(); });
  c.Statement(0x0230, [&m, &s] { s.last_item = m.files.ReadItem(2); });
  c.Branch(0x0240, [] { return Flow::GoTo(kReadNextItem); });
  c.Label(kReadDone);
  // A last item that is neither the header line nor a whole total line: a
  // record cut short may stand after the last whole total line, and that
  // total is where the running total goes on. The look back is taken while
  // the file is still open and only on this rare path.
  c.Branch(0x0244, [&s] {
    return SameText(s.last_item, Text(kHeaderLine)) || IsWholeTotalLine(s.last_item)
               ? Flow::GoTo(kCloseHistory)
               : Flow::Next();
  });
  c.Statement(0x0248, [&m, &s] {
    const std::optional<CutRecord> cut = FindCutRecord(m.files.ReadTextTail(2, kCutRecordLookBack));
    if (!cut) return;
    s.last_item = cut->total_line;
    s.line_end_owed = cut->line_end_owed;
  });
  c.Label(kCloseHistory);
  c.Statement(0x0250, [&m, &s] {
    m.files.CloseFile(2);
    if (m.last_item_watch) m.last_item_watch(s.last_item);
  });
  c.Branch(0x0260, [&s] {
    return SameText(s.last_item, Text(kHeaderLine)) ? Flow::GoTo(kSummation) : Flow::Next();
  });
  // The parse: each position as an integer, held as a single.
  c.Statement(0x0270, [&s] { s.minutes_start = Position(s.last_item, "=", 2); });
  c.Statement(0x0280, [&s] { s.minutes_end = Position(s.last_item, "Min", -1); });
  c.Statement(0x0290, [&s] { s.seconds_start = Position(s.last_item, "and", 4); });
  c.Statement(0x02A0, [&s] { s.seconds_end = Position(s.last_item, "Sec", -1); });
  // The minutes are stored before the seconds are taken, so a failure of the
  // seconds keeps the minutes just read.
  c.Statement(0x02B0, [&s] {
    s.previous_total.minutes =
        StoreSingle(NumberBetween(s.last_item, s.minutes_start, s.minutes_end));
  });
  c.Statement(0x02C0, [&s] {
    s.previous_total.seconds =
        StoreSingle(NumberBetween(s.last_item, s.seconds_start, s.seconds_end));
  });
}

void AddRecordAppend(Machine& m, ProgramState& s) {
  Control& c = m.control;

  c.Statement(0x0400, [&m] { m.files.OpenForAppending(Text(kHistoryFileName), 3); });
  c.Statement(0x0408, [&m, &s] {
    if (!s.line_end_owed) return;
    m.files.WriteLine(3, Text());
    s.line_end_owed = false;
  });
  c.Statement(0x0410, [&m] { m.files.WriteLine(3, Text(kSeparatorLength, '-')); });
  c.Statement(0x0420, [&m, &s] { m.files.WriteLine(3, JoinText("QUAV: ", s.current_line)); });
  c.Statement(0x0430, [&m, &s] { m.files.WriteLine(3, s.total_line); });
  c.Statement(0x0440, [&m] { m.files.CloseFile(3); });
  // Back in the driver's loop no recovery point is in force: a failure to
  // read or close the communications log now ends the run with its own
  // report, instead of restarting a tally step that is not running.
  c.Statement(0x0450, [&c] { c.SetRecoveryPoint(kNoLocation); });
  c.Branch(0x0460, [] { return Flow::Return(); });
}

void AddRestartPath(Machine& m, ProgramState& s) {
  Control& c = m.control;

  c.Label(kRestartPath);
  c.Statement(0x0500, [&m] { m.files.OpenForAppending(Text(kHistoryFileRestartName), 2); });
  c.Statement(0x0508, [&m, &s] {
    if (!s.line_end_owed) return;
    m.files.WriteLine(2, Text());
    s.line_end_owed = false;
  });
  c.Statement(0x0510, [&m] { m.files.WriteLine(2, Text(kHeaderLine)); });
  c.Statement(0x0520, [&m] { m.files.CloseFile(2); });
  // The header line is written once per elapsed line: a further error before
  // this line's record is complete ends the run with the report of its real
  // cause, rather than appending header lines until the disk is full.
  c.Statement(0x0530, [&c, &s] {
    c.SetRecoveryPoint(kNoLocation);
    s.restarted = true;
  });
  c.Statement(0x0540, [&c] { c.ResumeAt(kSummation); });
}

}  // namespace dalvecor
