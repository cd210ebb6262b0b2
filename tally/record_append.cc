#include "tally/record_append.h"

#include "runtime/values/text_operations.h"
#include "tally/history_format.h"
#include "tally/previous_total_read.h"

namespace dalvecor {
namespace {

// A history whose text does not end in CR LF gets one before the first line
// appended for this elapsed line, so that line starts a line of its own.
void WriteOwedLineEnd(TextFiles& files, int n, ProgramState& state) {
  if (!state.line_end_owed) return;
  files.WriteLine(n, Text());
  state.line_end_owed = false;
}

}  // namespace

void AddRecordAppend(ProgramServices& services, ProgramState& state) {
  Control& control = services.control;

  control.Statement(0x0400,
                    [&services] { services.files.OpenForAppending(HistoryFileNameText(), 3); });
  control.Statement(0x0408, [&services, &state] { WriteOwedLineEnd(services.files, 3, state); });
  control.Statement(0x0410, [&services] { services.files.WriteLine(3, SeparatorText()); });
  // The copy is joined in the buffer the last record's copy used.
  control.Statement(0x0420, [&services, &state] {
    JoinTextInto(state.log_copy, kLogCopyStart, state.current_line);
    services.files.WriteLine(3, state.log_copy);
  });
  control.Statement(0x0430, [&services, &state] { services.files.WriteLine(3, state.total_line); });
  control.Statement(0x0440, [&services] { services.files.CloseFile(3); });
  // Back in the driver's loop no recovery point is in force: a failure to
  // read or close the communications log now ends the run with its own
  // report, instead of restarting a tally step that is not running.
  control.Statement(0x0450, [&control] { control.SetRecoveryPoint(kNoLocation); });
  control.Branch(0x0460, [] { return Flow::Return(); });
}

void AddRestartPath(ProgramServices& services, ProgramState& state) {
  Control& control = services.control;

  control.Label(kRestartPath);
  control.Branch(0x04F0, [&control, &state] {
    StandAnchorForFailure(control, state);
    return Flow::Next();
  });
  control.Statement(
      0x0500, [&services] { services.files.OpenForAppending(Text(kHistoryFileRestartName), 2); });
  control.Statement(0x0508, [&services, &state] { WriteOwedLineEnd(services.files, 2, state); });
  control.Statement(0x0510, [&services] { services.files.WriteLine(2, Text(kHeaderLine)); });
  control.Statement(0x0520, [&services] { services.files.CloseFile(2); });
  // The header line is written once per elapsed line: a further error before
  // this line's record is complete ends the run with the report of its real
  // cause, rather than appending header lines until the disk is full.
  control.Statement(0x0530, [&control, &state] {
    control.SetRecoveryPoint(kNoLocation);
    state.restarted = true;
  });
  control.Statement(0x0540, [&control] { control.ResumeAt(kSummation); });
}

}  // namespace dalvecor
