// Device conditions that the host reports on a disk file, through a whole run:
// each becomes its numbered run-time error wherever it happens, and the fatal
// report names it when it ends the run. The sites are the ones where the
// condition itself is reported rather than a later "File already open".
#include <gtest/gtest.h>

#include <string>

#include "tests/tally/whole_run.h"

namespace dalvecor::fakes {
namespace {

using platform::HostCondition;

struct Condition {
  HostCondition host_error;
  const char* message;
};

// A write fault is reported only by some hosts (not POSIX), and gives 25.
const Condition kConditions[] = {
    {HostCondition::kWriteProtected, "Permission denied"},
    {HostCondition::kSharingConflict, "Permission denied"},     // sharing or lock violation
    {HostCondition::kDeviceUnavailable, "Device unavailable"},  // no such drive
    {HostCondition::kNotReady, "Disk not ready"},               // drive not ready
    {HostCondition::kMediaError, "Disk-media error"},           // a medium the drive cannot read
    {HostCondition::kDeviceIoError, "Device I/O error"},        // every other device failure
    {HostCondition::kWriteFault, "Device fault"},               // the device failed to write
};

struct Site {
  const char* name;
  bool history_exists;  // with the worked example's history
  FakeOp op;            // the call that reports the condition
  const char* file;
  int nth;
  bool persistent;
  const char* offset;  // of the statement the report names
  bool history_after;  // false: no history file afterwards
  std::string after;
};

const std::string kLine = kElapsedLine;

TEST(DeviceConditionTest, EachConditionIsReportedWhereItEndsTheRun) {
  const Site sites[] = {
      // After the first tally no recovery point is in force: the condition
      // ends the run with its own report, and the run's record is taken back.
      {"reading the log after a tally", true, FakeOp::kRead, kLog, 2, true, "0050", true,
       kOldHistory},
      {"closing the log after a tally", true, FakeOp::kClose, kLog, 1, false, "0090", true,
       kOldHistory},
      // The restart path runs in the handling state: its failures are fatal,
      // and the history it created is removed.
      {"creating the missing history", false, FakeOp::kCreate, kHistory, 1, false, "0500", false,
       ""},
      {"writing the header line", false, FakeOp::kWrite, kHistory, 1, false, "0520", false, ""},
  };
  for (HistoryReading reading : kBothReadings) {
    for (const Site& site : sites) {
      for (const Condition& condition : kConditions) {
        SCOPED_TRACE(std::string(site.name) + ", " + condition.message + " (errno " +
                     ConditionName(condition.host_error) + "), " + ReadingName(reading));
        FakeHost host;
        host.fs.AddFile(kLog, kLine + "\r\n");
        if (site.history_exists) host.fs.AddFile(kHistory, kOldHistory);
        host.fs.InjectFault({.op = site.op,
                             .name = site.file,
                             .nth = site.nth,
                             .persistent = site.persistent,
                             .error = condition.host_error});

        ExpectRun(host, reading,
                  {1, FatalReport(condition.message, site.offset),
                   site.history_after ? std::optional(site.after) : std::nullopt});
      }
    }
  }
}

// Before the first tally every condition, whatever it is, leads to the
// not-found message, an end with status 1 and no report, and no history file.
TEST(DeviceConditionTest, BeforeTheFirstTallyEveryConditionIsNotFound) {
  const FakeOp sites[] = {FakeOp::kOpen, FakeOp::kRead, FakeOp::kIdentify};
  for (FakeOp site : sites) {
    for (const Condition& condition : kConditions) {
      SCOPED_TRACE(std::string(condition.message) + " (errno " +
                   ConditionName(condition.host_error) + ") at call kind " +
                   std::to_string(static_cast<int>(site)));
      FakeHost host;
      host.fs.AddFile(kLog, "CONNECT\r\n" + kLine + "\r\n");
      host.fs.InjectFault({.op = site, .name = kLog, .error = condition.host_error});
      ExpectRun(host, HistoryReading::kResume, {1, kNotFoundMessage, std::nullopt});
    }
  }
}

// A FIFO, device or socket as either file, or a link to one, whether the host
// opens it or not. The fake's special file reads NUL bytes without end and
// has no room, so a run that took it for a file would run into the call
// limit. The log is not found, with status 1; the history is refused at the
// previous-total read, and that ends the run.
TEST(DeviceConditionTest, ASpecialFileIsNeitherReadNorAppendedTo) {
  const struct {
    const char* what;
    HostCondition open_error;
  } kinds[] = {
      {"a FIFO or a device that opens", HostCondition::kNone},
      {"a FIFO with no reader or a socket", HostCondition::kNotRegularFile},
  };
  for (const auto& kind : kinds) {
    for (const char* file : {kLog, kHistory}) {
      for (bool linked : {false, true}) {
        SCOPED_TRACE(std::string(kind.what) + " as " + file + (linked ? ", linked" : ""));
        FakeHost host;
        const std::string special = linked ? "special" : file;
        host.fs.AddSpecialFile(special, kind.open_error);
        if (linked) host.fs.Link(special, file);
        if (file != std::string(kLog)) host.fs.AddFile(kLog, kLine + "\r\n");
        if (file == std::string(kLog)) {
          ExpectRun(host, HistoryReading::kResume, {1, kNotFoundMessage, std::nullopt});
        } else {
          ExpectRun(host, HistoryReading::kResume,
                    {1, FatalReport("Path/File access error", "0210"), ""});
        }
        EXPECT_TRUE(host.fs.CallsOf(FakeOp::kRead, file).empty());
        EXPECT_TRUE(host.fs.CallsOf(FakeOp::kWrite).empty());
        EXPECT_TRUE(host.fs.CallsOf(FakeOp::kCreate).empty());
      }
    }
  }
}

}  // namespace
}  // namespace dalvecor::fakes
