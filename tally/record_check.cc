#include "tally/record_check.h"

#include <algorithm>
#include <optional>
#include <string>

#include "runtime/control/error_number.h"
#include "runtime/control/run_time_error.h"
#include "runtime/files/text_file.h"
#include "runtime/values/text_operations.h"
#include "tally/history_format.h"
#include "tally/total_line.h"

namespace dalvecor {
namespace {

// The quick check looks at the elapsed line alone: the log-copy start never
// holds a byte it looks for.
static_assert(std::ranges::none_of(kLogCopyStart, [](char byte) {
  return static_cast<unsigned char>(byte) < 0x20 || byte == ',' || byte == '"';
}));

// A byte that could end an item (CR, LF, comma, the Ctrl-Z that ends the
// text), be dropped (NUL, LF) or open a quoted item, or a tab: each is left
// to the reading.
bool HoldsItemBreak(std::string_view bytes) { return AnyControlByteOr(bytes, ',', '"'); }

// An item of the longest text or more would stop the read with error 5.
bool FitsAnItem(std::size_t length) { return length < kMaxTextLength; }

}  // namespace

bool RecordReadsBack(std::string_view line, std::string_view total_line) {
  std::string record;
  record.reserve(kSeparatorLength + kLogCopyStart.size() + line.size() + total_line.size() + 6);
  record.append(SeparatorText()).append("\r\n");
  record.append(kLogCopyStart).append(line).append("\r\n");
  record.append(total_line).append("\r\n");
  const ItemsRead read = ReadItemsOf(record);
  // A quote left open would swallow the next record: the reader must be
  // back in step at the record's end.
  if (read.quote_open) return false;
  if (read.last_item == total_line) return true;
  const std::optional<RunningTotal> read_back = TotalOfItem(read.last_item);
  const std::optional<RunningTotal> written = TotalOfItem(Text(total_line));
  return read_back && written && read_back->minutes == written->minutes &&
         read_back->seconds == written->seconds;
}

// With no byte that ends, opens or drops anything, each of the record's lines
// is one unquoted item that its CR LF ends, the total line last, kept whole
// when no space stands at either end of it.
bool RecordSurelyReadsBack(std::string_view line, std::string_view total_line) {
  return FitsAnItem(kLogCopyStart.size() + line.size()) && FitsAnItem(total_line.size()) &&
         !total_line.empty() && total_line.front() != ' ' && total_line.back() != ' ' &&
         !HoldsItemBreak(line) && !HoldsItemBreak(total_line);
}

void CheckRecordReadsBack(std::string_view line, std::string_view total_line) {
  if (line.size() > kMaxTextLength - kLogCopyStart.size()) RaiseError(kIllegalFunctionCall);
  if (!RecordSurelyReadsBack(line, total_line) && !RecordReadsBack(line, total_line)) {
    RaiseError(kIllegalFunctionCall);
  }
}

}  // namespace dalvecor
