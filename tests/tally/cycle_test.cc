// The ways a run could go round in a cycle, appending to the history until a
// write failed: an error in the driver's loop after a tally, an error that
// recurs after the restart path, and a log that is the history file under
// another name. Each run ends, with the report of its real cause, and the
// run is taken back: the history is as it was before the run, and a history
// the run created is gone.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "tests/tally/whole_run.h"

namespace dalvecor::fakes {
namespace {

using platform::HostCondition;

using platform::OpenMode;

struct Case {
  const char* name;
  std::string log;
  std::function<void(FakeFileSystem&)> arrange;  // the history and the faults
  std::string screen;
  std::optional<std::string> after;  // none: no history file
};

void RunCases(const Case* cases, std::size_t count) {
  for (HistoryReading reading : kBothReadings) {
    for (const Case* c = cases; c != cases + count; ++c) {
      SCOPED_TRACE(std::string(c->name) + ", " + ReadingName(reading));
      FakeHost host;
      host.fs.AddFile(kLog, c->log);
      c->arrange(host.fs);
      ExpectRun(host, reading, {1, c->screen, c->after});
    }
  }
}

const std::string kFirst = "Elapsed: 00:01:00";
const std::string kSecond = "Elapsed: 00:02:00";
const std::string kTwoLines = kFirst + "\r\n" + kSecond + "\r\n";

auto NoHistoryAnd(FakeFault fault) {
  return [fault](FakeFileSystem& fs) { fs.InjectFault(fault); };
}

// Without an end here the restart path would run outside a tally step,
// append a record, and return into a loop that is not waiting for it.
TEST(CycleTest, AnErrorInTheDriverAfterATallyEndsTheRun) {
  const std::string long_line_log = kFirst + "\r\n" + std::string(40000, 'x') + "\r\n" + kSecond;
  const Case cases[] = {
      // The second read of the log meets the error, at the end test.
      {"a log read refused once", kTwoLines,
       NoHistoryAnd(
           {.op = FakeOp::kRead, .name = kLog, .nth = 2, .error = HostCondition::kDeviceIoError}),
       FatalReport("Device I/O error", "0050"), std::nullopt},
      {"a log read refused for good", kTwoLines,
       NoHistoryAnd({.op = FakeOp::kRead, .name = kLog, .nth = 2, .persistent = true}),
       FatalReport("Device I/O error", "0050"), std::nullopt},
      {"no text memory left for the log", kTwoLines,
       NoHistoryAnd({.op = FakeOp::kRead, .name = kLog, .nth = 2, .out_of_memory = true}),
       FatalReport("Out of string space", "0050"), std::nullopt},
      {"the log's close refused", kTwoLines,
       NoHistoryAnd({.op = FakeOp::kClose, .name = kLog, .error = HostCondition::kDeviceIoError}),
       FatalReport("Device I/O error", "0090"), std::nullopt},
      // A line of 32767 bytes or more is refused by the line reading itself.
      {"a log line too long", long_line_log, [](FakeFileSystem&) {},
       FatalReport("Illegal function call", "0060"), std::nullopt},
  };
  RunCases(cases, std::size(cases));
}

// After the restart path has appended its header line, a further error for
// the same elapsed line ends the run: the header line is not written again.
TEST(CycleTest, AnErrorAfterTheRestartEndsTheRun) {
  // No total line or header line for the run to go on from: it restarts.
  const std::string separator_last = kSeparator;
  const Case cases[] = {
      // The header line fits on the disk, the record does not, nor the run's
      // note: the run goes on without one, and cannot be taken back.
      {"disk full at the record", kFirst + "\r\n",
       [](FakeFileSystem& fs) { fs.SetCapacity(kFirst.size() + 2 + kHeader.size()); },
       FatalReport("Disk full", "0440"), kHeader},
      // The restart path's opening is the first for reading and writing;
      // the record's is the second, by name when the look at the held
      // history fails.
      {"the record's opening refused", kFirst + "\r\n",
       [&](FakeFileSystem& fs) {
         fs.AddFile(kHistory, separator_last);
         fs.InjectFault({.op = FakeOp::kIdentifyName,
                         .name = kHistory,
                         .persistent = true,
                         .error = HostCondition::kDeviceIoError});
         fs.InjectFault({.op = FakeOp::kOpen,
                         .name = kHistory,
                         .mode = OpenMode::kReadWrite,
                         .nth = 2,
                         .error = HostCondition::kDeviceIoError});
       },
       FatalReport("Device I/O error", "0400"), separator_last},
      {"the record's write refused", kFirst + "\r\n",
       [&](FakeFileSystem& fs) {
         fs.AddFile(kHistory, separator_last);
         fs.InjectFault({.op = FakeOp::kWrite,
                         .name = kHistory,
                         .nth = 2,
                         .error = HostCondition::kDeviceIoError});
       },
       FatalReport("Device I/O error", "0440"), separator_last},
      // The second line's summation fails: no restart path runs for it, so
      // no header line is appended before the report.
      {"the summation of a later line", kFirst + "\r\nElapsed: 00:%1:00\r\n",
       [](FakeFileSystem&) {}, FatalReport("Type mismatch", "0320"), std::nullopt},
  };
  RunCases(cases, std::size(cases));
}

// The log is read under file number 1 while the tally appends: a log that is
// the history file would read its own new records, each with the marker, for
// ever. Opening the history for appending while the log is open is refused.
TEST(CycleTest, ALogThatIsTheHistoryFileUnderAnotherNameIsRefused) {
  struct Link {
    const char* name;
    const char* log_name;
  };
  const Link links[] = {{"linked as the log's name", kLog},
                        {"linked under a lower-case name", "kenwallo.log"}};
  const std::string history = kOldHistory;  // its log-copy line holds the marker
  for (HistoryReading reading : kBothReadings) {
    for (const Link& link : links) {
      SCOPED_TRACE(std::string(link.name) + ", " + ReadingName(reading));
      FakeHost host;
      host.fs.AddFile(kHistory, history);
      host.fs.Link(kHistory, link.log_name);
      ExpectRun(host, reading, {1, FatalReport("File already open", "0500"), history});
    }
  }
}

}  // namespace
}  // namespace dalvecor::fakes
