// The check's two ways of taking a record's total line: a line whose text is
// the very one the program writes for the sum is not parsed, any other is.
// The same totals written both ways, in histories with hand edits, resets,
// duplicates, cut records, odd elapsed fields and totals past ten million
// minutes, must give the same findings, word for word.
#include "tally/history_check.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tally/history_format.h"
#include "tally/summation.h"
#include "tally/total_line.h"
#include "tests/fakes/fake_host.h"

namespace dalvecor::fakes {
namespace {

constexpr const char* kDateAndTime = "03-15-1994 13:18:52";

// The total line as the program writes it, and the same total with a zero
// put before each number, which parses the same but is not the written text.
std::string WrittenTotalLine(const RunningTotal& total) {
  char out[kLongestTotalText];
  return kDateAndTime + std::string(out, PutTotalText(total, out));
}
std::string PaddedTotalLine(const RunningTotal& total) {
  std::string line = WrittenTotalLine(total);
  const std::size_t minutes = line.find(kTotalTime) + kTotalTime.size() + 1;
  line.insert(minutes, 1, '0');
  const std::size_t seconds = line.find(kMinutesAnd) + kMinutesAnd.size() + 1;
  line.insert(seconds, 1, '0');
  return line;
}

struct TwoWays {
  std::string written;
  std::string padded;
};

// A history of `records` records from a fixed seed, each kind of change
// drawn now and then; `start` is the total of the line it begins with.
TwoWays RandomHistory(std::uint32_t seed, int records, RunningTotal start) {
  std::mt19937 random(seed);
  TwoWays history;
  const auto add = [&history](const std::string& written, const std::string& padded) {
    history.written += written + "\r\n";
    history.padded += padded + "\r\n";
  };
  const auto both = [&add](const std::string& line) { add(line, line); };
  const std::string separator(kSeparatorLength, '-');
  both(std::string(kHeaderLine));
  both(separator);
  both(std::string(kLogCopyStart) + "Call ended  Elapsed: 00:00:00");
  add(WrittenTotalLine(start), PaddedTotalLine(start));
  RunningTotal previous = start;
  const char* const odd_fields[] = {"00:-5:00", "00:ab:cd", "0:12:34 ", "00:99:99", "00:00:.5"};
  for (int i = 0; i < records; ++i) {
    const unsigned change = random() % 40;
    char field[9];
    std::snprintf(field, sizeof field, "00:%02u:%02u", static_cast<unsigned>(random() % 60),
                  static_cast<unsigned>(random() % 60));
    std::string elapsed = field;
    if (change == 0) elapsed = odd_fields[random() % std::size(odd_fields)];
    if (change == 1) {
      both(std::string(kHeaderLine));
      previous = {};
    }
    const std::string log_copy = std::string(kLogCopyStart) + "Call ended  Elapsed: " + elapsed;
    both(separator);
    both(log_copy);
    if (change == 2) continue;  // a record cut short
    RunningTotal total = AddElapsedField(previous, Text(elapsed));
    total = *TotalOfItem(Text(WrittenTotalLine(total)));
    if (change == 3) total.minutes += 1;  // a total edited by hand
    add(WrittenTotalLine(total), PaddedTotalLine(total));
    if (change == 4) {  // the record twice
      both(separator);
      both(log_copy);
      add(WrittenTotalLine(total), PaddedTotalLine(total));
    }
    if (change == 5) both("stray bytes");
    previous = *TotalOfItem(Text(WrittenTotalLine(total)));
  }
  return history;
}

std::string Findings(const std::string& history, int* status) {
  FakeHost host;
  host.fs.AddFile("DALVECOR.LOG", history);
  Host seam{host.fs, host.console, host.clock, host.process};
  *status = CheckHistory(seam, "\n");
  return host.console.output;
}

TEST(HistoryCheckTest, AWrittenTotalLineAndAParsedOneGiveTheSameFindings) {
  const RunningTotal starts[] = {{0, 0}, {45, 7}, {9999000, 30}, {16777000, 0}, {-50, 0}};
  std::uint32_t seed = 19940315;
  for (const RunningTotal& start : starts) {
    for (int round = 0; round < 20; ++round) {
      const TwoWays history = RandomHistory(++seed, 300, start);
      ASSERT_NE(history.written, history.padded);
      int written_status = -1;
      int padded_status = -1;
      const std::string written = Findings(history.written, &written_status);
      const std::string padded = Findings(history.padded, &padded_status);
      SCOPED_TRACE(seed);
      EXPECT_EQ(written, padded);
      EXPECT_EQ(written_status, padded_status);
      // Three hundred records always draw some changes: findings.
      EXPECT_EQ(written_status, 1);
      EXPECT_NE(written.find(" findings; total now "), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace dalvecor::fakes
