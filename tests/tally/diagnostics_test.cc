// The lines on standard error over the fakes: for each error the program can
// meet, the words the describer gives; the host's refusals as the file
// services word them; nothing for a normal run or a missing log; their place
// between the report and the key prompt; the warnings, when they are met; and
// the escapes that keep bytes from outside off the terminal.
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
  std::optional<int> status = std::nullopt;  // checked when set
};

void RunRows(std::initializer_list<Row> rows) {
  for (HistoryReading reading : kBothReadings) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + ", " + ReadingName(reading));
      FakeHost host;
      host.fs.AddFile(kLog, row.log);
      if (row.history) host.fs.AddFile(kHistory, *row.history);
      if (row.arrange) row.arrange(host.fs);
      const int status = host.Run(reading);
      EXPECT_EQ(host.console.output, row.screen);
      EXPECT_EQ(host.console.standard_error, row.standard_error);
      if (row.status) {
        EXPECT_EQ(status, *row.status);
      }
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
      // A missing log is all the message says, and no failure; a log that is
      // there and cannot be read fails the run.
      {"no log", "", kOldHistory, [](FakeFileSystem& fs) { fs.Remove(kLog); }, kNotFoundMessage, "",
       0},
      {"a log the host will not read", kLine + "\r\n", kOldHistory,
       Fault({.op = FakeOp::kRead, .name = kLog, .error = HostCondition::kDeviceIoError}),
       kNotFoundMessage,
       "dalvecor: KENWALLO.LOG: cannot read: device I/O error (fake file system)\n", 1},
      {"a log with no elapsed line the host will not close", "CONNECT\r\n", kOldHistory,
       Fault({.op = FakeOp::kClose, .name = kLog, .error = HostCondition::kDeviceIoError}),
       kNotFoundMessage,
       "dalvecor: KENWALLO.LOG: cannot close: device I/O error (fake file system)\n", 1},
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
      // Before anything else: its last bytes are no elapsed time, and the
      // record, whose LF before the CR ends no item, reads back and is written.
      {"an elapsed line, then more lines",
       "CONNECT\n" + kLine + "\nNO CARRIER\n",
       kOldHistory,
       {},
       "",
       warning +
           "dalvecor: KENWALLO.LOG line 1: warning: elapsed time \"CARRIER\\n\" is not two-digit "
           "minutes and seconds; counted as 0 minutes and 0 seconds\n",
       0},
      {"a CR after the LFs", "CONNECT\n" + kLine + "\r\n", kOldHistory, {}, "", ""},
      {"a CR only at the end", "CONNECT\nNO CARRIER\r", kOldHistory, {}, "", ""},
      {"no LF", "CONNECT", kOldHistory, {}, "", ""},
  });
}

// A field of other bytes than two-digit minutes and seconds counts what the
// number reading makes of them, and says so once; the total line is as the
// rules make it.
TEST(DiagnosticsTest, AnElapsedTimeNotOfTwoDigitsIsCountedWithAWarning) {
  const struct {
    const char* name;
    std::string line;     // the log's second line
    const char* quoted;   // the field, as the warning shows it; none: no warning
    const char* counted;  // what the warning says was counted
  } rows[] = {
      {"two-digit minutes and seconds", "Elapsed: 00:04:17", nullptr, nullptr},
      {"hours are never read", "Elapsed: a1:04:17", nullptr, nullptr},
      {"a trailing space", "Elapsed: 00:12:34 ", R"("0:12:34 ")", "2 minutes and 4 seconds"},
      {"letters", "Elapsed: 00:ab:cd", R"("00:ab:cd")", "0 minutes and 0 seconds"},
      {"negative minutes", "Elapsed: 00:-5:00", R"("00:-5:00")", "-5 minutes and 0 seconds"},
      {"a fraction", "Elapsed: 00:.5:00", R"("00:.5:00")", ".5 minutes and 0 seconds"},
      {"one bad seconds digit", "Elapsed: 00:04:1x", R"("00:04:1x")", "4 minutes and 1 seconds"},
      {"the marker last: the marker is the field", "Call Elapsed:", R"("Elapsed:")",
       "0 minutes and 0 seconds"},
      // ESC is no blank that the number reading skips.
      {"a control byte in the field", "Elapsed: 00:\0335:00", R"("00:\0335:00")",
       "0 minutes and 0 seconds"},
  };
  for (HistoryReading reading : kBothReadings) {
    // Without a history the restart path runs before the summation: still
    // one warning.
    for (bool history : {true, false}) {
      for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name) + (history ? "" : ", no history") + ", " +
                     ReadingName(reading));
        FakeHost host;
        host.fs.AddFile(kLog, "x\r\n" + row.line + "\r\n");
        if (history) host.fs.AddFile(kHistory, kOldHistory);
        EXPECT_EQ(host.Run(reading), 0);
        EXPECT_EQ(host.console.standard_error,
                  row.quoted == nullptr ? ""
                                        : "dalvecor: KENWALLO.LOG line 2: warning: elapsed time " +
                                              std::string(row.quoted) +
                                              " is not two-digit minutes and seconds; counted as " +
                                              row.counted + "\n");
      }
    }
  }
}

// The summation runs again after the restart path when the record could not
// be appended; the line has had its warning.
TEST(DiagnosticsTest, TheWarningComesOnceWhenTheSummationRunsAgain) {
  for (HistoryReading reading : kBothReadings) {
    SCOPED_TRACE(ReadingName(reading));
    FakeHost host;
    host.fs.AddFile(kLog, "Elapsed: 00:ab:cd\r\n");
    host.fs.AddFile(kHistory, kOldHistory);
    host.fs.InjectFault({.op = FakeOp::kOpen, .name = kHistory, .nth = 2});
    host.Run(reading);
    ASSERT_GE(host.fs.faults_fired(), 1);
    const std::string& lines = host.console.standard_error;
    const std::string warning = "line 1: warning: elapsed time \"00:ab:cd\"";
    const std::size_t first = lines.find(warning);
    ASSERT_NE(first, std::string::npos) << lines;
    EXPECT_EQ(lines.find(warning, first + 1), std::string::npos) << lines;
  }
}

// Each byte outside printable ASCII, and the backslash and the quote, as a C
// string writes it; the escapes of control bytes alone leave the rest.
TEST(DiagnosticsTest, BytesFromOutsideAreWrittenAsCEscapes) {
  const struct {
    std::string bytes;
    std::string quoted;
    std::string control_bytes_escaped;
  } rows[] = {
      {"", R"("")", ""},
      {"00:04:17", R"("00:04:17")", "00:04:17"},
      {" ~", R"(" ~")", " ~"},  // the ends of printable ASCII stay
      {"\r\n\t", R"("\r\n\t")", R"(\r\n\t)"},
      {"\a\b\f\v", R"("\a\b\f\v")", R"(\a\b\f\v)"},
      {"\\", R"("\\")", "\\"},
      {"\"", R"("\"")", "\""},
      {std::string(1, '\0'), R"("\000")", R"(\000)"},
      {"\x1b[2J", R"("\033[2J")", R"(\033[2J)"},
      {"\x1f", R"("\037")", R"(\037)"},
      {"\x7f", R"("\177")", R"(\177)"},
      // From 0x80 up only a quoted field is escaped: 0x9B is a terminal's
      // one-byte escape, and é is a host's letter in UTF-8.
      {"\x80\x9b\xff", R"("\200\233\377")", "\x80\x9b\xff"},
      {"\xc3\xa9", R"("\303\251")", "\xc3\xa9"},
      // Always three octal digits, so that a digit after one is not read into it.
      {"\0017", R"("\0017")", R"(\0017)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.quoted);
    EXPECT_EQ(Quoted(row.bytes), row.quoted);
    EXPECT_EQ(ControlBytesEscaped(row.bytes), row.control_bytes_escaped);
  }
}

// A host's reason is its own text: a line end or an escape sequence in it is
// escaped, its letters stay.
TEST(DiagnosticsTest, AHostsReasonStaysOneLine) {
  const ProgramState state;
  const ProgramDiagnostics diagnostics(state);
  const RaisedError error{kPathFileAccessError,
                          {kProgramSegment, 0x0500},
                          {"DALVECOR.LOG: cannot open for appending: Acc\xc3\xa8s refus\xc3\xa9."
                           "\r\nSee \x1b[1mhelp\x1b[0m"}};
  EXPECT_EQ(diagnostics.Describe({.error = error}),
            "DALVECOR.LOG: cannot open for appending: Acc\xc3\xa8s refus\xc3\xa9.\\r\\nSee "
            "\\033[1mhelp\\033[0m");
}

}  // namespace
}  // namespace dalvecor::fakes
