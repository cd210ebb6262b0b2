// A record is written only when this program can read it back: its log-copy
// line fits a text, and the item reader, reading the record from its line
// start, ends on the record's own total line, with no item of the longest
// text and no quote left open. Otherwise the run ends at once with error 5
// and the history keeps its bytes; a record that passes is read back by the
// next line.
#include "tally/record_check.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "runtime/control/run_time_error.h"
#include "tests/tally/whole_run.h"

namespace dalvecor::fakes {
namespace {

// A log line of `length` bytes that ends in the elapsed field 00:04:17.
std::string LineOf(std::size_t length) {
  const std::string field = "Elapsed: 00:04:17";
  return std::string(length - field.size(), 'x') + field;
}

TEST(RecordCheckTest, ARecordThatCouldNotBeReadBackIsRefused) {
  const std::string refused = FatalReport("Illegal function call", "0370");
  const struct {
    const char* name;
    std::string line;
    bool written;
  } cases[] = {
      // "QUAV: " and the line: 32766 bytes read back, 32767 are an item of
      // the longest text, and from 32768 on they are no text at all.
      {"a line of 32760 bytes", LineOf(32760), true},
      {"a line of 32761 bytes", LineOf(32761), false},
      {"a line of 32762 bytes", LineOf(32762), false},
      {"a line of 32766 bytes", LineOf(32766), false},
      {"a comma, then a quote nothing closes", "Call x, \"open Elapsed: 00:04:17", false},
      {"a comma, then spaces and an open quote", "Call x,   \"open Elapsed: 00:04:17", false},
      {"a comma, then a quote that closes", "Call x, \"closed\" Elapsed: 00:04:17", true},
      {"a quote inside an item", "Call \"A, B\" Elapsed: 00:04:17", true},
      // Long items of a line that commas cut are read back.
      {"commas cut a long line", std::string(20000, 'x') + "," + LineOf(12000), true},
  };
  for (HistoryReading reading : kBothReadings) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + ReadingName(reading));
      FakeHost host;
      // A second line that reads the record back when it was written.
      host.fs.AddFile(kLog, c.line + "\r\nElapsed: 00:01:00\r\n");
      host.fs.AddFile(kHistory, kOldHistory);
      if (c.written) {
        ExpectRun(
            host, reading,
            {0, "",
             kOldHistory + Record(c.line, " 45", " 7") + Record("Elapsed: 00:01:00", " 46", " 7")});
      } else {
        ExpectRun(host, reading, {1, refused, kOldHistory});
      }
    }
  }
}

// A record whose last item does not start where its total line does is still
// written when reading it back gives the same total: after a comma, an LF
// that a CR follows ends no item, so the last item runs from the LF over the
// total line's bytes. A log's last line, with no CR, can end so.
TEST(RecordCheckTest, ARecordThatReadsBackToTheSameTotalIsWritten) {
  const std::string total = "07-04-1995 13:05:09     TOTAL TIME = 40 Minutes and 50 Seconds";
  EXPECT_TRUE(RecordReadsBack("Elapsed:,\n", total));
  EXPECT_TRUE(RecordReadsBack("a, b,\n", total));
  // Read back, these give another total, or leave a quote open.
  EXPECT_FALSE(RecordReadsBack("Elapsed:,=\n", total));
  EXPECT_FALSE(RecordReadsBack("Elapsed:,\"", total));
  for (HistoryReading reading : kBothReadings) {
    SCOPED_TRACE(ReadingName(reading));
    FakeHost host;
    // The field "apsed:,\n" adds nothing: the record repeats 40:50.
    host.fs.AddFile(kLog, "Elapsed:,\n");
    host.fs.AddFile(kHistory, kOldHistory);
    const std::string first = kOldHistory + Record("Elapsed:,\n", " 40", " 50");
    ExpectRun(host, reading, {0, "", first});
    // The next run reads it back.
    FakeHost next;
    next.fs.AddFile(kLog, "Elapsed: 00:01:00\r\n");
    next.fs.AddFile(kHistory, first);
    ExpectRun(next, reading, {0, "", first + Record("Elapsed: 00:01:00", " 41", " 50")});
  }
}

// The check comes after a restart as well: nothing of the record is written,
// and the history that the failed read's restart made is taken back with it.
TEST(RecordCheckTest, ARefusedRecordAfterARestartLeavesNoHistory) {
  for (HistoryReading reading : kBothReadings) {
    SCOPED_TRACE(ReadingName(reading));
    FakeHost host;
    host.fs.AddFile(kLog, "Call x, \"open Elapsed: 00:01:00\r\n");
    ExpectRun(host, reading, {1, FatalReport("Illegal function call", "0370"), std::nullopt});
    EXPECT_EQ(host.fs.CallsOf(FakeOp::kWrite, kHistory).size(), 1u) << "the header line only";
  }
}

// What reading the record back gives: "reads back", "not read back" or the
// error it raises.
std::string ReadingOf(const std::string& line, const std::string& total_line) {
  try {
    return RecordReadsBack(line, total_line) ? "reads back" : "not read back";
  } catch (const RunTimeError& error) {
    return "error " + std::to_string(error.number);
  }
}

// The quick check says yes only where reading the record says yes: over
// records that lie near each rule (bytes that end, drop or open an item,
// spaces at the ends of the total line, items at the longest text), and over
// fixed-seed random lines made of such bytes.
TEST(RecordCheckTest, TheQuickCheckSaysYesOnlyWhereTheReadingDoes) {
  const std::string total = "07-04-1995 13:05:09     TOTAL TIME = 45 Minutes and 7 Seconds";
  const struct {
    std::string line;
    std::string total_line;
  } records[] = {
      {"Elapsed: 00:04:17", total},
      {"", total},
      {"Elapsed: 00:04:17", ""},
      {"Elapsed: 00:04:17", " " + total},
      {"Elapsed: 00:04:17", total + " "},
      {"Elapsed: 00:04:17", "\t" + total},
      {"Elapsed: 00:04:17", total + "\t"},
      {"a,\"b", total},
      {"a\x1A"
       "b",
       total},
      {"a\rb", total},
      {"a\nb", total},
      {std::string("a\0b", 3), total},
      {"a\tb", total},
      {"  leading spaces", total},
      {"Elapsed: 00:04:17", "a,b"},
      {"Elapsed: 00:04:17", "\"quoted\""},
      {LineOf(32760), total},
      {LineOf(32761), total},
      {"Elapsed: 00:04:17", std::string(32766, 'x')},
      {"Elapsed: 00:04:17", std::string(32767, 'x')},
  };
  for (const auto& record : records) {
    if (!RecordSurelyReadsBack(record.line, record.total_line)) continue;
    EXPECT_EQ(ReadingOf(record.line, record.total_line), "reads back")
        << record.line.size() << " \"" << record.line.substr(0, 40) << "\", \""
        << record.total_line.substr(0, 40) << "\"";
  }

  // Mostly bytes that pass, so that a byte that does not often stands alone.
  const char bytes[] = {'a',    'a', 'a', 'a',  'Q',  ' ',  ' ',    ' ',
                        '\xFF', ',', '"', '\r', '\n', '\0', '\x1A', '\t'};
  std::mt19937 random(20260101);
  const auto random_text = [&](std::size_t longest) {
    std::string text(random() % (longest + 1), 'a');
    for (char& byte : text) byte = bytes[random() % sizeof bytes];
    return text;
  };
  for (int i = 0; i < 20000; ++i) {
    const std::string line = random_text(12);
    const std::string total_line = i % 2 == 0 ? random_text(6) : total;
    if (!RecordSurelyReadsBack(line, total_line)) continue;
    EXPECT_EQ(ReadingOf(line, total_line), "reads back") << i;
  }
}

}  // namespace
}  // namespace dalvecor::fakes
