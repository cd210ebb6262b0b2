/*
 * Each case runs a start-up step on a Screen over a fresh fake console and compares the exact
 * bytes the console received, CR LF included.
 */
#include "runtime/control/start_up.h"

#include <gtest/gtest.h>

#include "tests/fakes/fake_console.h"

namespace dalvecor {
namespace {

TEST(StartUpTest, EchoesANonEmptyNo87ValueWithoutItsLeadingSpaces) {
  struct Case {
    std::vector<std::string> environment;
    std::string output;
  };
  // The name must match whole and in case, the first match wins, and a value of spaces alone
  // counts as empty.
  const Case cases[] = {
      {{"PATH=/bin"}, ""},
      {{"NO87="}, ""},
      {{"NO87=   "}, ""},
      {{"NO87=  no coprocessor "}, "no coprocessor \r\n"},
      {{"NO87X=1", "NO87=yes", "NO87=again"}, "yes\r\n"},
      {{"no87=lower"}, ""},
  };
  for (const Case& row : cases) {
    fakes::FakeConsole console;
    Screen screen(console);
    FloatingPointStartUp(row.environment, screen);
    EXPECT_EQ(console.output, row.output);
  }
}

TEST(StartUpTest, FailureReportHasNoLocation) {
  fakes::FakeConsole console;
  Screen screen(console);
  EXPECT_EQ(WriteStartUpFailure(screen, "Out of memory"), 1);
  EXPECT_EQ(console.output, "\r\nOut of memory\r\n");
}

}  // namespace
}  // namespace dalvecor
