// The lines on standard error that go with the fatal reports: what the
// describer is told (the error, its statement, its detail, the cause that
// sent control to a running handler), that each report gets its line after
// it, and that a handler can ask for the line of the error it is taking; and
// the warnings, at once or at the end.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "runtime/control/control.h"
#include "runtime/control/exit_status.h"
#include "runtime/control/run_time_error.h"
#include "tests/fakes/fake_console.h"

namespace dalvecor {
namespace {

// These values go straight to Label, SetRecoveryPoint and ResumeAt, so they must differ from each
// other and from kNoLocation.
enum TestLocation : Location { kHandler, kAfterHandler };

// Says back what it was told, so a test sees every fact.
class EchoDescriber : public ErrorDescriber {
 public:
  // Joins the facts into one line in a fixed order and leaves out each optional part that is
  // empty, null or false, so an exact comparison also proves what was not told. Error 55 raised at
  // 0x30 by a handler that took error 62 gives "fatal 55@0030 cause 62".
  std::string Describe(const ErrorFacts& facts) const override {
    char address[8];
    std::snprintf(address, sizeof address, "%04X",
                  static_cast<unsigned>(facts.error.location.offset));
    std::string text =
        std::string(facts.occasion == ErrorFacts::Occasion::kFatal ? "fatal " : "handled ") +
        std::to_string(facts.error.number) + "@" + address;
    if (!facts.error.detail.text.empty()) text += " [" + facts.error.detail.text + "]";
    if (facts.cause != nullptr) text += " cause " + std::to_string(facts.cause->number);
    if (facts.condition) text += " condition";
    if (facts.at_end) text += " at end";
    return text;
  }
  std::vector<std::string> Warnings() const override { return warnings; }

  // Public so that a test can fill it before Run; while empty, it adds no line to standard error.
  std::vector<std::string> warnings;
};

class ControlDiagnosticsTest : public ::testing::Test {
 protected:
  // Members are built in the order declared, so console_ and screen_ exist when they are passed
  // on, and describer_ is complete by the time the body hands over its address. The limit turns a
  // run that never ends into a failed test.
  ControlDiagnosticsTest() : screen_(console_), control_(screen_, "DALVECOR", 0x1000, 4) {
    control_.SetStatementLimit(1000);
    control_.SetDescriber(&describer_, "prog");
  }

  fakes::FakeConsole console_;
  Screen screen_;
  Control control_;
  EchoDescriber describer_;
};

TEST_F(ControlDiagnosticsTest, AFatalErrorIsDescribedWithItsStatementAndDetail) {
  control_.Statement(0x10, [] { RaiseError(kPathFileAccessError, {"F: cannot open: no"}); });
  EXPECT_EQ(control_.Run(), 1);
  EXPECT_EQ(console_.standard_error, "prog: fatal 75@0010 [F: cannot open: no]\n");
  EXPECT_EQ(console_.events, "WE") << "the report, then its line";
}

// Error 62 at 0x20 goes to the handler, and error 55 raised there is fatal because a handler is
// already running. The line gives the second error's place, 0030, and names the first only by
// number.
TEST_F(ControlDiagnosticsTest, AnErrorInTheHandlerComesWithItsCause) {
  control_.Statement(0x10, [&] { control_.SetRecoveryPoint(kHandler); });
  control_.Statement(0x20, [] { RaiseError(kInputPastEndOfFile); });
  control_.Label(kHandler);
  control_.Statement(0x30, [] { RaiseError(kFileAlreadyOpen); });
  EXPECT_EQ(control_.Run(), 1);
  EXPECT_EQ(console_.standard_error, "prog: fatal 55@0030 cause 62\n");
}

TEST_F(ControlDiagnosticsTest, AResumedErrorIsNoLongerACause) {
  control_.Statement(0x10, [&] { control_.SetRecoveryPoint(kHandler); });
  control_.Statement(0x20, [] { RaiseError(kInputPastEndOfFile); });
  control_.Label(kHandler);
  control_.Statement(0x30, [&] {
    // Taken off before resuming: were it still set, error 61 at 0x40 would go back to this
    // handler, which would resume there again, round and round up to the statement limit.
    control_.SetRecoveryPoint(kNoLocation);
    control_.ResumeAt(kAfterHandler);
  });
  control_.Label(kAfterHandler);
  control_.Statement(0x40, [] { RaiseError(kDiskFull); });
  EXPECT_EQ(control_.Run(), 1);
  EXPECT_EQ(console_.standard_error, "prog: fatal 61@0040\n");
}

TEST_F(ControlDiagnosticsTest, AHandlerAsksForTheLineOfTheErrorItTakes) {
  control_.Statement(0x10, [&] { control_.SetRecoveryPoint(kHandler); });
  control_.Statement(0x20, [] { RaiseError(kFileNotFound, {"F: gone"}); });
  control_.Label(kHandler);
  control_.Statement(0x30, [&] {
    screen_.Write("message");
    control_.DescribeHandledError();
    control_.EndProgram();
  });
  EXPECT_EQ(control_.Run(), 0);
  EXPECT_EQ(console_.standard_error, "prog: handled 53@0020 [F: gone]\n");
  EXPECT_EQ(console_.events, "WE");
}

// With no error being handled the call writes nothing and raises nothing, so the run goes on to a
// normal end with status 0.
TEST_F(ControlDiagnosticsTest, OutsideAHandlerThereIsNothingToDescribe) {
  control_.Statement(0x10, [&] { control_.DescribeHandledError(); });
  EXPECT_EQ(control_.Run(), 0);
  EXPECT_EQ(console_.standard_error, "");
}

TEST_F(ControlDiagnosticsTest, EveryEndActionFailureGetsItsReportAndLine) {
  // An end action that fails is called again: calls one and two raise, the third finds the count
  // at 0 and passes. That makes two reports, each followed by its line, and status 1 though the
  // statements themselves ended normally.
  int failures = 2;
  control_.AddEndAction([&] {
    if (failures-- > 0) RaiseError(kDiskFull, {"H: cannot write: full"});
  });
  control_.Statement(0x10, [] {});
  EXPECT_EQ(control_.Run(), 1);
  EXPECT_EQ(console_.standard_error,
            "prog: fatal 61@0010 [H: cannot write: full] at end\n"
            "prog: fatal 61@0010 [H: cannot write: full] at end\n");
  EXPECT_EQ(console_.events, "WEWE");
}

TEST_F(ControlDiagnosticsTest, FatalConditionsAndExhaustedMemoryAreDescribedToo) {
  control_.Statement(0x10, [] { RaiseFatal(FatalCondition::kStringSpaceCorrupt); });
  EXPECT_EQ(control_.Run(), 1);
  EXPECT_EQ(console_.standard_error, "prog: fatal 257@0010 condition\n");

  fakes::FakeConsole console;
  Screen screen(console);
  Control control(screen, "DALVECOR", 0x1000);
  control.SetDescriber(&describer_, "prog");
  // Memory running out reaches the describer as error 14 and not as a condition, so its line lacks
  // the word that the 257 above carries.
  control.Statement(0x20, [] { throw std::bad_alloc(); });
  EXPECT_EQ(control.Run(), 1);
  EXPECT_EQ(console.standard_error, "prog: fatal 14@0020\n");
}

TEST_F(ControlDiagnosticsTest, WarningsComeAtTheEndBeforeTheKeyPrompt) {
  // Both must be terminals for the key prompt to appear. The events then read W for the report,
  // three E for the fatal line and the two warnings, and the prompt's writes around K.
  console_.stdin_is_terminal = console_.stdout_is_terminal = true;
  describer_.warnings = {"first", "second"};
  control_.Statement(0x10, [] { RaiseError(kDiskFull); });
  EXPECT_EQ(control_.Run(), 1);
  EXPECT_EQ(console_.standard_error, "prog: fatal 61@0010\nprog: first\nprog: second\n");
  EXPECT_EQ(console_.events, "WEEEWWKW");
}

// A warning goes out when a statement gives it, and the run goes on; a normal
// end that names status 1 runs the end actions and shows no report and no
// key prompt.
TEST_F(ControlDiagnosticsTest, AWarningGoesOutAtOnceAndAnEndMayNameItsStatus) {
  // Set so that a key prompt would show if this end took the fatal path.
  console_.stdin_is_terminal = console_.stdout_is_terminal = true;
  std::string trace;
  control_.Statement(0x10, [&] { control_.Warn("seen"); });
  control_.Statement(0x20, [&] {
    trace += "on";
    control_.EndProgram(kExitLogUnreadable);
  });
  control_.AddEndAction([&] { trace += ", ended"; });
  EXPECT_EQ(control_.Run(), kExitLogUnreadable);
  EXPECT_EQ(trace, "on, ended");
  EXPECT_EQ(console_.standard_error, "prog: seen\n");
  EXPECT_EQ(console_.events, "E") << "no report, no key prompt";
}

TEST(ControlWithoutDescriberTest, TheLineIsTheRaisingServicesDetail) {
  fakes::FakeConsole console;
  Screen screen(console);
  Control control(screen, "DALVECOR", 0x1000);
  // The name given here still opens the line although the describer is null; the detail text takes
  // the place of a description.
  control.SetDescriber(nullptr, "dalvecor");
  control.Statement(0x10, [] { RaiseError(kDiskFull, {"H: cannot write: full"}); });
  EXPECT_EQ(control.Run(), 1);
  EXPECT_EQ(console.standard_error, "dalvecor: H: cannot write: full\n");

  fakes::FakeConsole quiet;
  Screen quiet_screen(quiet);
  Control plain(quiet_screen, "DALVECOR", 0x1000);
  plain.Statement(0x10, [] { RaiseError(kDiskFull); });
  EXPECT_EQ(plain.Run(), 1);
  EXPECT_EQ(quiet.standard_error, "") << "no detail, no describer: nothing to say";
}

}  // namespace
}  // namespace dalvecor
