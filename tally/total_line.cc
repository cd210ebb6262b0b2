#include "tally/total_line.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "runtime/values/integer_arithmetic.h"
#include "runtime/values/parse_number.h"
#include "runtime/values/single_arithmetic.h"
#include "runtime/values/text_operations.h"
#include "tally/history_format.h"

namespace dalvecor {
namespace {

// The fixed head of a whole total line: the date and the time as the
// summation writes them ('9' stands for a digit), then the first words.
constexpr std::string_view kTotalHead = "99-99-9999 99:99:99     TOTAL TIME =";
static_assert(kTotalHead.size() == kDateTextLength + 1 + kTimeTextLength + kTotalTime.size());
static_assert(kTotalHead.ends_with(kTotalTime));

// The marks the parse finds, each a piece of the words above, and how far
// from where it stands the number begins or ends.
constexpr std::string_view kMinutesStartMark = "=";
constexpr std::string_view kMinutesEndMark = "Min";
constexpr std::string_view kSecondsStartMark = "and";
constexpr std::string_view kSecondsEndMark = "Sec";
static_assert(kTotalTime.ends_with(kMinutesStartMark));
static_assert(kMinutesAnd.substr(1).starts_with(kMinutesEndMark));
static_assert(kMinutesAnd.ends_with(kSecondsStartMark));
static_assert(kSeconds.substr(1).starts_with(kSecondsEndMark));

bool IsDigit(char byte) { return byte >= '0' && byte <= '9'; }

// Eight bytes at a time, as one word: whether they have the shape of the
// eight bytes of the head from `at` on, each '9' a digit and every other byte
// itself. The shape's words are constants once the compiler has seen them.
constexpr std::uint64_t kEachByte = 0x0101010101010101;
constexpr std::uint64_t kHighBits = kEachByte * 0x80;
constexpr std::uint64_t kLowBits = kEachByte * 0x7F;

std::uint64_t WordAt(const char* from) {
  std::uint64_t word;
  std::memcpy(&word, from, sizeof word);
  return word;
}

// The high bit of each byte that is zero, and of no other: exact, as the
// sums stay inside their bytes.
std::uint64_t ZeroBytes(std::uint64_t word) {
  return ~(((word & kLowBits) + kLowBits) | word) & kHighBits;
}

bool HasHeadShape(const char* bytes, std::size_t at) {
  const std::uint64_t word = WordAt(bytes + at);
  const std::uint64_t shape = WordAt(kTotalHead.data() + at);
  const std::uint64_t digit_places = ZeroBytes(shape ^ (kEachByte * '9'));
  const std::uint64_t digit_bytes = (digit_places >> 7) * 0xFF;
  if (((word ^ shape) & ~digit_bytes) != 0) return false;
  // A digit has no high bit, and its low seven bits lie in 0x30 to 0x39.
  const std::uint64_t low = word & kLowBits;
  const std::uint64_t at_least_0x30 = low + kEachByte * (0x80 - 0x30);
  const std::uint64_t past_0x39 = low + kEachByte * (0x80 - 0x3A);
  const std::uint64_t not_digits = (word | past_0x39 | ~at_least_0x30) & kHighBits;
  return (not_digits & digit_places) == 0;
}

// The whole head of a line at least as long as it, from words that together
// cover its bytes (the last overlaps the one before it).
bool HasWholeHead(std::string_view line) {
  static_assert(kTotalHead.size() == 36);
  static constexpr std::size_t kWordStarts[] = {0, 8, 16, 24, 28};
  return std::ranges::all_of(kWordStarts,
                             [line](std::size_t at) { return HasHeadShape(line.data(), at); });
}

// One pass for the two bytes: find_first_of would search the two bytes
// afresh for every byte of the line, two searches would read it twice.
bool HoldsLineEndByte(std::string_view bytes) { return AnyByteOf(bytes, '\r', '\n'); }

// Whether " Minutes and" stands anywhere in `bytes`. Its leading space
// stands at every word of a total line, and the search for a pattern stops
// at each place its first byte stands: the rest of the words are sought
// instead, the first of them 'M', which stands once, and each place they
// stand is taken only with the space before it. Every place of the whole
// words is a place of the rest with a space before, and the other way round.
bool HoldsMinutesAnd(std::string_view bytes) {
  static_assert(kMinutesAnd.front() == ' ');
  constexpr std::string_view kRest = kMinutesAnd.substr(1);
  for (std::size_t from = 1;; ++from) {
    const std::size_t rest = bytes.find(kRest, from);
    if (rest == std::string_view::npos) return false;
    if (bytes[rest - 1] == ' ') return true;
    from = rest;
  }
}

// Where `mark` first stands in the line, moved by `shift`, as a single.
float Position(const Text& line, std::string_view mark, std::int16_t shift) {
  return Int16ToSingle(AddInt16(FindText(line, mark), shift));
}

// The lengths of the two numbers' texts in a total text.
struct NumberLengths {
  std::size_t minutes;
  std::size_t seconds;
};

NumberLengths PutTotalTextWithLengths(const RunningTotal& total, char* out, std::size_t& length) {
  char* at = out;
  const auto put = [&at](std::string_view bytes) {
    std::memcpy(at, bytes.data(), bytes.size());
    at += bytes.size();
  };
  put(kTotalTime);
  NumberLengths lengths{};
  lengths.minutes = FormatSingleInto(total.minutes, at);
  at += lengths.minutes;
  put(kMinutesAnd);
  lengths.seconds = FormatSingleInto(total.seconds, at);
  at += lengths.seconds;
  put(kSeconds);
  length = static_cast<std::size_t>(at - out);
  return lengths;
}

// What the parse's number reading gives for `text`, when it takes its first
// way (plain digits).
bool KnownNumber(std::string_view text, double& value) {
  const std::optional<double> plain = PlainWholeNumber(text);
  value = plain.value_or(0);
  return plain.has_value();
}

}  // namespace

std::size_t PutTotalText(const RunningTotal& total, char* out) {
  std::size_t length = 0;
  PutTotalTextWithLengths(total, out, length);
  return length;
}

void MakeTotalLine(platform::Clock& clock, const RunningTotal& total, Text& line) {
  MadeTotalLine made;
  MakeTotalLine(clock, total, line, made);
}

// Built in one buffer: the line is under 90 bytes (a number's text is 13
// bytes at most), far from the longest text, so no join along the way can
// fail.
//
// Where the parse's marks stand in it: the date and the time are digits,
// '-', ':' and a space; the first words are "     TOTAL TIME =", the
// number's text digits, '.', '+', '-', 'E' and spaces. So the first "="
// ends the first words, and no "Min", "and" or "Sec" begins before the
// words that hold them: each mark's first byte ('M' but in "TIME", 'a',
// 'S') stands nowhere earlier, and "TIME" goes on with 'E'.
void MakeTotalLine(platform::Clock& clock, const RunningTotal& total, Text& line,
                   MadeTotalLine& made) {
  constexpr std::size_t kHead = kDateTextLength + 1 + kTimeTextLength;
  char bytes[kHead + kLongestTotalText];
  char* at = bytes;
  PutDateText(clock, at);
  at += kDateTextLength;
  *at++ = ' ';
  PutTimeText(clock, at);
  at += kTimeTextLength;
  std::size_t text_length = 0;
  const NumberLengths lengths = PutTotalTextWithLengths(total, at, text_length);
  line.assign(bytes, kHead + text_length);

  // Where each piece begins, counted from 0: the minutes' text just after
  // the "=", whose position from 1 is therefore `minutes_text`; the middle
  // words, whose "Min" stands at position minutes_words + 2 and whose "and"
  // at minutes_words + 10, 9 bytes further; the seconds' text; the last
  // words, whose "Sec" stands at seconds_words + 2. Each well inside 16 bits.
  const std::size_t minutes_text = kHead + kTotalTime.size();
  const std::size_t minutes_words = minutes_text + lengths.minutes;
  const std::size_t seconds_text = minutes_words + kMinutesAnd.size();
  const std::size_t seconds_words = seconds_text + lengths.seconds;
  static_assert(kMinutesAnd.substr(1, 3) == "Min" && kMinutesAnd.substr(9) == "and");
  static_assert(kSeconds.substr(1, 3) == "Sec");
  const auto at_position = [](std::size_t position, int shift) {
    return static_cast<float>(static_cast<int>(position) + shift);
  };
  // No line is known while it is being made: a failure on the way leaves
  // none.
  made.line.clear();
  made.minutes_start = at_position(minutes_text, 2);
  made.minutes_end = at_position(minutes_words + 2, -1);
  made.seconds_start = at_position(minutes_words + 10, 4);
  made.seconds_end = at_position(seconds_words + 2, -1);
  // The numbers, where the parse's reading takes its first way: the bytes
  // between the positions are each text but its first byte, the sign column.
  made.minutes_known =
      KnownNumber(std::string_view(bytes + minutes_text + 1, lengths.minutes - 1), made.minutes);
  made.seconds_known =
      KnownNumber(std::string_view(bytes + seconds_text + 1, lengths.seconds - 1), made.seconds);
  made.line.assign(line);
}

bool CouldBeginTotalLine(std::string_view bytes) {
  if (bytes.size() > kLongestTotalLine || HoldsLineEndByte(bytes)) return false;
  const std::size_t n = std::min(bytes.size(), kTotalHead.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (kTotalHead[i] == '9' ? !IsDigit(bytes[i]) : bytes[i] != kTotalHead[i]) return false;
  }
  return true;
}

bool IsWholeTotalLine(std::string_view line) {
  if (line.size() < kTotalHead.size() + kMinutesAnd.size() + kSeconds.size()) return false;
  if (!HasWholeHead(line)) return false;
  if (!line.ends_with(kSeconds) || HoldsLineEndByte(line)) return false;
  const std::string_view between =
      line.substr(kTotalHead.size(), line.size() - kTotalHead.size() - kSeconds.size());
  return HoldsMinutesAnd(between);
}

float MinutesStart(const Text& line) { return Position(line, kMinutesStartMark, 2); }
float MinutesEnd(const Text& line) { return Position(line, kMinutesEndMark, -1); }
float SecondsStart(const Text& line) { return Position(line, kSecondsStartMark, 4); }
float SecondsEnd(const Text& line) { return Position(line, kSecondsEndMark, -1); }

double NumberBetween(const Text& line, float start, float end) {
  const std::int16_t first = RoundToInt16(start);
  // The difference keeps full precision; it is not stored as a single first.
  const std::int16_t length = RoundToInt16(SubtractSingles(end, start));
  return ParseNumber(SliceView(line, first, length));
}

bool IsMadeTotalLine(const Text& line, const MadeTotalLine& made) {
  return !made.line.empty() && line == made.line;
}

float MinutesStart(const Text& line, const MadeTotalLine* made) {
  return made != nullptr ? made->minutes_start : MinutesStart(line);
}
float MinutesEnd(const Text& line, const MadeTotalLine* made) {
  return made != nullptr ? made->minutes_end : MinutesEnd(line);
}
float SecondsStart(const Text& line, const MadeTotalLine* made) {
  return made != nullptr ? made->seconds_start : SecondsStart(line);
}
float SecondsEnd(const Text& line, const MadeTotalLine* made) {
  return made != nullptr ? made->seconds_end : SecondsEnd(line);
}

double MinutesBetween(const Text& line, float start, float end, const MadeTotalLine* made) {
  if (made != nullptr && made->minutes_known && start == made->minutes_start &&
      end == made->minutes_end) {
    return made->minutes;
  }
  return NumberBetween(line, start, end);
}
double SecondsBetween(const Text& line, float start, float end, const MadeTotalLine* made) {
  if (made != nullptr && made->seconds_known && start == made->seconds_start &&
      end == made->seconds_end) {
    return made->seconds;
  }
  return NumberBetween(line, start, end);
}

std::optional<RunningTotal> TotalOfItem(const Text& item) {
  if (SameText(item, HeaderLineText())) return std::nullopt;
  RunningTotal total;
  total.minutes = StoreSingle(NumberBetween(item, MinutesStart(item), MinutesEnd(item)));
  total.seconds = StoreSingle(NumberBetween(item, SecondsStart(item), SecondsEnd(item)));
  return total;
}

}  // namespace dalvecor
