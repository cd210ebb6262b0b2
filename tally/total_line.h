// The total line: the last line of every record, and what the next elapsed
// line's running total comes from. This is its one owner: its words, the
// writing of its text, the recognising of a whole one, and the positions the
// previous-total read's parse takes its two numbers from.
//   03-15-1994 14:03:27     TOTAL TIME = 45 Minutes and 7 Seconds
// Each number is written as the number writing gives it, sign column and
// all (" 45", "-5.5", " 1E+07"); a line of this shape that a hand changed
// still parses by the same positions, and may give another total or none.
#ifndef DALVECOR_TALLY_TOTAL_LINE_H_
#define DALVECOR_TALLY_TOTAL_LINE_H_

#include <cstddef>
#include <optional>
#include <string_view>

#include "runtime/platform/clock.h"
#include "runtime/values/date_time_text.h"
#include "runtime/values/format_single.h"
#include "runtime/values/text.h"
#include "tally/running_total.h"

namespace dalvecor {

// The words, in the order they stand, each number after the word before it.
inline constexpr std::string_view kTotalTime = "     TOTAL TIME =";
inline constexpr std::string_view kMinutesAnd = " Minutes and";
inline constexpr std::string_view kSeconds = " Seconds";

// The text after the date and the time, put at `out`, which has room for
// kLongestTotalText bytes; gives its length:
//   45, 7 -> "     TOTAL TIME = 45 Minutes and 7 Seconds"
inline constexpr std::size_t kLongestTotalText = kTotalTime.size() + kLongestSingleText +
                                                 kMinutesAnd.size() + kLongestSingleText +
                                                 kSeconds.size();
std::size_t PutTotalText(const RunningTotal& total, char* out);
// The whole line for a total, at the clock's date and time, into `line`,
// whose memory is reused; the date and the time read the clock apart, date
// first:
//   45, 7 at 1994-03-15 14:03:27
//     -> "03-15-1994 14:03:27     TOTAL TIME = 45 Minutes and 7 Seconds"
void MakeTotalLine(platform::Clock& clock, const RunningTotal& total, Text& line);

// What the previous-total read's parse finds in a total line this program
// made, worked out as it was made, where the parse's general way would have
// to look for it: so the next elapsed line's read of that same line costs no
// search. Every line made is a whole total line (IsWholeTotalLine). Known for the line's exact
// bytes only: any other text, or none made yet (an empty line), is parsed the general way.
struct MadeTotalLine {
  Text line;
  float minutes_start = 0;
  float minutes_end = 0;
  float seconds_start = 0;
  float seconds_end = 0;
  // A number is known where its text is plain digits, as it is for every
  // whole count below ten million.
  bool minutes_known = false;
  bool seconds_known = false;
  double minutes = 0;
  double seconds = 0;
};
// MakeTotalLine, and what the parse will find in the line, into `made`.
void MakeTotalLine(platform::Clock& clock, const RunningTotal& total, Text& line,
                   MadeTotalLine& made);

// The longest total line a later read could take whole (a hand may make one
// longer than the program writes): one byte short of the longest text.
inline constexpr std::size_t kLongestTotalLine = kMaxTextLength - 1;

// A whole total line: with 9 for a digit and <any> bytes with no CR or LF,
//   99-99-9999 99:99:99     TOTAL TIME =<any> Minutes and<any> Seconds
// CouldBeginTotalLine: whether `bytes` could be the first bytes of one: no
// CR or LF, no longer than kLongestTotalLine, and the fixed head as far as
// they reach (all of it, when they are as long as it or longer).
bool IsWholeTotalLine(std::string_view line);
bool CouldBeginTotalLine(std::string_view bytes);

// The previous-total read's parse, position by position; each is 1-based
// and held as a single, as its statement stores it. The minutes stand from
// two bytes after the "=" (past the sign column) to the byte before "Min",
// the seconds from four bytes after "and" to the byte before "Sec". A mark
// that is absent counts as 0, so the shift alone remains.
//   "... TOTAL TIME = 45 Minutes and 7 Seconds": the minutes "45", the seconds "7"
float MinutesStart(const Text& line);
float MinutesEnd(const Text& line);
float SecondsStart(const Text& line);
float SecondsEnd(const Text& line);
// The number between two of those positions: 5 for a negative length, 13 or
// 6 from the number reading.
double NumberBetween(const Text& line, float start, float end);

// Whether `line` is the line `made` was made for, byte for byte.
bool IsMadeTotalLine(const Text& line, const MadeTotalLine& made);
// The same, taken from `made` when it is given: only for the line it was
// made for (IsMadeTotalLine), and for the numbers, only while the positions
// are those found in it; otherwise as above. The same value, or error, for
// every text.
float MinutesStart(const Text& line, const MadeTotalLine* made);
float MinutesEnd(const Text& line, const MadeTotalLine* made);
float SecondsStart(const Text& line, const MadeTotalLine* made);
float SecondsEnd(const Text& line, const MadeTotalLine* made);
double MinutesBetween(const Text& line, float start, float end, const MadeTotalLine* made);
double SecondsBetween(const Text& line, float start, float end, const MadeTotalLine* made);

// The whole parse of one item, none for the header line; it raises what the
// parse raises.
//   "07-04-1995 13:05:09     TOTAL TIME = 46 Minutes and 20 Seconds" -> 46, 20
std::optional<RunningTotal> TotalOfItem(const Text& item);

}  // namespace dalvecor

#endif  // DALVECOR_TALLY_TOTAL_LINE_H_
