#include "tally/history_end.h"

#include <string>
#include <utility>

namespace dalvecor {
namespace {

// Whether `bytes` are a proper prefix of one record: the separator line, the
// log-copy line, then a total line begun.
bool IsRecordPrefix(std::string_view bytes) {
  static const std::string separator = SeparatorText() + "\r\n";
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
  return CouldBeginTotalLine(bytes);
}

// Lines that end in LF alone where this program writes CR LF: no CR at all,
// and a separator line or a log-copy line between LFs.
bool LooksConvertedToLf(std::string_view text) {
  if (text.find('\r') != std::string_view::npos) return false;
  static const std::string separator = '\n' + SeparatorText() + '\n';
  static const std::string log_copy = std::string(1, '\n').append(kLogCopyStart);
  static const std::string header = std::string(kHeaderLine).append(1, '\n');
  return text.find(separator) != std::string_view::npos ||
         text.find(log_copy) != std::string_view::npos || text.starts_with(header);
}

// The steady state of a run: the text ends in the last item as a line of
// its own, ended by CR LF and begun by CR LF or the text's start, and that
// item is the header line or a whole total line (neither holds a CR or an
// LF, so no other line end stands in the bytes looked at).
bool IsLastLineAnchor(const TextTail& tail, std::string_view last_item, bool known_whole) {
  std::string_view text = tail.bytes;
  if (!text.ends_with("\r\n")) return false;
  text.remove_suffix(2);
  if (!text.ends_with(last_item)) return false;
  text.remove_suffix(last_item.size());
  if (!(text.ends_with("\r\n") || (text.empty() && tail.whole))) return false;
  return known_whole || last_item == kHeaderLine || IsWholeTotalLine(last_item);
}

}  // namespace

HistoryEnd ReadHistoryEnd(const TextTail& tail, std::string_view last_item) {
  HistoryEnd end;
  ReadHistoryEndInto(tail, last_item, end);
  return end;
}

void ReadHistoryEndInto(const TextTail& tail, std::string_view last_item, HistoryEnd& end) {
  ReadHistoryEndInto(tail, last_item, false, end);
}

void ReadHistoryEndInto(const TextTail& tail, std::string_view last_item,
                        bool last_item_known_whole, HistoryEnd& end) {
  Text anchor_memory = std::move(end.anchor_line);
  anchor_memory.clear();
  end = HistoryEnd{};
  end.anchor_line = std::move(anchor_memory);
  const std::string_view text = tail.bytes;
  if (IsLastLineAnchor(tail, last_item, last_item_known_whole)) {
    // What the walk back below finds for such an end, without the walk.
    end.ctrl_z_before_append_window = tail.ctrl_z_before_append_window;
    if (last_item == kHeaderLine) {
      end.anchor = AnchorKind::kHeaderLine;
    } else {
      end.anchor = AnchorKind::kTotalLine;
      end.anchor_line.assign(last_item);
    }
    end.record_cut_after_anchor = true;  // nothing follows it: no record begun
    end.last_item_is_anchor = true;
    return;
  }
  end.line_end_owed = !text.empty() && !text.ends_with("\r\n");
  end.lf_line_ends = LooksConvertedToLf(text);
  end.ctrl_z_before_append_window = tail.ctrl_z_before_append_window;
  const std::string_view glue = SeparatorText();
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
}

}  // namespace dalvecor
