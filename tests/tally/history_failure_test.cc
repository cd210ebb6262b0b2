// What each failure of the tally step leaves: the history bytes, the screen
// and the exit status of a whole run, one elapsed line over the worked
// example's history (40 minutes 50 seconds, plus 4 minutes 17 seconds), with
// the failure made by the fake file system. Every row runs both ways of
// reading the history.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "runtime/files/run_note.h"
#include "tests/tally/whole_run.h"

namespace dalvecor::fakes {
namespace {

using platform::HostCondition;

using platform::OpenMode;

struct Row {
  const char* name;
  std::optional<std::string> before;  // the history file, none when unset
  std::string line;                   // the log's one elapsed line
  std::function<void(FakeFileSystem&)> arrange;
  int status;
  std::string screen;
  std::optional<std::string> after;  // none: no history file
  // Reading in full, when it differs: the host gives every look at a file
  // other times, so no history is held between openings.
  std::string full_reread_screen = {};
};

void RunRows(const Row* rows, std::size_t count) {
  for (HistoryReading reading : kBothReadings) {
    for (const Row* row = rows; row != rows + count; ++row) {
      SCOPED_TRACE(std::string(row->name) + ", " + ReadingName(reading));
      FakeHost host;
      host.fs.AddFile(kLog, row->line + "\r\n");
      if (row->before) host.fs.AddFile(kHistory, *row->before);
      if (row->arrange) row->arrange(host.fs);
      const bool other = reading == HistoryReading::kFullReread && !row->full_reread_screen.empty();
      ExpectRun(host, reading,
                {row->status, other ? row->full_reread_screen : row->screen, row->after});
    }
  }
}

const std::string kOld = kOldHistory;
const std::string kLine = kElapsedLine;
const std::string kFromZero = Record(kLine, " 4", " 17");
const std::string kFromOld = Record(kLine, " 45", " 7");
// A record of more than one 512-byte block: its first block is written
// during the log-copy line.
const std::string kLongLine = std::string(600, 'x') + " Elapsed: 00:04:17";
const std::string kLongRecord = Record(kLongLine, " 45", " 7");

auto Fault(FakeFault fault) {
  return [fault](FakeFileSystem& fs) { fs.InjectFault(fault); };
}

// What the run's note beside the history takes on the disk while the run
// appends.
std::size_t NoteRoom(const FakeFileSystem& fs) {
  const platform::FileIdentity history = fs.IdentityOf(kHistory);
  const std::string old = fs.Contents(kHistory);
  const std::size_t last = std::min(old.size(), RunNote::kLastBytes);
  return NoteText({kHistory, true, history.device, history.inode, history.size,
                   old.substr(old.size() - last)})
      .size();
}

// Room for the log, the history, the run's note and `spare` more bytes.
auto DiskWithRoomFor(std::size_t spare, const std::string& line) {
  return [spare, line](FakeFileSystem& fs) {
    fs.SetCapacity(line.size() + 2 + kOld.size() + NoteRoom(fs) + spare);
  };
}

TEST(HistoryFailureTest, OpeningTheHistoryForReading) {
  const Row rows[] = {
      // 53: the restart path creates the file with the header line.
      {"no history file", std::nullopt, kLine, {}, 0, "", kHeader + kFromZero},
      // Any other refusal ends the run there: the history may be whole, so
      // it is never started afresh.
      {"access denied once (75)", kOld, kLine,
       Fault({.op = FakeOp::kOpen,
              .name = kHistory,
              .mode = OpenMode::kRead,
              .error = HostCondition::kAccessDenied}),
       1, FatalReport("Path/File access error", "0210"), kOld},
      {"a sharing violation once (70)", kOld, kLine,
       Fault({.op = FakeOp::kOpen,
              .name = kHistory,
              .mode = OpenMode::kRead,
              .error = HostCondition::kSharingConflict}),
       1, FatalReport("Permission denied", "0210"), kOld},
      {"a device error once (57)", kOld, kLine,
       Fault({.op = FakeOp::kOpen,
              .name = kHistory,
              .mode = OpenMode::kRead,
              .error = HostCondition::kDeviceIoError}),
       1, FatalReport("Device I/O error", "0210"), kOld},
      {"neither readable nor writable", kOld, kLine,
       [](FakeFileSystem& fs) { fs.SetAccess(kHistory, false, false); }, 1,
       FatalReport("Path/File access error", "0210"), kOld},
      {"writable but not readable", kOld, kLine,
       [](FakeFileSystem& fs) { fs.SetAccess(kHistory, false, true); }, 1,
       FatalReport("Path/File access error", "0210"), kOld},
      {"locked against every opening", kOld, kLine,
       Fault({.op = FakeOp::kOpen,
              .name = kHistory,
              .persistent = true,
              .error = HostCondition::kSharingConflict}),
       1, FatalReport("Permission denied", "0210"), kOld},
  };
  RunRows(rows, std::size(rows));
}

// File number 2 is still open when the restart path opens the same file for
// appending: 55 is fatal and nothing is appended. A read the host refuses
// ends the run where it failed.
TEST(HistoryFailureTest, ReadingTheHistoryWhileItIsOpen) {
  const FakeFault first_read = {.op = FakeOp::kRead, .name = kHistory, .mode = OpenMode::kRead};
  auto read_fault = [first_read](HostCondition error, bool out_of_memory = false) {
    FakeFault fault = first_read;
    fault.error = error;
    fault.out_of_memory = out_of_memory;
    return Fault(fault);
  };
  const std::string open = FatalReport("File already open", "0500");
  const std::string long_item = kOld + std::string(40000, 'a') + "\r\n";
  const Row rows[] = {
      {"only spaces after the last line end (62)", kOld + "  ", kLine, {}, 1, open, kOld + "  "},
      {"an item of 32767 bytes or more (5)", long_item, kLine, {}, 1, open, long_item},
      {"a refused read (75)", kOld, kLine, read_fault(HostCondition::kAccessDenied), 1,
       FatalReport("Path/File access error", "0220"), kOld},
      {"a sharing violation (70)", kOld, kLine, read_fault(HostCondition::kSharingConflict), 1,
       FatalReport("Permission denied", "0220"), kOld},
      {"a device error (57)", kOld, kLine, read_fault(HostCondition::kDeviceIoError), 1,
       FatalReport("Device I/O error", "0220"), kOld},
      // Memory that has run out ends the run at once, where it ran out.
      {"no text memory left (14)", kOld, kLine, read_fault(HostCondition::kNone, true), 1,
       FatalReport("Out of string space", "0220"), kOld},
  };
  RunRows(rows, std::size(rows));
}

TEST(HistoryFailureTest, ParsingTheLastItem) {
  // Histories with no total line or header line to go on from.
  const std::string separator_last = kSeparator;
  const std::string refused_minutes = "x = %5 Minutes and 3 Seconds\r\n";
  const Row rows[] = {
      // No "Min": a negative length (5). File number 2 is closed by then.
      {"no Min in the last item",
       separator_last,
       kLine,
       {},
       0,
       "",
       separator_last + kHeader + kFromZero},
      // "%5" holds a type suffix after no digit (13).
      {"minutes that ParseNumber refuses",
       refused_minutes,
       kLine,
       {},
       0,
       "",
       refused_minutes + kHeader + kFromZero},
  };
  RunRows(rows, std::size(rows));
}

// An error in the summation would meet itself again after a restart: it
// ends the run at once, with no header line. With no history, the one the
// failed read's restart made is taken back with its header line.
TEST(HistoryFailureTest, ASummationErrorEndsTheRunWithoutAHeaderLine) {
  const Row rows[] = {
      {"field seconds refused",
       kOld,
       "Elapsed: 00:04:%1",
       {},
       1,
       FatalReport("Type mismatch", "0310"),
       kOld},
      {"field minutes refused",
       kOld,
       "Elapsed: 00:%1:17",
       {},
       1,
       FatalReport("Type mismatch", "0320"),
       kOld},
      {"field minutes refused, no history",
       std::nullopt,
       "Elapsed: 00:%1:17",
       {},
       1,
       FatalReport("Type mismatch", "0320"),
       std::nullopt},
  };
  RunRows(rows, std::size(rows));
}

TEST(HistoryFailureTest, AppendingTheRecord) {
  // Every failure of the host ends the run where it came: no header line
  // follows, the total is never started afresh, and what the run wrote is
  // taken back.
  const Row rows[] = {
      {"a read-only history", kOld, kLine,
       [](FakeFileSystem& fs) { fs.SetAccess(kHistory, true, false); }, 1,
       FatalReport("Path/File access error", "0400"), kOld},
      // 61 at the close: the 40 bytes that fit are taken back.
      {"disk full at the close", kOld, kLine, DiskWithRoomFor(40, kLine), 1,
       FatalReport("Disk full", "0440"), kOld},
      {"disk full at the log-copy line", kOld, kLongLine, DiskWithRoomFor(100, kLongLine), 1,
       FatalReport("Disk full", "0420"), kOld},
      {"disk full for one write", kOld, kLine,
       Fault({.op = FakeOp::kWrite,
              .name = kHistory,
              .error = HostCondition::kDiskFull,
              .store = 40}),
       1, FatalReport("Disk full", "0440"), kOld},
      {"a refused write at the log-copy line", kOld, kLongLine,
       Fault({.op = FakeOp::kWrite, .name = kHistory, .error = HostCondition::kDeviceIoError}), 1,
       FatalReport("Device I/O error", "0420"), kOld},
      // Still refused at that close: its own report, at the statement that
      // ended the run.
      {"a write refused for good at the log-copy line", kOld, kLongLine,
       Fault({.op = FakeOp::kWrite,
              .name = kHistory,
              .persistent = true,
              .error = HostCondition::kDeviceIoError}),
       1, FatalReport("Device I/O error", "0420") + FatalReport("Device I/O error", "0420"), kOld},
      {"a refused write at the close (57)", kOld, kLine,
       Fault({.op = FakeOp::kWrite, .name = kHistory, .error = HostCondition::kDeviceIoError}), 1,
       FatalReport("Device I/O error", "0440"), kOld},
      {"a write refused by a lock at the close (70)", kOld, kLine,
       Fault({.op = FakeOp::kWrite, .name = kHistory, .error = HostCondition::kSharingConflict}), 1,
       FatalReport("Permission denied", "0440"), kOld},
      {"a write denied at the close (75)", kOld, kLine,
       Fault({.op = FakeOp::kWrite, .name = kHistory, .error = HostCondition::kAccessDenied}), 1,
       FatalReport("Path/File access error", "0440"), kOld},
      // The host's close fails after the record was stored: the record is
      // taken back, not written again. The history's host file is held for
      // the run and closed once, as the run ends: the failure is reported
      // there. Read in full, where nothing is held, it is reported at the
      // record's close.
      {"the host's close fails after the record", kOld, kLine,
       Fault({.op = FakeOp::kClose,
              .name = kHistory,
              .mode = OpenMode::kReadWrite,
              .error = HostCondition::kDeviceIoError}),
       1, FatalReport("Device I/O error", "00A0"), kOld, FatalReport("Device I/O error", "0440")},
  };
  RunRows(rows, std::size(rows));
}

// The final sync refused: the run ends in failure at its end, with the same
// report whether the history's host file was held for the run and is synced
// through the handle that wrote it, or is reopened by name for its sync (read
// in full, nothing is held); the record is taken back.
TEST(HistoryFailureTest, SyncingTheHistoryAtTheEnd) {
  for (HistoryReading reading : kBothReadings) {
    SCOPED_TRACE(ReadingName(reading));
    FakeHost host;
    host.fs.AddFile(kLog, kLine + "\r\n");
    host.fs.AddFile(kHistory, kOld);
    const OpenMode handle =
        reading == HistoryReading::kResume ? OpenMode::kReadWrite : OpenMode::kRead;
    host.fs.InjectFault({.op = FakeOp::kSync,
                         .name = kHistory,
                         .mode = handle,
                         .error = HostCondition::kDeviceIoError});
    ExpectRun(host, reading, {1, FatalReport("Device I/O error", "00A0"), kOld});
    EXPECT_EQ(host.fs.faults_fired(), 1);
    EXPECT_EQ(host.console.standard_error,
              "dalvecor: DALVECOR.LOG: cannot put on disk: device I/O error (fake file system)\n");
  }
}

}  // namespace
}  // namespace dalvecor::fakes
