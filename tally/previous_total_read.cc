#include "tally/previous_total_read.h"

#include "runtime/control/run_time_error.h"
#include "runtime/values/single_arithmetic.h"
#include "runtime/values/text_operations.h"
#include "tally/history_end.h"
#include "tally/history_format.h"
#include "tally/total_line.h"

namespace dalvecor {
namespace {

// The first anchor that stands this run is told once on standard error.
void NotePassedOver(ProgramState& state) {
  if (state.passed_over) return;
  state.passed_over = true;
  state.bytes_passed_over = state.history_end.bytes_after_anchor;
  state.passed_over_to_header = state.history_end.anchor == AnchorKind::kHeaderLine;
}

// The anchor in place of the last item: its total line, or the header line,
// which leaves the values in hand and takes no parse, so nothing is left to
// go back to.
void StandAnchor(ProgramState& state, ProgramState::AnchorUse use) {
  if (state.history_end.anchor == AnchorKind::kHeaderLine) {
    state.last_item = HeaderLineText();
    state.anchor_use = ProgramState::AnchorUse::kNone;
    NotePassedOver(state);
  } else {
    state.last_item = state.history_end.anchor_line;
    state.anchor_use = use;
  }
}

// What was known of the last item as it was made, when it is the total line
// made last.
const MadeTotalLine* MadeLine(const ProgramState& state) {
  return state.last_item_made ? &state.made_total_line : nullptr;
}

}  // namespace

void StandAnchorForFailure(Control& control, ProgramState& state) {
  using AnchorUse = ProgramState::AnchorUse;
  switch (state.anchor_use) {
    case AnchorUse::kNone: return;
    case AnchorUse::kStanding:
      state.anchor_use = AnchorUse::kNone;
      state.last_item = state.item_passed_over;
      state.previous_total = state.total_before_read;
      break;
    case AnchorUse::kIfParseFails:
      state.total_after_failed_parse = state.previous_total;
      state.item_passed_over = state.last_item;
      state.previous_total = state.total_before_read;
      StandAnchor(state, AnchorUse::kStandingAfterFailure);
      if (state.history_end.anchor == AnchorKind::kHeaderLine) {
        control.SetRecoveryPoint(kRestartPath);
        control.ResumeAt(kSummation);
      }
      break;
    case AnchorUse::kStandingAfterFailure:
      state.anchor_use = AnchorUse::kNone;
      state.last_item = state.item_passed_over;
      state.previous_total = state.total_after_failed_parse;
      return;
  }
  control.SetRecoveryPoint(kRestartPath);
  control.ResumeAt(kParse);
}

void AddPreviousTotalRead(ProgramServices& services, ProgramState& state) {
  Control& control = services.control;

  control.Label(kTallyStep);
  control.Statement(0x0200, [&control, &state] {
    control.SetRecoveryPoint(kRestartPath);
    state.restarted = false;
    state.line_end_owed = false;
    state.anchor_use = ProgramState::AnchorUse::kNone;
  });
  // Only the last item is wanted, so the pass may go on from where the last
  // one's last item began; the file is opened all the same, so that every
  // refusal comes where it always did.
  control.Statement(0x0210, [&services] {
    services.files.OpenForReading(HistoryFileNameText(), 2, ReadingPass::kLastItem);
  });
  control.Label(kReadNextItem);
  // ReadItem of a last-item pass gives the file's last item at once, so the
  // loop goes round once at most. An error in the loop leaves file number 2
  // open, and the restart path's opening then ends the run, so the item in
  // hand after one is never used.
  control.Branch(0x0220, [&services] {
    return services.files.AtEnd(2) != 0 ? Flow::GoTo(kReadDone) : Flow::Next();
  });
  control.Statement(0x0230,
                    [&services, &state] { services.files.ReadItemInto(2, state.last_item); });
  control.Branch(0x0240, [] { return Flow::GoTo(kReadNextItem); });
  control.Label(kReadDone);
  // The end of the text: a last item that is the text's last line needs only
  // its own bytes and the line ends around them; any other needs the look
  // back, taken while the file is still open and only on this rare path.
  control.Statement(0x0242, [&services, &state] {
    const std::size_t near = state.last_item.size() + 4;
    services.files.ReadTextTailInto(2, near, state.history_tail);
    // A total line this program made is whole by its making.
    const bool made = IsMadeTotalLine(state.last_item, state.made_total_line);
    ReadHistoryEndInto(state.history_tail, state.last_item, made, state.history_end);
    if (!state.history_end.last_item_is_anchor) {
      services.files.ReadTextTailInto(2, kCutRecordLookBack, state.history_tail);
      ReadHistoryEndInto(state.history_tail, state.last_item, state.history_end);
    }
    state.line_end_owed = state.history_end.line_end_owed;
    if (state.history_end.lf_line_ends) state.history_lf_line_ends = true;
  });
  // A Ctrl-Z that the append point's window does not reach ends the text
  // before anything appended: a record there could never be read back, so
  // the run ends before writing one.
  control.Statement(0x0243, [&control, &state] {
    if (!state.history_end.ctrl_z_before_append_window) return;
    control.SetRecoveryPoint(kNoLocation);
    RaiseError(kIllegalFunctionCall);
  });
  control.Branch(0x0244, [&state] {
    return state.history_end.last_item_is_anchor ? Flow::GoTo(kCloseHistory) : Flow::Next();
  });
  // The anchor stands for a last item that ends in a record cut short; for
  // any other, only when the last item's parse fails (the restart path).
  control.Statement(0x0248, [&state] {
    const HistoryEnd& end = state.history_end;
    state.total_before_read = state.previous_total;
    if (end.anchor == AnchorKind::kNone) return;
    if (!end.record_cut_after_anchor) {
      state.anchor_use = ProgramState::AnchorUse::kIfParseFails;
      return;
    }
    state.item_passed_over = state.last_item;
    StandAnchor(state, ProgramState::AnchorUse::kStanding);
  });
  control.Label(kCloseHistory);
  control.Statement(0x0250, [&services] { services.files.CloseFile(2); });
  control.Branch(0x0260, [&state] {
    return SameText(state.last_item, HeaderLineText()) ? Flow::GoTo(kSummation) : Flow::Next();
  });
  control.Label(kParse);
  // The parse: each position as an integer, held as a single. The last item
  // is most often the total line the previous elapsed line made, whose
  // positions and numbers were known as it was made.
  control.Statement(0x0270, [&state] {
    state.last_item_made = IsMadeTotalLine(state.last_item, state.made_total_line);
    state.minutes_start = MinutesStart(state.last_item, MadeLine(state));
  });
  control.Statement(0x0280,
                    [&state] { state.minutes_end = MinutesEnd(state.last_item, MadeLine(state)); });
  control.Statement(
      0x0290, [&state] { state.seconds_start = SecondsStart(state.last_item, MadeLine(state)); });
  control.Statement(0x02A0,
                    [&state] { state.seconds_end = SecondsEnd(state.last_item, MadeLine(state)); });
  // The minutes are stored before the seconds are taken, so a failure of the
  // seconds keeps the minutes just read.
  control.Statement(0x02B0, [&state] {
    state.previous_total.minutes = StoreSingle(
        MinutesBetween(state.last_item, state.minutes_start, state.minutes_end, MadeLine(state)));
  });
  control.Statement(0x02C0, [&state] {
    state.previous_total.seconds = StoreSingle(
        SecondsBetween(state.last_item, state.seconds_start, state.seconds_end, MadeLine(state)));
  });
  control.Statement(0x02C8, [&state] {
    if (state.anchor_use == ProgramState::AnchorUse::kStanding ||
        state.anchor_use == ProgramState::AnchorUse::kStandingAfterFailure) {
      NotePassedOver(state);
    }
    state.anchor_use = ProgramState::AnchorUse::kNone;
  });
}

}  // namespace dalvecor
