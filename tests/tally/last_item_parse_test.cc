// The parse of the history's last item, through whole runs over the fakes:
// odd last items, each the one line of the history, and an elapsed line of
// 00:00:00, so the record written shows the running total the parse gave.
// The minutes run from two bytes after "=" to the byte before "Min", the
// seconds from four bytes after "and" to the byte before "Sec", each at the
// first occurrence; a negative length (5) or a number the reading refuses
// (13) sends the run to the restart path, which appends the header line and
// goes on from the total in hand.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/e2e/history_fixtures.h"
#include "tests/fakes/fake_host.h"

namespace dalvecor {
namespace {

using e2e::kHeader;
using e2e::Record;

const std::string kLine = "Call ended  Elapsed: 00:00:00";

struct Row {
  const char* last_item;
  bool restarts;        // the header line is appended before the record
  const char* minutes;  // the record's total, as FormatSingle writes it
  const char* seconds;
};

const Row kRows[] = {
    // The plain total line: 40 and 50.
    {"03-15-1994 14:03:27     TOTAL TIME = 40 Minutes and 50 Seconds", false, " 40", " 50"},
    // The byte after "=" is skipped whatever it is: a minus sign, or a digit.
    {"TOTAL TIME =-5 Minutes and 3 Seconds", false, " 5", " 3"},
    {"TOTAL TIME =12 Minutes and 3 Seconds", false, " 2", " 3"},
    // The byte before "Min" ends the minutes, whatever it is.
    {"TOTAL TIME = 12Minutes and 3 Seconds", false, " 1", " 3"},
    // Four bytes after "and": of "and17" only the 7.
    {"TOTAL TIME = 40 Minutes and17 Seconds", false, " 40", " 7"},
    {"TOTAL TIME = 40 Minutes and 17 Seconds", false, " 40", " 17"},
    // The byte before "Sec" ends the seconds.
    {"TOTAL TIME = 40 Minutes and 45Seconds", false, " 40", " 4"},
    // No "=": the minutes start at byte 2. No "and": the seconds at byte 4.
    {"40 Minutes and 50 Seconds", false, " 0", " 50"},
    {"TOTAL TIME = 9 Minutes plus 5 Seconds", false, " 9", " 0"},
    // The first "=" counts, and what it gives holds no number.
    {"a=b TOTAL TIME = 40 Minutes and 50 Seconds", false, " 0", " 50"},
    // The numbers as the number reading takes them: blanks inside skipped,
    // an exponent, a radix form.
    {"TOTAL TIME = 1 2 Minutes and 3 4 Seconds", false, " 12", " 34"},
    {"TOTAL TIME = 1E2 Minutes and &H1F Seconds", false, " 100", " 31"},
    // The header line only in full, byte for byte; anything else is parsed.
    {"Dalvecor - Written By Varnoth", false, " 0", " 0"},
    {"dalvecor - written by varnoth", true, " 0", " 0"},
    // No "Min", byte for byte: a negative length before the minutes.
    {"TOTAL TIME = 40 minutes and 50 seconds", true, " 0", " 0"},
    // The first "Min" stands before "=": a negative length again.
    {"Minimum = 3 Minutes and 4 Seconds", true, " 0", " 0"},
    // "Sec" before "and": the minutes are kept, the seconds' length is
    // negative, and the run goes on from 12 minutes and the seconds before.
    {"Sec = 12 Minutes and 30", true, " 12", " 0"},
    // Numbers the reading refuses: 13 for the minutes, then for the seconds
    // with the minutes kept.
    {"TOTAL TIME = %1 Minutes and 5 Seconds", true, " 0", " 0"},
    {"TOTAL TIME = 7 Minutes and 1.5% Seconds", true, " 7", " 0"},
};

TEST(LastItemParseTest, OddLastItemsGiveTheTotalTheRunGoesOnFrom) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.last_item);
    fakes::FakeHost host;
    host.fs.AddFile("KENWALLO.LOG", kLine + "\r\n");
    const std::string before = std::string(row.last_item) + "\r\n";
    host.fs.AddFile("DALVECOR.LOG", before);

    EXPECT_EQ(host.Run(), 0);
    EXPECT_EQ(host.console.output, "");
    EXPECT_EQ(host.fs.Contents("DALVECOR.LOG"),
              before + (row.restarts ? kHeader : "") + Record(kLine, row.minutes, row.seconds));
    EXPECT_EQ(host.fs.open_handles(), 0u);
  }
}

}  // namespace
}  // namespace dalvecor
