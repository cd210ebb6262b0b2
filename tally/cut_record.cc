#include "tally/cut_record.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "tally/history_file.h"

namespace dalvecor {
namespace {

// The fixed head of a total line; '9' stands for a digit.
constexpr std::string_view kTotalHead = "99-99-9999 99:99:99     TOTAL TIME =";
constexpr std::string_view kMinutesAnd = " Minutes and";
constexpr std::string_view kSeconds = " Seconds";

bool IsDigit(char byte) { return byte >= '0' && byte <= '9'; }

// Whether `bytes` are the first bytes of a total line's head (all of it, when
// they are as long as it or longer).
bool StartsLikeTotalHead(std::string_view bytes) {
  const std::size_t n = std::min(bytes.size(), kTotalHead.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (kTotalHead[i] == '9' ? !IsDigit(bytes[i]) : bytes[i] != kTotalHead[i]) return false;
  }
  return true;
}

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
  for (const std::size_t at : {0, 8, 16, 24, 28}) {
    if (!HasHeadShape(line.data(), at)) return false;
  }
  return true;
}

// Two searches of one byte each: find_first_of would search the two bytes
// afresh for every byte of the line.
bool HoldsLineEndByte(std::string_view bytes) {
  return std::memchr(bytes.data(), '\r', bytes.size()) != nullptr ||
         std::memchr(bytes.data(), '\n', bytes.size()) != nullptr;
}

// Whether `bytes` are a proper prefix of one record: the separator line, the
// log-copy line, then a total line begun.
bool IsRecordPrefix(std::string_view bytes) {
  const std::string separator = std::string(77, '-') + "\r\n";
  if (bytes.size() <= separator.size()) return separator.starts_with(bytes);
  if (!bytes.starts_with(separator)) return false;
  bytes.remove_prefix(separator.size());
  if (bytes.size() <= kLogCopyStart.size()) return kLogCopyStart.starts_with(bytes);
  if (!bytes.starts_with(kLogCopyStart)) return false;
  // The log-copy line may hold LFs, but no CR: its first CR ends it.
  const std::size_t cr = bytes.find('\r');
  if (cr == std::string_view::npos) return bytes.size() <= kMaxTextLength;
  if (cr > kMaxTextLength) return false;
  bytes.remove_prefix(cr + 1);
  if (bytes.empty()) return true;
  if (bytes[0] != '\n') return false;
  bytes.remove_prefix(1);
  return bytes.size() < kLongestTotalLine + 1 && StartsLikeTotalHead(bytes) &&
         !HoldsLineEndByte(bytes);
}

}  // namespace

bool IsWholeTotalLine(std::string_view line) {
  if (line.size() < kTotalHead.size() + kMinutesAnd.size() + kSeconds.size()) return false;
  if (!HasWholeHead(line)) return false;
  if (!line.ends_with(kSeconds) || HoldsLineEndByte(line)) return false;
  const std::string_view between =
      line.substr(kTotalHead.size(), line.size() - kTotalHead.size() - kSeconds.size());
  return between.find(kMinutesAnd) != std::string_view::npos;
}

std::optional<CutRecord> FindCutRecord(const TextTail& tail) {
  if (tail.ended_at_ctrl_z) return std::nullopt;
  const std::string_view text = tail.bytes;
  // From the last line end back: the first whole total line met is the last.
  for (std::size_t end = text.rfind("\r\n"); end != std::string_view::npos;
       end = end == 0 ? std::string_view::npos : text.rfind("\r\n", end - 1)) {
    const std::string_view after = text.substr(end + 2);
    if (after.size() > kLongestRecordPrefix) return std::nullopt;
    const std::size_t lf = end == 0 ? std::string_view::npos : text.rfind('\n', end - 1);
    // A line whose start lies before the look back is too long to count.
    if (lf == std::string_view::npos && !tail.whole) return std::nullopt;
    const std::size_t start = lf == std::string_view::npos ? 0 : lf + 1;
    const std::string_view line = text.substr(start, end - start);
    if (!IsWholeTotalLine(line)) continue;
    if (line.size() > kLongestTotalLine || !IsRecordPrefix(after)) return std::nullopt;
    if (after.empty() && !tail.ends_in_nul) return std::nullopt;
    return CutRecord{Text(line), !text.ends_with("\r\n")};
  }
  return std::nullopt;
}

}  // namespace dalvecor
