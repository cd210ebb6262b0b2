// Branch statements: every kind of Flow, and the errors a transfer raises,
// with the reports they end in.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "runtime/control/control.h"
#include "runtime/control/run_time_error.h"
#include "tests/fakes/fake_console.h"
#include "tests/fakes/fatal_report.h"

namespace dalvecor {
namespace {

// The order of the values matters to the rows below: kSub (1) lies under kDone (3), and kNeverSet
// (4) is above them all. No row sets a label for kNeverSet, so a transfer to it has no target.
enum BranchLocation : Location { kTop, kSub, kHandler, kDone, kNeverSet };

// What a run leaves behind, compared as a whole. handled_error stays 0 unless the handler
// statement ran, which tells an error that was taken from a fatal one.
struct Outcome {
  int status;
  std::string trace;
  std::string output;
  int handled_error;
  bool operator==(const Outcome&) const = default;
};

// GoogleTest finds this by argument lookup and prints a readable Outcome when a row does not
// match; it has to stay in the namespace of Outcome.
std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  return out << "status " << o.status << ", trace \"" << o.trace << "\", handled "
             << o.handled_error << ", output \"" << o.output << "\"";
}

// A little program under construction; `trace_` records what ran.
class Program {
 public:
  // Keeps references, and the statements it adds capture this, so the program and all three
  // arguments must live until Run has returned.
  Program(Control& control, std::string& trace, int& handled)
      : c_(control), trace_(trace), handled_(handled) {}

  void Mark(std::uint16_t offset, char mark) {
    c_.Statement(offset, [this, mark] { trace_ += mark; });
  }
  // Marks the trace, then goes where `choose` says.
  void Transfer(std::uint16_t offset, char mark, std::function<Flow()> choose) {
    // The mark is added before choose runs, so a branch leaves its letter even when choose raises
    // an error or the transfer is then refused.
    c_.Branch(offset, [this, mark, choose] {
      trace_ += mark;
      return choose();
    });
  }
  // A handler that notes the error and ends the program; with
  // `note_set_aside`, the trace gets the depth of the return stack set aside.
  void Handler(bool note_set_aside = false) {
    c_.Label(kHandler);
    c_.Statement(0x90, [this, note_set_aside] {
      // One digit is enough, as the stack holds at most four returns.
      if (note_set_aside) trace_ += static_cast<char>('0' + c_.set_aside_depth());
      // Read before the program ends, because a normal end leaves current_error() at 0.
      handled_ = c_.current_error();
      c_.EndProgram();
    });
  }
  Control& control() { return c_; }

 private:
  Control& c_;
  std::string& trace_;
  int& handled_;
};

// Gives each row its own console and Control, with a return stack of four. The limit of 1000
// statements stops a row whose transfers go round for ever.
Outcome RunBuilt(const std::function<void(Program&)>& build) {
  fakes::FakeConsole console;
  Screen screen(console);
  Control control(screen, "DALVECOR", 0x1000, 4);
  control.SetStatementLimit(1000);
  std::string trace;
  int handled = 0;
  Program program(control, trace, handled);
  build(program);
  const int status = control.Run();
  return {status, trace, console.output, handled};
}

TEST(ControlBranchTest, EveryFlowAndTheErrorsOfTransfers) {
  struct Case {
    const char* name;
    std::function<void(Program&)> build;
    Outcome expected;
  };
  const Case cases[] = {
      {"a loop round a subroutine call, three times",
       [](Program& p) {
         // Shared ownership, since the count is used during Run, long after this building function
         // has returned.
         auto rounds = std::make_shared<int>(0);
         p.control().Label(kTop);
         p.Transfer(0x10, 'c', [] { return Flow::Call(kSub); });
         // The count becomes 1, then 2, and goes back to the top both times; at 3 the branch goes
         // on. That gives "csrt" three times, then "de".
         p.Transfer(0x20, 't',
                    [rounds] { return ++*rounds < 3 ? Flow::GoTo(kTop) : Flow::Next(); });
         // Jumps over the subroutine. Falling into it here would reach its return with an empty
         // stack.
         p.Transfer(0x30, 'd', [] { return Flow::GoTo(kDone); });
         p.control().Label(kSub);
         p.Mark(0x40, 's');
         p.Transfer(0x50, 'r', [] { return Flow::Return(); });
         p.control().Label(kDone);
         p.Mark(0x60, 'e');
       },
       {0, "csrtcsrtcsrtde", "", 0}},
      {"a return with nothing to return to, taken by the recovery point",
       [](Program& p) {
         p.control().Statement(0x10, [&p] { p.control().SetRecoveryPoint(kHandler); });
         p.Transfer(0x20, 'r', [] { return Flow::Return(); });
         // An x in the trace would show that the run went on past the failed return instead of
         // going to the handler.
         p.Mark(0x30, 'x');
         p.Handler();
       },
       {0, "r", "", kReturnWithoutGosub}},
      {"a go to a label never set, reported at the branch",
       [](Program& p) { p.Transfer(0x2C, 'g', [] { return Flow::GoTo(kNeverSet); }); },
       {1, "g", fakes::FatalReport("Unprintable error", "002C"), 0}},
      {"a go to a label below the highest set one, itself never set",
       [](Program& p) {
         // kSub is inside the range of the labels that are set, so a check against the highest
         // label alone would let this through.
         p.Transfer(0x24, 'g', [] { return Flow::GoTo(kSub); });
         p.control().Label(kDone);
         p.Mark(0x30, 'x');
       },
       {1, "g", fakes::FatalReport("Unprintable error", "0024"), 0}},
      {"a go to a location below every label",
       [](Program& p) {
         // A negative location lies under kTop, which is 0, the lowest label there is.
         p.Transfer(0x28, 'g', [] { return Flow::GoTo(-2); });
         p.control().Label(kTop);
         p.Mark(0x30, 'x');
       },
       {1, "g", fakes::FatalReport("Unprintable error", "0028"), 0}},
      {"a call to a label never set, taken by the recovery point before the stack is touched",
       [](Program& p) {
         p.control().Statement(0x10, [&p] { p.control().SetRecoveryPoint(kHandler); });
         p.Transfer(0x20, 'c', [] { return Flow::Call(kNeverSet); });
         p.Mark(0x30, 'x');
         // The 0 in "c0" shows that no return was pushed before the target was checked; a pushed
         // one would have been set aside and noted as 1.
         p.Handler(/*note_set_aside=*/true);
       },
       {0, "c0", "", kUnprintableError}},
      {"calls past the stack's capacity of four",
       [](Program& p) {
         p.control().Statement(0x10, [&p] { p.control().SetRecoveryPoint(kHandler); });
         p.control().Label(kSub);
         // The subroutine calls itself without returning. Four calls fill the stack and the fifth,
         // already marked, fails, hence five c's; the recovery point does not take this error.
         p.Transfer(0x20, 'c', [] { return Flow::Call(kSub); });
         p.Handler();
       },
       {1, "ccccc", fakes::FatalReport("Out of stack space", "0020"), 0}},
      {"an error inside the body, before any transfer",
       [](Program& p) {
         p.control().Statement(0x10, [&p] { p.control().SetRecoveryPoint(kHandler); });
         // The return type must be written out: the body has no return statement, so it would be
         // deduced as void and not fit a function giving a Flow.
         p.Transfer(0x20, 'b', []() -> Flow { RaiseError(kDiskFull); });
         p.Mark(0x30, 'x');
         p.Handler();
       },
       {0, "b", "", kDiskFull}},
      {"going on to the next statement",
       [](Program& p) {
         p.Transfer(0x10, 'n', [] { return Flow::Next(); });
         p.Mark(0x20, 'm');
       },
       {0, "nm", "", 0}},
  };
  for (const Case& row : cases) {
    // Names the row in a failure message, as all rows share one expectation.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(RunBuilt(row.build), row.expected);
  }
}

}  // namespace
}  // namespace dalvecor
