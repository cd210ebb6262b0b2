// EndOfRun: the fatal report, the lines on standard error, the key prompt and
// the ends of a run.
//
// A fatal error makes the error in hand, writes its report on standard output
// and its line on standard error, in that order (ReportFatal, the one way
// there). Every end runs the end actions (a failing one gets its own report
// and is run again to finish), then gives the run's warnings. The fatal end
// then shows the key prompt on a console; an interruption ends as the fatal
// end does with no report and no prompt; the normal end prompts only when an
// end action failed.
//
//   ReportFatal({53, {0x1000, 0x002A}, {}})
//     -> "\r\nFile not found in line No line number in module DALVECOR at address 1000:002A\r\n"
#ifndef DALVECOR_RUNTIME_CONTROL_END_OF_RUN_H_
#define DALVECOR_RUNTIME_CONTROL_END_OF_RUN_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/control/error_describer.h"
#include "runtime/control/error_number.h"
#include "runtime/control/error_taking.h"
#include "runtime/control/run_time_error.h"
#include "runtime/control/screen.h"

namespace dalvecor {

class EndOfRun {
 public:
  EndOfRun(Screen& screen, std::string module_name, ErrorTaking& errors);

  // Who makes the lines on standard error, and the name they begin with.
  // With none, a line is the raising service's detail, when it gave one.
  void SetDescriber(const ErrorDescriber* describer, std::string program_name);
  void AddEndAction(std::function<void()> action);

  // `error` ends the run: it becomes the error in hand, and its report and
  // its line are written. A fatal condition's report gives the condition's
  // text; `at_end`: an end action raised it. Every fatal report of a run is
  // made here.
  void ReportFatal(RaisedError error, std::optional<FatalCondition> condition = std::nullopt,
                   bool at_end = false);
  // The line of the error the handler is taking; nothing outside a handler.
  void DescribeHandledError();
  // "dalvecor: " and `text` on standard error now; left out for want of
  // memory.
  void Warn(std::string_view text) noexcept;

  // Each gives the exit status; `ending` is the statement that ended the
  // run, where a failing end action is reported.
  int NormalEnd(int status, ErrorLocation ending);
  int FatalEnd(ErrorLocation ending);
  int InterruptedEnd(ErrorLocation ending);

  bool ending_in_failure() const { return ending_in_failure_; }

 private:
  void WriteFatalReport(std::string_view message);
  // The line on standard error for the error in hand; never fails.
  void WriteDiagnostic(ErrorFacts::Occasion occasion, std::optional<FatalCondition> condition,
                       bool at_end);
  void WriteLine(std::string_view text);
  void WriteWarnings();
  // Runs every end action; true when one of them raised an error.
  bool RunEndActions(ErrorLocation ending);
  void KeyPrompt();

  Screen& screen_;
  std::string module_name_;
  ErrorTaking& errors_;
  const ErrorDescriber* describer_ = nullptr;
  std::string program_name_;
  std::vector<std::function<void()>> end_actions_;
  bool ending_in_failure_ = false;
};

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_CONTROL_END_OF_RUN_H_
