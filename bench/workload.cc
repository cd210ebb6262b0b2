/*
 * Writes two kinds of synthetic text file for benchmarks: a session log with a requested number of
 * elapsed lines, and a history grown to a requested size. Both writers step a When through the
 * calendar and draw from a generator with a constant seed, so repeated runs of one build give the
 * same file. Lines go out through a local put, which also keeps the byte count. The two return
 * different things: the log writer its bytes, the history writer its records.
 */
#include "bench/workload.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>

#include "runtime/values/format_single.h"

namespace dalvecor::bench {
namespace {

// A fixed walk through calendar time: every call a few hours after the last.
struct When {
  int year = 1994, month = 3, day = 15, hour = 9, minute = 0, second = 0;

  // Each carry is taken before its field is reduced: 50 + 30 seconds gives 80, so one minute
  // carries and 20 stays. Hours reach at most 23 + 4 + 1 = 28, so at most one day carries and a
  // single month step is enough. Months end at day 28, which keeps the date valid in February too.
  void Advance(std::mt19937& random) {
    second += static_cast<int>(random() % 60);
    minute += static_cast<int>(random() % 60) + second / 60;
    hour += static_cast<int>(random() % 5) + minute / 60;
    day += hour / 24;
    second %= 60;
    minute %= 60;
    hour %= 24;
    if (day > 28) {
      day -= 28;
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
  }
  std::string Date() const {
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", month, day, year);
    return text;
  }
  std::string Time() const {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", hour, minute, second);
    return text;
  }
};

std::string ElapsedLine(const When& when, int minutes, int seconds) {
  char field[32];
  std::snprintf(field, sizeof field, "00:%02d:%02d", minutes, seconds);
  return "Call ended " + when.Date() + " " + when.Time() + "  Elapsed: " + field;
}

// Binary mode keeps the CR LF pairs as written, so the callers' byte counts match the file.
std::ofstream OpenOutput(const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  return out;
}

const char* const kSessionLines[] = {
    "ATZ",
    "OK",
    "Dialing 555-0142 (Varnoth BBS)",
    "CONNECT 2400",
    "Login: QUAV",
    "Download DALVECOR.ZIP 41234 bytes, 236 cps",
    "NO CARRIER",
    "Mail: 3 new messages",
};

}  // namespace

std::int64_t WriteCommunicationsLog(const std::string& path, std::int64_t elapsed_lines) {
  std::ofstream out = OpenOutput(path);
  std::mt19937 random(1994);
  When when;
  std::int64_t bytes = 0;
  auto put = [&](const std::string& line) {
    out << line << "\r\n";
    bytes += static_cast<std::int64_t>(line.size()) + 2;
  };
  put("KENWALLO terminal session log");
  for (std::int64_t call = 0; call < elapsed_lines; ++call) {
    when.Advance(random);
    put("Session opened " + when.Date() + " " + when.Time());
    const int others = 2 + static_cast<int>(random() % 4);
    for (int i = 0; i < others; ++i) put(kSessionLines[random() % std::size(kSessionLines)]);
    put(ElapsedLine(when, static_cast<int>(random() % 60), static_cast<int>(random() % 60)));
  }
  // Flushing here brings out a failed buffered write, which the stream's destructor would swallow.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
  return bytes;
}

std::int64_t WriteHistory(const std::string& path, std::int64_t bytes, HistoryKind kind) {
  std::ofstream out = OpenOutput(path);
  std::mt19937 random(1995);
  When when;
  const std::string separator(77, '-');
  std::int64_t written = 0;
  auto put = [&](const std::string& line) {
    out << line << "\r\n";
    written += static_cast<std::int64_t>(line.size()) + 2;
  };
  put("Dalvecor - Written By Varnoth");
  // The running total as the program keeps it: singles, one carry a line.
  float minutes = 0;
  float seconds = 0;
  std::int64_t records = 0;
  // Size is tested only between records, so the last one may run past the target; a target of 31
  // or less leaves just the banner.
  while (written < bytes) {
    when.Advance(random);
    const int field_minutes = static_cast<int>(random() % 20);
    const int field_seconds = static_cast<int>(random() % 60);
    minutes += static_cast<float>(field_minutes);
    seconds += static_cast<float>(field_seconds);
    // Both addends are at most 59, so one carry suffices: 45 + 30 = 75 becomes 15 and a minute.
    if (seconds > 59) {
      minutes += 1;
      seconds -= 60;
    }
    put(separator);
    std::string copy = "QUAV: " + ElapsedLine(when, field_minutes, field_seconds);
    if (kind == HistoryKind::kCommas) copy = "QUAV: DALVECOR.ZIP, 41234 bytes, 236 cps, " + copy;
    if (kind == HistoryKind::kCommaRuns) copy = "QUAV: " + std::string(1000, ',') + copy;
    if (kind == HistoryKind::kQuoteRuns) copy = "QUAV: ," + std::string(1000, '"') + copy;
    // The NULs have no line end of their own, so they lead the copy's line.
    if (kind == HistoryKind::kNuls) {
      out << std::string(1024, '\0');
      written += 1024;
    }
    put(copy);
    put(when.Date() + " " + when.Time() + "     TOTAL TIME =" + FormatSingle(minutes) +
        " Minutes and" + FormatSingle(seconds) + " Seconds");
    ++records;
  }
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
  return records;
}

}  // namespace dalvecor::bench
