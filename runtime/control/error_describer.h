// ErrorDescriber: the program's part in the lines on standard error.
//
// Every fatal report on standard output is followed by one line on standard
// error that says what went wrong in the user's terms; the control layer
// writes it, "dalvecor: " and what the describer makes of the facts below. An
// empty text writes no line.
//
//   {kFatal, 53 at 1000:0500, "DALVECOR.LOG: cannot open for appending: ..."}
//     -> "DALVECOR.LOG: cannot open for appending: ..."
#ifndef DALVECOR_RUNTIME_CONTROL_ERROR_DESCRIBER_H_
#define DALVECOR_RUNTIME_CONTROL_ERROR_DESCRIBER_H_

#include <optional>
#include <string>
#include <vector>

#include "runtime/control/error_number.h"
#include "runtime/control/run_time_error.h"

namespace dalvecor {

// What a describer is asked about.
struct ErrorFacts {
  enum class Occasion {
    kFatal,    // the error ends the run: its fatal report has just been written
    kHandled,  // the recovery point took it, and its handler asks for the line
  };
  Occasion occasion = Occasion::kFatal;
  const RaisedError& error;
  // Set when a fatal condition, not a numbered error, ends the run.
  std::optional<FatalCondition> condition = std::nullopt;
  // The error that sent control to the recovery point, when the handler it
  // started was running as this one came; else none.
  const RaisedError* cause = nullptr;
  // An end action raised it, after the statements had run.
  bool at_end = false;
};

class ErrorDescriber {
 public:
  virtual ~ErrorDescriber() = default;
  // The line's text without the program's name before it or the line end
  // after it; empty: no line.
  virtual std::string Describe(const ErrorFacts& facts) const = 0;
  // What the run has to warn of, asked once at its end, whatever the end;
  // a warning that can be given when its cause is met goes by Control::Warn.
  virtual std::vector<std::string> Warnings() const { return {}; }
};

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_CONTROL_ERROR_DESCRIBER_H_
