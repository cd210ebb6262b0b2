// ProgramDiagnostics: what the program says on standard error, in the user's
// terms, about an error that ends the run or that sends it to the
// not-found message; and the warnings of a run, said when they are met.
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
//
// Every line is one line, and no byte from outside moves the terminal: the
// bytes of a quoted field (from the log, from the command line) are written
// as C escapes wherever they are not printable ASCII, and a control byte
// anywhere else in a line (a host's reason) is escaped the same way. The
// field 00: ESC [2J, with a CR LF after it, is shown as "00:\033[2J\r\n".
#ifndef DALVECOR_TALLY_DIAGNOSTICS_H_
#define DALVECOR_TALLY_DIAGNOSTICS_H_

#include <optional>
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
  // What the history's end gave to warn of, said once at the end of the run.
  std::vector<std::string> Warnings() const override;

 private:
  std::string Line(const ErrorFacts& facts) const;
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

// Bytes with each byte outside 0x20-0x7E, the backslash and the double quote
// written as in a C string: \r \n \t \a \b \f \v \\ \", any other as three
// octal digits (ESC \033, 0x9B \233, NUL \000, DEL \177). Quoted puts them
// between double quotes.
//   Escaped("00:ab:cd") -> 00:ab:cd   Escaped(BEL "9") -> \a9
//   Quoted("00:ab:cd") -> "00:ab:cd"
std::string Escaped(std::string_view bytes);
std::string Quoted(std::string_view bytes);

// A text with only its control bytes (below 0x20, and DEL) escaped as Quoted
// escapes them; the backslash, the quote and bytes from 0x80 up stay as they
// are, so that a host's reason in the user's language keeps its letters.
std::string ControlBytesEscaped(std::string_view text);

// Whether a line holds a line feed and no carriage return.
bool HoldsBareLineFeeds(std::string_view line);

// Said as soon as the log's first line is read to the end of its text and
// holds line feeds, before the run does anything with it.
inline constexpr std::string_view kLogLineFeedsWarning =
    "KENWALLO.LOG: warning: it holds line feeds but no carriage return; lines end only at a "
    "carriage return, so it was read as one line";

// The warning for the current elapsed line when its field's minutes (bytes 4
// and 5) or seconds (bytes 7 and 8) are not two digits; none when both are.
// The field and what its numbers gave are the state's, after the summation
// took them:
//   line 3, "0:12:34 " -> KENWALLO.LOG line 3: warning: elapsed time "0:12:34 "
//                         is not two-digit minutes and seconds; counted as 2
//                         minutes and 4 seconds
std::optional<std::string> ElapsedFieldWarning(const ProgramState& state);

}  // namespace dalvecor

#endif  // DALVECOR_TALLY_DIAGNOSTICS_H_
