#include "tally/history_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/control/control.h"
#include "runtime/control/error_number.h"
#include "runtime/control/exit_status.h"
#include "runtime/control/screen.h"
#include "runtime/files/text_file.h"
#include "runtime/platform/console.h"
#include "runtime/values/date_time_text.h"
#include "tally/diagnostics.h"
#include "tally/history_format.h"
#include "tally/program_state.h"
#include "tally/summation.h"
#include "tally/total_line.h"
#include "tally/total_question.h"

namespace dalvecor {
namespace {

enum CheckLocation : Location {
  kOpenRefused,
  kNextLine,
  kTextDone,
  kFinding,
};

// How much of a line that is no record shows in its finding.
constexpr std::size_t kShownBytes = 40;

struct CheckState {
  Text line;
  std::int64_t line_number = 0;
  enum class Phase { kBetween, kAfterSeparator, kAfterLogCopy };
  Phase phase = Phase::kBetween;
  std::int64_t record_start = 0;
  Text log_copy;
  Text elapsed_field;
  Text split_total_line;
  // What the replay builds on: the last whole total line's total, or zero
  // after a header line.
  RunningTotal previous;
  RunningTotal want;
  // Which computation is running, for the finding an error of it makes.
  enum class Evaluating { kNothing, kReading, kElapsedField, kTotalLine };
  Evaluating evaluating = Evaluating::kNothing;
  std::int64_t total_line_number = 0;
  // A run of lines that are no record or header line, told as one finding.
  std::int64_t junk_first = 0;
  std::int64_t junk_last = 0;
  Text junk_shown;
  std::int64_t records = 0;
  std::int64_t header_lines = 0;
  std::int64_t findings = 0;
};

// Standard output gathered into blocks: a history with a finding on every
// record would otherwise cost a host write a line. Any other call on the
// console sends what is gathered first, so every byte, a fatal report's
// included, goes out in the order it was written.
class GatheredOutput final : public platform::Console {
 public:
  explicit GatheredOutput(platform::Console& console) : console_(console) {}
  GatheredOutput(const GatheredOutput&) = delete;
  GatheredOutput& operator=(const GatheredOutput&) = delete;
  ~GatheredOutput() override { Send(); }

  bool StandardInputIsTerminal() override {
    Send();
    return console_.StandardInputIsTerminal();
  }
  bool StandardOutputIsTerminal() override {
    Send();
    return console_.StandardOutputIsTerminal();
  }
  void WriteStandardOutput(std::string_view bytes) override {
    gathered_.append(bytes);
    if (gathered_.size() >= kBlockSize) Send();
  }
  void WriteStandardError(std::string_view bytes) override {
    Send();
    console_.WriteStandardError(bytes);
  }
  bool StandardOutputLost() override {
    Send();
    return console_.StandardOutputLost();
  }
  void ClearScreen() override {
    Send();
    console_.ClearScreen();
  }
  void WaitForKey() override {
    Send();
    console_.WaitForKey();
  }

 private:
  static constexpr std::size_t kBlockSize = 64 * 1024;

  void Send() {
    if (gathered_.empty()) return;
    console_.WriteStandardOutput(gathered_);
    gathered_.clear();
  }

  platform::Console& console_;
  std::string gathered_;
};

class Findings {
 public:
  Findings(platform::Console& console, CheckState& state, std::string_view line_end)
      : console_(console), state_(state), line_end_(line_end) {}

  void Tell(std::int64_t line, const std::string& what) {
    Write(std::string(kHistoryFileName) + " line " + std::to_string(line) + ": " + what);
  }
  void Write(const std::string& text) {
    ++state_.findings;
    console_.WriteStandardOutput(text + line_end_);
  }
  void Summary() {
    const auto count = [](std::int64_t n, const char* one, const char* many) {
      return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    console_.WriteStandardOutput(std::string(kHistoryFileName) + ": " +
                                 count(state_.records, "record", "records") + ", " +
                                 count(state_.header_lines, "header line", "header lines") + ", " +
                                 count(state_.findings, "finding", "findings") + "; total now " +
                                 ShortTotalText(state_.previous) + line_end_);
  }

 private:
  platform::Console& console_;
  CheckState& state_;
  std::string line_end_;
};

void FlushJunk(CheckState& state, Findings& findings) {
  if (state.junk_first == 0) return;
  const std::string where =
      state.junk_first == state.junk_last
          ? " line " + std::to_string(state.junk_first)
          : " lines " + std::to_string(state.junk_first) + " to " + std::to_string(state.junk_last);
  findings.Write(std::string(kHistoryFileName) + where +
                 ": not a record or header line: " + Quoted(state.junk_shown));
  state.junk_first = 0;
}

bool IsSeparator(std::string_view line) { return line == SeparatorText(); }

// The date and the time that begin a total line, which its parse never reads.
constexpr std::size_t kTotalLineDateAndTime = kDateTextLength + 1 + kTimeTextLength;

bool ReadsBackAsItIs(float number) {
  return number >= 0 && number < 1e7f && number == std::trunc(number);
}

// A record's total line: the replay of its elapsed field on the previous
// total, against the total its line gives. Either may raise; the finding's
// handler then says which.
void TakeRecord(CheckState& state, Findings& findings, const Text& total_line) {
  // The field is the current line's last 8 bytes, or all of a shorter one.
  const std::string_view current_line =
      std::string_view(state.log_copy).substr(kLogCopyStart.size());
  state.elapsed_field.assign(
      current_line.substr(current_line.size() - std::min<std::size_t>(current_line.size(), 8)));
  state.evaluating = CheckState::Evaluating::kElapsedField;
  state.want = AddElapsedField(state.previous, state.elapsed_field);
  // What the next read takes from the line the program writes for that sum:
  // a number of more than 7 digits reads back rounded, a negative one without
  // its sign; a whole one of at most 7 digits reads back as it is.
  char written[kLongestTotalText];
  const std::size_t written_length = PutTotalText(state.want, written);
  // A total line that is that text after its date and time gives what the
  // text reads back as (the parse never reads the date and the time), so its
  // own parse is left out: the read back of the text when it differs from
  // the sum, else the sum itself, but for a zero with a sign, which reads
  // back without it.
  bool as_written = std::string_view(total_line).substr(kTotalLineDateAndTime) ==
                    std::string_view(written, written_length);
  if (!ReadsBackAsItIs(state.want.minutes) || !ReadsBackAsItIs(state.want.seconds)) {
    state.want = *TotalOfItem(Text(written, written_length));
  } else if (std::signbit(state.want.minutes) || std::signbit(state.want.seconds)) {
    as_written = false;
  }
  if (as_written) {
    state.evaluating = CheckState::Evaluating::kNothing;
    ++state.records;
    state.phase = CheckState::Phase::kBetween;
    state.previous = state.want;
    return;
  }
  state.evaluating = CheckState::Evaluating::kTotalLine;
  const std::optional<RunningTotal> got = TotalOfItem(total_line);
  state.evaluating = CheckState::Evaluating::kNothing;
  ++state.records;
  state.phase = CheckState::Phase::kBetween;
  if (got->minutes != state.want.minutes || got->seconds != state.want.seconds) {
    findings.Tell(state.total_line_number, "total " + ShortTotalText(*got) + ", want " +
                                               ShortTotalText(state.want) + " from " +
                                               ShortTotalText(state.previous) + " + " +
                                               Quoted(state.elapsed_field));
  }
  state.previous = *got;
}

void TakeLineBetween(CheckState& state, Findings& findings) {
  const std::string_view line = state.line;
  const bool separator = IsSeparator(line);
  const bool header = !separator && line == kHeaderLine;
  const bool total = !separator && !header && IsWholeTotalLine(line);
  if (!separator && !header && !total) {
    if (state.junk_first == 0) {
      state.junk_first = state.line_number;
      state.junk_shown.assign(line.substr(0, kShownBytes));
    }
    state.junk_last = state.line_number;
    return;
  }
  FlushJunk(state, findings);
  if (separator) {
    state.record_start = state.line_number;
    state.phase = CheckState::Phase::kAfterSeparator;
  } else if (header) {
    ++state.header_lines;
    if (state.line_number != 1) {
      findings.Tell(state.line_number,
                    "a header line resets the total, dropping " + ShortTotalText(state.previous));
    }
    state.previous = {};
  } else {
    findings.Tell(state.line_number, "a total line outside a record");
    state.evaluating = CheckState::Evaluating::kTotalLine;
    state.previous = *TotalOfItem(state.line);
    state.evaluating = CheckState::Evaluating::kNothing;
  }
}

void TakeLine(CheckState& state, Findings& findings) {
  using Phase = CheckState::Phase;
  const std::string_view line = state.line;
  if (state.phase == Phase::kAfterSeparator) {
    if (line.starts_with(kLogCopyStart)) {
      // A log line that ended in a line feed at the end of its log: the
      // reader takes the record's CR LF and its total line into this line.
      // Only a line that holds an LF can hold a CR LF: a forward look for one
      // byte is far quicker than a backward one for two.
      const std::size_t crlf =
          line.find('\n') == std::string_view::npos ? std::string_view::npos : line.rfind("\r\n");
      if (crlf != std::string_view::npos && IsWholeTotalLine(line.substr(crlf + 2))) {
        state.split_total_line.assign(line.substr(crlf + 2));
        state.log_copy.assign(line.substr(0, crlf));
        state.total_line_number = state.line_number;
        TakeRecord(state, findings, state.split_total_line);
        return;
      }
      // The line's memory goes to the copy, and the copy's to the next line.
      state.log_copy.swap(state.line);
      state.phase = Phase::kAfterLogCopy;
      return;
    }
    findings.Tell(state.record_start, "a record cut short");
    state.phase = Phase::kBetween;
  } else if (state.phase == Phase::kAfterLogCopy) {
    if (IsWholeTotalLine(line)) {
      state.total_line_number = state.line_number;
      TakeRecord(state, findings, state.line);
      return;
    }
    findings.Tell(state.record_start, "a record cut short");
    state.phase = Phase::kBetween;
  }
  TakeLineBetween(state, findings);
}

void AddCheck(Control& control, TextFiles& files, CheckState& state, Findings& findings) {
  static const Text history_name(kHistoryFileName);
  control.Statement(0x0800, [&control] { control.SetRecoveryPoint(kOpenRefused); });
  control.Statement(0x0810, [&files] { files.OpenForReading(history_name, 2); });
  control.Statement(0x0820, [&control] { control.SetRecoveryPoint(kFinding); });
  control.Label(kNextLine);
  control.Branch(0x0830,
                 [&files] { return files.AtEnd(2) != 0 ? Flow::GoTo(kTextDone) : Flow::Next(); });
  control.Statement(0x0840, [&files, &state] {
    ++state.line_number;
    files.ReadLineInto(2, state.line);
  });
  // The line read, then every line after it up to the end of the text, in
  // this one statement: a statement a line would cost more than the line.
  // An error of the reading here is taken as one of the read above.
  control.Statement(0x0850, [&files, &state, &findings] {
    using Evaluating = CheckState::Evaluating;
    TakeLine(state, findings);
    for (;;) {
      state.evaluating = Evaluating::kReading;
      if (files.AtEnd(2) != 0) break;
      ++state.line_number;
      files.ReadLineInto(2, state.line);
      state.evaluating = Evaluating::kNothing;
      TakeLine(state, findings);
    }
    state.evaluating = Evaluating::kNothing;
  });
  control.Branch(0x0860, [] { return Flow::GoTo(kNextLine); });

  control.Label(kTextDone);
  control.Statement(0x0870, [&files, &state, &findings] {
    if (state.phase != CheckState::Phase::kBetween) {
      findings.Tell(state.record_start, "a record cut short");
      state.phase = CheckState::Phase::kBetween;
    }
    FlushJunk(state, findings);
    if (files.ReadTextTail(2, 0).ctrl_z_before_append_window) {
      findings.Write(std::string(kHistoryFileName) + ": a Ctrl-Z after line " +
                     std::to_string(state.line_number) + " ends the text more than " +
                     std::to_string(TextFiles::kAppendPointWindow) +
                     " bytes before the end of the file; nothing behind it is ever read");
    }
  });
  control.Statement(0x0880, [&files] { files.CloseFile(2); });
  control.Statement(0x0890, [&findings] { findings.Summary(); });
  control.Statement(0x08A0, [&control] { control.EndProgram(); });

  // No history: nothing to find. Any other refusal ends with its report.
  control.Label(kOpenRefused);
  control.Statement(0x0900, [&control, &findings] {
    if (!control.current_detail().file_missing) {
      RaiseError(control.current_error(), control.current_detail());
    }
    findings.Summary();
    control.EndProgram();
  });

  // An error of the replay is a finding; one of the reading (a refused
  // read) ends with its report, and a line of the longest text or more is
  // told and read on from where the reader stopped.
  control.Label(kFinding);
  control.Statement(0x0910, [&control, &state, &findings] {
    using Evaluating = CheckState::Evaluating;
    const ErrorLocation at = control.error_location();
    if (at.offset == 0x0840 || state.evaluating == Evaluating::kReading) {
      if (!control.current_detail().text.empty() ||
          control.current_error() != kIllegalFunctionCall) {
        RaiseError(control.current_error(), control.current_detail());
      }
      findings.Tell(state.line_number,
                    "a line of " + std::to_string(kMaxTextLength) + " bytes or more");
      state.phase = CheckState::Phase::kBetween;
    } else if (at.offset == 0x0850 && state.evaluating == Evaluating::kElapsedField) {
      findings.Tell(state.total_line_number - 1,
                    "elapsed time " + Quoted(state.elapsed_field) + " is not minutes and seconds");
      state.phase = CheckState::Phase::kBetween;
    } else if (at.offset == 0x0850 && state.evaluating == Evaluating::kTotalLine) {
      findings.Tell(state.line_number, "the total line gives no total");
      state.phase = CheckState::Phase::kBetween;
    } else {
      RaiseError(control.current_error(), control.current_detail());
    }
    state.evaluating = Evaluating::kNothing;
    control.SetRecoveryPoint(kFinding);
    control.ResumeAt(kNextLine);
  });
}

}  // namespace

int CheckHistory(Host& host, std::string_view line_end) {
  GatheredOutput output(host.console);
  Screen screen(output);
  Control control(screen, kModuleName, kProgramSegment);
  TakenBackView history = HistoryAsTheNextRunFindsIt(host);
  TextFiles files(history);
  control.AddEndAction([&files] { files.CloseAllFiles(); });
  ProgramState program_state;
  const ProgramDiagnostics diagnostics(program_state);
  control.SetDescriber(&diagnostics, std::string(kProgramName));
  CheckState state;
  Findings findings(output, state, line_end);
  AddCheck(control, files, state, findings);
  const int status = control.Run();
  // Findings, and answers that did not reach their reader, are failures.
  if (status != kExitNormal) return status;
  constexpr int kExitFoundOrLost = 1;
  return state.findings > 0 || output.StandardOutputLost() ? kExitFoundOrLost : kExitNormal;
}

}  // namespace dalvecor
