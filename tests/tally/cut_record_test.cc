// A history that ends in a record cut short goes on from the last whole
// total line before it; any other ending keeps the header line and the
// restart. One elapsed line (4 minutes 17 seconds) over the worked example's
// history (40 minutes 50 seconds) and a tail, both ways of reading.

// GCC, with the sanitizers on, takes a member of the standard library's own
// regex machinery for uninitialised; the pattern below is the independent
// account of a total line's shape, so the false alarm is silenced here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "tally/cut_record.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>

#include "tests/tally/whole_run.h"

namespace dalvecor::fakes {
namespace {

const std::string kFromOld = Record(kElapsedLine, " 45", " 7");
const std::string kFromZero = Record(kElapsedLine, " 4", " 17");
// The record that the tail cuts: 5 minutes 30 seconds more, 46 and 20.
const std::string kCut = Record("b Elapsed: 00:05:30", " 46", " 20");
const std::string kHead = kSeparator + "QUAV: b Elapsed: 00:05:30\r\n";

struct Tail {
  const char* name;
  std::string tail;   // after kOldHistory
  std::string added;  // what one run appends after it
};

TEST(CutRecordTest, WhatEachTailOfTheHistoryLeadsTo) {
  const std::string nuls(512, '\0');
  const Tail tails[] = {
      // Cut records: the total before them, on a line of its own.
      {"cut in the separator line", kCut.substr(0, 30), "\r\n" + kFromOld},
      {"cut after the separator line", kSeparator, kFromOld},
      {"cut between CR and LF", kCut.substr(0, 78), "\r\n" + kFromOld},
      {"cut in QUAV:", kSeparator + "QUA", "\r\n" + kFromOld},
      {"cut after the log-copy line", kHead, kFromOld},
      {"cut in the date", kHead + "07-04-19", "\r\n" + kFromOld},
      {"cut after the minutes", kHead + "07-04-1995 13:05:09     TOTAL TIME = 46 Minutes",
       "\r\n" + kFromOld},
      {"cut in Seconds", kCut.substr(0, kCut.size() - 4), "\r\n" + kFromOld},
      {"a log-copy line that holds an LF", kSeparator + "QUAV: a\nb", "\r\n" + kFromOld},
      {"NULs after the last whole record", nuls, kFromOld},
      {"NULs after a cut record", kCut.substr(0, 100) + nuls, "\r\n" + kFromOld},
      {"NULs inside and after a cut record", kSeparator + std::string("QU\0\0AV", 6) + nuls,
       "\r\n" + kFromOld},
      // A whole last item: that record's own total, its separator directly.
      {"only the CR LF missing", kCut.substr(0, kCut.size() - 2),
       Record(kElapsedLine, " 50", " 37")},
      {"only the LF missing", kCut.substr(0, kCut.size() - 1), Record(kElapsedLine, " 50", " 37")},
      // Not cut records: the header line and a total from zero.
      {"junk", "junk", kHeader + kFromZero},
      {"a near separator line", std::string(76, '-') + "\r\n", kHeader + kFromZero},
      {"QUAX:", kSeparator + "QUAX: b", kHeader + kFromZero},
      {"a bad total head", kHead + "07-04-1995 13:0x", kHeader + kFromZero},
      {"a CR in the log-copy line", kSeparator + "QUAV: a\rb", kHeader + kFromZero},
      {"a second record begun", kCut + kSeparator + "QUAV: c\r\n" + kSeparator,
       kHeader + kFromZero},
      {"a header line after the total", kHeader.substr(0, 10), kHeader + kFromZero},
      // The text ends at the Ctrl-Z; the header line is written over it.
      {"a Ctrl-Z", kSeparator + "QUAV: b\x1A", kHeader + kFromZero},
  };
  for (HistoryReading reading : kBothReadings) {
    for (const Tail& t : tails) {
      SCOPED_TRACE(std::string(t.name) + ", " + ReadingName(reading));
      FakeHost host;
      host.fs.AddFile(kLog, kElapsedLine + "\r\n");
      const std::string before = kOldHistory + t.tail;
      host.fs.AddFile(kHistory, before);
      const std::string kept = before.substr(0, before.find('\x1A'));
      ExpectRun(host, reading, {0, "", kept + t.added});
    }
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

// A whole total line against its shape written as a pattern: the line itself,
// and fixed-seed random changes of it (a byte replaced, put in or taken out,
// the line cut), which reach every place of the head, the words and the line
// ends.
TEST(CutRecordTest, AWholeTotalLineIsOneOfItsShape) {
  const std::regex shape(
      "[0-9]{2}-[0-9]{2}-[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}     TOTAL TIME =[^\\r\\n]*"
      " Minutes and[^\\r\\n]* Seconds");
  const auto has_shape = [&shape](const std::string& line) {
    return std::regex_match(line, shape);
  };
  const std::string lines[] = {
      "07-04-1995 13:05:09     TOTAL TIME = 46 Minutes and 20 Seconds",
      "07-04-1995 13:05:09     TOTAL TIME = Minutes and Seconds",
      "07-04-1995 13:05:09     TOTAL TIME = Minutes and Minutes and Seconds Seconds",
      "07-04-1995 13:05:09     TOTAL TIME =x Minutes andy Seconds",
      // The words share no byte with the head or with the end.
      "07-04-1995 13:05:09     TOTAL TIME =Minutes and Seconds",
      "07-04-1995 13:05:09     TOTAL TIME = Minutes andSeconds",
      "07-04-1995 13:05:09     TOTAL TIME = Minutes an Seconds",
  };
  const char bytes[] = {'0', '9', '-', ':', ' ', '=', 'M', 'S', 'x', '\r', '\n', '\0', '/'};
  std::mt19937 random(19950704);
  for (const std::string& line : lines) {
    EXPECT_EQ(IsWholeTotalLine(line), has_shape(line)) << line;
    for (int i = 0; i < 5000; ++i) {
      std::string changed = line;
      const std::size_t at = random() % changed.size();
      const char byte = bytes[random() % sizeof bytes];
      switch (random() % 4) {
        case 0: changed[at] = byte; break;
        case 1: changed.insert(at, 1, byte); break;
        case 2: changed.erase(at, 1); break;
        default: changed.resize(at); break;
      }
      EXPECT_EQ(IsWholeTotalLine(changed), has_shape(changed)) << "\"" << changed << "\"";
    }
  }
}

}  // namespace
}  // namespace dalvecor::fakes
