// The end of the history's text, as the previous-total read finds it: the
// anchor, where the running total goes on when the last item gives none (the
// last whole total line, or header line, of the text stands for it), and
// what else the end says (a record cut short, a line end owed, LF line ends,
// a Ctrl-Z before the append point's window).
//
// The text is the history as the item reader sees it: up to its first
// Ctrl-Z, NULs dropped. A whole total line starts the text or follows CR LF,
// has the total line's shape (IsWholeTotalLine, total_line.h), and is
// followed by CR LF, by the separator line of a record glued to it, or by
// the end of the text, alone or after a lone CR. A header line
// starts the text or follows CR LF, and is followed by CR LF or the end.
// The anchor is the last line of either kind.
//   "...40 Minutes and 50 Seconds\r\n-----"      -> anchor 40:50, a record cut short
//   "...40 Minutes and 50 Seconds\r\n\0\0\0"    -> anchor 40:50, the last line
//   "...40 Minutes and 50 Seconds-----(77)\r\n"  -> anchor 40:50, a record glued on
//   "...40 Minutes and 50 Seconds\r\njunk"       -> anchor 40:50, junk after it
//   "...Seconds\r\nQUAV: a\n07-04-1995 ...Seconds" -> the LF starts no line
#ifndef DALVECOR_TALLY_HISTORY_END_H_
#define DALVECOR_TALLY_HISTORY_END_H_

#include <cstddef>
#include <string_view>

#include "runtime/files/text_file.h"
#include "runtime/values/text.h"
#include "tally/history_format.h"
#include "tally/total_line.h"

namespace dalvecor {

// A record prefix: the separator line, a log-copy line that is a text, and
// less than a whole total line.
inline constexpr std::size_t kLongestRecordPrefix =
    kSeparatorLineLength + kMaxTextLength + 2 + kLongestTotalLine;
// How far back the look must reach: the record prefix, the total line with
// its CR LF, and the CR LF before it.
inline constexpr std::size_t kCutRecordLookBack = kLongestRecordPrefix + kLongestTotalLine + 4;

enum class AnchorKind { kNone, kHeaderLine, kTotalLine };

struct HistoryEnd {
  AnchorKind anchor = AnchorKind::kNone;
  Text anchor_line;  // a total line's bytes, without what follows them
  // The anchor is the text's last line, and the last item is that line.
  bool last_item_is_anchor = false;
  // What follows the anchor is a proper prefix of one record (nothing, a
  // record cut short, the separator of a record glued on).
  bool record_cut_after_anchor = false;
  std::size_t bytes_after_anchor = 0;
  // The text is not empty and does not end in CR LF: the next line
  // appended owes one first.
  bool line_end_owed = false;
  // The text's lines end in LF alone: a copy converted its line ends.
  bool lf_line_ends = false;
  // A Ctrl-Z ends the text before the append point's window.
  bool ctrl_z_before_append_window = false;
};

// What `tail` (the last bytes of the text, or all of it) says, with the
// previous-total read's last item. When the tail does not reach back to a
// line start before the anchor, that anchor is not seen.
HistoryEnd ReadHistoryEnd(const TextTail& tail, std::string_view last_item);
// The same, into `end`, whose anchor line's memory is reused: the
// previous-total read looks at the end for every elapsed line.
void ReadHistoryEndInto(const TextTail& tail, std::string_view last_item, HistoryEnd& end);
// The same, told that the last item is a whole total line (one this program
// made, whose shape is known from its making): the same end, found without
// looking at that item's shape again.
void ReadHistoryEndInto(const TextTail& tail, std::string_view last_item,
                        bool last_item_known_whole, HistoryEnd& end);

}  // namespace dalvecor

#endif  // DALVECOR_TALLY_HISTORY_END_H_
