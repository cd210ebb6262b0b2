// The history file "DALVECOR.LOG": its names and the lines of it that are not
// the total line (total_line.h owns that one). A run appends records of three
// lines, each ended by CR LF,
//   -----------------------------------------------------------------------------
//   QUAV: 03-15-1994 13:59:10 Call ended. Elapsed: 00:04:17
//   03-15-1994 14:03:27     TOTAL TIME = 45 Minutes and 7 Seconds
// (the separator is kSeparatorLength hyphens), and the restart path appends
// the header line, which sets the running total back to zero.
#ifndef DALVECOR_TALLY_HISTORY_FORMAT_H_
#define DALVECOR_TALLY_HISTORY_FORMAT_H_

#include <cstddef>
#include <string_view>

#include "runtime/values/text.h"

namespace dalvecor {

inline constexpr std::string_view kHistoryFileName = "DALVECOR.LOG";
// The restart path opens the history by this spelling; the file's own name
// is the one above (name resolution finds either).
inline constexpr std::string_view kHistoryFileRestartName = "Dalvecor.Log";
inline constexpr std::string_view kHeaderLine = "Dalvecor - Written By Varnoth";
inline constexpr std::size_t kSeparatorLength = 77;
// The separator line with its CR LF.
inline constexpr std::size_t kSeparatorLineLength = kSeparatorLength + 2;
// What a record's copy of its elapsed line begins with.
inline constexpr std::string_view kLogCopyStart = "QUAV: ";

// The texts the statements compare with or open by, made once for the run.
inline const Text& HeaderLineText() {
  static const Text header(kHeaderLine);
  return header;
}
inline const Text& HistoryFileNameText() {
  static const Text name(kHistoryFileName);
  return name;
}
inline const Text& SeparatorText() {
  static const Text separator(kSeparatorLength, '-');
  return separator;
}

}  // namespace dalvecor

#endif  // DALVECOR_TALLY_HISTORY_FORMAT_H_
