// Control: runs the program's labelled statements and decides, alone, where
// execution goes next. The facade the program calls; its rooms are the
// statement table (statement_table.h), error taking with the recovery point
// (error_taking.h) and the reports and ends of a run (end_of_run.h).
//
// A statement is a small function. It runs to its end (control passes to the
// next statement), or it stops early: a service raised a run-time error, or it
// resumed after an error or ended the program, which never return. A branch
// statement gives its transfer back as a Flow (flow.h). There is one recovery
// point for the whole program; an error raised while it is off, or while a
// handler is already running, ends the program with the fatal error report.
// Memory running out (std::bad_alloc) is never taken by the recovery point:
// it ends the program at once with the fatal report of error 14. An
// interruption (RaiseInterruption: a termination signal that waits) ends the
// run as a fatal error does, with no report and no key prompt; the end
// actions can tell such ends from a normal one (ending_in_failure).
//
// Every fatal report on standard output is followed by one line on standard
// error that says what went wrong in the user's terms (error_describer.h). A
// statement may ask for the line of the error its handler is taking
// (DescribeHandledError), after its own message, and may warn of what the run
// goes on with (Warn), at the moment it is met.
//
//   control.Label(kTallyStep);
//   control.Statement(0x0040, [&] { control.SetRecoveryPoint(kRestartPath); });
//   control.Branch(0x0050, [&] { return done ? Flow::GoTo(kScanDone) : Flow::Next(); });
//   ...
//   int status = control.Run();   // 0 normal end, 1 after a fatal report
//
// A normal end may name a status of its own: EndProgram(1) ends as
// EndProgram() does, with no report and no key prompt, and exits 1.
#ifndef DALVECOR_RUNTIME_CONTROL_CONTROL_H_
#define DALVECOR_RUNTIME_CONTROL_CONTROL_H_

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "runtime/control/end_of_run.h"
#include "runtime/control/error_describer.h"
#include "runtime/control/error_number.h"
#include "runtime/control/error_taking.h"
#include "runtime/control/exit_status.h"
#include "runtime/control/flow.h"
#include "runtime/control/run_time_error.h"
#include "runtime/control/screen.h"
#include "runtime/control/statement_table.h"

namespace dalvecor {

// What Run throws when more statements have run than the limit allows: no
// recovery point or end action sees it, so a transfer that sends control
// round for ever fails at once wherever Run was called.
class StatementLimitPassed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the body of a statement or of a branch statement may be: anything
// that can be called, as it is kept, with nothing; a branch's gives a Flow.
template <class Body>
using KeptBody = std::add_lvalue_reference_t<std::decay_t<Body>>;
template <class Body>
concept StatementBody = std::invocable<KeptBody<Body>>;
template <class Body>
concept BranchBody = std::convertible_to<std::invoke_result_t<KeptBody<Body>>, Flow>;

class Control {
 public:
  static constexpr std::size_t kDefaultReturnStackCapacity = 16;
  static constexpr std::uint64_t kNoStatementLimit = 0;

  Control(Screen& screen, std::string module_name, std::uint16_t code_segment,
          std::size_t return_stack_capacity = kDefaultReturnStackCapacity);

  // Building the program: statements in the order they run, all of them
  // before Run. A body is any callable; it is kept, moved, until the control
  // is destroyed.
  void Label(Location location) { table_.Label(location); }  // names the next statement
  template <StatementBody Body>
  void Statement(std::uint16_t offset, Body&& body) {
    table_.Add(offset, false, &RunStatement<std::decay_t<Body>>, std::forward<Body>(body));
  }
  // The transfer happens after the body returns; an error the body or the
  // transfer raises is taken as in any statement. A call finding the return
  // stack full is fatal ("Out of stack space"); a return finding it empty
  // raises error 3. A jump, a call or a resume to a location never labelled
  // raises error 255 ("Unprintable error") before anything moves, and the
  // recovery point takes it as it takes any run-time error.
  template <BranchBody Body>
  void Branch(std::uint16_t offset, Body&& body) {
    table_.Add(offset, true, &RunBranch<std::decay_t<Body>>, std::forward<Body>(body));
  }
  void AddEndAction(std::function<void()> action) { end_.AddEndAction(std::move(action)); }

  // The statements in the order built; a label set after the last statement
  // names none and is not listed.
  std::vector<ListedStatement> Listing() const { return table_.Listing(); }

  // At most `limit` statements run; the next one makes Run throw
  // StatementLimitPassed. kNoStatementLimit, the default, runs without one.
  void SetStatementLimit(std::uint64_t limit) {
    statement_limit_ = limit;
    allowance_ = countdown_ = limit == kNoStatementLimit ? UINT64_MAX : limit;
  }

  // Who makes the lines on standard error, and the name they begin with
  // ("dalvecor" -> "dalvecor: ..."). With none, a line is the raising
  // service's detail, when it gave one.
  void SetDescriber(const ErrorDescriber* describer, std::string program_name) {
    end_.SetDescriber(describer, std::move(program_name));
  }

  // Runs from the first statement to an end; gives the exit status.
  int Run();

  // What the statements call. kNoLocation as the recovery point: none.
  void SetRecoveryPoint(Location location) { errors_.SetRecoveryPoint(location); }
  // A recovery point at `location` lets an error pass that a failure of the
  // host raised (ErrorDetail::host_failure): it ends the run with the fatal
  // report instead. For a handler that would take a refused or failing file
  // for a missing one. Set before Run; one location at most.
  void PassHostFailuresBy(Location location) { errors_.PassHostFailuresBy(location); }
  [[noreturn]] void ResumeAt(Location location);
  // The normal end; `status` is the exit status, unless an end action fails.
  [[noreturn]] void EndProgram(int status = kExitNormal);
  // Writes the line for the error the handler is taking, when the describer
  // gives one; nothing outside a handler.
  void DescribeHandledError() { end_.DescribeHandledError(); }
  // A line on standard error now, "dalvecor: " and `text`, and the run goes
  // on; a warning that cannot be made for want of memory is left out.
  void Warn(std::string_view text) noexcept { end_.Warn(text); }

  // State, for the end actions and tests.
  // The run ends other than well: a fatal report, an interruption, or an
  // end action that has failed so far.
  bool ending_in_failure() const { return end_.ending_in_failure(); }
  bool handling() const { return errors_.handling(); }
  int current_error() const { return errors_.current().number; }
  const ErrorDetail& current_detail() const { return errors_.current().detail; }
  Location recovery_point() const { return errors_.recovery_point(); }
  std::size_t return_depth() const { return return_stack_.size(); }
  std::size_t set_aside_depth() const { return errors_.set_aside_depth(); }
  ErrorLocation error_location() const { return errors_.current().location; }
  // Counted while Run runs; up to date when it has returned or an end action
  // runs.
  std::uint64_t statements_run() const { return allowance_ - countdown_; }

 private:
  // How a statement leaves the run loop other than by going on or by an
  // error of a service.
  struct Jump {
    const StatementLine* target;
  };
  struct End {};
  struct PastEnd {};

  template <class Body>
  static void RunStatement(void* body, Control& /*control*/) {
    (*static_cast<Body*>(body))();
  }
  template <class Body>
  static void RunBranch(void* body, Control& control) {
    const Flow flow = (*static_cast<Body*>(body))();
    if (flow.kind() != Flow::Kind::kNext) control.Follow(flow);
  }
  static void RunPastEnd(void* body, Control& control);

  // At the count's end: throws StatementLimitPassed, unless next_ is a line
  // past the end.
  void StatementLimitReached();

  // The line a location names, found once for every kind of transfer; a
  // location never labelled raises error 255.
  const StatementLine* Target(Location location) const {
    const StatementLine* const target = table_.Find(location);
    if (target == nullptr) [[unlikely]]
      RaiseError(kUnprintableError);
    return target;
  }
  // The checks and the stack work of a call or a return; give the target.
  const StatementLine* EnterSubroutine(Location location);
  const StatementLine* LeaveSubroutine();
  // A jump, a call or a return; going on to the next statement never comes
  // here.
  void Follow(Flow flow);
  [[gnu::noinline]] void FollowCallOrReturn(Flow flow);
  // Hands the error raised in the statement that ran last to the recovery
  // point; false when it is fatal, after its report.
  bool TakeError(int number, ErrorDetail detail);
  ErrorLocation RunningAddress() const { return table_.AddressOf(running_); }

  StatementTable table_;
  ErrorTaking errors_;
  EndOfRun end_;
  std::size_t return_stack_capacity_;

  const StatementLine* next_ = nullptr;  // the line to run next
  // The statement that ran last, kept where an error is taken, at a
  // transfer and at the end; an error raised in a statement is taken where
  // next_ was moved on from.
  const StatementLine* running_ = nullptr;
  std::uint64_t statement_limit_ = kNoStatementLimit;
  // How many statements a run may run, and how many are left of them.
  std::uint64_t allowance_ = UINT64_MAX;
  std::uint64_t countdown_ = UINT64_MAX;
  int end_status_ = kExitNormal;  // what EndProgram named
  ReturnStack return_stack_;
};

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_CONTROL_CONTROL_H_
