// The end test, line reading and item reading: which bytes end a line or an
// item, which are dropped, and which are kept.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "runtime/control/error_number.h"
#include "runtime/control/run_time_error.h"
#include "runtime/files/text_file.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The bytes, at most four, that a scanner must look at one by one; the rest
// it keeps as they come, a run at a time.
struct StopBytes {
  std::array<char, 4> list{};  // the first repeated into the unused places
  bool stops[256] = {};
  constexpr StopBytes(std::initializer_list<int> bytes) {
    int at = 0;
    for (int byte : bytes) {
      stops[byte] = true;
      list[static_cast<std::size_t>(at++)] = static_cast<char>(byte);
    }
    for (; at < 4; ++at) list[static_cast<std::size_t>(at)] = list[0];
  }
};
constexpr StopBytes kLineStops{kCr, kLf, kNul};
constexpr StopBytes kUnquotedStops{kCr, kLf, kNul, kComma};
constexpr StopBytes kQuotedStops{kNul, kQuote};

// How many bytes come before the first stop byte (all of them when none is
// there), sixteen at a time where the machine can compare so many at once.
std::size_t RunLength(std::string_view bytes, const StopBytes& stop) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i a = _mm_set1_epi8(stop.list[0]);
  const __m128i b = _mm_set1_epi8(stop.list[1]);
  const __m128i c = _mm_set1_epi8(stop.list[2]);
  const __m128i d = _mm_set1_epi8(stop.list[3]);
  for (; i + 16 <= bytes.size(); i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
    const __m128i hits =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, a), _mm_cmpeq_epi8(chunk, b)),
                     _mm_or_si128(_mm_cmpeq_epi8(chunk, c), _mm_cmpeq_epi8(chunk, d)));
    const int mask = _mm_movemask_epi8(hits);
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  while (i < bytes.size() && !stop.stops[static_cast<unsigned char>(bytes[i])]) ++i;
  return i;
}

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

// Keeps the run of bytes in hand up to the next stop byte, and gives that
// stop byte (consumed), or kEnd at the end of the text.
int KeepUpToStop(TextReader& in, Text& text, const StopBytes& stop) {
  for (;;) {
    const std::string_view bytes = in.InHand();
    if (bytes.empty()) return kEnd;
    const std::size_t run = RunLength(bytes, stop);
    if (text.size() + run >= kMaxTextLength) {
      const std::size_t fits = kMaxTextLength - text.size();
      text.append(bytes.substr(0, fits));
      in.Skip(fits);
      RaiseError(kIllegalFunctionCall);
    }
    text.append(bytes.substr(0, run));
    in.Skip(run);
    if (run < bytes.size()) {
      in.Skip();
      return static_cast<unsigned char>(bytes[run]);
    }
  }
}

// After a CR that ends a line or an item, an LF belongs to that line end.
void SkipLfAfterCr(TextReader& in) {
  if (in.Peek() == kLf) in.Skip();
}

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

}  // namespace

// The scanner that passes over whole items, built twice: with 16-byte
// compares for any machine, and with 32-byte ones for machines that have
// them (chosen once, when the first pass runs). Each build finds the bytes
// that may end an unquoted item by MaskOf, the bit mask of 64 bytes: every
// control byte and the comma (two compares where four would be needed for
// CR, LF, NUL and comma alone); the scanner passes over a tab or another
// control byte it finds there.
// Of 64 bytes: the CRs, the LFs, and the bytes that the plain-line scan
// leaves to the item walker (comma, quote, NUL), one bit each.
struct ByteClasses {
  std::uint64_t cr = 0;
  std::uint64_t lf = 0;
  std::uint64_t special = 0;
};

namespace portable_scan {

inline ByteClasses ClassesOf(const char* from) {
  ByteClasses classes;
#if defined(__SSE2__)
  for (int part = 0; part < 4; ++part) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * part));
    const auto bits = [&chunk](int byte) {
      return static_cast<std::uint64_t>(static_cast<unsigned>(
          _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(static_cast<char>(byte))))));
    };
    const int shift = 16 * part;
    classes.cr |= bits(kCr) << shift;
    classes.lf |= bits(kLf) << shift;
    classes.special |= (bits(kComma) | bits(kQuote) | bits(kNul)) << shift;
  }
#else
  for (int i = 0; i < 64; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (from[i] == kCr) classes.cr |= bit;
    if (from[i] == kLf) classes.lf |= bit;
    if (from[i] == kComma || from[i] == kQuote || from[i] == kNul) classes.special |= bit;
  }
#endif
  return classes;
}

inline std::uint64_t MaskOf(const char* from) {
  std::uint64_t mask = 0;
#if defined(__SSE2__)
  const __m128i last_control = _mm_set1_epi8(0x1F);
  const __m128i comma = _mm_set1_epi8(kComma);
  for (int part = 0; part < 4; ++part) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * part));
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(chunk, last_control), chunk);
    const __m128i hits = _mm_or_si128(control, _mm_cmpeq_epi8(chunk, comma));
    mask |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits)))
            << (16 * part);
  }
#else
  for (int i = 0; i < 64; ++i) {
    const unsigned char byte = static_cast<unsigned char>(from[i]);
    if (byte < 0x20 || byte == kComma) mask |= std::uint64_t{1} << i;
  }
#endif
  return mask;
}

#include "runtime/files/item_skip.inc"

}  // namespace portable_scan

#if defined(__x86_64__) && defined(__GNUC__)
#define DALVECOR_WIDE_SCAN 1
// Every function from here to the end of wide_scan is built for AVX2.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace wide_scan {

inline std::uint64_t BitsOf(__m256i chunk, int byte) {
  return static_cast<std::uint64_t>(static_cast<unsigned>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(chunk, _mm256_set1_epi8(static_cast<char>(byte))))));
}

inline ByteClasses ClassesOf(const char* from) {
  ByteClasses classes;
  for (int part = 0; part < 2; ++part) {
    const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32 * part));
    const int shift = 32 * part;
    classes.cr |= BitsOf(chunk, kCr) << shift;
    classes.lf |= BitsOf(chunk, kLf) << shift;
    classes.special |= (BitsOf(chunk, kComma) | BitsOf(chunk, kQuote) | BitsOf(chunk, kNul))
                       << shift;
  }
  return classes;
}

inline std::uint64_t MaskOf(const char* from) {
  const __m256i last_control = _mm256_set1_epi8(0x1F);
  const __m256i comma = _mm256_set1_epi8(kComma);
  std::uint64_t mask = 0;
  for (int part = 0; part < 2; ++part) {
    const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32 * part));
    const __m256i control = _mm256_cmpeq_epi8(_mm256_min_epu8(chunk, last_control), chunk);
    const __m256i hits = _mm256_or_si256(control, _mm256_cmpeq_epi8(chunk, comma));
    mask |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(hits)))
            << (32 * part);
  }
  return mask;
}

#include "runtime/files/item_skip.inc"

}  // namespace wide_scan
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

namespace {

std::size_t SkipWholeItems(std::string_view bytes) {
#if DALVECOR_WIDE_SCAN
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide) return wide_scan::SkipWholeItems(bytes);
#endif
  return portable_scan::SkipWholeItems(bytes);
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
