// The run note over the fake file system: its name beside the history, its
// bytes read back only when whole, and what a run does with the note of a run
// that is gone, for each state the history may be in by then.
#include "runtime/files/run_note.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/fakes/fake_console.h"
#include "tests/fakes/fake_file_system.h"

namespace dalvecor {
namespace {

TEST(RunNoteTest, TheNoteIsNamedBesideTheHistoryAndNeverIsIt) {
  const struct {
    const char* history;
    const char* note;
  } rows[] = {
      {"DALVECOR.LOG", "DALVECOR.RUN"},
      {"dalvecor.log", "dalvecor.RUN"},
      {"logs/HIST", "logs/HIST.RUN"},
      {"a.b/HIST", "a.b/HIST.RUN"},
      {"X.RUN", "X.NOT"},
      {"x.run", "x.NOT"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(RunNote::NoteNameFor(row.history), row.note) << row.history;
  }
}

TEST(RunNoteTest, ANoteReadsBackOnlyWhenWhole) {
  const NotedFile noted{"DALVECOR.LOG", true, 1, 4242, 300, std::string("ab\r\n\x1A\0z", 7)};
  const std::string text = NoteText(noted);
  const std::optional<NotedFile> back = ParseNote(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->entry, noted.entry);
  EXPECT_EQ(back->existed, noted.existed);
  EXPECT_EQ(back->inode, noted.inode);
  EXPECT_EQ(back->size, noted.size);
  EXPECT_EQ(back->last_bytes, noted.last_bytes);
  EXPECT_EQ(back->AppendPoint(), 300 - 7 + 4) << "the Ctrl-Z among the last bytes";
  // A power loss may leave any part of it, or NULs in its place.
  for (std::size_t cut = 0; cut < text.size(); ++cut) {
    EXPECT_FALSE(ParseNote(text.substr(0, cut)).has_value()) << cut;
  }
  EXPECT_FALSE(ParseNote(std::string(text.size(), '\0')).has_value());
  EXPECT_FALSE(ParseNote(text + "x").has_value());
}

// A note of a run that is gone, and the history as that run or someone
// else left it: what the next run makes of them.
TEST(RunNoteTest, AGoneRunIsTakenBackOnlyWhenTheHistoryIsAsNoted) {
  const std::string old = "Dalvecor\r\n40 Minutes\r\n";
  const std::string with_ctrl_z = old + "\x1A" + "old bytes";
  const std::string records = "----\r\nQUAV: x\r\n45 Minutes\r\n";
  std::string changed = old + records;
  changed[0] = 'X';
  const struct {
    const char* name;
    std::optional<std::string> noted;  // the history as the run found it; none: missing
    std::optional<std::string> now;    // as it is now; none: missing
    bool replaced;                     // now another file under the name
    std::optional<std::string> after;
    std::string said;
  } rows[] = {
      {"records appended", old, old + records, false, old,
       "dalvecor: DALVECOR.LOG: took back a run that did not finish: cut back to 22 bytes, as it "
       "was before that run\n"},
      {"records over a Ctrl-Z", with_ctrl_z, old + records, false, with_ctrl_z,
       "dalvecor: DALVECOR.LOG: took back a run that did not finish: cut back to 32 bytes, as it "
       "was before that run\n"},
      {"nothing appended", old, old, false, old,
       "dalvecor: DALVECOR.LOG: took back a run that did not finish: cut back to 22 bytes, as it "
       "was before that run\n"},
      {"a history the run created", std::nullopt, "Dalvecor\r\n" + records, false, std::nullopt,
       "dalvecor: DALVECOR.LOG: took back a run that did not finish: removed the history that run "
       "had created\n"},
      {"a history replaced since", old, old + records, true, old + records,
       "dalvecor: DALVECOR.LOG: warning: DALVECOR.RUN notes a run that did not finish, but the "
       "history is not as it noted (it is another file now); the history is left as it is\n"},
      {"a history changed before the run's records", old, changed, false, changed,
       "dalvecor: DALVECOR.LOG: warning: DALVECOR.RUN notes a run that did not finish, but the "
       "history is not as it noted (its bytes before the run's records are not the noted ones); "
       "the history is left as it is\n"},
      {"a history cut shorter", old, old.substr(0, 5), false, old.substr(0, 5),
       "dalvecor: DALVECOR.LOG: warning: DALVECOR.RUN notes a run that did not finish, but the "
       "history is not as it noted (it is shorter than it was); the history is left as it is\n"},
      {"a history gone", old, std::nullopt, false, std::nullopt,
       "dalvecor: DALVECOR.LOG: warning: DALVECOR.RUN notes a run that did not finish, but the "
       "history is not as it noted (it is gone); the history is left as it is\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fakes::FakeFileSystem fs;
    fakes::FakeConsole console;
    if (row.noted) fs.AddFile("DALVECOR.LOG", *row.noted);
    NotedFile noted{"DALVECOR.LOG", row.noted.has_value(), 0, 0, 0, {}};
    if (row.noted) {
      const platform::FileIdentity identity = fs.IdentityOf("DALVECOR.LOG");
      noted.device = identity.device;
      noted.inode = identity.inode;
      noted.size = identity.size;
      noted.last_bytes = row.noted->substr(row.noted->size() > 128 ? row.noted->size() - 128 : 0);
    }
    if (row.now) {
      if (row.replaced && fs.Exists("DALVECOR.LOG")) fs.Remove("DALVECOR.LOG");
      fs.SetContents("DALVECOR.LOG", *row.now);
    } else if (fs.Exists("DALVECOR.LOG")) {
      fs.Remove("DALVECOR.LOG");
    }
    fs.AddFile("DALVECOR.RUN", NoteText(noted));

    RunNote note(fs, console, "dalvecor");
    note.RecoverGoneRun("DALVECOR.LOG");
    ASSERT_EQ(fs.Exists("DALVECOR.LOG"), row.after.has_value());
    if (row.after) {
      EXPECT_EQ(fs.Contents("DALVECOR.LOG"), *row.after);
    }
    EXPECT_EQ(console.standard_error, row.said);
    EXPECT_FALSE(fs.Exists("DALVECOR.RUN")) << "the note is acted on once";
    EXPECT_EQ(fs.open_handles(), 0u);
  }
}

// A note cut short was made before its run wrote anything: the history is
// left alone and the note removed; with no note nothing is looked at but it.
TEST(RunNoteTest, AnUnfinishedNoteOrNoneLeavesTheHistoryAlone) {
  for (const bool cut : {true, false}) {
    SCOPED_TRACE(cut ? "a note cut short" : "no note");
    fakes::FakeFileSystem fs;
    fakes::FakeConsole console;
    fs.AddFile("DALVECOR.LOG", "Dalvecor\r\n");
    if (cut)
      fs.AddFile("DALVECOR.RUN", NoteText({"DALVECOR.LOG", true, 1, 100, 10, {}}).substr(0, 20));
    RunNote note(fs, console, "dalvecor");
    note.RecoverGoneRun("DALVECOR.LOG");
    EXPECT_EQ(fs.Contents("DALVECOR.LOG"), "Dalvecor\r\n");
    EXPECT_FALSE(fs.Exists("DALVECOR.RUN"));
    EXPECT_EQ(console.standard_error,
              cut ? "dalvecor: DALVECOR.RUN: a run that did not finish left its note unfinished, "
                    "before it wrote anything; the history is left as it is\n"
                  : "");
    EXPECT_TRUE(fs.CallsOf(fakes::FakeOp::kWrite).empty());
  }
}

// Where the note cannot be made the run is told so, and a failing end has
// nothing to take back.
TEST(RunNoteTest, ANoteThatCannotBeMadeIsSaidAndTakesNothingBack) {
  fakes::FakeFileSystem fs;
  fakes::FakeConsole console;
  fs.AddFile("DALVECOR.LOG", "Dalvecor\r\n");
  fs.InjectFault({.op = fakes::FakeOp::kCreate,
                  .name = "DALVECOR.RUN",
                  .error = platform::HostCondition::kAccessDenied});
  RunNote note(fs, console, "dalvecor");
  note.TakeForExisting("DALVECOR.LOG", "DALVECOR.LOG", fs.IdentityOf("DALVECOR.LOG"),
                       "Dalvecor\r\n");
  EXPECT_FALSE(note.taken());
  EXPECT_EQ(console.standard_error,
            "dalvecor: DALVECOR.RUN: warning: cannot keep the run's note (access denied (fake file "
            "system)); should this run not finish, it cannot be taken back\n");
  fs.SetContents("DALVECOR.LOG", "Dalvecor\r\nmore\r\n");
  note.TakeBack();
  EXPECT_EQ(fs.Contents("DALVECOR.LOG"), "Dalvecor\r\nmore\r\n");
}

}  // namespace
}  // namespace dalvecor
