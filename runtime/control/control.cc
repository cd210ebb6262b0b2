#include "runtime/control/control.h"

#include <cstdio>
#include <new>
#include <utility>

namespace dalvecor {
namespace {

// Fatal conditions keep current error numbers above those of run-time errors.
int ConditionNumber(FatalCondition condition) { return 256 + static_cast<int>(condition); }

}  // namespace

Control::Control(Screen& screen, std::string module_name, std::uint16_t code_segment,
                 std::size_t return_stack_capacity)
    : table_(code_segment, &RunPastEnd),
      end_(screen, std::move(module_name), errors_),
      return_stack_capacity_(return_stack_capacity) {}

const StatementLine* Control::EnterSubroutine(Location location) {
  const StatementLine* const target = Target(location);
  if (return_stack_.size() >= return_stack_capacity_) {
    RaiseFatal(FatalCondition::kOutOfStackSpace);
  }
  return_stack_.push_back(next_);
  return target;
}

const StatementLine* Control::LeaveSubroutine() {
  if (return_stack_.empty()) RaiseError(kReturnWithoutGosub);
  const StatementLine* const target = return_stack_.back();
  return_stack_.pop_back();
  // Back to after a call that was the last statement: the end is reached by
  // this transfer, not by going on from the last statement.
  return target == table_.GoneOnPastEnd() ? table_.TransferredPastEnd() : target;
}

void Control::Follow(Flow flow) {
  // A jump is the one transfer of every round of a loop: it stays inline.
  if (flow.kind() == Flow::Kind::kGoTo) [[likely]] {
    const StatementLine* const target = Target(flow.location());
    running_ = next_ - 1;
    next_ = target;
    return;
  }
  FollowCallOrReturn(flow);
}

void Control::FollowCallOrReturn(Flow flow) {
  const StatementLine* const target =
      flow.kind() == Flow::Kind::kCall ? EnterSubroutine(flow.location()) : LeaveSubroutine();
  // Every check comes before next_ moves: an error raised on the way is
  // taken at the branch, which next_ still follows.
  running_ = next_ - 1;
  next_ = target;
}

void Control::RunPastEnd(void* /*body*/, Control& /*control*/) { throw PastEnd{}; }

void Control::ResumeAt(Location location) {
  if (!errors_.handling()) RaiseError(kResumeWithoutError);
  const StatementLine* const target = Target(location);
  errors_.Resume(return_stack_);
  throw Jump{target};
}

void Control::EndProgram(int status) {
  end_status_ = status;
  errors_.Clear();
  throw End{};
}

void Control::StatementLimitReached() {
  // A line past the end is no statement: the countdown, gone round, is put
  // back when the end is taken.
  if (next_ >= table_.GoneOnPastEnd()) return;
  countdown_ = 0;
  const ErrorLocation address = table_.AddressOf(next_);
  char where[16];
  std::snprintf(where, sizeof where, "%04X:%04X", static_cast<unsigned>(address.segment),
                static_cast<unsigned>(address.offset));
  throw StatementLimitPassed("more than " + std::to_string(statement_limit_) +
                             " statements run; the next was at " + where);
}

int Control::Run() {
  table_.ResolveLabels();
  next_ = table_.First();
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
        const StatementLine* const line = next_;
        next_ = line + 1;
        line->step(line->body, *this);
      }
    } catch (const PastEnd&) {
      countdown_ = ++left;
      // Going on from the last statement ends after it; a transfer past the
      // end, after the statement that made it, which running_ holds.
      if (next_ - 1 == table_.GoneOnPastEnd() && table_.size() != 0) running_ = next_ - 2;
      // Running past the last statement ends the program, unless a handler
      // is still running: it should have resumed or ended.
      if (!errors_.handling()) return end_.NormalEnd(end_status_, RunningAddress());
      if (!TakeError(kNoResume, {})) return end_.FatalEnd(RunningAddress());
      continue;
    } catch (const Jump& jump) {
      countdown_ = left;
      running_ = next_ - 1;
      next_ = jump.target;
      continue;
    } catch (const End&) {
      countdown_ = left;
      running_ = next_ - 1;
      return end_.NormalEnd(end_status_, RunningAddress());
    } catch (RunTimeError& error) {
      countdown_ = left;
      running_ = next_ - 1;
      if (TakeError(error.number, std::move(error.detail))) continue;
    } catch (const RunInterrupted&) {
      countdown_ = left;
      running_ = next_ - 1;
      return end_.InterruptedEnd(RunningAddress());
    } catch (const FatalConditionRaised& fatal) {
      countdown_ = left;
      running_ = next_ - 1;
      end_.ReportFatal({ConditionNumber(fatal.condition), RunningAddress(), {}}, fatal.condition);
    } catch (const std::bad_alloc&) {
      // Memory that has run out stays out: no recovery point could go on
      // from it, and the restart path would start the history afresh.
      countdown_ = left;
      running_ = next_ - 1;
      end_.ReportFatal({kOutOfStringSpace, RunningAddress(), {}});
    }
    return end_.FatalEnd(RunningAddress());
  }
}

bool Control::TakeError(int number, ErrorDetail detail) {
  const StatementLine* const handler = table_.Find(errors_.recovery_point());
  RaisedError error{number, RunningAddress(), std::move(detail)};
  if (handler == nullptr || !errors_.MayTake(error)) {
    end_.ReportFatal(std::move(error));
    return false;
  }
  errors_.Take(std::move(error), return_stack_);
  next_ = handler;
  return true;
}

}  // namespace dalvecor
