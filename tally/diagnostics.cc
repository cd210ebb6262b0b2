/*
 * Words the reports on errors and doubtful input. Describe hands the facts of an error to Line,
 * which settles which error to tell; Explain then picks the wording from the statement's offset,
 * the error number and the program state, and raw control bytes are escaped last. The warnings are
 * worded from the same state without an error. The line counts and fields in that state must
 * therefore still be those of the moment being reported.
 */
#include "tally/diagnostics.h"

#include <cstdio>

#include "runtime/control/error_message.h"
#include "runtime/control/error_number.h"
#include "runtime/files/text_file.h"
#include "runtime/values/format_single.h"
#include "runtime/values/text.h"
#include "runtime/values/text_operations.h"
#include "tally/history_format.h"

namespace dalvecor {
namespace {

constexpr std::string_view kLog = "KENWALLO.LOG";

std::string StatementAddress(const ErrorLocation& location) {
  char address[16];
  std::snprintf(address, sizeof address, "%04X:%04X", static_cast<unsigned>(location.segment),
                static_cast<unsigned>(location.offset));
  return address;
}

std::string LogLine(int number) { return std::string(kLog) + " line " + std::to_string(number); }

std::string History() { return std::string(kHistoryFileName); }

// The statements of the program, by what they work on.
bool ReadsTheLog(std::uint16_t offset) { return offset >= 0x0040 && offset <= 0x0090; }
// Both ends belong to the range. The offsets must match those the program's statements report in
// their error locations: a statement moved out of its range would lose its wording and be told as
// an internal error.
bool ReadsTheHistory(std::uint16_t offset) { return offset >= 0x0210 && offset <= 0x0250; }
bool TakesTheElapsedField(std::uint16_t offset) { return offset >= 0x0300 && offset <= 0x0320; }

// Bytes from 0x80 up do not count, so UTF-8 text in a host's message stays readable; Escaped, in
// contrast, escapes them.
bool IsControlByte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

void AppendEscape(std::string& out, unsigned char byte) {
  switch (byte) {
    case '\r': out += "\\r"; return;
    case '\n': out += "\\n"; return;
    case '\t': out += "\\t"; return;
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\v': out += "\\v"; return;
    case '\\': out += "\\\\"; return;
    case '"': out += "\\\""; return;
    default: break;
  }
  // Always three digits: a digit that follows in the field cannot be read
  // as part of the escape.
  const char octal[] = {'\\', static_cast<char>('0' + (byte >> 6)),
                        static_cast<char>('0' + ((byte >> 3) & 7)),
                        static_cast<char>('0' + (byte & 7))};
  // The array has no closing NUL, so its size is given. Byte 0x1B splits into 0, 3 and 3 and gives
  // \033; 0xE9 gives \351.
  out.append(octal, sizeof octal);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The size is tested first, so an empty or one-byte view is not indexed.
bool IsTwoDigits(std::string_view bytes) {
  return bytes.size() == 2 && IsDigit(bytes[0]) && IsDigit(bytes[1]);
}

// A number as the total line writes it, without the space a positive one
// starts with there.
std::string NumberText(float x) {
  Text text = FormatSingle(x);
  if (text.starts_with(' ')) text.erase(0, 1);
  return text;
}

}  // namespace

// Only printable ASCII passes as it is. The backslash and the double quote are escaped too, so the
// result can stand between double quotes without ending them early: a"b becomes a\"b.
std::string Escaped(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte <= 0x7E && c != '\\' && c != '"') {
      out += c;
    } else {
      AppendEscape(out, byte);
    }
  }
  return out;
}

std::string Quoted(std::string_view bytes) { return '"' + Escaped(bytes) + '"'; }

// Backslashes and quotes are left alone, which lets Describe run this over a message that already
// holds a Quoted field: the \r written there is not escaped a second time.
std::string ControlBytesEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsControlByte(byte)) {
      AppendEscape(out, byte);
    } else {
      out += c;
    }
  }
  return out;
}

bool HoldsBareLineFeeds(std::string_view line) {
  return line.find('\n') != std::string_view::npos && line.find('\r') == std::string_view::npos;
}

std::string ProgramDiagnostics::Describe(const ErrorFacts& facts) const {
  // The host's reason is its own text: it may hold a line end of its own.
  return ControlBytesEscaped(Line(facts));
}

// The order matters: a fatal condition is told by its own message, whatever error number comes
// with it, and a handled missing file gives an empty text before any wording is tried. The cause
// replaces a "file already open" error only when that error brings no detail text of its own.
std::string ProgramDiagnostics::Line(const ErrorFacts& facts) const {
  if (facts.condition) {
    return "internal error: " + std::string(FatalConditionMessage(*facts.condition)) + " at " +
           StatementAddress(facts.error.location);
  }
  const RaisedError& error = facts.error;
  if (facts.occasion == ErrorFacts::Occasion::kHandled && error.detail.file_missing) {
    return {};  // "Kenwallo.LOG not found" says it all
  }
  // The restart path opens the history under the number its read still
  // holds when that read failed: the failure of the read is what went wrong.
  if (facts.cause != nullptr && error.number == kFileAlreadyOpen && error.detail.text.empty()) {
    return Explain(*facts.cause);
  }
  return Explain(error);
}

// The first match wins, from the general to the particular: a detail text, then lack of memory at
// any statement, then the offset with or without the number.
std::string ProgramDiagnostics::Explain(const RaisedError& error) const {
  if (!error.detail.text.empty()) return error.detail.text;
  const std::uint16_t at = error.location.offset;
  const int number = error.number;
  if (number == kOutOfStringSpace) return "out of memory";
  if (ReadsTheLog(at) && number == kIllegalFunctionCall) {
    return LogLine(state_.log_lines_read + 1) + ": the line is " + std::to_string(kMaxTextLength) +
           " bytes or longer";
  }
  // This offset lies inside the range of ReadsTheHistory, so it must be tested before the two
  // cases below, which would otherwise claim some of its errors.
  if (at == 0x0243) return CtrlZBeforeAppendsMessage();
  if (ReadsTheHistory(at) && number == kInputPastEndOfFile) {
    return History() + ": the last line is not a total line (it ends in spaces)";
  }
  if (ReadsTheHistory(at) && number == kIllegalFunctionCall) {
    return History() + ": the last item is " + std::to_string(kMaxTextLength) + " bytes or longer";
  }
  if (TakesTheElapsedField(at)) {
    return LogLine(state_.log_lines_read) + ": elapsed time " + Quoted(state_.elapsed_field) +
           " is not minutes and seconds";
  }
  // The wording turns on whether kLogCopyStart and the line together pass kMaxTextLength; a sum of
  // exactly kMaxTextLength gets the second text.
  if (at == 0x0370) {
    return LogLine(state_.log_lines_read) +
           (state_.current_line.size() > kMaxTextLength - kLogCopyStart.size()
                ? ": the elapsed line is too long to copy into the history"
                : ": the elapsed line would make a record the history could not read back");
  }
  // Nothing the program should ever meet.
  return "internal error: " + std::string(ErrorMessage(number)) + " at " +
         StatementAddress(error.location);
}

// Looks at bytes 4 and 5 and at the last two: "00:04:17" gives "04" and "17", so no warning.
// "1:04:17" gives "4:" and is warned about, as is an empty field, whose views are empty. The
// constant arguments cannot raise error 5. field_minutes and field_seconds must be set before the
// call, as the warning quotes them.
std::optional<std::string> ElapsedFieldWarning(const ProgramState& state) {
  if (IsTwoDigits(SliceView(state.elapsed_field, 4, 2)) &&
      IsTwoDigits(TailView(state.elapsed_field, 2))) {
    return std::nullopt;
  }
  return LogLine(state.log_lines_read) + ": warning: elapsed time " + Quoted(state.elapsed_field) +
         " is not two-digit minutes and seconds; counted as " + NumberText(state.field_minutes) +
         " minutes and " + NumberText(state.field_seconds) + " seconds";
}

std::vector<std::string> ProgramDiagnostics::Warnings() const {
  std::vector<std::string> warnings;
  if (state_.passed_over) warnings.push_back(PassedOverWarning(state_));
  if (state_.history_lf_line_ends) warnings.push_back(LfHistoryWarning());
  return warnings;
}

// Meant for a state with passed_over set, as Warnings ensures: a count of 0 is worded here as NUL
// bytes, not as nothing passed over.
std::string PassedOverWarning(const ProgramState& state) {
  const std::size_t bytes = state.bytes_passed_over;
  // NULs are no part of the text: a power loss's NULs alone are told as such.
  const std::string what =
      bytes == 0   ? "the NUL bytes at its end were"
      : bytes == 1 ? "its last byte, not a whole record, was"
                   : "its last " + std::to_string(bytes) + " bytes, not a whole record, were";
  return History() + ": warning: " + what + " passed over; the total went on from the " +
         (state.passed_over_to_header ? "header line" : "last whole total line") + " before them";
}

// The doubled backslash prints as one, so the reader sees the sed command with \r as it must be
// typed.
std::string LfHistoryWarning() {
  return History() +
         ": warning: its lines end in a line feed alone, as a copy that converted its line "
         "ends leaves them, and the total is read from CR LF lines only; convert it back, "
         "e.g. with unix2dos " +
         History() + " or sed -i 's/$/\\r/' " + History();
}

std::string CtrlZBeforeAppendsMessage() {
  return History() + ": a Ctrl-Z ends its text more than " +
         std::to_string(TextFiles::kAppendPointWindow) +
         " bytes before the end of the file, so a record appended could never be read back; "
         "nothing was written";
}

}  // namespace dalvecor
