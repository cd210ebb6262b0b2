// The item reader: an item ends at a comma, a CR or the end of the text, a
// quoted one at its closing quote; on a last-item pass, the items that more
// follow are passed over (item_skip.h) and only the last one is taken.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/files/item_skip.h"
#include "runtime/files/text_file.h"
#include "runtime/files/text_scan.h"

namespace dalvecor {

using text_scan::Append;
using text_scan::kComma;
using text_scan::kCr;
using text_scan::KeepUpToStop;
using text_scan::kEnd;
using text_scan::kLf;
using text_scan::kNul;
using text_scan::kQuote;
using text_scan::kQuotedStops;
using text_scan::kSpace;
using text_scan::kUnquotedStops;
using text_scan::RunLength;
using text_scan::SkipLfAfterCr;

namespace {

// An unquoted item ends at a comma, a CR or the end. LFs are dropped, and so
// is a CR that comes straight after LFs: an LF CR line end does not end the
// item.
void ScanUnquoted(TextReader& in, Text& raw) {
  for (;;) {
    switch (KeepUpToStop(in, raw, kUnquotedStops)) {
      case kEnd:
      case kComma: return;
      case kCr: SkipLfAfterCr(in); return;
      case kLf:
        while (in.Peek() == kLf) in.Skip();
        if (in.Peek() == kCr) in.Skip();
        break;
      default:  // NUL: dropped
        break;
    }
  }
}

// A quoted item holds everything up to the closing quote, commas and line
// ends included. After the quote, spaces go, and then one comma or line end;
// any other byte begins the next item. False when the text ends first.
bool ScanQuoted(TextReader& in, Text& raw) {
  for (;;) {
    const int stop = KeepUpToStop(in, raw, kQuotedStops);
    if (stop == kEnd) return false;
    if (stop == kNul) continue;
    while (in.Peek() == kSpace) in.Skip();
    const int after = in.Peek();
    if (after == kComma) {
      in.Skip();
    } else if (after == kCr) {
      in.Skip();
      SkipLfAfterCr(in);
    }
    return true;
  }
}

// One item's raw bytes from the position on, past leading spaces; true when
// it is a quoted item that the end of the text left open.
bool ScanItem(TextReader& in, Text& raw) {
  while (in.Peek() == kSpace) in.Skip();
  if (in.Peek() == kEnd) RaiseError(kInputPastEndOfFile);
  raw.clear();
  if (in.Peek() == kQuote) {
    in.Skip();
    Append(raw, kQuote);
    return !ScanQuoted(in, raw);
  }
  ScanUnquoted(in, raw);
  return false;
}

// The raw item keeps its opening quote. Its value: past leading spaces, tabs
// and LFs, either what a quote opens (up to the next quote), or the rest
// without trailing spaces; a tab at the end stays. Assigned, so `value`
// keeps its memory.
void TakeItemValue(std::string_view raw, Text& value) {
  const std::size_t first = raw.find_first_not_of(" \t\n");
  if (first == std::string_view::npos) {
    value.clear();
    return;
  }
  if (raw[first] == kQuote) {
    const std::size_t close = raw.find('"', first + 1);
    value.assign(raw.substr(
        first + 1, close == std::string_view::npos ? std::string_view::npos : close - first - 1));
    return;
  }
  value.assign(raw.substr(first, raw.find_last_not_of(' ') + 1 - first));
}

// On a last-item pass, the common last item: the bytes in hand from the
// position are all the text has left, and hold one unquoted item with no
// comma, LF or NUL, ended by its CR (and LF) or by the end. Those bytes are
// the raw item ScanItem would gather, so its value is taken from them where
// they stand, and the reader is left at the end. False, with nothing moved, for any other
// bytes: the item reader judges those.
bool TakePlainLastItem(TextReader& in, Text& into) {
  const std::string_view bytes = in.InHand();
  if (bytes.empty() || !in.InHandIsAllLeft()) return false;
  std::size_t first = 0;
  while (first < bytes.size() && bytes[first] == kSpace) ++first;
  if (first == bytes.size() || bytes[first] == kQuote) return false;
  const std::string_view rest = bytes.substr(first);
  const std::size_t stop = RunLength(rest, kUnquotedStops);
  std::size_t end = rest.size();  // past the item's line end
  if (stop < rest.size()) {
    if (rest[stop] != kCr) return false;
    end = stop + 1;
    if (end < rest.size() && rest[end] == kLf) ++end;
  }
  if (end != rest.size() || stop >= kMaxTextLength) return false;
  TakeItemValue(rest.substr(0, stop), into);
  in.Skip(bytes.size());
  return true;
}

}  // namespace

Text TextFiles::ReadItem(int n) {
  Text item;
  ReadItemInto(n, item);
  return item;
}

void TextFiles::ReadItemInto(int n, Text& into) {
  OpenFile& file = FileForReading(n);
  TextReader& in = *file.reader;
  file.pass_watch.ItemBegun();
  // The raw bytes go into the buffer the last item used, so its memory is
  // reused.
  Text& raw = raw_item_;
  for (;;) {
    // The items that more follow in hand are passed over without a copy,
    // and a plain last item is taken where it stands.
    const bool last_item_pass = file.pass == ReadingPass::kLastItem;
    if (last_item_pass) in.Skip(SkipWholeItems(in.InHand()));
    const std::int64_t start = in.position();
    if (last_item_pass && TakePlainLastItem(in, into)) {
      file.pass_watch.LastItemAt(start);
      return;
    }
    ScanItem(in, raw);
    if (file.pass == ReadingPass::kWhole) {
      TakeItemValue(raw, into);
      return;
    }
    // On a last-item pass, an item with more text after it is passed over
    // without taking its value, as the program's read loop would go on to
    // the next one.
    if (in.Peek() == kEnd) {
      file.pass_watch.LastItemAt(start);
      TakeItemValue(raw, into);
      return;
    }
  }
}

// The same scanners over bytes in memory: what a file holding them would
// give, item by item, up to its end.
ItemsRead ReadItemsOf(std::string_view bytes) {
  TextReader in(bytes);
  Text raw;
  ItemsRead read;
  while (in.Peek() != kEnd) {
    const std::size_t start = static_cast<std::size_t>(in.position());
    read.quote_open = ScanItem(in, raw);
    read.last_item_start = start;
    if (in.Peek() == kEnd) TakeItemValue(raw, read.last_item);
  }
  return read;
}

}  // namespace dalvecor
