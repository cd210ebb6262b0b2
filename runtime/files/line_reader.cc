// The line reader: a line ends at a CR (with the LF after it) or at the end
// of the text; LFs are kept, NULs dropped.
#include <string_view>

#include "runtime/files/text_file.h"
#include "runtime/files/text_scan.h"

namespace dalvecor {

using text_scan::Append;
using text_scan::kCr;
using text_scan::KeepUpToStop;
using text_scan::kEnd;
using text_scan::kLf;
using text_scan::kLineStops;
using text_scan::SkipLfAfterCr;

namespace {

// How many bytes come before the first CR, LF or NUL: a line's own bytes.
// Sixteen at a time, one compare finds every byte up to CR (a tab among
// them); only such a byte is looked at on its own.
std::size_t LineRunLength(std::string_view bytes) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i last_candidate = _mm_set1_epi8(kCr);
  while (i + 16 <= bytes.size()) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
    const int low = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(chunk, last_candidate), chunk));
    if (low == 0) {
      i += 16;
      continue;
    }
    const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(low)));
    if (kLineStops.stops[static_cast<unsigned char>(bytes[at])]) return at;
    i = at + 1;  // a tab or another control byte: part of the line
  }
#endif
  while (i < bytes.size() && !kLineStops.stops[static_cast<unsigned char>(bytes[i])]) ++i;
  return i;
}

}  // namespace

std::int16_t TextFiles::AtEnd(int n) { return FileForReading(n).reader->Peek() == kEnd ? -1 : 0; }

Text TextFiles::ReadLine(int n) {
  Text line;
  ReadLineInto(n, line);
  return line;
}

void TextFiles::ReadLineInto(int n, Text& into) {
  OpenFile& file = FileForReading(n);
  file.pass_watch.LineRead();
  TextReader& in = *file.reader;
  if (in.Peek() == kEnd) RaiseError(kInputPastEndOfFile);
  // Most lines lie whole in the block in hand and end in CR LF: taken in
  // one copy, straight into `into`, since nothing can fail once the line
  // end is found.
  const std::string_view bytes = in.InHand();
  const std::size_t run = LineRunLength(bytes);
  if (run < bytes.size() && run < kMaxTextLength && bytes[run] == kCr) {
    into.assign(bytes.data(), run);
    in.Skip(run + 1);
    file.line_end_met = true;
    SkipLfAfterCr(in);
    return;
  }
  // Any other line is built in the spare buffer, then swapped in: `into`
  // changes only once the whole line is read, and both buffers keep their
  // memory from line to line.
  Text& line = spare_text_;
  line.clear();
  for (;;) {
    switch (KeepUpToStop(in, line, kLineStops)) {
      case kEnd: into.swap(line); return;
      case kCr:
        file.line_end_met = true;
        SkipLfAfterCr(in);
        into.swap(line);
        return;
      case kLf:
        // LFs are kept, and so is a CR that comes straight after them: an
        // LF CR line end does not end the line.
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
      default:  // NUL: dropped
        break;
    }
  }
}

bool TextFiles::LineEndMet(int n) const { return FileForReading(n).line_end_met; }

}  // namespace dalvecor
