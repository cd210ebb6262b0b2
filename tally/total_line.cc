#include "tally/total_line.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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

}  // namespace

std::size_t PutTotalText(const RunningTotal& total, char* out) {
  char* at = out;
  const auto put = [&at](std::string_view bytes) {
    std::memcpy(at, bytes.data(), bytes.size());
    at += bytes.size();
  };
  put(kTotalTime);
  at += FormatSingleInto(total.minutes, at);
  put(kMinutesAnd);
  at += FormatSingleInto(total.seconds, at);
  put(kSeconds);
  return static_cast<std::size_t>(at - out);
}

// Built in one buffer: the line is under 90 bytes (a number's text is 13
// bytes at most), far from the longest text, so no join along the way can
// fail.
void MakeTotalLine(platform::Clock& clock, const RunningTotal& total, Text& line) {
  char bytes[kDateTextLength + 1 + kTimeTextLength + kLongestTotalText];
  char* at = bytes;
  PutDateText(clock, at);
  at += kDateTextLength;
  *at++ = ' ';
  PutTimeText(clock, at);
  at += kTimeTextLength;
  at += PutTotalText(total, at);
  line.assign(bytes, static_cast<std::size_t>(at - bytes));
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

std::optional<RunningTotal> TotalOfItem(const Text& item) {
  if (SameText(item, HeaderLineText())) return std::nullopt;
  RunningTotal total;
  total.minutes = StoreSingle(NumberBetween(item, MinutesStart(item), MinutesEnd(item)));
  total.seconds = StoreSingle(NumberBetween(item, SecondsStart(item), SecondsEnd(item)));
  return total;
}

}  // namespace dalvecor
