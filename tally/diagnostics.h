// ProgramDiagnostics: what the program says on standard error, in the user's
// terms, about an error that ends the run or that sends it to the
// not-found message, and the warnings of a run.
//
// A refusal of the host's comes with the file services' own detail (file,
// what was being done, the host's reason), which is the line. The program's
// own errors are told by the statement that raised them and the program's
// state:
//   13 at 0x0320, line 3 "... Elapsed: 00:%1:17"
//     -> KENWALLO.LOG line 3: elapsed time "00:%1:17" is not minutes and seconds
// An error of the restart path that only follows from the error that sent
// control there (the history still open after its read failed) is told by
// that cause:
//   62 at 0x0230, then 55 at 0x0500
//     -> DALVECOR.LOG: the last line is not a total line (it ends in spaces)
// A missing log says nothing more than "Kenwallo.LOG not found" does.
#ifndef DALVECOR_TALLY_DIAGNOSTICS_H_
#define DALVECOR_TALLY_DIAGNOSTICS_H_

#include <string>
#include <string_view>
#include <vector>

#include "runtime/control/control.h"
#include "tally/program_state.h"

namespace dalvecor {

inline constexpr std::string_view kProgramName = "dalvecor";

class ProgramDiagnostics : public ErrorDescriber {
 public:
  explicit ProgramDiagnostics(const ProgramState& state) : state_(state) {}

  std::string Describe(const ErrorFacts& facts) const override;
  std::vector<std::string> Warnings() const override;

 private:
  std::string Explain(const RaisedError& error) const;

  const ProgramState& state_;
};

// The warnings and the message about the history's end, each one line:
//   DALVECOR.LOG: warning: its last 5 bytes, not a whole record, were passed
//     over; the total went on from the last whole total line before them
//   DALVECOR.LOG: warning: its lines end in a line feed alone, ...; convert it
//     back, e.g. with unix2dos DALVECOR.LOG or sed -i 's/$/\r/' DALVECOR.LOG
//   DALVECOR.LOG: a Ctrl-Z ends its text more than 128 bytes before the end of
//     the file, so a record appended could never be read back; nothing was written
std::string PassedOverWarning(const ProgramState& state);
std::string LfHistoryWarning();
std::string CtrlZBeforeAppendsMessage();

// Whether a line holds a line feed and no carriage return.
bool HoldsBareLineFeeds(std::string_view line);

}  // namespace dalvecor

#endif  // DALVECOR_TALLY_DIAGNOSTICS_H_
