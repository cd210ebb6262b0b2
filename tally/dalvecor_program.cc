#include "tally/dalvecor_program.h"

#include <new>

#include "runtime/control/control.h"
#include "runtime/files/run_lock.h"
#include "runtime/control/screen.h"
#include "runtime/control/start_up.h"
#include "runtime/files/text_file.h"
#include "tally/driver.h"
#include "tally/history_file.h"
#include "tally/machine.h"
#include "tally/program_state.h"
#include "tally/time_tally.h"

namespace dalvecor {

int RunDalvecor(Host& host, HistoryReading reading, const LastItemWatch& watch) {
  Screen screen(host.console);
  try {
    FloatingPointStartUp(host.process.Environment(), screen);

    Control control(host.console, screen, kModuleName, kProgramSegment);
    TextFiles files(host.file_system, &host.process);
    control.AddEndAction([&files] { files.CloseAllFiles(); });
    // Once per run, not per record: a finished run survives a power loss.
    control.AddEndAction([&files] { files.SyncAppendedFiles(); });
    // The next run waits for the history to be whole on disk, and not for a
    // key press.
    RunLock run_lock(host.process, host.console);
    control.AddEndAction([&run_lock] { run_lock.Release(); });

    Machine machine{control,  files,   screen, host.console, host.clock,
                    run_lock, reading, watch};
    ProgramState state;
    // One flat listing: the driver and its not-found path, then the tally
    // step with the summation in its middle, then the restart path.
    AddDriver(machine, state);
    AddPreviousTotalRead(machine, state);
    AddSummation(machine, state);
    AddRecordAppend(machine, state);
    AddRestartPath(machine, state);
    return control.Run();
  } catch (const std::bad_alloc&) {
    return WriteStartUpFailure(screen, "Out of memory");
  }
}

}  // namespace dalvecor
