#include "runtime/control/end_of_run.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <utility>

#include "runtime/control/error_message.h"
#include "runtime/control/exit_status.h"

namespace dalvecor {
namespace {

// An end action that keeps failing must not hold the end up for ever; every
// failure of closing frees a file number, so this many attempts always do.
constexpr int kMaxEndActionAttempts = 256;

}  // namespace

EndOfRun::EndOfRun(Screen& screen, std::string module_name, ErrorTaking& errors)
    : screen_(screen), module_name_(std::move(module_name)), errors_(errors) {}

void EndOfRun::SetDescriber(const ErrorDescriber* describer, std::string program_name) {
  describer_ = describer;
  program_name_ = std::move(program_name);
}

void EndOfRun::AddEndAction(std::function<void()> action) {
  end_actions_.push_back(std::move(action));
}

void EndOfRun::ReportFatal(RaisedError error, std::optional<FatalCondition> condition,
                           bool at_end) {
  errors_.Hold(std::move(error));
  WriteFatalReport(condition ? FatalConditionMessage(*condition)
                             : ErrorMessage(errors_.current().number));
  WriteDiagnostic(ErrorFacts::Occasion::kFatal, condition, at_end);
}

void EndOfRun::DescribeHandledError() {
  if (!errors_.handling()) return;
  WriteDiagnostic(ErrorFacts::Occasion::kHandled, std::nullopt, false);
}

void EndOfRun::Warn(std::string_view text) noexcept {
  try {
    WriteLine(text);
  } catch (const std::bad_alloc&) {
    // A warning is not worth a failure of its own.
  }
}

void EndOfRun::WriteFatalReport(std::string_view message) {
  // Built in place: the report must get out when memory has run out.
  const ErrorLocation& at = errors_.current().location;
  char report[256];
  const int length = std::snprintf(
      report, sizeof report,
      "\r\n%.*s in line No line number in module %.*s at address %04X:%04X\r\n",
      static_cast<int>(message.size()), message.data(), static_cast<int>(module_name_.size()),
      module_name_.data(), static_cast<unsigned>(at.segment), static_cast<unsigned>(at.offset));
  if (length <= 0) return;
  const std::size_t written = std::min(static_cast<std::size_t>(length), sizeof report - 1);
  screen_.Write(std::string_view(report, written));
}

void EndOfRun::WriteLine(std::string_view text) {
  if (text.empty()) return;
  std::string line;
  line.reserve(program_name_.size() + text.size() + 3);
  line.append(program_name_).append(": ").append(text).append("\n");
  screen_.WriteStandardError(line);
}

void EndOfRun::WriteDiagnostic(ErrorFacts::Occasion occasion,
                               std::optional<FatalCondition> condition, bool at_end) {
  try {
    const RaisedError error = errors_.current();
    const ErrorFacts facts{
        .occasion = occasion,
        .error = error,
        .condition = condition,
        .cause = occasion == ErrorFacts::Occasion::kFatal ? errors_.cause() : nullptr,
        .at_end = at_end};
    WriteLine(describer_ != nullptr ? describer_->Describe(facts) : error.detail.text);
  } catch (const std::bad_alloc&) {
    // Built in place, as the report is: the line must get out as well.
    char line[64];
    const int length = std::snprintf(
        line, sizeof line, "%.*s: out of memory\n",
        static_cast<int>(std::min<std::size_t>(program_name_.size(), 32)), program_name_.data());
    if (length > 0)
      screen_.WriteStandardError(std::string_view(line, static_cast<std::size_t>(length)));
  }
}

void EndOfRun::WriteWarnings() {
  if (describer_ == nullptr) return;
  try {
    for (const std::string& warning : describer_->Warnings()) WriteLine(warning);
  } catch (const std::bad_alloc&) {
    // A warning is not worth a failure of its own.
  }
}

bool EndOfRun::RunEndActions(ErrorLocation ending) {
  bool failed = false;
  for (auto& action : end_actions_) {
    for (int attempt = 0; attempt < kMaxEndActionAttempts; ++attempt) {
      try {
        action();
        break;
      } catch (RunTimeError& error) {
        // Each failure gets its own report; the action is run again to
        // finish what it had left.
        ReportFatal({error.number, ending, std::move(error.detail)}, std::nullopt, true);
        failed = ending_in_failure_ = true;
      } catch (const std::bad_alloc&) {
        ReportFatal({kOutOfStringSpace, ending, {}}, std::nullopt, true);
        failed = ending_in_failure_ = true;
      }
    }
  }
  return failed;
}

int EndOfRun::NormalEnd(int status, ErrorLocation ending) {
  const bool failed = RunEndActions(ending);
  WriteWarnings();
  if (failed) {
    KeyPrompt();
    return kExitFatalError;
  }
  return status;
}

int EndOfRun::FatalEnd(ErrorLocation ending) {
  errors_.StopTaking();
  ending_in_failure_ = true;
  RunEndActions(ending);
  WriteWarnings();
  KeyPrompt();
  return kExitFatalError;
}

// The signal that interrupted the run is the report: nothing is written, and
// no key is waited for.
int EndOfRun::InterruptedEnd(ErrorLocation ending) {
  errors_.StopTaking();
  ending_in_failure_ = true;
  RunEndActions(ending);
  WriteWarnings();
  return kExitFatalError;
}

void EndOfRun::KeyPrompt() {
  if (errors_.current().number == 0) return;
  if (!screen_.IsInteractive()) return;
  screen_.Write("\r\n");
  screen_.Write("Hit any key to return to system");
  screen_.WaitForKey();
  screen_.Write("\r\n");
}

}  // namespace dalvecor
