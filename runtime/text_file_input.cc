// The end test, line reading and item reading: which bytes end a line or an
// item, which are dropped, and which are kept.
#include <cstddef>

#include "runtime/error_number.h"
#include "runtime/run_time_error.h"
#include "runtime/text_file.h"

namespace dalvecor {
namespace {

constexpr int kEnd = TextReader::kEndOfText;
constexpr int kNul = 0x00;
constexpr int kLf = 0x0A;
constexpr int kCr = 0x0D;
constexpr int kSpace = 0x20;
constexpr int kQuote = 0x22;
constexpr int kComma = 0x2C;

// A line, or the raw bytes of an item, may not reach the longest text; the
// error comes with the byte that reaches it, which stays consumed.
void Append(Text& text, int byte) {
  text.push_back(static_cast<char>(byte));
  if (text.size() >= kMaxTextLength) RaiseError(kIllegalFunctionCall);
}

// After a CR that ends a line or an item, an LF belongs to that line end.
void SkipLfAfterCr(TextReader& in) {
  if (in.Peek() == kLf) in.Skip();
}

// An unquoted item ends at a comma, a CR or the end. LFs are dropped, and a CR
// straight after them with them: such a line end does not end the item.
void ScanUnquoted(TextReader& in, Text& raw) {
  for (int byte = in.Peek(); byte != kEnd; byte = in.Peek()) {
    in.Skip();
    switch (byte) {
      case kCr:
        SkipLfAfterCr(in);
        return;
      case kComma:
        return;
      case kLf:
        while (in.Peek() == kLf) in.Skip();
        if (in.Peek() == kCr) in.Skip();
        break;
      case kNul:
        break;
      default:
        Append(raw, byte);
    }
  }
}

// A quoted item holds everything up to the closing quote, commas and line
// ends included. After the quote, spaces go, and then one comma or line end;
// any other byte begins the next item.
void ScanQuoted(TextReader& in, Text& raw) {
  for (int byte = in.Peek(); byte != kEnd; byte = in.Peek()) {
    in.Skip();
    if (byte == kNul) continue;
    if (byte != kQuote) {
      Append(raw, byte);
      continue;
    }
    while (in.Peek() == kSpace) in.Skip();
    const int after = in.Peek();
    if (after == kComma) {
      in.Skip();
    } else if (after == kCr) {
      in.Skip();
      SkipLfAfterCr(in);
    }
    return;
  }
}

// The raw item keeps its opening quote. Its value: past leading spaces, tabs
// and LFs, either what a quote opens (up to the next quote), or the rest
// without trailing spaces; a tab at the end stays.
Text ItemValue(const Text& raw) {
  const std::size_t first = raw.find_first_not_of(" \t\n");
  if (first == Text::npos) return Text();
  if (raw[first] == kQuote) {
    const std::size_t close = raw.find('"', first + 1);
    return raw.substr(first + 1, close == Text::npos ? Text::npos : close - first - 1);
  }
  return raw.substr(first, raw.find_last_not_of(' ') + 1 - first);
}

}  // namespace

std::int16_t TextFiles::AtEnd(int n) {
  return FileForReading(n).reader->Peek() == kEnd ? -1 : 0;
}

Text TextFiles::ReadLine(int n) {
  TextReader& in = *FileForReading(n).reader;
  if (in.Peek() == kEnd) RaiseError(kInputPastEndOfFile);
  Text line;
  for (int byte = in.Peek(); byte != kEnd; byte = in.Peek()) {
    in.Skip();
    switch (byte) {
      case kCr:
        SkipLfAfterCr(in);
        return line;
      case kLf:
        // LFs are kept, and a CR straight after them is kept too: such a
        // line end does not end the line.
        Append(line, kLf);
        while (in.Peek() == kLf) {
          in.Skip();
          Append(line, kLf);
        }
        if (in.Peek() == kCr) {
          in.Skip();
          Append(line, kCr);
        }
        break;
      case kNul:
        break;
      default:
        Append(line, byte);
    }
  }
  return line;
}

Text TextFiles::ReadItem(int n) {
  TextReader& in = *FileForReading(n).reader;
  while (in.Peek() == kSpace) in.Skip();
  if (in.Peek() == kEnd) RaiseError(kInputPastEndOfFile);
  Text raw;
  if (in.Peek() == kQuote) {
    in.Skip();
    Append(raw, kQuote);
    ScanQuoted(in, raw);
  } else {
    ScanUnquoted(in, raw);
  }
  return ItemValue(raw);
}

}  // namespace dalvecor
