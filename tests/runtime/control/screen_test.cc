#include "runtime/control/screen.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/fakes/fake_console.h"

namespace dalvecor {
namespace {

// A screen line that does not fit in what is left of the row starts a fresh
// one; a clear puts the cursor back at the first column without writing to
// standard output.
TEST(ScreenTest, AClearPutsTheCursorAtTheFirstColumn) {
  const std::string line(79, 'x');
  struct Case {
    bool clear;
    std::string output;
    std::string events;
  };
  const Case cases[] = {
      {false, "abc\r\n" + line + "\r\n", "WWWW"},
      {true, "abc" + line + "\r\n", "WCWW"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.clear);
    fakes::FakeConsole console;
    Screen screen(console);
    screen.Write("abc");
    if (row.clear) screen.Clear();
    EXPECT_EQ(screen.column(), row.clear ? 1 : 4);
    screen.WriteScreenLine(line);
    EXPECT_EQ(console.output, row.output);
    EXPECT_EQ(console.events, row.events);
  }
}

}  // namespace
}  // namespace dalvecor
