// Symbolic links in a directory that other users may write: another user's
// link, history or log, is refused with the reason on standard error, and
// the file it leads to is left alone; the user's own links, and every link
// in a directory only the user may write, are followed as before.
#include <gtest/gtest.h>

#include <string>

#include "tests/tally/whole_run.h"

namespace dalvecor::fakes {
namespace {

TEST(SharedDirectoryLinkTest, AnotherUsersLinkIsRefusedOnlyInASharedDirectory) {
  const std::string line = "Elapsed: 00:04:17";
  const std::string log = line + "\r\n";
  const std::string appended = kOldHistory + Record(line, " 45", " 7");
  const std::string reason = "it is a link in a shared directory, and another user owns it";
  enum class Linked { kHistory, kLog };
  struct Case {
    Linked linked;
    bool owned_by_user;
    bool shared;
    bool refused;
  };
  const Case cases[] = {
      {Linked::kHistory, false, true, true},   {Linked::kLog, false, true, true},
      {Linked::kHistory, true, true, false},   {Linked::kLog, true, true, false},
      {Linked::kHistory, false, false, false}, {Linked::kLog, false, false, false},
      {Linked::kHistory, true, false, false},  {Linked::kLog, true, false, false},
  };
  for (const Case& c : cases) {
    const bool history_linked = c.linked == Linked::kHistory;
    SCOPED_TRACE(std::string(history_linked ? "history" : "log") + " linked by " +
                 (c.owned_by_user ? "the user" : "another user") + " in a " +
                 (c.shared ? "shared" : "private") + " directory");
    FakeHost host;
    // The link leads to TARGET.TXT, which holds what the linked file would.
    host.fs.AddFile("TARGET.TXT", history_linked ? kOldHistory : log);
    host.fs.AddFile(history_linked ? kLog : kHistory, history_linked ? log : kOldHistory);
    host.fs.SymbolicLink("TARGET.TXT", history_linked ? kHistory : kLog, c.owned_by_user);
    host.fs.SetDirectoryShared(c.shared);
    host.fs.SetCallLimit(2000);

    const int status = host.Run();
    const std::string history = host.fs.Contents(kHistory);
    const std::string target = host.fs.Contents("TARGET.TXT");
    if (!c.refused) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(host.console.output, "");
      EXPECT_EQ(host.console.standard_error, "");
      EXPECT_EQ(history, appended);
      EXPECT_EQ(target, history_linked ? appended : log);
    } else if (history_linked) {
      EXPECT_EQ(status, 1);
      // Refused at the previous-total read: a history that is there is never
      // started afresh.
      EXPECT_EQ(host.console.output, FatalReport("Path/File access error", "0210"));
      EXPECT_EQ(host.console.standard_error,
                "dalvecor: DALVECOR.LOG: cannot open for reading: " + reason + "\n");
      EXPECT_EQ(target, kOldHistory);
    } else {
      // A log that is there but refused is no missing log: status 1.
      EXPECT_EQ(status, 1);
      EXPECT_EQ(host.console.output, kNotFoundMessage);
      EXPECT_EQ(host.console.standard_error,
                "dalvecor: KENWALLO.LOG: cannot open for reading: " + reason + "\n");
      EXPECT_EQ(history, kOldHistory);
      EXPECT_EQ(target, log);
    }
    EXPECT_EQ(host.fs.open_handles(), 0u);
  }
}

}  // namespace
}  // namespace dalvecor::fakes
