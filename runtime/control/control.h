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
// the program at once with the fatal report of error 14.
//
//   control.Label(kTallyStep);
//   control.Statement(0x0040, [&] { control.SetRecoveryPoint(kRestartPath); });
//   control.Branch(0x0050, [&] { return done ? Flow::GoTo(kScanDone) : Flow::Next(); });
//   ...
//   int status = control.Run();   // 0 normal end, 1 after a fatal report
#ifndef DALVECOR_RUNTIME_CONTROL_CONTROL_H_
#define DALVECOR_RUNTIME_CONTROL_CONTROL_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/control/error_number.h"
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

// What Run throws when more statements have run than the limit allows: no
// recovery point or end action sees it, so a transfer that sends control
// round for ever fails at once wherever Run was called.
class StatementLimitPassed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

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

  // Building the program: statements in the order they run.
  void Label(Location location);  // names the next statement
  void Statement(std::uint16_t offset, std::function<void()> body);
  // The transfer happens after the body returns; an error the body or the
  // transfer raises is taken as in any statement.
  void Branch(std::uint16_t offset, std::function<Flow()> body);
  void AddEndAction(std::function<void()> action);

  // The statements in the order built; a label set after the last statement
  // names none and is not listed.
  std::vector<ListedStatement> Listing() const;

  // At most `limit` statements run; the next one makes Run throw
  // StatementLimitPassed. kNoStatementLimit, the default, runs without one.
  void SetStatementLimit(std::uint64_t limit) { statement_limit_ = limit; }

  // Runs from the first statement to an end; gives the exit status.
  int Run();

  // What the statements call.
  void SetRecoveryPoint(Location location);  // kNoLocation: none
  [[noreturn]] void ResumeAt(Location location);
  [[noreturn]] void EndProgram();

  // State, for the end actions and tests.
  bool handling() const { return handling_; }
  int current_error() const { return current_error_; }
  Location recovery_point() const { return recovery_point_; }
  std::size_t return_depth() const { return return_stack_.size(); }
  std::size_t set_aside_depth() const { return set_aside_stack_.size(); }
  ErrorLocation error_location() const { return error_location_; }
  std::uint64_t statements_run() const { return statements_run_; }

 private:
  struct Line {
    ErrorLocation address;
    std::function<void()> body;      // a statement, or
    std::function<Flow()> branch;    // a branch statement
  };
  struct Jump {
    std::size_t target;
  };
  struct End {};

  std::size_t Target(Location location) const;
  // The checks and the stack work of a call or a return; give the target.
  std::size_t EnterSubroutine(Location location);
  std::size_t LeaveSubroutine();
  void Follow(Flow flow);
  [[noreturn]] void Transfer(std::size_t target);
  // Hands error `number` to the recovery point; false when it is fatal.
  bool TakeError(int number);
  void WriteFatalReport(std::string_view message);
  int NormalEnd();
  int FatalEnd();
  // Runs every end action; true when one of them raised an error.
  bool RunEndActions();
  void KeyPrompt();

  Screen& screen_;
  std::string module_name_;
  std::uint16_t code_segment_;
  std::size_t return_stack_capacity_;

  std::vector<Line> lines_;
  std::vector<std::size_t> labels_;  // by location; SIZE_MAX when unset
  struct LabelSet {
    Location location;
    std::size_t line;
  };
  std::vector<LabelSet> labels_set_;  // every Label call, in order
  std::vector<std::function<void()>> end_actions_;

  std::size_t next_ = 0;  // the statement to run next
  std::size_t running_ = 0;
  std::uint64_t statement_limit_ = kNoStatementLimit;
  std::uint64_t statements_run_ = 0;
  Location recovery_point_ = kNoLocation;
  bool handling_ = false;
  int current_error_ = 0;
  ErrorLocation error_location_;
  std::vector<std::size_t> return_stack_;
  std::vector<std::size_t> set_aside_stack_;
};

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_CONTROL_CONTROL_H_
