// A history whose last item gives no total goes on from the last whole total
// line or header line before it, and every line appended starts a line of its
// own. One elapsed line (4 minutes 17 seconds) over the worked example's
// history (40 minutes 50 seconds) and a tail, both ways of reading.

#include "tally/history_end.h"

#include <gtest/gtest.h>

#include <string>

#include "tally/total_question.h"
#include "tests/tally/history_text.h"
#include "tests/tally/whole_run.h"

namespace dalvecor::fakes {
namespace {

const std::string kFromOld = Record(kElapsedLine, " 45", " 7");
const std::string kFromZero = Record(kElapsedLine, " 4", " 17");
// The record that the tail cuts: 5 minutes 30 seconds more, 46 and 20.
const std::string kCut = Record("b Elapsed: 00:05:30", " 46", " 20");
const std::string kHead = kSeparator + "QUAV: b Elapsed: 00:05:30\r\n";

const std::string kFromCut = Record(kElapsedLine, " 50", " 37");
const std::string kFakeTotal = "07-04-1995 13:05:09     TOTAL TIME = 99 Minutes and 9 Seconds";

struct Tail {
  const char* name;
  std::string tail;   // after kOldHistory
  std::string added;  // what one run appends after it
  bool passed_over;   // standard error tells what was passed over
};

// One elapsed line over the history `before`, both ways of reading: the
// history keeps its bytes up to the append point and gains `added`, and
// standard error tells what was passed over, or says nothing of it.
void ExpectOneLineOver(const std::string& before, const std::string& added, bool passed_over) {
  for (HistoryReading reading : kBothReadings) {
    SCOPED_TRACE(ReadingName(reading));
    FakeHost host;
    host.fs.AddFile(kLog, kElapsedLine + "\r\n");
    host.fs.AddFile(kHistory, before);
    ExpectRun(host, reading, {0, "", before.substr(0, AppendPoint(before)) + added});
    EXPECT_EQ(host.console.standard_error.find("passed over") != std::string::npos, passed_over)
        << host.console.standard_error;
  }
}

TEST(CutRecordTest, WhatEachTailOfTheHistoryLeadsTo) {
  const std::string nuls(512, '\0');
  const Tail tails[] = {
      // Cut records: the total before them, on a line of its own.
      {"cut in the separator line", kCut.substr(0, 30), "\r\n" + kFromOld, true},
      {"cut after the separator line", kSeparator, kFromOld, true},
      {"cut between CR and LF", kCut.substr(0, 78), "\r\n" + kFromOld, true},
      {"cut in QUAV:", kSeparator + "QUA", "\r\n" + kFromOld, true},
      {"cut after the log-copy line", kHead, kFromOld, true},
      {"cut in the date", kHead + "07-04-19", "\r\n" + kFromOld, true},
      {"cut after the minutes", kHead + "07-04-1995 13:05:09     TOTAL TIME = 46 Minutes",
       "\r\n" + kFromOld, true},
      // Its minutes would count twice if the cut total line were taken.
      {"cut in Seconds", kCut.substr(0, kCut.size() - 4), "\r\n" + kFromOld, true},
      {"a log-copy line that holds an LF", kSeparator + "QUAV: a\nb", "\r\n" + kFromOld, true},
      {"an LF, then a total line's shape, in a log-copy line",
       kSeparator + "QUAV: a\n" + kFakeTotal + "\r\n07-04", "\r\n" + kFromOld, true},
      {"the header line after a comma of a log-copy line",
       kSeparator + "QUAV: a, Dalvecor - Written By Varnoth", "\r\n" + kFromOld, true},
      {"NULs after the last whole record", nuls, kFromOld, true},
      {"NULs after a cut record", kCut.substr(0, 100) + nuls, "\r\n" + kFromOld, true},
      {"NULs inside and after a cut record", kSeparator + std::string("QU\0\0AV", 6) + nuls,
       "\r\n" + kFromOld, true},
      // A whole total line last: that record's own total, on a line of its own.
      {"only the CR LF missing", kCut.substr(0, kCut.size() - 2), "\r\n" + kFromCut, false},
      {"only the LF missing", kCut.substr(0, kCut.size() - 1), "\r\n" + kFromCut, false},
      {"a CR, then NULs", kCut.substr(0, kCut.size() - 1) + std::string(3, '\0'), "\r\n" + kFromCut,
       true},
      // A total line cut before its CR LF, the next record glued to it.
      {"a separator glued to the total line", kCut.substr(0, kCut.size() - 2) + kSeparator,
       kFromCut, true},
      {"a glued record cut once more", kCut.substr(0, kCut.size() - 2) + kSeparator + "QUAV: c",
       "\r\n" + kFromCut, true},
      // Bytes after the last record that give no total: the total before.
      {"junk", "junk", "\r\n" + kFromOld, true},
      {"a blank line", "\r\n", kFromOld, true},
      {"a lone LF", "\n", "\r\n" + kFromOld, true},
      {"a near separator line", std::string(76, '-') + "\r\n", kFromOld, true},
      {"QUAX:", kSeparator + "QUAX: b", "\r\n" + kFromOld, true},
      {"a bad total head", kHead + "07-04-1995 13:0x", "\r\n" + kFromOld, true},
      {"a CR in the log-copy line", kSeparator + "QUAV: a\rb", "\r\n" + kFromOld, true},
      {"a second record begun", kCut + kSeparator + "QUAV: c\r\n" + kSeparator, kFromCut, true},
      {"a header line begun", kHeader.substr(0, 10), "\r\n" + kFromOld, true},
      // The header line stands as it does when it is last: the values in hand.
      {"a header line, then a cut record", kHeader + kCut.substr(0, 150), "\r\n" + kFromZero, true},
      {"a header line, then junk", kHeader + "junk", "\r\n" + kFromZero, true},
      // The text ends at the Ctrl-Z, which the record is written over.
      {"a Ctrl-Z", kSeparator + "QUAV: b\x1A", "\r\n" + kFromOld, true},
      {"a Ctrl-Z inside the last record", kCut.substr(0, 100) + "\x1A" + kCut.substr(101),
       "\r\n" + kFromOld, true},
  };
  for (const Tail& t : tails) {
    SCOPED_TRACE(t.name);
    ExpectOneLineOver(kOldHistory + t.tail, t.added, t.passed_over);
  }
}

// A history whose first line is a whole total line (no header line before
// it) and whose only other bytes are a record cut short: that first line is
// the anchor, so the next elapsed line goes on from its 40:50, without a
// header line, and --total answers 40:50 as well. A look back that only took
// a line after a CR LF would restart the total from zero here.
TEST(CutRecordTest, AWholeTotalLineThatStartsTheTextStandsForACutRecord) {
  const std::string first = TotalLine(" 40", " 50", "03-15-1994 13:59:10");
  const struct {
    const char* name;
    std::string cut;
    std::string added;
  } cases[] = {
      {"cut in the separator line", kCut.substr(0, 30), "\r\n" + kFromOld},
      {"cut after the separator line", kSeparator, kFromOld},
      {"cut after the log-copy line", kHead, kFromOld},
      {"cut in the total line", kCut.substr(0, kCut.size() - 12), "\r\n" + kFromOld},
      {"cut, then the NULs of a power loss", kCut.substr(0, 100) + std::string(300, '\0'),
       "\r\n" + kFromOld},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectOneLineOver(first + c.cut, c.added, true);
    FakeHost host;
    host.fs.AddFile(kHistory, first + c.cut);
    Host seam{host.fs, host.console, host.clock, host.process};
    EXPECT_EQ(AnswerTotal(seam, "\n"), 0);
    EXPECT_EQ(host.console.output, "40 Minutes and 50 Seconds\n");
  }
}

// No whole total line and no header line before the bytes that give no
// total: the header line, and the total from zero.
TEST(CutRecordTest, WithNothingToGoOnFromTheHeaderLineIsWritten) {
  const struct {
    const char* name;
    std::string history;
    std::string added;
  } cases[] = {
      {"junk alone", "junk", "\r\n" + kHeader + kFromZero},
      {"a cut record alone", kCut.substr(0, 100), "\r\n" + kHeader + kFromZero},
      // Lines are told apart by CR LF alone: the LF starts no total line.
      {"a total line after an LF", "x\n" + kFakeTotal + "\r\n" + kSeparator, kHeader + kFromZero},
  };
  for (HistoryReading reading : kBothReadings) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + ReadingName(reading));
      FakeHost host;
      host.fs.AddFile(kLog, kElapsedLine + "\r\n");
      host.fs.AddFile(kHistory, c.history);
      ExpectRun(host, reading, {0, "", c.history + c.added});
      EXPECT_EQ(host.console.standard_error, "");
    }
  }
}

// A Ctrl-Z more than 128 bytes from the end ends the text where no append
// point reaches: a record after it could never be read back, so the run
// ends before writing anything. 128 bytes from the end, the record is
// written over it.
TEST(CutRecordTest, ACtrlZThatAnAppendWouldLeaveStandingEndsTheRun) {
  for (HistoryReading reading : kBothReadings) {
    for (const std::size_t after : {127u, 128u}) {
      SCOPED_TRACE(std::to_string(after) + " bytes after the Ctrl-Z, " + ReadingName(reading));
      FakeHost host;
      host.fs.AddFile(kLog, kElapsedLine + "\r\n");
      const std::string history = kOldHistory + "\x1A" + std::string(after, 'x');
      host.fs.AddFile(kHistory, history);
      if (after < 128) {
        // The record is longer than what it overwrites.
        ExpectRun(host, reading, {0, "", kOldHistory + kFromOld});
      } else {
        ExpectRun(host, reading, {1, FatalReport("Illegal function call", "0243"), history});
        EXPECT_EQ(host.console.standard_error,
                  "dalvecor: DALVECOR.LOG: a Ctrl-Z ends its text more than 128 bytes before the "
                  "end of the file, so a record appended could never be read back; nothing was "
                  "written\n");
      }
    }
  }
}

// A history whose line ends were converted to LF alone gets a warning that
// says how to convert it back, whatever its total comes to.
TEST(CutRecordTest, AHistoryWithLfLineEndsIsNamed) {
  std::string converted = kOldHistory;
  for (std::size_t at = converted.find("\r\n"); at != std::string::npos;
       at = converted.find("\r\n", at)) {
    converted.erase(at, 1);
  }
  for (HistoryReading reading : kBothReadings) {
    SCOPED_TRACE(ReadingName(reading));
    FakeHost host;
    host.fs.AddFile(kLog, kElapsedLine + "\r\n");
    host.fs.AddFile(kHistory, converted);
    host.Run(reading);
    EXPECT_EQ(host.console.standard_error,
              "dalvecor: DALVECOR.LOG: warning: its lines end in a line feed alone, as a copy "
              "that converted its line ends leaves them, and the total is read from CR LF lines "
              "only; convert it back, e.g. with unix2dos DALVECOR.LOG or sed -i 's/$/\\r/' "
              "DALVECOR.LOG\n");
    EXPECT_EQ(host.fs.Contents(kHistory).substr(0, converted.size()), converted);
  }
}

// The total line a cut record goes on from is parsed as any last item: when
// the parse refuses it, the restart path runs, and its header line starts on
// a line of its own.
TEST(CutRecordTest, ATotalTheParseRefusesRestartsOnALineOfItsOwn) {
  const std::string refused = "07-04-1995 13:05:09     TOTAL TIME = %5 Minutes and 3 Seconds\r\n";
  const std::string before = kHeader + refused + kSeparator + "QUAV";
  for (HistoryReading reading : kBothReadings) {
    SCOPED_TRACE(ReadingName(reading));
    FakeHost host;
    host.fs.AddFile(kLog, kElapsedLine + "\r\n");
    host.fs.AddFile(kHistory, before);
    ExpectRun(host, reading, {0, "", before + "\r\n" + kHeader + kFromZero});
  }
}

// The line end owed goes with the elapsed line that found the cut record:
// the next line reads the record just written and owes none.
TEST(CutRecordTest, TheNextLineBuildsOnTheRecordAfterTheCut) {
  const std::string before = kOldHistory + kCut.substr(0, 120);
  const std::string second = "c Elapsed: 00:01:00";
  for (HistoryReading reading : kBothReadings) {
    SCOPED_TRACE(ReadingName(reading));
    FakeHost host;
    host.fs.AddFile(kLog, kElapsedLine + "\r\n" + second + "\r\n");
    host.fs.AddFile(kHistory, before);
    ExpectRun(host, reading, {0, "", before + "\r\n" + kFromOld + Record(second, " 46", " 7")});
  }
}

}  // namespace
// The end read straight from a look back, where it ends in the last item as
// a line of its own and just beside that; `end` is used again for every
// case, so nothing of one case may stay for the next.
TEST(HistoryEndTest, TheLastLineAsAnchorAndTheEndsBesideIt) {
  const std::string total = kFakeTotal;
  const std::string other = "07-04-1995 13:05:10     TOTAL TIME = 98 Minutes and 8 Seconds";
  const std::string header(kHeaderLine);
  const struct {
    const char* what;
    std::string bytes;
    bool whole;
    std::string last_item;
    AnchorKind anchor;
    std::string anchor_line;
    bool last_item_is_anchor, record_cut, line_end_owed;
    std::size_t after = 0;
  } cases[] = {
      {"a total line after CR LF", "\r\n" + total + "\r\n", false, total, AnchorKind::kTotalLine,
       total, true, true, false},
      {"a total line that starts the text", total + "\r\n", true, total, AnchorKind::kTotalLine,
       total, true, true, false},
      {"the header line after CR LF", "ab\r\n" + header + "\r\n", false, header,
       AnchorKind::kHeaderLine, "", true, true, false},
      {"no line start seen before it", total + "\r\n", false, total, AnchorKind::kNone, "", false,
       false, false},
      {"a byte glued before it", "\r\nx" + total + "\r\n", false, total, AnchorKind::kNone, "",
       false, false, false},
      {"another last item", "\r\n" + total + "\r\n", false, other, AnchorKind::kTotalLine, total,
       false, true, false},
      {"no CR LF after it", "\r\n" + total, false, total, AnchorKind::kTotalLine, total, true, true,
       true},
      {"a record begun after it", "\r\n" + total + "\r\n---", false, "---", AnchorKind::kTotalLine,
       total, false, true, true, 3},
  };
  HistoryEnd end;
  for (const auto& c : cases) {
    // A last item known to be a whole total line (one the program made) is
    // told so, and the end is the same.
    for (const bool known_whole : {false, true}) {
      if (known_whole && !IsWholeTotalLine(c.last_item)) continue;
      SCOPED_TRACE(std::string(c.what) + (known_whole ? ", known whole" : ""));
      TextTail tail;
      tail.bytes = c.bytes;
      tail.whole = c.whole;
      ReadHistoryEndInto(tail, c.last_item, known_whole, end);
      EXPECT_EQ(end.anchor, c.anchor);
      EXPECT_EQ(end.anchor_line, c.anchor_line);
      EXPECT_EQ(end.last_item_is_anchor, c.last_item_is_anchor);
      EXPECT_EQ(end.record_cut_after_anchor, c.record_cut);
      EXPECT_EQ(end.line_end_owed, c.line_end_owed);
      EXPECT_EQ(end.bytes_after_anchor, c.after);
      EXPECT_FALSE(end.lf_line_ends);
      EXPECT_FALSE(end.ctrl_z_before_append_window);
    }
  }
}

}  // namespace dalvecor::fakes
