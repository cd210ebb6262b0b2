// What keeps appended text whole: termination signals held from the first
// append to the run's end, and one sync per appended file at the end.
#include <gtest/gtest.h>

#include <string>

#include "runtime/files/run_note.h"
#include "tests/fakes/fake_console.h"
#include "tests/fakes/fake_process.h"
#include "tests/runtime/files/text_file_fixture.h"

namespace dalvecor {
namespace {

using platform::HostCondition;

class AppendDurabilityTest : public ::testing::Test {
 protected:
  fakes::FakeFileSystem fs_;
  fakes::FakeProcess process_;
  TextFiles files_{fs_, &process_};
};

// From the first opening for appending to the run's end: a signal never
// acts between two records, so the end can take the run's appends back first.
TEST_F(AppendDurabilityTest, SignalsAreHeldFromTheFirstAppendUntilTheRelease) {
  fs_.AddFile("DALVECOR.LOG");
  files_.OpenForReading("DALVECOR.LOG", 2);
  files_.CloseFile(2);
  EXPECT_EQ(process_.signal_events, "") << "reading holds nothing";

  for (const char* record : {"one", "two"}) {
    files_.OpenForAppending("DALVECOR.LOG", 3);
    files_.WriteLine(3, record);
    files_.CloseFile(3);
  }
  EXPECT_EQ(process_.signal_events.find('R'), std::string::npos) << process_.signal_events;
  EXPECT_EQ(process_.holds, 1);
  files_.ReleaseHeldSignals();
  files_.ReleaseHeldSignals();
  EXPECT_EQ(process_.releases, 1);
  EXPECT_EQ(fs_.Contents("DALVECOR.LOG"), "one\r\ntwo\r\n");
}

// A signal that came ends the run at the close of the record it came in, or
// at the next opening for reading, with the record whole; never at the end,
// whose closing must go on.
TEST_F(AppendDurabilityTest, AHeldSignalEndsTheRunAtTheNextCloseOrOpening) {
  const struct {
    const char* name;
    bool while_open;  // the signal comes while the record is open
  } cases[] = {{"during a record", true}, {"between records", false}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    fakes::FakeFileSystem fs;
    fakes::FakeProcess process;
    TextFiles files(fs, &process);
    fs.AddFile("KENWALLO.LOG");
    files.OpenForAppending("DALVECOR.LOG", 3);
    files.WriteLine(3, "a record");
    process.signal_pending = row.while_open;
    if (row.while_open) {
      EXPECT_THROW(files.CloseFile(3), RunInterrupted);
    } else {
      files.CloseFile(3);
      process.signal_pending = true;
      EXPECT_THROW(files.OpenForReading("KENWALLO.LOG", 1), RunInterrupted);
    }
    EXPECT_FALSE(files.IsOpen(3));
    EXPECT_EQ(fs.Contents("DALVECOR.LOG"), "a record\r\n");
    EXPECT_TRUE(files.SignalPending());
    files.OpenForAppending("DALVECOR.LOG", 3);
    EXPECT_NO_THROW(files.CloseAllFiles());
    EXPECT_EQ(process.releases, 0);
  }
}

// A failed append frees its number and keeps the hold: the run's end lets
// the signals go once, and a signal that comes meanwhile still ends the run
// at the next opening for reading.
TEST_F(AppendDurabilityTest, FailedAppendsKeepTheHoldForTheEnd) {
  struct Case {
    const char* name;
    fakes::FakeFault fault;
    int error;
  };
  const Case cases[] = {
      {"short write at close",
       {.op = fakes::FakeOp::kWrite, .error = HostCondition::kDiskFull, .store = 2},
       61},
      {"failing close", {.op = fakes::FakeOp::kClose, .error = HostCondition::kDeviceIoError}, 57},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    fakes::FakeFileSystem fs;
    fakes::FakeProcess process;
    TextFiles files(fs, &process);
    files.OpenForAppending("DALVECOR.LOG", 3);
    files.WriteLine(3, "header");
    fs.InjectFault(row.fault);
    EXPECT_EQ(ErrorFrom([&] { files.CloseFile(3); }), row.error);
    EXPECT_FALSE(files.IsOpen(3));
    EXPECT_EQ(process.holds, 1);
    EXPECT_EQ(process.releases, 0);
    fs.AddFile("KENWALLO.LOG");
    process.signal_pending = true;
    EXPECT_THROW(files.OpenForReading("KENWALLO.LOG", 1), RunInterrupted);
    files.ReleaseHeldSignals();
    EXPECT_EQ(process.releases, 1);
  }
}

TEST_F(AppendDurabilityTest, EachAppendedFileIsSyncedOnceAtTheEnd) {
  fs_.AddFile("KENWALLO.LOG", "x\r\n");
  for (int record = 0; record < 3; ++record) {
    files_.OpenForAppending(record == 1 ? "Dalvecor.Log" : "DALVECOR.LOG", 3);
    files_.WriteLine(3, "line");
    files_.CloseFile(3);
  }
  files_.OpenForReading("KENWALLO.LOG", 1);
  files_.CloseFile(1);
  EXPECT_TRUE(fs_.CallsOf(fakes::FakeOp::kSync).empty()) << "no sync per record";

  files_.SyncAppendedFiles();
  const auto syncs = fs_.CallsOf(fakes::FakeOp::kSync);
  ASSERT_EQ(syncs.size(), 1u);
  EXPECT_EQ(syncs[0].name, "DALVECOR.LOG");
  EXPECT_EQ(fs_.open_handles(), 0u);
}

TEST_F(AppendDurabilityTest, FailingSyncIsRaisedAndNotRepeated) {
  files_.OpenForAppending("DALVECOR.LOG", 3);
  files_.CloseFile(3);
  fs_.InjectFault({.op = fakes::FakeOp::kSync, .error = HostCondition::kDeviceIoError});
  EXPECT_EQ(ErrorFrom([&] { files_.SyncAppendedFiles(); }), kDeviceIoError);
  EXPECT_EQ(ErrorFrom([&] { files_.SyncAppendedFiles(); }), 0);
  EXPECT_EQ(fs_.CallsOf(fakes::FakeOp::kSync).size(), 1u);
  EXPECT_EQ(fs_.open_handles(), 0u);
}

// A table given up without the run's end actions (an error nothing took)
// closes its files and lets the signals go.
TEST_F(AppendDurabilityTest, ATableGivenUpLetsHeldSignalsGo) {
  {
    TextFiles files(fs_, &process_);
    files.OpenForAppending("DALVECOR.LOG", 3);
    files.WriteLine(3, "record");
  }
  EXPECT_EQ(process_.signal_events, "HR");
  EXPECT_EQ(fs_.open_handles(), 0u);
}

// Once the run is counted (its note gone), a signal that comes is let pass:
// ending by it would say the run was taken back while its records stand.
TEST_F(AppendDurabilityTest, ASignalAfterTheRunIsCountedIsLetPass) {
  {
    TextFiles files(fs_, &process_);
    files.OpenForAppending("DALVECOR.LOG", 3);
    files.WriteLine(3, "record");
    files.CloseFile(3);
    process_.signal_pending = true;
    files.RunCounted();
    files.ReleaseHeldSignals();
  }
  EXPECT_EQ(process_.releases, 0) << process_.signal_events;
  EXPECT_EQ(fs_.Contents("DALVECOR.LOG"), "record\r\n");
}

// The final sync reaches the file that was written, never another one that
// its name reaches by now; a name that is gone is passed over.
TEST_F(AppendDurabilityTest, TheFinalSyncReachesOnlyTheFileWritten) {
  const struct {
    const char* name;
    void (*meanwhile)(fakes::FakeFileSystem& fs);
    std::size_t syncs;
  } cases[] = {
      {"the name as it was", [](fakes::FakeFileSystem&) {}, 1},
      {"the name gone", [](fakes::FakeFileSystem& fs) { fs.Remove("DALVECOR.LOG"); }, 0},
      {"the name retargeted",
       [](fakes::FakeFileSystem& fs) {
         fs.Remove("DALVECOR.LOG");
         fs.AddFile("OTHER.LOG", "not ours\r\n");
         fs.Link("OTHER.LOG", "DALVECOR.LOG");
       },
       0},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    fakes::FakeFileSystem fs;
    TextFiles files(fs);
    files.OpenForAppending("DALVECOR.LOG", 3);
    files.WriteLine(3, "record");
    files.CloseFile(3);
    row.meanwhile(fs);
    EXPECT_EQ(ErrorFrom([&] { files.SyncAppendedFiles(); }), 0);
    EXPECT_EQ(fs.CallsOf(fakes::FakeOp::kSync).size(), row.syncs);
    EXPECT_EQ(fs.open_handles(), 0u);
  }
}

// Only a missing name is passed over: any other failure to reach the file
// leaves its appends unsynced, and says so.
TEST_F(AppendDurabilityTest, AFileThatCannotBeReachedForItsSyncIsAnError) {
  const struct {
    const char* name;
    fakes::FakeFault fault;
    int error;
  } cases[] = {
      {"reopening denied",
       {.op = fakes::FakeOp::kOpen, .error = HostCondition::kAccessDenied},
       kPathFileAccessError},
      {"identity refused",
       {.op = fakes::FakeOp::kIdentify, .error = HostCondition::kDeviceIoError},
       kDeviceIoError},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    fakes::FakeFileSystem fs;
    TextFiles files(fs);
    files.OpenForAppending("DALVECOR.LOG", 3);
    files.CloseFile(3);
    fs.InjectFault(row.fault);
    EXPECT_EQ(ErrorFrom([&] { files.SyncAppendedFiles(); }), row.error);
    EXPECT_TRUE(fs.CallsOf(fakes::FakeOp::kSync).empty());
    EXPECT_EQ(fs.open_handles(), 0u);
  }
}

// The history as the program takes it: its last item read, then a record
// appended; the close holds its host file for the next opening.
void ReadThenAppend(TextFiles& files, const char* record) {
  files.OpenForReading("DALVECOR.LOG", 2, ReadingPass::kLastItem);
  EXPECT_EQ(files.ReadItem(2), "old");
  EXPECT_EQ(files.AtEnd(2), -1);
  files.CloseFile(2);
  files.OpenForAppending("DALVECOR.LOG", 3);
  files.WriteLine(3, record);
  files.CloseFile(3);
}

// The history's host file is held open between its openings: when it is let
// go, at the end or at an opening that its name no longer serves, it is
// synced through its own handle, so a name renamed away and replaced by
// another file leaves the file written synced and the other one alone.
TEST_F(AppendDurabilityTest, AHeldFileIsSyncedThroughItsOwnHandleWhenLetGo) {
  const struct {
    const char* name;
    bool opened_again;  // the name is opened for reading after the change
  } cases[] = {{"let go at the end", false}, {"let go at the next opening", true}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    fakes::FakeFileSystem fs;
    fakes::FakeConsole console;
    RunNote note(fs, console, "dalvecor");
    TextFiles files(fs);
    files.KeepRunNote(note, Text("DALVECOR.LOG"));
    fs.AddFile("DALVECOR.LOG", "old\r\n");
    ReadThenAppend(files, "record");
    fs.Link("DALVECOR.LOG", "MOVED.LOG");
    fs.Remove("DALVECOR.LOG");
    fs.AddFile("DALVECOR.LOG", "not ours\r\n");
    if (row.opened_again) {
      files.OpenForReading("DALVECOR.LOG", 1);
      EXPECT_EQ(fs.SyncsOf("MOVED.LOG"), 1) << "synced as it is let go";
      EXPECT_EQ(files.ReadLine(1), "not ours");
      files.CloseFile(1);
    }
    EXPECT_EQ(ErrorFrom([&] { files.CloseAllFiles(); }), 0);
    EXPECT_EQ(ErrorFrom([&] { files.SyncAppendedFiles(); }), 0);
    EXPECT_EQ(fs.Contents("MOVED.LOG"), "old\r\nrecord\r\n");
    EXPECT_EQ(fs.SyncsOf("MOVED.LOG"), 1);
    EXPECT_EQ(fs.SyncsOf("DALVECOR.LOG"), 0);
    EXPECT_EQ(fs.open_handles(), 0u);
  }
}

// A sync through the held handle that fails is said at the final sync, as
// one by name would be, and not where the file was let go.
TEST_F(AppendDurabilityTest, AFailedSyncOfAHeldFileIsRaisedAtTheFinalSync) {
  fakes::FakeConsole console;
  RunNote note(fs_, console, "dalvecor");
  files_.KeepRunNote(note, Text("DALVECOR.LOG"));
  fs_.AddFile("DALVECOR.LOG", "old\r\n");
  ReadThenAppend(files_, "record");
  fs_.InjectFault({.op = fakes::FakeOp::kSync,
                   .name = "DALVECOR.LOG",
                   .mode = platform::OpenMode::kReadWrite,
                   .error = HostCondition::kDeviceIoError});
  EXPECT_EQ(ErrorFrom([&] { files_.CloseAllFiles(); }), 0);
  EXPECT_EQ(fs_.faults_fired(), 1);
  EXPECT_EQ(ErrorFrom([&] { files_.SyncAppendedFiles(); }), kDeviceIoError);
  EXPECT_EQ(ErrorFrom([&] { files_.SyncAppendedFiles(); }), 0);
  EXPECT_EQ(fs_.CallsOf(fakes::FakeOp::kSync, "DALVECOR.LOG").size(), 1u) << "not tried again";
  EXPECT_EQ(fs_.open_handles(), 0u);
}

}  // namespace
}  // namespace dalvecor
