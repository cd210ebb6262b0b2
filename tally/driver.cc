#include "tally/driver.h"

#include "runtime/control/exit_status.h"
#include "runtime/values/text_operations.h"
#include "tally/diagnostics.h"

namespace dalvecor {

void AddDriver(ProgramServices& services, ProgramState& state) {
  Control& control = services.control;

  control.Statement(0x0010, [&services] { services.screen.Clear(); });
  control.Statement(0x0020, [&state] { state.elapsed_marker = "Elapsed:"; });
  control.Statement(0x0030, [&control] { control.SetRecoveryPoint(kNotFoundPath); });
  control.Statement(0x0040, [&services] { services.files.OpenForReading("KENWALLO.LOG", 1); });
  control.Label(kScanNextLine);
  control.Branch(0x0050, [&services] {
    return services.files.AtEnd(1) != 0 ? Flow::GoTo(kScanDone) : Flow::Next();
  });
  // A first line that reached the end of the text with line feeds in it is
  // a log whose lines end in LF alone: said at once, before anything the
  // run does with that one line can go wrong.
  control.Statement(0x0060, [&services, &state] {
    services.files.ReadLineInto(1, state.current_line);
    if (++state.log_lines_read == 1 && !services.files.LineEndMet(1) &&
        HoldsBareLineFeeds(state.current_line)) {
      services.control.Warn(kLogLineFeedsWarning);
    }
  });
  // The first elapsed line takes the run lock, before the history is first
  // read; it is held to the end of the run, so a run with no elapsed line
  // never waits for another.
  control.Branch(0x0070, [&services, &state] {
    if (FindText(state.current_line, state.elapsed_marker) == 0) return Flow::Next();
    services.run_lock.Take();
    return Flow::Call(kTallyStep);
  });
  control.Branch(0x0080, [] { return Flow::GoTo(kScanNextLine); });
  control.Label(kScanDone);
  control.Statement(0x0090, [&services] { services.files.CloseFile(1); });
  control.Statement(0x00A0, [&control] { control.EndProgram(); });

  control.Label(kNotFoundPath);
  control.Statement(0x0100, [&services] {
    services.screen.WriteScreenLine("Kenwallo.LOG not found");
    // A log that is there but cannot be read: standard error says why.
    services.control.DescribeHandledError();
  });
  // Only a log that is not there is a success: one that is there and could
  // not be read to its first elapsed line has counted nothing that it holds.
  control.Statement(0x0110, [&control] {
    control.EndProgram(control.current_detail().file_missing ? kExitNormal : kExitLogUnreadable);
  });
}

}  // namespace dalvecor
