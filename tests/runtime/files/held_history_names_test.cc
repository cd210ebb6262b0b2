// The held history and the names it is opened by: the table remembers which
// names it has already compared, so these cases change the names between
// openings (another spelling of the history's name, another file, an entry
// in upper case that appears) and check that the held file serves exactly
// the openings its name would reach.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "runtime/control/error_number.h"
#include "runtime/files/run_note.h"
#include "tests/fakes/fake_console.h"
#include "tests/runtime/files/text_file_fixture.h"

namespace dalvecor {
namespace {

// One elapsed line's work on the history, under `name`: its last item read
// to the end, then `record` appended.
std::string ReadThenAppend(TextFiles& files, const char* name, const char* record) {
  files.OpenForReading(name, 2, ReadingPass::kLastItem);
  std::string last = files.ReadItem(2);
  EXPECT_EQ(files.AtEnd(2), -1);
  files.CloseFile(2);
  files.OpenForAppending(name, 3);
  files.WriteLine(3, record);
  files.CloseFile(3);
  return last;
}

class HeldHistoryNamesTest : public ::testing::Test {
 protected:
  HeldHistoryNamesTest() { files_.KeepRunNote(note_, Text("DALVECOR.LOG")); }

  std::size_t OpensOf(const char* entry) const {
    return fs_.CallsOf(fakes::FakeOp::kOpen, entry).size();
  }

  fakes::FakeFileSystem fs_;
  fakes::FakeConsole console_;
  RunNote note_{fs_, console_, "dalvecor"};
  TextFiles files_{fs_};
};

// The log stays open under its own name while the history is named in
// another spelling: the held history serves every opening of its full name,
// and is opened by name again only after another file's opening let it go.
TEST_F(HeldHistoryNamesTest, AnySpellingOfTheNameTakesTheHeldHistory) {
  fs_.AddFile("DALVECOR.LOG", "old\r\n");
  fs_.AddFile("KENWALLO.LOG", "Elapsed: 1\r\n");
  files_.OpenForReading("KENWALLO.LOG", 1);
  EXPECT_EQ(ReadThenAppend(files_, "DALVECOR.LOG", "a"), "old");
  EXPECT_EQ(OpensOf("DALVECOR.LOG"), 2u) << "read, then appended to";
  EXPECT_EQ(ReadThenAppend(files_, "Dalvecor.Log", "b"), "a");
  EXPECT_EQ(ReadThenAppend(files_, "DALVECOR.LOG", "c"), "b");
  EXPECT_EQ(OpensOf("DALVECOR.LOG"), 2u) << "held";
  EXPECT_EQ(fs_.open_handles(), 2u) << "the log and the held history";
  files_.OpenForAppending("OTHER.LOG", 4);
  files_.WriteLine(4, "other");
  files_.CloseFile(4);
  EXPECT_EQ(fs_.open_handles(), 1u) << "the other file is not held, and let the history go";
  EXPECT_EQ(ReadThenAppend(files_, "dalvecor.log", "d"), "c");
  EXPECT_EQ(OpensOf("DALVECOR.LOG"), 4u);
  EXPECT_EQ(files_.ReadLine(1), "Elapsed: 1");
  EXPECT_EQ(ErrorFrom([&] { files_.CloseAllFiles(); }), 0);
  EXPECT_EQ(fs_.Contents("DALVECOR.LOG"), "old\r\na\r\nb\r\nc\r\nd\r\n");
  EXPECT_EQ(fs_.Contents("OTHER.LOG"), "other\r\n");
  EXPECT_EQ(fs_.open_handles(), 0u);
}

// A history the directory spells in lower case is held while the upper-case
// entry is missing; once that entry appears, the name reaches it, and the
// held file no longer serves. The look at the upper-case entry is made at
// every reading's opening, under either spelling of the name; the append
// right after it takes that look.
TEST_F(HeldHistoryNamesTest, AnUpperCaseEntryThatAppearsEndsTheHoldOfAnotherSpelling) {
  const struct {
    const char* case_name;
    const char* second_name;  // the name the openings after the first use
  } cases[] = {{"the same name", "DALVECOR.LOG"}, {"another spelling", "dalvecor.LOG"}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.case_name);
    fakes::FakeFileSystem fs;
    fakes::FakeConsole console;
    RunNote note(fs, console, "dalvecor");
    TextFiles files(fs);
    files.KeepRunNote(note, Text("DALVECOR.LOG"));
    fs.AddFile("dalvecor.log", "old\r\n");
    EXPECT_EQ(ReadThenAppend(files, "DALVECOR.LOG", "a"), "old");
    const std::size_t opens = fs.CallsOf(fakes::FakeOp::kOpen, "dalvecor.log").size();
    const std::size_t looks = fs.CallsOf(fakes::FakeOp::kIdentifyName, "DALVECOR.LOG").size();
    EXPECT_EQ(ReadThenAppend(files, row.second_name, "b"), "a");
    EXPECT_EQ(fs.CallsOf(fakes::FakeOp::kIdentifyName, "DALVECOR.LOG").size(), looks + 1)
        << "one look at the upper-case entry for each reading and the append after it";
    EXPECT_EQ(fs.CallsOf(fakes::FakeOp::kOpen, "dalvecor.log").size(), opens) << "held";
    fs.AddFile("DALVECOR.LOG", "new\r\n");
    EXPECT_EQ(ReadThenAppend(files, row.second_name, "c"), "new");
    EXPECT_EQ(ErrorFrom([&] { files.CloseAllFiles(); }), 0);
    EXPECT_EQ(fs.Contents("dalvecor.log"), "old\r\na\r\nb\r\n");
    EXPECT_EQ(fs.Contents("DALVECOR.LOG"), "new\r\nc\r\n");
    EXPECT_EQ(fs.open_handles(), 0u);
  }
}

// The look a reading's opening made at the held history stands for the
// append right after it, and for no other opening: once anything else is
// opened between them, or the append comes after another append, it looks
// again, and a change made meanwhile is seen (the appends are by name then).
TEST_F(HeldHistoryNamesTest, AReadingsLookStandsOnlyForTheAppendRightAfterIt) {
  const auto looks = [this] {
    return fs_.CallsOf(fakes::FakeOp::kIdentifyName, "DALVECOR.LOG").size();
  };
  fs_.AddFile("DALVECOR.LOG", "old\r\n");
  fs_.AddFile("OTHER.LOG", "x\r\n");
  EXPECT_EQ(ReadThenAppend(files_, "DALVECOR.LOG", "a"), "old");
  const std::size_t opens = OpensOf("DALVECOR.LOG");
  std::size_t before = looks();
  EXPECT_EQ(ReadThenAppend(files_, "DALVECOR.LOG", "b"), "a");
  EXPECT_EQ(looks(), before + 1) << "the reading's look only";
  EXPECT_EQ(OpensOf("DALVECOR.LOG"), opens) << "held";

  const struct {
    const char* between;  // what comes between the reading and the append
    std::function<void()> act;
  } cases[] = {
      {"another file opened",
       [this] {
         files_.OpenForReading("OTHER.LOG", 4);
         files_.CloseFile(4);
       }},
      {"an append first",
       [this] {
         files_.OpenForAppending("DALVECOR.LOG", 3);
         files_.WriteLine(3, "c");
         files_.CloseFile(3);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.between);
    files_.OpenForReading("DALVECOR.LOG", 2, ReadingPass::kLastItem);
    while (files_.AtEnd(2) == 0) files_.ReadItem(2);
    files_.CloseFile(2);
    c.act();
    fs_.SetContents("DALVECOR.LOG", fs_.Contents("DALVECOR.LOG") + "another's\r\n");
    const std::size_t opened = OpensOf("DALVECOR.LOG");
    files_.OpenForAppending("DALVECOR.LOG", 3);
    EXPECT_EQ(OpensOf("DALVECOR.LOG"), opened + 1) << "the append's own look saw the change";
    files_.WriteLine(3, "d");
    files_.CloseFile(3);
  }
  EXPECT_EQ(ErrorFrom([&] { files_.CloseAllFiles(); }), 0);
  EXPECT_EQ(fs_.Contents("DALVECOR.LOG"),
            "old\r\na\r\nb\r\nanother's\r\nd\r\nc\r\nanother's\r\nd\r\n");
}

// The append's check that its name is not open already remembers which
// open files it found under other names; a file open all the while still
// counts when its own name, in any spelling, is the one opened next. (The
// log is removed, so that only its name, not its host file, can tell.)
TEST_F(HeldHistoryNamesTest, AFileOpenAllTheWhileStillBarsAnAppendUnderItsName) {
  fs_.AddFile("DALVECOR.LOG", "old\r\n");
  fs_.AddFile("KENWALLO.LOG", "Elapsed: 1\r\n");
  files_.OpenForReading("KENWALLO.LOG", 1);
  for (const char* record : {"a", "b"}) {
    files_.OpenForAppending("DALVECOR.LOG", 3);
    files_.WriteLine(3, record);
    files_.CloseFile(3);
  }
  fs_.Remove("KENWALLO.LOG");
  for (const char* name : {"KENWALLO.LOG", "Kenwallo.log"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ErrorFrom([&] { files_.OpenForAppending(name, 4); }), kFileAlreadyOpen);
    EXPECT_FALSE(files_.IsOpen(4));
  }
  EXPECT_FALSE(fs_.Exists("KENWALLO.LOG"));
  EXPECT_EQ(fs_.Contents("DALVECOR.LOG"), "old\r\na\r\nb\r\n");
}

}  // namespace
}  // namespace dalvecor
