#include "tally/total_question.h"

#include "runtime/control/control.h"
#include "runtime/control/error_number.h"
#include "runtime/control/exit_status.h"
#include "runtime/control/screen.h"
#include "runtime/files/run_lock.h"
#include "runtime/files/run_note.h"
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
void AddTotalQuestion(ProgramServices& services, ProgramState& state, std::string_view line_end) {
  Control& control = services.control;
  AddPreviousTotalRead(services, state);

  control.Label(kSummation);
  control.Statement(0x0600, [&services, &state, line_end] {
    services.screen.Write(TotalAnswerText(state.previous_total) + std::string(line_end));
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

TakenBackView HistoryAsTheNextRunFindsIt(Host& host) {
  RunNote note(host.file_system, host.console, std::string(kProgramName));
  std::optional<NotedFile> gone = note.GoneRunToTakeBack(std::string(kHistoryFileName));
  if (gone) {
    host.console.WriteStandardError(
        std::string(kProgramName) + ": " + ControlBytesEscaped(gone->entry) + ": " +
        RunNote::NoteNameFor(std::string(kHistoryFileName)) +
        " notes a run that has not finished (one under way now, or one cut off); this answer "
        "leaves out " +
        (gone->existed ? "what that run appended" : "the history that run created") +
        ", as the next run takes it back\n");
  }
  return TakenBackView(host.file_system, std::move(gone));
}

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

int AnswerTotal(Host& host, std::string_view line_end) {
  Screen screen(host.console);
  Control control(screen, kModuleName, kProgramSegment);
  TakenBackView history = HistoryAsTheNextRunFindsIt(host);
  TextFiles files(history);
  control.AddEndAction([&files] { files.CloseAllFiles(); });
  // Never taken: a question waits for no run.
  RunLock run_lock(host.process, host.console);
  ProgramServices services{control, files, screen, host.clock, run_lock};
  ProgramState state;
  const ProgramDiagnostics diagnostics(state);
  control.SetDescriber(&diagnostics, std::string(kProgramName));
  AddTotalQuestion(services, state, line_end);
  const int status = control.Run();
  // The answer is all the question is for: one that did not reach its
  // reader (a full disk, a pipe nobody reads) is a failure.
  return status == kExitNormal && host.console.StandardOutputLost() ? kExitFatalError : status;
}

}  // namespace dalvecor
