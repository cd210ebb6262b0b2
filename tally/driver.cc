#include "tally/driver.h"

#include "runtime/values/text_operations.h"

namespace dalvecor {

void AddDriver(Machine& m, ProgramState& s) {
  Control& c = m.control;

  c.Statement(0x0010, [&m] {
    m.console.ClearScreen();
    m.screen.Home();
  });
  c.Statement(0x0020, [&s] { s.elapsed_marker = "Elapsed:"; });
  c.Statement(0x0030, [&c] { c.SetRecoveryPoint(kNotFoundPath); });
  c.Statement(0x0040, [&m] { m.files.OpenForReading("KENWALLO.LOG", 1); });
  c.Label(kScanNextLine);
  c.Branch(0x0050, [&m] { return m.files.AtEnd(1) != 0 ? Flow::GoTo(kScanDone) : Flow::Next(); });
  c.Statement(0x0060, [&m, &s] { s.current_line = m.files.ReadLine(1); });
  // The first elapsed line takes the run lock, before the history is first
  // read; it is held to the end of the run, so a run with no elapsed line
  // never waits for another.
  c.Branch(0x0070, [&m, &s] {
    if (FindText(s.current_line, s.elapsed_marker) == 0) return Flow::Next();
    m.run_lock.Take();
    return Flow::Call(kTallyStep);
  });
  c.Branch(0x0080, [] { return Flow::GoTo(kScanNextLine); });
  c.Label(kScanDone);
  c.Statement(0x0090, [&m] { m.files.CloseFile(1); });
  c.Statement(0x00A0, [&c] { c.EndProgram(); });

  c.Label(kNotFoundPath);
  c.Statement(0x0100, [&m] { m.screen.WriteScreenLine("Kenwallo.LOG not found"); });
  c.Statement(0x0110, [&c] { c.EndProgram(); });
}

}  // namespace dalvecor
