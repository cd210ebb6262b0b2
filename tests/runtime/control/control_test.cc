#include "runtime/control/control.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "runtime/control/run_time_error.h"
#include "tests/fakes/fake_console.h"

namespace dalvecor {
namespace {

enum TestLocation : Location { kSub, kHandler, kResumeHere };

// A tiny program of labelled statements; `trace_` records what ran.
class ControlTest : public ::testing::Test {
 protected:
  ControlTest() : screen_(console_), control_(console_, screen_, "DALVECOR", 0x1000, 4) {}

  void Step(std::uint16_t offset, std::string mark, std::function<void()> then = {}) {
    control_.Statement(offset, [this, mark, then] {
      trace_ += mark;
      if (then) then();
    });
  }

  static std::string Report(const std::string& message, const std::string& address) {
    return "\r\n" + message + " in line No line number in module DALVECOR at address " +
           address + "\r\n";
  }

  fakes::FakeConsole console_;
  Screen screen_;
  Control control_;
  std::string trace_;
};

TEST_F(ControlTest, ErrorInSubroutineResumesWithTheCallerSetAsideNotDropped) {
  Step(0x10, "a", [&] { control_.SetRecoveryPoint(kHandler); });
  Step(0x20, "b", [&] { control_.CallSubroutine(kSub); });
  Step(0x30, "c", [&] { control_.EndProgram(); });
  control_.Label(kSub);
  Step(0x40, "s", [&] { RaiseError(kFileNotFound); });
  control_.Label(kResumeHere);
  Step(0x50, "r", [&] {
    EXPECT_FALSE(control_.handling());
    EXPECT_EQ(control_.current_error(), 0);
    EXPECT_EQ(control_.return_depth(), 1u);
    control_.ReturnFromSubroutine();
  });
  control_.Label(kHandler);
  Step(0x60, "h", [&] {
    EXPECT_TRUE(control_.handling());
    EXPECT_EQ(control_.current_error(), kFileNotFound);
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
  EXPECT_EQ(console_.output, Report("File not found", "1000:002A"));
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(console_.key_waits, 0);  // standard input and output are not terminals
}

TEST_F(ControlTest, SecondErrorWhileHandlingIsFatalThoughARecoveryPointIsSet) {
  Step(0x10, "a", [&] { control_.SetRecoveryPoint(kHandler); });
  Step(0x20, "b", [&] { RaiseError(kFileNotFound); });
  control_.Label(kHandler);
  Step(0xBEEF, "h", [&] { RaiseError(kFileAlreadyOpen); });

  EXPECT_EQ(control_.Run(), 1);
  EXPECT_EQ(trace_, "abh");
  EXPECT_EQ(console_.output, Report("File already open", "1000:BEEF"));
}

TEST_F(ControlTest, RecoveryPointOutlivesTheSubroutineThatSetIt) {
  Step(0x10, "a", [&] { control_.CallSubroutine(kSub); });
  Step(0x20, "b", [&] { RaiseError(kDeviceIoError); });
  control_.Label(kSub);
  Step(0x30, "s", [&] { control_.SetRecoveryPoint(kHandler); });
  Step(0x40, "t", [&] { control_.ReturnFromSubroutine(); });
  control_.Label(kHandler);
  Step(0x50, "h", [&] { control_.EndProgram(); });

  EXPECT_EQ(control_.Run(), 0);
  EXPECT_EQ(trace_, "astbh");
}

TEST_F(ControlTest, ReturnWithEmptyStackAndResumeWhileRunningAreOrdinaryErrors) {
  struct Case {
    std::function<void(Control&)> misuse;
    int error;
  };
  const Case cases[] = {
      {[](Control& c) { c.ReturnFromSubroutine(); }, kReturnWithoutGosub},
      {[](Control& c) { c.ResumeAt(kHandler); }, kResumeWithoutError},
  };
  for (const Case& row : cases) {
    fakes::FakeConsole console;
    Screen screen(console);
    Control control(console, screen, "DALVECOR", 0x1000);
    int taken = 0;
    control.Statement(0x10, [&] { control.SetRecoveryPoint(kHandler); });
    control.Statement(0x20, [&] { row.misuse(control); });
    control.Label(kHandler);
    control.Statement(0x30, [&] {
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
  Step(0x20, "s", [&] { control_.CallSubroutine(kSub); });  // capacity 4
  control_.Label(kHandler);
  Step(0x30, "h", [&] { control_.EndProgram(); });

  EXPECT_EQ(control_.Run(), 1);
  EXPECT_EQ(trace_, "asssss");
  EXPECT_EQ(console_.output, Report("Out of stack space", "1000:0020"));
}

TEST_F(ControlTest, NumbersWithoutATextAreUnprintable) {
  for (int number : {1, 8, 60, 77, 254, 255}) {
    fakes::FakeConsole console;
    Screen screen(console);
    Control control(console, screen, "DALVECOR", 0x1000);
    control.Statement(0x10, [number] { RaiseError(number); });
    EXPECT_EQ(control.Run(), 1);
    EXPECT_EQ(console.output, Report("Unprintable error", "1000:0010")) << number;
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
    Control control(console, screen, "DALVECOR", 0x1000);
    control.AddEndAction([&] { console.events += "E"; });
    control.Statement(0x10, [] { RaiseError(kDiskFull); });
    EXPECT_EQ(control.Run(), 1);
    const std::string report = Report("Disk full", "1000:0010");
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
  Control control(console, screen, "DALVECOR", 0x1000);
  control.Statement(0x10, [&] { control.SetRecoveryPoint(kHandler); });
  control.Statement(0x20, [] { RaiseError(kFileNotFound); });
  control.Label(kHandler);
  control.Statement(0x30, [] {});
  EXPECT_EQ(control.Run(), 1);
  EXPECT_EQ(console.output, Report("No RESUME", "1000:0030"));
}

TEST_F(ControlTest, FailingEndActionGetsItsOwnReportAndTheRestStillRuns) {
  console_.stdin_is_terminal = console_.stdout_is_terminal = true;
  int failures_left = 2;
  int later_action_runs = 0;
  control_.AddEndAction([&] {
    if (failures_left > 0) {
      --failures_left;
      RaiseError(kDiskFull);
    }
  });
  control_.AddEndAction([&] { ++later_action_runs; });
  Step(0x10, "a", [&] { control_.EndProgram(); });

  EXPECT_EQ(control_.Run(), 1);
  const std::string report = Report("Disk full", "1000:0010");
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
  EXPECT_EQ(console_.output, Report("Out of string space", "1000:0020"));
}

}  // namespace
}  // namespace dalvecor
