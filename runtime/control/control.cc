#include "runtime/control/control.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <new>
#include <utility>

#include "runtime/control/error_message.h"
#include "runtime/control/exit_status.h"
#include "runtime/control/run_time_error.h"

namespace dalvecor {
namespace {

constexpr std::size_t kUnset = std::numeric_limits<std::size_t>::max();

// Fatal conditions keep current error numbers above those of run-time errors.
int ConditionNumber(FatalCondition condition) { return 256 + static_cast<int>(condition); }

// An end action that keeps failing must not hold the end up for ever; every
// failure of closing frees a file number, so this many attempts always do.
constexpr int kMaxEndActionAttempts = 256;

}  // namespace

Control::Control(Screen& screen, std::string module_name, std::uint16_t code_segment,
                 std::size_t return_stack_capacity)
    : screen_(screen),
      module_name_(std::move(module_name)),
      code_segment_(code_segment),
      return_stack_capacity_(return_stack_capacity) {}

void Control::Label(Location location) {
  if (location < 0) return;
  const auto index = static_cast<std::size_t>(location);
  if (labels_.size() <= index) labels_.resize(index + 1, kUnset);
  labels_[index] = lines_.size();
  labels_set_.push_back({location, lines_.size()});
}

void Control::Statement(std::uint16_t offset, std::function<void()> body) {
  lines_.push_back({{code_segment_, offset}, std::move(body), {}});
}

void Control::Branch(std::uint16_t offset, std::function<Flow()> body) {
  lines_.push_back({{code_segment_, offset}, {}, std::move(body)});
}

void Control::AddEndAction(std::function<void()> action) {
  end_actions_.push_back(std::move(action));
}

std::vector<ListedStatement> Control::Listing() const {
  std::vector<ListedStatement> listing;
  listing.reserve(lines_.size());
  for (const Line& line : lines_) listing.push_back({line.address, bool(line.branch), {}});
  for (const LabelSet& label : labels_set_) {
    if (label.line < listing.size()) listing[label.line].labels.push_back(label.location);
  }
  return listing;
}

std::size_t Control::Target(Location location) const {
  const auto index = static_cast<std::size_t>(location);
  if (location < 0 || index >= labels_.size() || labels_[index] == kUnset) {
    // A transfer to a label the program never set: the program itself is
    // wrong, which no recovery point can mend.
    RaiseError(kUnprintableError);
  }
  return labels_[index];
}

void Control::Transfer(std::size_t target) { throw Jump{target}; }

void Control::SetRecoveryPoint(Location location) { recovery_point_ = location; }

void Control::SetDescriber(const ErrorDescriber* describer, std::string program_name) {
  describer_ = describer;
  program_name_ = std::move(program_name);
}

std::size_t Control::EnterSubroutine(Location location) {
  const std::size_t target = Target(location);
  if (return_stack_.size() >= return_stack_capacity_) {
    RaiseFatal(FatalCondition::kOutOfStackSpace);
  }
  return_stack_.push_back(running_ + 1);
  return target;
}

std::size_t Control::LeaveSubroutine() {
  if (return_stack_.empty()) RaiseError(kReturnWithoutGosub);
  const std::size_t target = return_stack_.back();
  return_stack_.pop_back();
  return target;
}

void Control::Follow(Flow flow) {
  switch (flow.kind()) {
    case Flow::Kind::kNext: return;
    case Flow::Kind::kGoTo: next_ = Target(flow.location()); return;
    case Flow::Kind::kCall: next_ = EnterSubroutine(flow.location()); return;
    case Flow::Kind::kReturn: next_ = LeaveSubroutine(); return;
  }
}

void Control::ResumeAt(Location location) {
  if (!handling_) RaiseError(kResumeWithoutError);
  const std::size_t target = Target(location);
  current_error_ = 0;
  current_detail_ = {};
  cause_.reset();
  handling_ = false;
  return_stack_ = std::move(set_aside_stack_);
  set_aside_stack_.clear();
  Transfer(target);
}

void Control::EndProgram() {
  current_error_ = 0;
  current_detail_ = {};
  cause_.reset();
  throw End{};
}

void Control::DescribeHandledError() {
  if (!handling_) return;
  WriteDiagnostic(ErrorFacts::Occasion::kHandled, std::nullopt, false);
}

int Control::Run() {
  next_ = 0;
  statements_run_ = 0;
  for (;;) {
    if (next_ >= lines_.size()) {
      // Running past the last statement ends the program, unless a handler
      // is still running: it should have resumed or ended.
      if (!handling_) return NormalEnd();
      if (!TakeError(kNoResume, {})) return FatalEnd();
      continue;
    }
    if (statement_limit_ != kNoStatementLimit && statements_run_ >= statement_limit_) {
      char where[16];
      std::snprintf(where, sizeof where, "%04X:%04X",
                    static_cast<unsigned>(lines_[next_].address.segment),
                    static_cast<unsigned>(lines_[next_].address.offset));
      throw StatementLimitPassed("more than " + std::to_string(statement_limit_) +
                                 " statements run; the next was at " + where);
    }
    ++statements_run_;
    running_ = next_++;
    try {
      const Line& line = lines_[running_];
      if (line.branch) {
        Follow(line.branch());
      } else {
        line.body();
      }
    } catch (const Jump& jump) {
      next_ = jump.target;
    } catch (const End&) {
      return NormalEnd();
    } catch (RunTimeError& error) {
      if (!TakeError(error.number, std::move(error.detail))) return FatalEnd();
    } catch (const FatalConditionRaised& fatal) {
      current_error_ = ConditionNumber(fatal.condition);
      current_detail_ = {};
      error_location_ = lines_[running_].address;
      WriteFatalReport(FatalConditionMessage(fatal.condition));
      WriteDiagnostic(ErrorFacts::Occasion::kFatal, fatal.condition, false);
      return FatalEnd();
    } catch (const std::bad_alloc&) {
      // Memory that has run out stays out: no recovery point could go on
      // from it, and the restart path would start the history afresh.
      current_error_ = kOutOfStringSpace;
      current_detail_ = {};
      error_location_ = lines_[running_].address;
      WriteFatalReport(ErrorMessage(kOutOfStringSpace));
      WriteDiagnostic(ErrorFacts::Occasion::kFatal, std::nullopt, false);
      return FatalEnd();
    }
  }
}

bool Control::TakeError(int number, ErrorDetail detail) {
  current_error_ = number;
  current_detail_ = std::move(detail);
  if (!lines_.empty()) error_location_ = lines_[std::min(running_, lines_.size() - 1)].address;
  const auto point = static_cast<std::size_t>(recovery_point_);
  if (!handling_ && recovery_point_ >= 0 && point < labels_.size() && labels_[point] != kUnset) {
    handling_ = true;
    set_aside_stack_ = std::move(return_stack_);
    return_stack_.clear();
    next_ = labels_[point];
    // Kept for the line on standard error: an error in the handler may have
    // this one as its cause.
    try {
      cause_ = RaisedError{number, error_location_, current_detail_};
    } catch (const std::bad_alloc&) {
      cause_ = RaisedError{number, error_location_, {}};
    }
    return true;
  }
  WriteFatalReport(ErrorMessage(number));
  WriteDiagnostic(ErrorFacts::Occasion::kFatal, std::nullopt, false);
  return false;
}

void Control::WriteFatalReport(std::string_view message) {
  // Built in place: the report must get out when memory has run out.
  char report[256];
  const int length = std::snprintf(
      report, sizeof report,
      "\r\n%.*s in line No line number in module %.*s at address %04X:%04X\r\n",
      static_cast<int>(message.size()), message.data(), static_cast<int>(module_name_.size()),
      module_name_.data(), static_cast<unsigned>(error_location_.segment),
      static_cast<unsigned>(error_location_.offset));
  if (length <= 0) return;
  const std::size_t written = std::min(static_cast<std::size_t>(length), sizeof report - 1);
  screen_.Write(std::string_view(report, written));
}

void Control::WriteLine(std::string_view text) {
  if (text.empty()) return;
  std::string line;
  line.reserve(program_name_.size() + text.size() + 3);
  line.append(program_name_).append(": ").append(text).append("\n");
  screen_.WriteStandardError(line);
}

void Control::WriteDiagnostic(ErrorFacts::Occasion occasion,
                              std::optional<FatalCondition> condition, bool at_end) {
  try {
    const RaisedError error{current_error_, error_location_, current_detail_};
    const ErrorFacts facts{.occasion = occasion,
                           .error = error,
                           .condition = condition,
                           .cause = occasion == ErrorFacts::Occasion::kFatal && handling_ && cause_
                                        ? &*cause_
                                        : nullptr,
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

void Control::WriteWarnings() {
  if (describer_ == nullptr) return;
  try {
    for (const std::string& warning : describer_->Warnings()) WriteLine(warning);
  } catch (const std::bad_alloc&) {
    // A warning is not worth a failure of its own.
  }
}

bool Control::RunEndActions() {
  bool failed = false;
  // A failure while closing is reported at the statement that ended the run.
  const ErrorLocation ending = lines_.empty()
                                   ? ErrorLocation{code_segment_, 0}
                                   : lines_[std::min(running_, lines_.size() - 1)].address;
  for (auto& action : end_actions_) {
    for (int attempt = 0; attempt < kMaxEndActionAttempts; ++attempt) {
      try {
        action();
        break;
      } catch (RunTimeError& error) {
        // Each failure gets its own report; the action is run again to
        // finish what it had left.
        current_error_ = error.number;
        current_detail_ = std::move(error.detail);
        error_location_ = ending;
        WriteFatalReport(ErrorMessage(error.number));
        WriteDiagnostic(ErrorFacts::Occasion::kFatal, std::nullopt, true);
        failed = true;
      } catch (const std::bad_alloc&) {
        current_error_ = kOutOfStringSpace;
        current_detail_ = {};
        error_location_ = ending;
        WriteFatalReport(ErrorMessage(kOutOfStringSpace));
        WriteDiagnostic(ErrorFacts::Occasion::kFatal, std::nullopt, true);
        failed = true;
      }
    }
  }
  return failed;
}

int Control::NormalEnd() {
  const bool failed = RunEndActions();
  WriteWarnings();
  if (failed) {
    KeyPrompt();
    return kExitFatalError;
  }
  return kExitNormal;
}

int Control::FatalEnd() {
  // From here on no error reaches the recovery point.
  recovery_point_ = kNoLocation;
  RunEndActions();
  WriteWarnings();
  KeyPrompt();
  return kExitFatalError;
}

void Control::KeyPrompt() {
  if (current_error_ == 0) return;
  if (!screen_.IsInteractive()) return;
  screen_.Write("\r\n");
  screen_.Write("Hit any key to return to system");
  screen_.WaitForKey();
  screen_.Write("\r\n");
}

}  // namespace dalvecor
