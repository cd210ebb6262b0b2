#include "tally/total_question.h"

#include "runtime/control/control.h"
#include "runtime/control/error_number.h"
#include "runtime/control/screen.h"
#include "runtime/files/run_lock.h"
#include "runtime/files/text_file.h"
#include "runtime/values/format_single.h"
#include "tally/diagnostics.h"
#include "tally/previous_total_read.h"
#include "tally/program_services.h"
#include "tally/total_line.h"

namespace dalvecor {
namespace {

// The previous-total read as the tally step makes it, then, where the
// summation would start, the answer. Its restart path appends nothing: where
// the program's would write a header line and go on from the values in
// hand, this one answers with them; where the program's would meet the
// history still open after a failed read, or a refused opening, the run ends
// with that error's report.
void AddTotalQuestion(ProgramServices& services, ProgramState& state) {
  Control& control = services.control;
  AddPreviousTotalRead(services, state);

  control.Label(kSummation);
  control.Statement(0x0600, [&services, &state] {
    services.screen.Write(TotalAnswerText(state.previous_total) + "\n");
  });
  control.Statement(0x0610, [&control] { control.EndProgram(); });

  control.Label(kRestartPath);
  control.Branch(0x0620, [&control, &state] {
    StandAnchorForFailure(control, state);
    return Flow::Next();
  });
  control.Statement(0x0630, [&services, &control] {
    if (services.files.IsOpen(2)) RaiseError(kFileAlreadyOpen);
    const ErrorDetail& detail = control.current_detail();
    if (!detail.text.empty() && !detail.file_missing) RaiseError(control.current_error(), detail);
    control.ResumeAt(kSummation);
  });
}

}  // namespace

std::string NumberText(float value) {
  Text text = FormatSingle(value);
  if (!text.empty() && text.front() == ' ') text.erase(0, 1);
  return text;
}

std::string TotalAnswerText(const RunningTotal& total) {
  return NumberText(total.minutes) + std::string(kMinutesAnd) + " " + NumberText(total.seconds) +
         std::string(kSeconds);
}

std::string ShortTotalText(const RunningTotal& total) {
  std::string seconds = NumberText(total.seconds);
  if (seconds.size() == 1) seconds.insert(0, 1, '0');
  return NumberText(total.minutes) + ":" + seconds;
}

int AnswerTotal(Host& host) {
  Screen screen(host.console);
  Control control(screen, kModuleName, kProgramSegment);
  TextFiles files(host.file_system);
  control.AddEndAction([&files] { files.CloseAllFiles(); });
  // Never taken: a question waits for no run.
  RunLock run_lock(host.process, host.console);
  ProgramServices services{control, files, screen, host.clock, run_lock};
  ProgramState state;
  const ProgramDiagnostics diagnostics(state);
  control.SetDescriber(&diagnostics, std::string(kProgramName));
  AddTotalQuestion(services, state);
  return control.Run();
}

}  // namespace dalvecor
