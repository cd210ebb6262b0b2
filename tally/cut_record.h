// A history that ends in a record cut short: a full disk, a killed run or a
// power loss left part of the last record, or NULs, after a whole total line.
// The running total then goes on from that total line, instead of from zero.
//
// A whole total line is, in full, with 9 for a digit:
//   99-99-9999 99:99:99     TOTAL TIME =<any> Minutes and<any> Seconds
// where <any> holds no CR and no LF. The history ends in a cut record when,
// in its text with NULs dropped, its last whole total line (one that starts
// the text or follows an LF, and ends in CR LF) is at most 32766 bytes long
// and what follows its CR LF is a proper prefix of one record: 77 hyphens
// CR LF, "QUAV: " and bytes with no CR, CR LF, then the first bytes of a
// total line. Something must follow that CR LF, be it only NULs.
//   "...40 Minutes and 50 Seconds\r\n-----"    -> goes on from 40:50
//   "...40 Minutes and 50 Seconds\r\n\0\0\0"   -> goes on from 40:50
//   "...40 Minutes and 50 Seconds\r\njunk"     -> not a cut record
#ifndef DALVECOR_TALLY_CUT_RECORD_H_
#define DALVECOR_TALLY_CUT_RECORD_H_

#include <cstddef>
#include <optional>
#include <string_view>

#include "runtime/files/text_file.h"
#include "runtime/values/text.h"

namespace dalvecor {

inline constexpr std::size_t kLongestTotalLine = kMaxTextLength - 1;
// A record prefix: the separator line, a log-copy line that is a text, and
// less than a whole total line.
inline constexpr std::size_t kLongestRecordPrefix = 79 + kMaxTextLength + 2 + kLongestTotalLine;
// How far back the look must reach: the record prefix, the total line with
// its CR LF, and the LF before it.
inline constexpr std::size_t kCutRecordLookBack = kLongestRecordPrefix + kLongestTotalLine + 3;

bool IsWholeTotalLine(std::string_view line);

struct CutRecord {
  Text total_line;     // the last whole total line, without its CR LF
  bool line_end_owed;  // the text does not end in CR LF
};

// The cut record that `tail` (the last kCutRecordLookBack bytes of the
// text, or all of it) ends in, if any.
std::optional<CutRecord> FindCutRecord(const TextTail& tail);

}  // namespace dalvecor

#endif  // DALVECOR_TALLY_CUT_RECORD_H_
