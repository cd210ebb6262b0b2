// What keeps appended text whole: termination signals held while a file is
// open for appending, and one sync per appended file at the end.
#include <gtest/gtest.h>

#include "tests/fakes/fake_process.h"
#include "tests/runtime/files/text_file_fixture.h"

namespace dalvecor {
namespace {

using platform::HostCondition;

// files_ is declared last because it is built from fs_ and process_, and members are destroyed in
// reverse order, so it goes before the two it uses.
class TextFileDurabilityTest : public ::testing::Test {
 protected:
  fakes::FakeFileSystem fs_;
  fakes::FakeProcess process_;
  TextFiles files_{fs_, &process_};
};

// signal_events gains an H when signals are held and an R when they are let go, so "HR" means one
// hold and one release.
TEST_F(TextFileDurabilityTest, SignalsAreHeldFromOpeningForAppendingUntilTheClose) {
  fs_.AddFile("DALVECOR.LOG");
  files_.OpenForReading("DALVECOR.LOG", 2);
  files_.CloseFile(2);
  EXPECT_EQ(process_.signal_events, "") << "reading holds nothing";

  files_.OpenForAppending("DALVECOR.LOG", 3);
  EXPECT_EQ(process_.signal_events, "H");
  files_.WriteLine(3, "a record");
  EXPECT_EQ(process_.signal_events, "H");
  files_.CloseFile(3);
  EXPECT_EQ(process_.signal_events, "HR");
  EXPECT_EQ(fs_.Contents("DALVECOR.LOG"), "a record\r\n");
}

TEST_F(TextFileDurabilityTest, FailedAppendsStillLetHeldSignalsGo) {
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
    // The fault goes in once the 8 bytes of "header" and its line end are waiting in the block, so
    // CloseFile is what meets it: either its write stores only 2 bytes or the close itself fails.
    fs.InjectFault(row.fault);
    EXPECT_EQ(ErrorFrom([&] { files.CloseFile(3); }), row.error);
    EXPECT_FALSE(files.IsOpen(3));
    EXPECT_EQ(process.signal_events, "HR");
  }
}

TEST_F(TextFileDurabilityTest, EachAppendedFileIsSyncedOnceAtTheEnd) {
  fs_.AddFile("KENWALLO.LOG", "x\r\n");
  for (int record = 0; record < 3; ++record) {
    // The second round uses another spelling, yet all three count as one file, synced under its
    // name in capitals. KENWALLO.LOG is only read and gets no sync.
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

TEST_F(TextFileDurabilityTest, FailingSyncIsRaisedAndNotRepeated) {
  files_.OpenForAppending("DALVECOR.LOG", 3);
  // Opening for appending is enough to make the file due for a sync, even with no line written. A
  // failed sync also uses up that turn, so the second call below has nothing to do and raises
  // nothing.
  files_.CloseFile(3);
  fs_.InjectFault({.op = fakes::FakeOp::kSync, .error = HostCondition::kDeviceIoError});
  EXPECT_EQ(ErrorFrom([&] { files_.SyncAppendedFiles(); }), kDeviceIoError);
  EXPECT_EQ(ErrorFrom([&] { files_.SyncAppendedFiles(); }), 0);
  EXPECT_EQ(fs_.CallsOf(fakes::FakeOp::kSync).size(), 1u);
  EXPECT_EQ(fs_.open_handles(), 0u);
}

}  // namespace
}  // namespace dalvecor
