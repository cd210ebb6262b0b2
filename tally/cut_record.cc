#include "tally/cut_record.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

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
  const std::string separator = std::string(kSeparatorLength, '-') + "\r\n";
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

// Lines that end in LF alone where this program writes CR LF: no CR at all,
// and a separator line or a log-copy line between LFs.
bool LooksConvertedToLf(std::string_view text) {
  if (text.find('\r') != std::string_view::npos) return false;
  static const std::string separator = std::string(1, '\n').append(kSeparatorLength, '-') + '\n';
  static const std::string log_copy = std::string(1, '\n').append(kLogCopyStart);
  static const std::string header = std::string(kHeaderLine).append(1, '\n');
  return text.find(separator) != std::string_view::npos ||
         text.find(log_copy) != std::string_view::npos || text.starts_with(header);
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

HistoryEnd ReadHistoryEnd(const TextTail& tail, std::string_view last_item) {
  HistoryEnd end;
  const std::string_view text = tail.bytes;
  end.line_end_owed = !text.empty() && !text.ends_with("\r\n");
  end.lf_line_ends = LooksConvertedToLf(text);
  end.ctrl_z_before_append_window = tail.ctrl_z_before_append_window;
  const std::string glue = std::string(kSeparatorLength, '-');
  // From the last line back, each line ended at `line_end` (the CR of its
  // CR LF, or the end of the text for the last one).
  bool last_line = true;
  for (std::size_t line_end = text.size();; last_line = false) {
    const std::size_t crlf =
        line_end < 2 ? std::string_view::npos : text.rfind("\r\n", line_end - 2);
    // A line whose start lies before the look back is not known to start one.
    if (crlf == std::string_view::npos && !tail.whole) break;
    const std::size_t start = crlf == std::string_view::npos ? 0 : crlf + 2;
    std::string_view line = text.substr(start, line_end - start);
    if (last_line && line.ends_with('\r')) line.remove_suffix(1);
    std::string_view after = last_line ? std::string_view() : text.substr(line_end + 2);
    if (line == kHeaderLine) {
      end.anchor = AnchorKind::kHeaderLine;
    } else if (IsWholeTotalLine(line)) {
      end.anchor = AnchorKind::kTotalLine;
    } else if (!last_line && line.ends_with(glue) &&
               IsWholeTotalLine(line.substr(0, line.size() - glue.size()))) {
      line.remove_suffix(glue.size());
      after = text.substr(start + line.size());
      end.anchor = AnchorKind::kTotalLine;
    }
    if (end.anchor != AnchorKind::kNone) {
      if (end.anchor == AnchorKind::kTotalLine) end.anchor_line.assign(line);
      end.bytes_after_anchor = after.size();
      end.record_cut_after_anchor = IsRecordPrefix(after);
      end.last_item_is_anchor = after.empty() && last_item == line;
      break;
    }
    if (crlf == std::string_view::npos) break;
    line_end = crlf;
  }
  return end;
}

}  // namespace dalvecor
