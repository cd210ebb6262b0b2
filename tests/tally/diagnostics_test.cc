// The lines on standard error over the fakes: for each error the program can
// meet, the words the describer gives; the host's refusals as the file
// services word them; nothing for a normal run or a missing log; and their
// place between the report and the key prompt.
#include "tally/diagnostics.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "tests/tally/whole_run.h"

namespace dalvecor::fakes {
namespace {

using platform::HostCondition;
using platform::OpenMode;

struct Row {
  const char* name;
  std::string log;
  std::optional<std::string> history;
  std::function<void(FakeFileSystem&)> arrange;
  std::string screen;  // the report, as it always was
  std::string standard_error;
};

void RunRows(std::initializer_list<Row> rows) {
  for (HistoryReading reading : kBothReadings) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + ", " + ReadingName(reading));
      FakeHost host;
      host.fs.AddFile(kLog, row.log);
      if (row.history) host.fs.AddFile(kHistory, *row.history);
      if (row.arrange) row.arrange(host.fs);
      host.Run(reading);
      EXPECT_EQ(host.console.output, row.screen);
      EXPECT_EQ(host.console.standard_error, row.standard_error);
    }
  }
}

auto Fault(FakeFault fault) {
  return [fault](FakeFileSystem& fs) { fs.InjectFault(fault); };
}

const std::string kLine = kElapsedLine;
const std::string kLongLine(32767, 'x');

TEST(DiagnosticsTest, TheProgramsOwnErrorsAreToldByWhatItMet) {
  const std::string open = FatalReport("File already open", "0500");
  RunRows({
      {"a normal run", kLine + "\r\n", kOldHistory, {}, "", ""},
      {"a log line too long before any elapsed line",
       "CONNECT\r\n" + kLongLine + "\r\n",
       kOldHistory,
       {},
       kNotFoundMessage,
       "dalvecor: KENWALLO.LOG line 2: the line is 32767 bytes or longer\n"},
      {"a log line too long after an elapsed line",
       kLine + "\r\n" + kLongLine + "\r\n",
       kOldHistory,
       {},
       FatalReport("Illegal function call", "0060"),
       "dalvecor: KENWALLO.LOG line 2: the line is 32767 bytes or longer\n"},
      // The restart path's 55 only follows from the failed read: the cause
      // is named.
      {"spaces after the history's last line",
       kLine + "\r\n",
       kOldHistory + "  ",
       {},
       open,
       "dalvecor: DALVECOR.LOG: the last line is not a total line (it ends in spaces)\n"},
      {"a history item too long",
       kLine + "\r\n",
       kOldHistory + std::string(40000, 'a'),
       {},
       open,
       "dalvecor: DALVECOR.LOG: the last item is 32767 bytes or longer\n"},
      {"field seconds refused",
       "Elapsed: 00:04:%1\r\n",
       kOldHistory,
       {},
       FatalReport("Type mismatch", "0310"),
       "dalvecor: KENWALLO.LOG line 1: elapsed time \"00:04:%1\" is not minutes and seconds\n"},
      {"field minutes refused, on the second line",
       "x\r\nElapsed: 00:%1:17\r\n",
       kOldHistory,
       {},
       FatalReport("Type mismatch", "0320"),
       "dalvecor: KENWALLO.LOG line 2: elapsed time \"00:%1:17\" is not minutes and seconds\n"},
      {"an elapsed line too long to copy",
       std::string(32760, 'x') + kLine + "\r\n",
       kOldHistory,
       {},
       kNotFoundMessage,
       "dalvecor: KENWALLO.LOG line 1: the line is 32767 bytes or longer\n"},
      {"an elapsed line just short enough to read, too long to copy",
       std::string(32766 - kLine.size(), 'x') + kLine + "\r\n",
       kOldHistory,
       {},
       FatalReport("Illegal function call", "0370"),
       "dalvecor: KENWALLO.LOG line 1: the elapsed line is too long to copy into the history\n"},
      {"an elapsed line with an open quote",
       "a, \"b " + kLine + "\r\n",
       kOldHistory,
       {},
       FatalReport("Illegal function call", "0370"),
       "dalvecor: KENWALLO.LOG line 1: the elapsed line would make a record the history could "
       "not read back\n"},
  });
}

TEST(DiagnosticsTest, TheHostsRefusalsNameTheFileTheStepAndTheReason) {
  RunRows({
      // A missing log is all the message says.
      {"no log", "", kOldHistory, [](FakeFileSystem& fs) { fs.Remove(kLog); }, kNotFoundMessage,
       ""},
      {"a log the host will not read", kLine + "\r\n", kOldHistory,
       Fault({.op = FakeOp::kRead, .name = kLog, .error = HostCondition::kDeviceIoError}),
       kNotFoundMessage,
       "dalvecor: KENWALLO.LOG: cannot read: device I/O error (fake file system)\n"},
      {"a history neither readable nor writable", kLine + "\r\n", kOldHistory,
       [](FakeFileSystem& fs) { fs.SetAccess(kHistory, false, false); },
       FatalReport("Path/File access error", "0210"),
       "dalvecor: DALVECOR.LOG: cannot open for reading: access denied (fake file system)\n"},
      // The record's close fails: the run ends there, with no header line.
      {"a full disk", kLine + "\r\n", kOldHistory,
       Fault({.op = FakeOp::kWrite,
              .name = kHistory,
              .persistent = true,
              .error = HostCondition::kDiskFull}),
       FatalReport("Disk full", "0440"),
       "dalvecor: DALVECOR.LOG: cannot write: disk full (fake file system)\n"},
      // A write that stores less and names no reason is a full disk too.
      {"a short write", kLine + "\r\n", kOldHistory,
       Fault({.op = FakeOp::kWrite,
              .name = kHistory,
              .persistent = true,
              .error = HostCondition::kNone,
              .store = 3}),
       FatalReport("Disk full", "0440"),
       "dalvecor: DALVECOR.LOG: cannot write: the disk is full\n"},
      {"memory running out", kLine + "\r\n", kOldHistory,
       Fault(
           {.op = FakeOp::kRead, .name = kHistory, .mode = OpenMode::kRead, .out_of_memory = true}),
       FatalReport("Out of string space", "0220"), "dalvecor: out of memory\n"},
  });
}

TEST(DiagnosticsTest, TheLineComesAfterTheReportAndBeforeTheKeyPrompt) {
  FakeHost host;
  host.console.stdin_is_terminal = host.console.stdout_is_terminal = true;
  host.fs.AddFile(kLog, kLine + "\r\n");
  host.fs.AddFile(kHistory, kOldHistory + "  ");
  EXPECT_EQ(host.Run(), 1);
  // The clear, the report's writes, the line, then the prompt and its key.
  const std::string& events = host.console.events;
  const std::size_t line = events.find('E');
  ASSERT_NE(line, std::string::npos) << events;
  EXPECT_EQ(events.find('E', line + 1), std::string::npos) << "one line: " << events;
  EXPECT_LT(events.rfind('W', line), line);
  EXPECT_LT(line, events.find('K')) << events;
  EXPECT_EQ(events.front(), 'C');
}

// Lines end only at a CR: a log of LF-ended lines is one line, and is said
// to be, whatever the run does with it.
TEST(DiagnosticsTest, ALogOfLineFeedsAloneGetsAWarning) {
  const std::string warning =
      "dalvecor: KENWALLO.LOG: warning: it holds line feeds but no carriage return; lines end "
      "only at a carriage return, so it was read as one line\n";
  RunRows({
      {"no elapsed line", "CONNECT\nNO CARRIER\n", kOldHistory, {}, "", warning},
      {"an elapsed line last", "CONNECT\n" + kLine, kOldHistory, {}, "", warning},
      {"a CR after the LFs", "CONNECT\n" + kLine + "\r\n", kOldHistory, {}, "", ""},
      {"a CR only at the end", "CONNECT\nNO CARRIER\r", kOldHistory, {}, "", ""},
      {"no LF", "CONNECT", kOldHistory, {}, "", ""},
  });
}

}  // namespace
}  // namespace dalvecor::fakes
