#include "tally/dalvecor_program.h"

#include <new>
#include <string>

#include "runtime/control/control.h"
#include "runtime/control/screen.h"
#include "runtime/control/start_up.h"
#include "runtime/files/run_lock.h"
#include "runtime/files/run_note.h"
#include "runtime/files/text_file.h"
#include "tally/diagnostics.h"
#include "tally/history_format.h"
#include "tally/program_listing.h"
#include "tally/program_services.h"
#include "tally/program_state.h"

namespace dalvecor {
namespace {

// The program has no bound on the statements a run takes. The unit tests link
// a build of it with one (tests/CMakeLists.txt), so that a wrong transfer
// fails a test at once instead of sending control round for ever.
#ifdef DALVECOR_STATEMENT_LIMIT
constexpr std::uint64_t kStatementLimit = DALVECOR_STATEMENT_LIMIT;
#else
constexpr std::uint64_t kStatementLimit = Control::kNoStatementLimit;
#endif

}  // namespace

int RunDalvecor(Host& host) {
  Screen screen(host.console);
  try {
    FloatingPointStartUp(host.process.Environment(), screen);

    Control control(screen, kModuleName, kProgramSegment);
    control.SetStatementLimit(kStatementLimit);
    TextFiles files(host.file_system, &host.process);
    RunNote run_note(host.file_system, host.console, std::string(kProgramName));
    files.KeepRunNote(run_note, Text(kHistoryFileName));
    control.AddEndAction([&files] { files.CloseAllFiles(); });
    // Once per run, not per record: a finished run survives a power loss.
    control.AddEndAction([&files] { files.SyncAppendedFiles(); });
    // The note goes only once the history is on disk; any other end, a
    // signal that waits included, takes the run's appends back first.
    control.AddEndAction([&control, &files, &run_note] {
      if (control.ending_in_failure() || files.SignalPending()) {
        run_note.TakeBack();
      } else {
        run_note.Finish();
        // Counted: a signal that comes from here on no longer ends the run.
        files.RunCounted();
      }
    });
    // The next run waits for the history to be whole on disk, and not for a
    // key press.
    RunLock run_lock(host.process, host.console);
    control.AddEndAction([&run_lock] { run_lock.Release(); });
    control.AddEndAction([&files] { files.ReleaseHeldSignals(); });

    ProgramServices services{control, files, screen, host.clock, run_lock};
    ProgramState state;
    const ProgramDiagnostics diagnostics(state);
    control.SetDescriber(&diagnostics, std::string(kProgramName));
    AddProgramListing(services, state);
    // A history that is there but refused or failing is never started afresh.
    control.PassHostFailuresBy(kRestartPath);
    return control.Run();
  } catch (const std::bad_alloc&) {
    return WriteStartUpFailure(screen, "Out of memory");
  }
}

}  // namespace dalvecor
