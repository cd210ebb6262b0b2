// CheckHistoryGrowth: whether a history file grew only in the ways a run may
// make it grow, whatever failed on the way. Gives "" when it did, else what
// is wrong and where.
//
// It replays the appends on the old bytes. Each one is written at the append
// point (the first Ctrl-Z among the last 128 bytes, else the end; old bytes
// beyond a shorter text stay) and is one of
//   H  the header line,
//   R  the next elapsed line's record: 77 hyphens, "QUAV: " and that line, and
//      a total line of the fake clock's date and time,
//   P  a part of either, from its start, cut short by a failed write or by the
//      run's end (a lone separator line is such a part: a log-copy line that
//      could not be built),
//   L  the CR LF owed before the first line appended for an elapsed line, when
//      the text before it (NULs dropped) does not end in one; the line after
//      it follows it directly, in the same opening,
// in the order (L? (P? H?) R)* (L? P? H? P?): records follow the elapsed lines one
// by one, at most one header line comes before each, and a cut part is last
// or followed by the header line of the restart (which may be cut short in
// turn, at the end). A record whose close failed
// after it was stored may follow again, once, behind the header line of its
// restart (R H R for one line). A cycle would put more.
//
//   CheckHistoryGrowth("", kHeader + Record("Elapsed: 00:01:00", " 1", " 0"),
//                      {"Elapsed: 00:01:00"})  -> ""
#ifndef DALVECOR_TESTS_TALLY_HISTORY_GROWTH_H_
#define DALVECOR_TESTS_TALLY_HISTORY_GROWTH_H_

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/tally/history_text.h"

namespace dalvecor::fakes {
namespace growth {

inline constexpr std::string_view kHeaderLine = "Dalvecor - Written By Varnoth\r\n";
inline constexpr std::string_view kTotalStart = "07-04-1995 13:05:09     TOTAL TIME =";
inline constexpr std::string_view kNumberBytes = "0123456789.E+-";

// How far `bytes` follows an entry from its start: `whole` when the entry is
// all there; otherwise `length` is how many bytes could begin one.
struct Match {
  std::size_t length = 0;
  bool whole = false;
};

// Walks a pattern of literal pieces and numbers, as FormatSingle writes them:
// a sign column (space or minus) and 1 to 12 bytes of digits, point,
// exponent letter and exponent sign.
class PatternWalk {
 public:
  explicit PatternWalk(std::string_view bytes) : bytes_(bytes) {}

  bool Literal(std::string_view text) {
    if (stopped_) return false;
    const std::size_t n = std::min(text.size(), bytes_.size() - at_);
    const auto differ = std::mismatch(text.begin(), text.begin() + n, bytes_.begin() + at_);
    at_ += static_cast<std::size_t>(differ.first - text.begin());
    stopped_ = differ.first != text.end();
    return !stopped_;
  }

  bool Number() {
    if (stopped_) return false;
    if (at_ == bytes_.size() || (bytes_[at_] != ' ' && bytes_[at_] != '-')) {
      stopped_ = true;
      return false;
    }
    ++at_;
    std::size_t digits = 0;
    while (at_ < bytes_.size() && digits < 12 &&
           kNumberBytes.find(bytes_[at_]) != std::string_view::npos) {
      ++at_;
      ++digits;
    }
    stopped_ = digits == 0 || at_ == bytes_.size();
    return !stopped_;
  }

  Match Result(bool all_walked) const { return {at_, all_walked && !stopped_}; }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
  bool stopped_ = false;
};

inline Match MatchRecord(std::string_view bytes, std::string_view line) {
  PatternWalk walk(bytes);
  const bool all = walk.Literal(std::string(77, '-') + "\r\nQUAV: ") && walk.Literal(line) &&
                   walk.Literal("\r\n") && walk.Literal(kTotalStart) && walk.Number() &&
                   walk.Literal(" Minutes and") && walk.Number() && walk.Literal(" Seconds\r\n");
  return walk.Result(all);
}

inline Match MatchHeader(std::string_view bytes) {
  PatternWalk walk(bytes);
  return walk.Result(walk.Literal(kHeaderLine));
}

// Whether the text before `at`, NULs dropped, ends in CR LF.
inline bool EndsInLineEnd(std::string_view bytes, std::size_t at) {
  std::string last;
  for (std::size_t i = at; i > 0 && last.size() < 2; --i) {
    if (bytes[i - 1] != '\0') last.insert(last.begin(), bytes[i - 1]);
  }
  return last == "\r\n";
}

inline void WriteAt(std::string& model, std::size_t at, std::string_view text) {
  if (model.size() < at + text.size()) model.resize(at + text.size());
  std::copy(text.begin(), text.end(), model.begin() + static_cast<std::ptrdiff_t>(at));
}

// Where a replay stands: the file as far as it is explained, the records
// matched, the header lines since the last one.
struct Replay {
  std::string model;
  std::size_t records = 0;
  int headers = 0;
  bool may_repeat = false;  // the last record may come again, behind a header line
  std::string pieces;
  // The owed line end and the line after it are written by one opening: the
  // line goes on right after the CR LF, even over old bytes a Ctrl-Z hid.
  std::size_t after_line_end = std::string::npos;
};

inline std::string Continue(Replay r, const std::string& now,
                            const std::vector<std::string>& elapsed_lines) {
  std::string& model = r.model;
  while (model != now) {
    const std::size_t at =
        r.after_line_end != std::string::npos ? r.after_line_end : AppendPoint(model);
    r.after_line_end = std::string::npos;
    if (at > now.size() || now.compare(0, at, model, 0, at) != 0) {
      return "the bytes before offset " + std::to_string(at) + " changed (pieces " + r.pieces + ")";
    }
    const std::string_view rest = std::string_view(now).substr(at);
    const Match record =
        r.records < elapsed_lines.size() ? MatchRecord(rest, elapsed_lines[r.records]) : Match{};
    const Match header = MatchHeader(rest);
    Match line_end;
    if ((r.pieces.empty() || r.pieces.back() == 'R') && !EndsInLineEnd(model, at)) {
      PatternWalk walk(rest);
      line_end = walk.Result(walk.Literal("\r\n"));
    }
    if (line_end.whole) {
      WriteAt(model, at, "\r\n");
      r.pieces += 'L';
      r.after_line_end = at + 2;
      continue;
    }
    const Match repeat =
        r.may_repeat && r.headers == 1 ? MatchRecord(rest, elapsed_lines[r.records - 1]) : Match{};
    if (record.whole && repeat.whole) {
      // Two lines alike: the record may be either; try the repeat first.
      Replay as_repeat = r;
      WriteAt(as_repeat.model, at, rest.substr(0, repeat.length));
      as_repeat.may_repeat = false;
      as_repeat.headers = 0;
      as_repeat.pieces += 'R';
      if (Continue(std::move(as_repeat), now, elapsed_lines).empty()) return "";
    }
    if (record.whole || repeat.whole) {
      WriteAt(model, at, rest.substr(0, record.whole ? record.length : repeat.length));
      if (record.whole) ++r.records;
      r.may_repeat = record.whole;
      r.headers = 0;
      r.pieces += 'R';
      continue;
    }
    if (header.whole) {
      if (++r.headers > 1)
        return "a second header line before one record (pieces " + r.pieces + "H)";
      WriteAt(model, at, rest.substr(0, header.length));
      r.pieces += 'H';
      continue;
    }
    // A cut part: the longest that leaves the end, or a header line next
    // when this gap has none yet. The trial file is `now` up to at + length
    // and the model beyond.
    std::size_t length = std::max({record.length, header.length, repeat.length, line_end.length});
    for (; length > 0; --length) {
      const std::size_t written = at + length;
      const std::size_t size = std::max(model.size(), written);
      const auto trial_equals_now = [&](std::size_t from, std::size_t to) {
        return from >= to ||
               (to <= now.size() && now.compare(from, to - from, model, from, to - from) == 0);
      };
      if (size == now.size() && trial_equals_now(written, size)) break;
      if (r.headers > 0) continue;
      const std::size_t next =
          AppendPointOf(size, [&](std::size_t i) { return i < written ? now[i] : model[i]; });
      if (next > now.size() || !trial_equals_now(written, next)) continue;
      // The restart's header line, whole or itself cut short at the end.
      const Match header_next = MatchHeader(std::string_view(now).substr(next));
      if (header_next.whole ||
          (header_next.length > 0 && next + header_next.length == now.size())) {
        break;
      }
    }
    if (length == 0) {
      return "bytes at offset " + std::to_string(at) + " that no append writes (pieces " +
             r.pieces + "): \"" + std::string(rest.substr(0, 80)) + "\"";
    }
    WriteAt(model, at, rest.substr(0, length));
    r.pieces += 'P';
  }
  return "";
}

}  // namespace growth

inline std::string CheckHistoryGrowth(const std::string& old, const std::string& now,
                                      const std::vector<std::string>& elapsed_lines) {
  growth::Replay start;
  start.model = old;
  return growth::Continue(std::move(start), now, elapsed_lines);
}

}  // namespace dalvecor::fakes

#endif  // DALVECOR_TESTS_TALLY_HISTORY_GROWTH_H_
