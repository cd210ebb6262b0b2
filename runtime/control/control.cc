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
      return_stack_capacity_(return_stack_capacity),
      lines_{Line{&RunPastEnd, nullptr}, Line{&RunPastEnd, nullptr}} {}

void Control::Label(Location location) {
  if (location < 0) return;
  const auto index = static_cast<std::size_t>(location);
  if (labels_.size() <= index) {
    targets_.resize(index + 1, nullptr);
    labels_.resize(index + 1, kUnset);
  }
  labels_[index] = StatementCount();
  labels_set_.push_back({location, StatementCount()});
}

void Control::AddLine(ErrorLocation address, bool branch, Line line,
                      std::unique_ptr<HeldBody> held) {
  // Room first, so that running out of memory leaves the program as it was.
  bodies_.reserve(bodies_.size() + 1);
  built_.reserve(built_.size() + 1);
  lines_.insert(lines_.end() - 2, line);
  bodies_.push_back(std::move(held));
  built_.push_back({address, branch});
}

void Control::AddEndAction(std::function<void()> action) {
  end_actions_.push_back(std::move(action));
}

std::vector<ListedStatement> Control::Listing() const {
  std::vector<ListedStatement> listing;
  listing.reserve(built_.size());
  for (const Built& built : built_) listing.push_back({built.address, built.branch, {}});
  for (const LabelSet& label : labels_set_) {
    if (label.line < listing.size()) listing[label.line].labels.push_back(label.location);
  }
  return listing;
}

std::size_t Control::IndexOf(const Line* line) const {
  if (line == nullptr) return 0;
  return std::min(static_cast<std::size_t>(line - lines_.data()), StatementCount() - 1);
}

void Control::ResolveLabels() {
  // A label set after the last statement sends a transfer past the end.
  for (std::size_t location = 0; location < labels_.size(); ++location) {
    const std::size_t line = labels_[location];
    targets_[location] = line == kUnset             ? nullptr
                         : line == StatementCount() ? TransferredPastEnd()
                                                    : lines_.data() + line;
  }
}

const Control::Line* Control::Target(Location location) const {
  // A negative location turns into one far past the table.
  const auto index = static_cast<std::size_t>(location);
  if (index >= targets_.size() || targets_[index] == nullptr) {
    // A transfer to a label the program never set: the program itself is
    // wrong, which no recovery point can mend.
    RaiseError(kUnprintableError);
  }
  return targets_[index];
}

void Control::Transfer(const Line* target) { throw Jump{target}; }

void Control::SetRecoveryPoint(Location location) { recovery_point_ = location; }

void Control::SetDescriber(const ErrorDescriber* describer, std::string program_name) {
  describer_ = describer;
  program_name_ = std::move(program_name);
}

const Control::Line* Control::EnterSubroutine(Location location) {
  const Line* const target = Target(location);
  if (return_stack_.size() >= return_stack_capacity_) {
    RaiseFatal(FatalCondition::kOutOfStackSpace);
  }
  return_stack_.push_back(next_);
  return target;
}

const Control::Line* Control::LeaveSubroutine() {
  if (return_stack_.empty()) RaiseError(kReturnWithoutGosub);
  const Line* const target = return_stack_.back();
  return_stack_.pop_back();
  // Back to after a call that was the last statement: the end is reached by
  // this transfer, not by going on from the last statement.
  return target == GoneOnPastEnd() ? TransferredPastEnd() : target;
}

void Control::Follow(Flow flow) {
  // A jump to a label that is set is one look-up; everything else goes the
  // long way round.
  const auto index = static_cast<std::size_t>(flow.location());
  if (flow.kind() == Flow::Kind::kGoTo && index < targets_.size() && targets_[index] != nullptr)
      [[likely]] {
    running_ = next_ - 1;
    next_ = targets_[index];
    return;
  }
  FollowAnyOther(flow);
}

void Control::FollowAnyOther(Flow flow) {
  const Line* target = nullptr;
  switch (flow.kind()) {
    case Flow::Kind::kNext: return;
    case Flow::Kind::kGoTo: target = Target(flow.location()); break;
    case Flow::Kind::kCall: target = EnterSubroutine(flow.location()); break;
    case Flow::Kind::kReturn: target = LeaveSubroutine(); break;
  }
  // Every check comes before next_ moves: an error raised on the way is
  // taken at the branch, which next_ still follows.
  running_ = next_ - 1;
  next_ = target;
}

void Control::RunPastEnd(void* /*body*/, Control& /*control*/) { throw PastEnd{}; }

void Control::ResumeAt(Location location) {
  if (!handling_) RaiseError(kResumeWithoutError);
  const Line* const target = Target(location);
  current_error_ = 0;
  current_detail_ = {};
  cause_.reset();
  handling_ = false;
  return_stack_ = std::move(set_aside_stack_);
  set_aside_stack_.clear();
  Transfer(target);
}

void Control::EndProgram(int status) {
  end_status_ = status;
  current_error_ = 0;
  current_detail_ = {};
  cause_.reset();
  throw End{};
}

void Control::DescribeHandledError() {
  if (!handling_) return;
  WriteDiagnostic(ErrorFacts::Occasion::kHandled, std::nullopt, false);
}

void Control::Warn(std::string_view text) noexcept {
  try {
    WriteLine(text);
  } catch (const std::bad_alloc&) {
    // A warning is not worth a failure of its own.
  }
}

void Control::StatementLimitReached() {
  // A line past the end is no statement: the countdown, gone round, is put
  // back when the end is taken.
  if (next_ >= GoneOnPastEnd()) return;
  countdown_ = 0;
  const ErrorLocation& address = built_[IndexOf(next_)].address;
  char where[16];
  std::snprintf(where, sizeof where, "%04X:%04X", static_cast<unsigned>(address.segment),
                static_cast<unsigned>(address.offset));
  throw StatementLimitPassed("more than " + std::to_string(statement_limit_) +
                             " statements run; the next was at " + where);
}

int Control::Run() {
  ResolveLabels();
  next_ = lines_.data();
  // Counted down in a register; countdown_ gets it wherever the loop is
  // left.
  std::uint64_t left = allowance_;
  for (;;) {
    try {
      // One count and one call a statement: the step moves next_ only for a
      // transfer.
      for (;;) {
        if (left == 0) [[unlikely]]
          StatementLimitReached();
        --left;
        const Line* const line = next_;
        next_ = line + 1;
        line->step(line->body, *this);
      }
    } catch (const PastEnd&) {
      countdown_ = ++left;
      // Going on from the last statement ends after it; a transfer past the
      // end, after the statement that made it, which running_ holds.
      if (next_ - 1 == GoneOnPastEnd() && StatementCount() != 0) running_ = next_ - 2;
      // Running past the last statement ends the program, unless a handler
      // is still running: it should have resumed or ended.
      if (!handling_) return NormalEnd();
      if (!TakeError(kNoResume, {})) return FatalEnd();
    } catch (const Jump& jump) {
      countdown_ = left;
      running_ = next_ - 1;
      next_ = jump.target;
    } catch (const End&) {
      countdown_ = left;
      running_ = next_ - 1;
      return NormalEnd();
    } catch (RunTimeError& error) {
      countdown_ = left;
      running_ = next_ - 1;
      if (!TakeError(error.number, std::move(error.detail))) return FatalEnd();
    } catch (const RunInterrupted&) {
      countdown_ = left;
      running_ = next_ - 1;
      return InterruptedEnd();
    } catch (const FatalConditionRaised& fatal) {
      countdown_ = left;
      running_ = next_ - 1;
      current_error_ = ConditionNumber(fatal.condition);
      current_detail_ = {};
      error_location_ = built_[IndexOf(running_)].address;
      WriteFatalReport(FatalConditionMessage(fatal.condition));
      WriteDiagnostic(ErrorFacts::Occasion::kFatal, fatal.condition, false);
      return FatalEnd();
    } catch (const std::bad_alloc&) {
      // Memory that has run out stays out: no recovery point could go on
      // from it, and the restart path would start the history afresh.
      countdown_ = left;
      running_ = next_ - 1;
      current_error_ = kOutOfStringSpace;
      current_detail_ = {};
      error_location_ = built_[IndexOf(running_)].address;
      WriteFatalReport(ErrorMessage(kOutOfStringSpace));
      WriteDiagnostic(ErrorFacts::Occasion::kFatal, std::nullopt, false);
      return FatalEnd();
    }
  }
}

bool Control::TakeError(int number, ErrorDetail detail) {
  current_error_ = number;
  current_detail_ = std::move(detail);
  if (StatementCount() != 0) error_location_ = built_[IndexOf(running_)].address;
  const auto point = static_cast<std::size_t>(recovery_point_);
  const bool passed_by = recovery_point_ == host_failures_pass_ && current_detail_.host_failure;
  if (!handling_ && !passed_by && recovery_point_ >= 0 && point < targets_.size() &&
      targets_[point] != nullptr) {
    handling_ = true;
    set_aside_stack_ = std::move(return_stack_);
    return_stack_.clear();
    next_ = targets_[point];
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
  const ErrorLocation ending =
      StatementCount() == 0 ? ErrorLocation{code_segment_, 0} : built_[IndexOf(running_)].address;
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
        failed = ending_in_failure_ = true;
      } catch (const std::bad_alloc&) {
        current_error_ = kOutOfStringSpace;
        current_detail_ = {};
        error_location_ = ending;
        WriteFatalReport(ErrorMessage(kOutOfStringSpace));
        WriteDiagnostic(ErrorFacts::Occasion::kFatal, std::nullopt, true);
        failed = ending_in_failure_ = true;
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
  return end_status_;
}

int Control::FatalEnd() {
  // From here on no error reaches the recovery point.
  recovery_point_ = kNoLocation;
  ending_in_failure_ = true;
  RunEndActions();
  WriteWarnings();
  KeyPrompt();
  return kExitFatalError;
}

// The signal that interrupted the run is the report: nothing is written, and
// no key is waited for.
int Control::InterruptedEnd() {
  recovery_point_ = kNoLocation;
  ending_in_failure_ = true;
  RunEndActions();
  WriteWarnings();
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
