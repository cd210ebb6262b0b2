// Control: runs the program's labelled statements and decides, alone, where
// execution goes next.
//
// A statement is a small function. It runs to its end (control passes to the
// next statement), or it stops early: a service raised a run-time error, or it
// resumed after an error or ended the program, which never return. A branch
// statement gives its transfer back as a Flow: on to the next statement, a
// jump, a subroutine call or a return. There is one recovery point for the
// whole program; an error raised while it is off, or while a handler is
// already running, ends the program with the fatal error report. Memory
// running out (std::bad_alloc) is never taken by the recovery point: it ends
// the program at once with the fatal report of error 14. An interruption
// (RaiseInterruption: a termination signal that waits) ends the run as a
// fatal error does, with no report and no key prompt; the end actions can
// tell such ends from a normal one (ending_in_failure).
//
// Every fatal report on standard output is followed by one line on standard
// error that says what went wrong in the user's terms: "dalvecor: " and the
// text the program's describer makes of the error, its statement, the detail
// the raising service gave and the program's state. The control layer alone
// writes these lines; a statement may ask for the line of the error its
// handler is taking (DescribeHandledError), after its own message, and may
// warn of what the run goes on with (Warn), at the moment it is met.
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
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "runtime/control/error_number.h"
#include "runtime/control/exit_status.h"
#include "runtime/control/run_time_error.h"
#include "runtime/control/screen.h"

namespace dalvecor {

// A location names a labelled statement; the program chooses the numbers.
using Location = int;
inline constexpr Location kNoLocation = -1;

// Where an error was raised, as the fatal report shows it: a fixed number for
// every statement of the program, so the report names the failing statement
// from run to run, whatever the code underneath.
struct ErrorLocation {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
};

// Where a branch statement sends control: on to the next statement, to a
// location, into the subroutine at a location (the statement after the branch
// is pushed on the return stack), or back to the position on top of the
// return stack. A call finding the stack full is fatal ("Out of stack
// space"); a return finding it empty raises error 3; a location never
// labelled raises error 1.
class Flow {
 public:
  enum class Kind { kNext, kGoTo, kCall, kReturn };

  static constexpr Flow Next() { return Flow(Kind::kNext, kNoLocation); }
  static constexpr Flow GoTo(Location location) { return Flow(Kind::kGoTo, location); }
  static constexpr Flow Call(Location location) { return Flow(Kind::kCall, location); }
  static constexpr Flow Return() { return Flow(Kind::kReturn, kNoLocation); }

  Kind kind() const { return kind_; }
  Location location() const { return location_; }

 private:
  constexpr Flow(Kind kind, Location location) : kind_(kind), location_(location) {}

  Kind kind_;
  Location location_;
};

// One error as it was raised: its number, the statement it came from and what
// the raising service said of it.
struct RaisedError {
  int number = 0;
  ErrorLocation location;
  ErrorDetail detail;
};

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

// The program's part in the lines on standard error.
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

// One statement of the listing as it was built, for reading it back.
struct ListedStatement {
  ErrorLocation address;
  bool branch = false;
  std::vector<Location> labels;  // the labels that name it, in the order set
};

class Control {
 public:
  static constexpr std::size_t kDefaultReturnStackCapacity = 16;
  static constexpr std::uint64_t kNoStatementLimit = 0;

  Control(Screen& screen, std::string module_name, std::uint16_t code_segment,
          std::size_t return_stack_capacity = kDefaultReturnStackCapacity);

  // Building the program: statements in the order they run, all of them
  // before Run. A body is any callable; it is kept, moved, until the control
  // is destroyed.
  void Label(Location location);  // names the next statement
  template <StatementBody Body>
  void Statement(std::uint16_t offset, Body&& body) {
    Add(offset, false, &RunStatement<std::decay_t<Body>>, std::forward<Body>(body));
  }
  // The transfer happens after the body returns; an error the body or the
  // transfer raises is taken as in any statement.
  template <BranchBody Body>
  void Branch(std::uint16_t offset, Body&& body) {
    Add(offset, true, &RunBranch<std::decay_t<Body>>, std::forward<Body>(body));
  }
  void AddEndAction(std::function<void()> action);

  // The statements in the order built; a label set after the last statement
  // names none and is not listed.
  std::vector<ListedStatement> Listing() const;

  // At most `limit` statements run; the next one makes Run throw
  // StatementLimitPassed. kNoStatementLimit, the default, runs without one.
  void SetStatementLimit(std::uint64_t limit) {
    statement_limit_ = limit;
    allowance_ = countdown_ = limit == kNoStatementLimit ? UINT64_MAX : limit;
  }

  // Who makes the lines on standard error, and the name they begin with
  // ("dalvecor" -> "dalvecor: ..."). With none, a line is the raising
  // service's detail, when it gave one.
  void SetDescriber(const ErrorDescriber* describer, std::string program_name);

  // Runs from the first statement to an end; gives the exit status.
  int Run();

  // What the statements call.
  void SetRecoveryPoint(Location location);  // kNoLocation: none
  // A recovery point at `location` lets an error pass that a failure of the
  // host raised (ErrorDetail::host_failure): it ends the run with the fatal
  // report instead. For a handler that would take a refused or failing file
  // for a missing one. Set before Run; one location at most.
  void PassHostFailuresBy(Location location) { host_failures_pass_ = location; }
  [[noreturn]] void ResumeAt(Location location);
  // The normal end; `status` is the exit status, unless an end action fails.
  [[noreturn]] void EndProgram(int status = kExitNormal);
  // Writes the line for the error the handler is taking, when the describer
  // gives one; nothing outside a handler.
  void DescribeHandledError();
  // A line on standard error now, "dalvecor: " and `text`, and the run goes
  // on; a warning that cannot be made for want of memory is left out.
  void Warn(std::string_view text) noexcept;

  // State, for the end actions and tests.
  // The run ends other than well: a fatal report, an interruption, or an
  // end action that has failed so far.
  bool ending_in_failure() const { return ending_in_failure_; }
  bool handling() const { return handling_; }
  int current_error() const { return current_error_; }
  const ErrorDetail& current_detail() const { return current_detail_; }
  Location recovery_point() const { return recovery_point_; }
  std::size_t return_depth() const { return return_stack_.size(); }
  std::size_t set_aside_depth() const { return set_aside_stack_.size(); }
  ErrorLocation error_location() const { return error_location_; }
  // Counted while Run runs; up to date when it has returned or an end action
  // runs.
  std::uint64_t statements_run() const { return allowance_ - countdown_; }

 private:
  // A statement as it runs: the step that runs its body (and, for a branch,
  // follows the transfer) and the body itself, kept in bodies_. Two lines
  // past the last statement end the program: the first is reached by going
  // on from the last statement, the second by a transfer to a label set
  // after it.
  using Step = void (*)(void* body, Control& control);
  struct Line {
    Step step;
    void* body;
  };
  // One statement as built, for the reports and the listing.
  struct Built {
    ErrorLocation address;
    bool branch;
  };
  struct HeldBody {
    virtual ~HeldBody() = default;
  };
  template <class Body>
  struct Held final : HeldBody {
    template <class From>
    explicit Held(From&& from) : body(std::forward<From>(from)) {}
    Body body;
  };
  struct Jump {
    const Line* target;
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

  template <class Body>
  void Add(std::uint16_t offset, bool branch, Step step, Body&& body) {
    auto held = std::make_unique<Held<std::decay_t<Body>>>(std::forward<Body>(body));
    void* const callable = &held->body;
    AddLine({code_segment_, offset}, branch, Line{step, callable}, std::move(held));
  }
  void AddLine(ErrorLocation address, bool branch, Line line, std::unique_ptr<HeldBody> held);
  std::size_t StatementCount() const { return built_.size(); }
  // The statement a line runs, or the last one for a line past the end.
  std::size_t IndexOf(const Line* line) const;
  const Line* GoneOnPastEnd() const { return lines_.data() + lines_.size() - 2; }
  const Line* TransferredPastEnd() const { return GoneOnPastEnd() + 1; }
  void ResolveLabels();
  // At the count's end: throws StatementLimitPassed, unless next_ is a line
  // past the end.
  void StatementLimitReached();

  const Line* Target(Location location) const;
  // The checks and the stack work of a call or a return; give the target.
  const Line* EnterSubroutine(Location location);
  const Line* LeaveSubroutine();
  // A jump, a call or a return; going on to the next statement never comes
  // here.
  void Follow(Flow flow);
  [[gnu::noinline]] void FollowAnyOther(Flow flow);
  [[noreturn]] void Transfer(const Line* target);
  // Hands error `number` to the recovery point; false when it is fatal.
  bool TakeError(int number, ErrorDetail detail);
  void WriteFatalReport(std::string_view message);
  // The line on standard error for the error in hand; never fails.
  void WriteDiagnostic(ErrorFacts::Occasion occasion, std::optional<FatalCondition> condition,
                       bool at_end);
  void WriteLine(std::string_view text);
  void WriteWarnings();
  int NormalEnd();
  int FatalEnd();
  int InterruptedEnd();
  // Runs every end action; true when one of them raised an error.
  bool RunEndActions();
  void KeyPrompt();

  Screen& screen_;
  std::string module_name_;
  std::uint16_t code_segment_;
  std::size_t return_stack_capacity_;

  std::vector<Line> lines_;  // every statement, then the two lines past the end
  std::vector<Built> built_;
  std::vector<std::unique_ptr<HeldBody>> bodies_;
  std::vector<std::size_t> labels_;  // by location; SIZE_MAX when unset
  // The line each label names, made from labels_ when the run starts;
  // nullptr when unset. Always as long as labels_.
  std::vector<const Line*> targets_;
  struct LabelSet {
    Location location;
    std::size_t line;
  };
  std::vector<LabelSet> labels_set_;  // every Label call, in order
  std::vector<std::function<void()>> end_actions_;

  const Line* next_ = nullptr;  // the line to run next
  // The statement that ran last, kept where an error is taken, at a
  // transfer and at the end; an error raised in a statement is taken where
  // next_ was moved on from.
  const Line* running_ = nullptr;
  std::uint64_t statement_limit_ = kNoStatementLimit;
  // How many statements a run may run, and how many are left of them.
  std::uint64_t allowance_ = UINT64_MAX;
  std::uint64_t countdown_ = UINT64_MAX;
  Location recovery_point_ = kNoLocation;
  int end_status_ = kExitNormal;  // what EndProgram named
  Location host_failures_pass_ = kNoLocation;
  bool handling_ = false;
  bool ending_in_failure_ = false;
  int current_error_ = 0;
  ErrorLocation error_location_;
  ErrorDetail current_detail_;
  std::optional<RaisedError> cause_;  // what the running handler is taking
  const ErrorDescriber* describer_ = nullptr;
  std::string program_name_;
  std::vector<const Line*> return_stack_;
  std::vector<const Line*> set_aside_stack_;
};

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_CONTROL_CONTROL_H_
