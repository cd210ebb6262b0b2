/*
 * Builds programs from statements, branches and labels in a Control, runs them against a fake
 * console, and checks the trace, the status and the output. The run takes statements in the order
 * added until a Flow, an error or a resume sends it to a label, which names the statement added
 * next. An ordinary error goes to the recovery point if one is set and no other error is being
 * handled; otherwise it is fatal, with a report and status 1. End actions run at either end, but
 * not when the statement limit stops the run.
 */
#include "runtime/control/control.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "runtime/control/run_time_error.h"
#include "tests/fakes/fake_console.h"
#include "tests/fakes/fatal_report.h"

namespace dalvecor {
namespace {

enum TestLocation : Location { kSub, kHandler, kResumeHere };

// Far more statements than any little program here runs: a transfer that
// goes wrong fails its test instead of running for ever.
constexpr std::uint64_t kStatementLimit = 1000;

// A tiny program of labelled statements; `trace_` records what ran.
class ControlTest : public ::testing::Test {
 protected:
  // The first number is the segment shown before each offset, as in the listing and in
  // "1000:002E"; the 4 is how many returns the stack holds.
  ControlTest() : screen_(console_), control_(screen_, "DALVECOR", 0x1000, 4) {
    control_.SetStatementLimit(kStatementLimit);
  }

  // The mark goes into the trace before `then` runs, so a step that raises still shows: an error
  // in step b leaves "ab". The lambda keeps copies of the mark and the function, since it runs
  // long after this call is over.
  void Step(std::uint16_t offset, std::string mark, std::function<void()> then = {}) {
    control_.Statement(offset, [this, mark, then] {
      trace_ += mark;
      if (then) then();
    });
  }
  // A branch statement: marks the trace, then goes where `flow` says.
  void Jump(std::uint16_t offset, std::string mark, Flow flow) {
    control_.Branch(offset, [this, mark, flow] {
      trace_ += mark;
      return flow;
    });
  }

  fakes::FakeConsole console_;
  Screen screen_;
  Control control_;
  std::string trace_;
};

// The trace "abshrc" reads: a sets the point, b calls, s fails, h resumes, r returns, and c runs
// only because the return address of b came back with the resume.
TEST_F(ControlTest, ErrorInSubroutineResumesWithTheCallerSetAsideNotDropped) {
  Step(0x10, "a", [&] { control_.SetRecoveryPoint(kHandler); });
  Jump(0x20, "b", Flow::Call(kSub));
  Step(0x30, "c", [&] { control_.EndProgram(); });
  control_.Label(kSub);
  Step(0x40, "s", [&] { RaiseError(kFileNotFound); });
  control_.Label(kResumeHere);
  control_.Branch(0x50, [&] {
    trace_ += "r";
    EXPECT_FALSE(control_.handling());
    EXPECT_EQ(control_.current_error(), 0);
    EXPECT_EQ(control_.return_depth(), 1u);
    return Flow::Return();
  });
  control_.Label(kHandler);
  Step(0x60, "h", [&] {
    EXPECT_TRUE(control_.handling());
    EXPECT_EQ(control_.current_error(), kFileNotFound);
    // The call made at 0x20 is not on the return stack while the handler runs; it waits in the
    // set-aside one until ResumeAt puts it back, which gives the depth of 1 seen at 0x50.
    EXPECT_EQ(control_.return_depth(), 0u);
    EXPECT_EQ(control_.set_aside_depth(), 1u);
    control_.ResumeAt(kResumeHere);
  });

  EXPECT_EQ(control_.Run(), 0);
  EXPECT_EQ(trace_, "abshrc");
  EXPECT_EQ(console_.output, "");
}

TEST_F(ControlTest, StatementStopsAtThePointOfFailure) {
  int done = 0;
  Step(0x10, "a", [&] { control_.SetRecoveryPoint(kHandler); });
  control_.Statement(0x20, [&] {
    done = 1;
    // The raise leaves the body at once: what the statement did before it stands, so `done` keeps
    // 1, and the handler runs next.
    RaiseError(kOverflow);
    done = 2;  // never reached
  });
  control_.Label(kHandler);
  Step(0x30, "h", [&] { control_.EndProgram(); });

  EXPECT_EQ(control_.Run(), 0);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(trace_, "ah");
}

TEST_F(ControlTest, ErrorWithoutRecoveryPointIsFatalWithReportByteForByte) {
  Step(0x10, "a");
  Step(0x2A, "b", [&] { RaiseError(kFileNotFound); });
  Step(0x30, "c");
  int closes = 0;
  control_.AddEndAction([&] { ++closes; });

  EXPECT_EQ(control_.Run(), 1);
  EXPECT_EQ(trace_, "ab");
  EXPECT_EQ(console_.output, fakes::FatalReport("File not found", "002A"));
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(console_.key_waits, 0);  // standard input and output are not terminals
}

// A recovery point that lets host failures pass takes every other error as
// before; one that does not, and any other point, take host failures too.
TEST(ControlHostFailureTest, OnlyThePointThatLetsThemPassLeavesHostFailuresFatal) {
  enum : Location { kPassing, kOther };
  const struct {
    const char* name;
    Location point;
    // The last value in a row's detail marks a host failure and the one before it a missing file;
    // only the former makes the passing point stand aside, so that row alone stops at "ab" with
    // status 1.
    ErrorDetail detail;
    const char* trace;
    int status;
  } rows[] = {
      {"a host failure at the passing point",
       kPassing,
       {"X: cannot read: EIO", false, true},
       "ab",
       1},
      {"a missing file at the passing point", kPassing, {"X: cannot open", true, false}, "abh", 0},
      {"an error of the program at the passing point", kPassing, {}, "abh", 0},
      {"a host failure at another point", kOther, {"X: cannot read: EIO", false, true}, "abh", 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fakes::FakeConsole console;
    Screen screen(console);
    Control control(screen, "DALVECOR", 0x1000, 4);
    control.SetStatementLimit(kStatementLimit);
    std::string trace;
    control.PassHostFailuresBy(kPassing);
    control.Statement(0x10, [&] {
      trace += "a";
      control.SetRecoveryPoint(row.point);
    });
    control.Statement(0x20, [&] {
      trace += "b";
      // Every row raises the same number, so the outcome hangs on the point and the detail alone.
      RaiseError(kDeviceIoError, row.detail);
    });
    // Both labels name the statement at 0x30, so the rows differ in which point is set and not in
    // what the handler does.
    control.Label(kPassing);
    control.Label(kOther);
    control.Statement(0x30, [&] {
      trace += "h";
      control.EndProgram();
    });
    EXPECT_EQ(control.Run(), row.status);
    EXPECT_EQ(trace, row.trace);
    EXPECT_EQ(console.output,
              row.status == 0 ? "" : fakes::FatalReport("Device I/O error", "0020"));
  }
}

TEST_F(ControlTest, SecondErrorWhileHandlingIsFatalThoughARecoveryPointIsSet) {
  Step(0x10, "a", [&] { control_.SetRecoveryPoint(kHandler); });
  Step(0x20, "b", [&] { RaiseError(kFileNotFound); });
  control_.Label(kHandler);
  // The report must give this handler's statement and not 0x20, where the first error came; an
  // offset with four letter digits also checks the upper-case form.
  Step(0xBEEF, "h", [&] { RaiseError(kFileAlreadyOpen); });

  EXPECT_EQ(control_.Run(), 1);
  EXPECT_EQ(trace_, "abh");
  EXPECT_EQ(console_.output, fakes::FatalReport("File already open", "BEEF"));
}

// The point is set at 0x30 inside the subroutine, and popping the return stack at 0x40 does not
// take it off, so the error at 0x20 still reaches the handler: "astbh".
TEST_F(ControlTest, RecoveryPointOutlivesTheSubroutineThatSetIt) {
  Jump(0x10, "a", Flow::Call(kSub));
  Step(0x20, "b", [&] { RaiseError(kDeviceIoError); });
  control_.Label(kSub);
  Step(0x30, "s", [&] { control_.SetRecoveryPoint(kHandler); });
  Jump(0x40, "t", Flow::Return());
  control_.Label(kHandler);
  Step(0x50, "h", [&] { control_.EndProgram(); });

  EXPECT_EQ(control_.Run(), 0);
  EXPECT_EQ(trace_, "astbh");
}

TEST_F(ControlTest, ReturnWithEmptyStackAndResumeWhileRunningAreOrdinaryErrors) {
  struct Case {
    std::function<void(Control&)> add_misuse;
    int error;
  };
  const Case cases[] = {
      {[](Control& c) { c.Branch(0x20, [] { return Flow::Return(); }); }, kReturnWithoutGosub},
      {[](Control& c) { c.Statement(0x20, [&c] { c.ResumeAt(kHandler); }); }, kResumeWithoutError},
  };
  for (const Case& row : cases) {
    fakes::FakeConsole console;
    Screen screen(console);
    Control control(screen, "DALVECOR", 0x1000);
    control.SetStatementLimit(kStatementLimit);
    int taken = 0;
    control.Statement(0x10, [&] { control.SetRecoveryPoint(kHandler); });
    row.add_misuse(control);
    control.Label(kHandler);
    control.Statement(0x30, [&] {
      // Read inside the handler because the number is back at 0 once EndProgram has ended the run.
      taken = control.current_error();
      control.EndProgram();
    });
    EXPECT_EQ(control.Run(), 0);
    EXPECT_EQ(taken, row.error);
    EXPECT_EQ(control.return_depth(), 0u);
  }
}

TEST_F(ControlTest, OutOfStackSpaceIsFatalEvenWithARecoveryPoint) {
  Step(0x10, "a", [&] { control_.SetRecoveryPoint(kHandler); });
  control_.Label(kSub);
  Jump(0x20, "s", Flow::Call(kSub));  // capacity 4
  control_.Label(kHandler);
  Step(0x30, "h", [&] { control_.EndProgram(); });

  EXPECT_EQ(control_.Run(), 1);
  // Four calls fill the stack; the fifth s marks the trace first and then finds no room for its
  // return. The recovery point does not take that error, so no h follows.
  EXPECT_EQ(trace_, "asssss");
  EXPECT_EQ(console_.output, fakes::FatalReport("Out of stack space", "0020"));
}

TEST_F(ControlTest, NumbersWithoutATextAreUnprintable) {
  for (int number : {1, 8, 60, 77, 254, 255}) {
    fakes::FakeConsole console;
    Screen screen(console);
    Control control(screen, "DALVECOR", 0x1000);
    control.Statement(0x10, [number] { RaiseError(number); });
    EXPECT_EQ(control.Run(), 1);
    EXPECT_EQ(console.output, fakes::FatalReport("Unprintable error", "0010")) << number;
  }
}

TEST_F(ControlTest, KeyPromptOnlyWhenBothStandardInputAndOutputAreTheConsole) {
  struct Case {
    bool in_terminal, out_terminal, prompt;
  };
  const Case cases[] = {
      {true, true, true}, {false, true, false}, {true, false, false}, {false, false, false}};
  for (const Case& row : cases) {
    fakes::FakeConsole console;
    console.stdin_is_terminal = row.in_terminal;
    console.stdout_is_terminal = row.out_terminal;
    Screen screen(console);
    Control control(screen, "DALVECOR", 0x1000);
    // With no describer and no detail nothing goes to standard error, so the E in the events can
    // only be this action: "WEWWKW" puts it after the report and before the wait K.
    control.AddEndAction([&] { console.events += "E"; });
    control.Statement(0x10, [] { RaiseError(kDiskFull); });
    EXPECT_EQ(control.Run(), 1);
    const std::string report = fakes::FatalReport("Disk full", "0010");
    if (row.prompt) {
      EXPECT_EQ(console.output, report + "\r\nHit any key to return to system\r\n");
      // The files are closed before the program waits for the key.
      EXPECT_EQ(console.events, "WEWWKW");
    } else {
      EXPECT_EQ(console.output, report);
      EXPECT_EQ(console.key_waits, 0);
    }
  }
}

TEST_F(ControlTest, HandlerThatEndsProgramEndsNormallyWithoutPrompt) {
  // With both terminals on, a fatal end would show the prompt, so its absence tells that the
  // handler's end counted as normal.
  console_.stdin_is_terminal = console_.stdout_is_terminal = true;
  Step(0x10, "a", [&] { control_.SetRecoveryPoint(kHandler); });
  Step(0x20, "b", [&] { RaiseError(kFileNotFound); });
  control_.Label(kHandler);
  Step(0x30, "h", [&] { control_.EndProgram(); });

  EXPECT_EQ(control_.Run(), 0);
  EXPECT_EQ(console_.output, "");
  EXPECT_EQ(console_.key_waits, 0);
  EXPECT_EQ(control_.current_error(), 0);
}

TEST_F(ControlTest, RunningPastTheEnd) {
  // With the handling state off it is a normal end.
  Step(0x10, "a");
  EXPECT_EQ(control_.Run(), 0);

  // A handler that neither resumes nor ends gets "No RESUME", which is fatal.
  fakes::FakeConsole console;
  Screen screen(console);
  Control control(screen, "DALVECOR", 0x1000);
  control.Statement(0x10, [&] { control.SetRecoveryPoint(kHandler); });
  control.Statement(0x20, [] { RaiseError(kFileNotFound); });
  control.Label(kHandler);
  // Does nothing, so the run goes past the end with error 53 still being handled. That is fatal
  // with status 1, and the report names this statement, not the one that failed.
  control.Statement(0x30, [] {});
  EXPECT_EQ(control.Run(), 1);
  EXPECT_EQ(console.output, fakes::FatalReport("No RESUME", "0030"));
}

// However the run gets past the last statement, its end is taken at the
// statement that ran last: the "No RESUME" of a handler still running, or a
// failing end action's report. Getting past the end is no statement, so a
// limit of exactly the statements run lets the run end.
TEST_F(ControlTest, PastTheEndIsTakenAtTheStatementThatRanLast) {
  struct Case {
    const char* name;
    void (*build)(Control& c);
    // Serves twice, as the limit set before the run and as the count expected after it; a limit
    // one lower would stop the run early.
    std::uint64_t statements;
    const char* message;  // of the one report
    const char* at;
  };
  const Case cases[] = {
      {"going on from the last statement",
       [](Control& c) {
         c.Statement(0x10, [] {});
         c.Statement(0x20, [] {});
       },
       2, "Disk full", "0020"},
      {"a jump to a label set after the last statement",
       [](Control& c) {
         // Jumps over 0x20, so one statement has run and the end is taken at 0010.
         c.Branch(0x10, [] { return Flow::GoTo(kResumeHere); });
         c.Statement(0x20, [] {});
         c.Label(kResumeHere);
       },
       1, "Disk full", "0010"},
      {"resuming at a label set after the last statement",
       [](Control& c) {
         c.Statement(0x10, [&c] { c.SetRecoveryPoint(kHandler); });
         c.Statement(0x20, [] { RaiseError(kFileNotFound); });
         c.Label(kHandler);
         // The resume ends the handling before the run gets past the end, so there is no "No
         // RESUME": the end is normal and the failing close reports at 0030.
         c.Statement(0x30, [&c] { c.ResumeAt(kResumeHere); });
         c.Statement(0x40, [] {});
         c.Label(kResumeHere);
       },
       3, "Disk full", "0030"},
      {"a handler going on from the last statement",
       [](Control& c) {
         c.Statement(0x10, [&c] { c.SetRecoveryPoint(kHandler); });
         c.Statement(0x20, [] { RaiseError(kFileNotFound); });
         c.Label(kHandler);
         c.Statement(0x30, [] {});
       },
       3, "No RESUME", "0030"},
      {"a handler jumping to a label set after the last statement",
       [](Control& c) {
         c.Statement(0x10, [&c] { c.SetRecoveryPoint(kHandler); });
         c.Statement(0x20, [] { RaiseError(kFileNotFound); });
         c.Label(kHandler);
         // A jump, unlike a resume, leaves the error being handled, so the end is still a "No
         // RESUME".
         c.Branch(0x30, [] { return Flow::GoTo(kResumeHere); });
         c.Statement(0x40, [] {});
         c.Label(kResumeHere);
       },
       3, "No RESUME", "0030"},
      {"a handler returning to after a call that is the last statement",
       [](Control& c) {
         c.Statement(0x10, [&c] { c.SetRecoveryPoint(kHandler); });
         c.Statement(0x20, [] { RaiseError(kFileNotFound); });
         c.Label(kSub);
         c.Branch(0x30, [] { return Flow::Return(); });
         c.Label(kHandler);
         // The call leads to 0x30, whose return lands past the end. The order is 0x10, 0x20, 0x40,
         // 0x30, so four statements ran and 0030 was last though it stands earlier in the table.
         c.Branch(0x40, [] { return Flow::Call(kSub); });
       },
       4, "No RESUME", "0030"},
      {"a recovery point set after the last statement",
       [](Control& c) {
         c.Statement(0x10, [&c] { c.SetRecoveryPoint(kHandler); });
         c.Statement(0x20, [] { RaiseError(kFileNotFound); });
         // The handler has no statement of its own, so the error at 0x20 leads straight past the
         // end and 0020 stays the last one run.
         c.Label(kHandler);
       },
       2, "No RESUME", "0020"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    fakes::FakeConsole console;
    Screen screen(console);
    Control control(screen, "DALVECOR", 0x1000);
    control.SetStatementLimit(row.statements);
    // A normal end shows where it was taken by a close that fails once.
    bool closing_failed = false;
    control.AddEndAction([&] {
      // Leaves a fatal end alone, so "No RESUME" stays the only report, and fails once on a normal
      // end: the action is called again after its failure, and would otherwise raise each time.
      if (control.current_error() != 0 || closing_failed) return;
      closing_failed = true;
      RaiseError(kDiskFull);
    });
    row.build(control);
    EXPECT_EQ(control.Run(), 1);
    EXPECT_EQ(control.statements_run(), row.statements);
    EXPECT_EQ(console.output, fakes::FatalReport(row.message, row.at));
  }
}

TEST_F(ControlTest, FailingEndActionGetsItsOwnReportAndTheRestStillRuns) {
  console_.stdin_is_terminal = console_.stdout_is_terminal = true;
  int failures_left = 2;
  int later_action_runs = 0;
  // Each failure gets a report and the action is called again; the third call passes. The later
  // action still runs just once, and the key prompt comes once, after both reports.
  control_.AddEndAction([&] {
    if (failures_left > 0) {
      --failures_left;
      RaiseError(kDiskFull);
    }
  });
  control_.AddEndAction([&] { ++later_action_runs; });
  Step(0x10, "a", [&] { control_.EndProgram(); });

  EXPECT_EQ(control_.Run(), 1);
  const std::string report = fakes::FatalReport("Disk full", "0010");
  EXPECT_EQ(console_.output, report + report + "\r\nHit any key to return to system\r\n");
  EXPECT_EQ(later_action_runs, 1);
}

// No recovery point takes it: going on would only run out again, and in the
// tally step the restart path would start the history afresh.
TEST_F(ControlTest, MemoryRunningOutEndsTheRunWithOutOfStringSpace) {
  Step(0x10, "a", [&] { control_.SetRecoveryPoint(kHandler); });
  control_.Statement(0x20, [] { throw std::bad_alloc(); });
  control_.Label(kHandler);
  bool handler_ran = false;
  control_.Statement(0x30, [&] {
    handler_ran = true;
    control_.EndProgram();
  });
  int end_actions = 0;
  control_.AddEndAction([&] { ++end_actions; });
  EXPECT_EQ(control_.Run(), 1);
  EXPECT_FALSE(handler_ran);
  EXPECT_EQ(end_actions, 1);
  EXPECT_EQ(control_.current_error(), kOutOfStringSpace);
  EXPECT_EQ(trace_, "a");
  EXPECT_EQ(console_.output, fakes::FatalReport("Out of string space", "0020"));
}

// The limit counts statements, branches included; the one past it never runs,
// and neither the recovery point nor the end actions see the stop.
TEST_F(ControlTest, StatementLimitStopsTheRunBeforeTheStatementPastIt) {
  struct Case {
    std::uint64_t limit;
    std::string trace;
    std::string stop;  // empty: the run ends
  };
  // Four statements run: a, a branch b that goes on, c, the end.
  const Case cases[] = {
      {2, "ab", "more than 2 statements run; the next was at 1000:002E"},
      {3, "abc", "more than 3 statements run; the next was at 1000:0030"},
      {4, "abc", ""},
      {Control::kNoStatementLimit, "abc", ""},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.limit);
    fakes::FakeConsole console;
    Screen screen(console);
    Control control(screen, "DALVECOR", 0x1000);
    control.SetStatementLimit(row.limit);
    std::string trace;
    int end_actions = 0;
    control.AddEndAction([&] { ++end_actions; });
    control.Statement(0x10, [&] {
      trace += "a";
      control.SetRecoveryPoint(kHandler);
    });
    // Goes on to the next statement but counts all the same: with a limit of 2, a and b use it up
    // and the stop names 1000:002E.
    control.Branch(0x20, [&] {
      trace += "b";
      return Flow::Next();
    });
    control.Statement(0x2E, [&] { trace += "c"; });
    control.Statement(0x30, [&] { control.EndProgram(); });
    control.Label(kHandler);
    // Would add an h if the stop were taken as an error, since the recovery point leads here.
    control.Statement(0x40, [&] { trace += "h"; });
    if (!row.stop.empty()) {
      try {
        control.Run();
        ADD_FAILURE() << "the run went past its limit";
      } catch (const StatementLimitPassed& stop) {
        EXPECT_EQ(stop.what(), row.stop);
      }
      EXPECT_EQ(end_actions, 0);
    } else {
      EXPECT_EQ(control.Run(), 0);
      EXPECT_EQ(end_actions, 1);
    }
    EXPECT_EQ(trace, row.trace);
    EXPECT_EQ(console.output, "");
  }
}

TEST_F(ControlTest, ATransferThatGoesRoundForEverMeetsTheLimit) {
  control_.Label(kSub);
  Jump(0x10, "a", Flow::GoTo(kSub));
  EXPECT_THROW(control_.Run(), StatementLimitPassed);
  // The limit of 1000 lets the body run 1000 times; the next round is stopped before its mark and
  // is not counted.
  EXPECT_EQ(trace_, std::string(kStatementLimit, 'a'));
  EXPECT_EQ(control_.statements_run(), kStatementLimit);
}

TEST_F(ControlTest, ListingGivesEveryStatementWithItsLabelsAndNothingRuns) {
  // Labels pile up until a statement is added, so both go to 0x10 in the order set.
  control_.Label(kSub);
  control_.Label(kHandler);
  Step(0x10, "a");
  Jump(0x20, "b", Flow::Return());
  control_.Label(kSub);  // set a second time: the listing shows both
  Step(0x30, "c");
  control_.Label(kResumeHere);  // past the last statement: names none

  const std::vector<ListedStatement> listing = control_.Listing();
  // Must stop the test on a wrong size, because the loop indexes arrays of three by the listing's
  // length.
  ASSERT_EQ(listing.size(), 3u);
  const std::uint16_t offsets[] = {0x10, 0x20, 0x30};
  const bool branches[] = {false, true, false};
  const std::vector<Location> labels[] = {{kSub, kHandler}, {}, {kSub}};
  for (std::size_t i = 0; i < listing.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(listing[i].address.segment, 0x1000);
    EXPECT_EQ(listing[i].address.offset, offsets[i]);
    EXPECT_EQ(listing[i].branch, branches[i]);
    EXPECT_EQ(listing[i].labels, labels[i]);
  }
  EXPECT_EQ(trace_, "");
  EXPECT_EQ(control_.statements_run(), 0u);
}

}  // namespace
}  // namespace dalvecor
