// StatementTable: the program as it was built, statement by statement, and
// the labels that name its statements.
//
// Each line holds the step that runs a statement's body and the body itself,
// kept until the table is destroyed. Two lines past the last statement end
// the program: the first is reached by going on from the last statement, the
// second by a transfer to a label set after it. Once the labels are resolved
// (when a run starts), a location is found in one look-up; a location never
// labelled, negative ones included, finds no line.
//
//   table.Label(kTallyStep);                  // names the next statement added
//   table.Add(0x0200, false, step, body);
//   table.ResolveLabels();
//   table.Find(kTallyStep) -> the line of 1000:0200;  table.Find(-1) -> nullptr
#ifndef DALVECOR_RUNTIME_CONTROL_STATEMENT_TABLE_H_
#define DALVECOR_RUNTIME_CONTROL_STATEMENT_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "runtime/control/flow.h"
#include "runtime/control/run_time_error.h"

namespace dalvecor {

class Control;

// A statement as it runs: the step runs its body (and, for a branch, follows
// the transfer).
struct StatementLine {
  using Step = void (*)(void* body, Control& control);
  Step step;
  void* body;
};

// Last in, first out: each entry is the line a return goes back to.
using ReturnStack = std::vector<const StatementLine*>;

// One statement of the listing as it was built, for reading it back.
struct ListedStatement {
  ErrorLocation address;
  bool branch = false;
  std::vector<Location> labels;  // the labels that name it, in the order set
};

class StatementTable {
 public:
  // `past_end` is the step of the two lines past the last statement.
  StatementTable(std::uint16_t code_segment, StatementLine::Step past_end);

  void Label(Location location);  // names the next statement added; negative: none
  template <class Body>
  void Add(std::uint16_t offset, bool branch, StatementLine::Step step, Body&& body) {
    auto held = std::make_unique<Held<std::decay_t<Body>>>(std::in_place, std::forward<Body>(body));
    void* const callable = &held->body;
    AddLine({code_segment_, offset}, branch, StatementLine{step, callable}, std::move(held));
  }

  // The statements in the order built; a label set after the last statement
  // names none and is not listed.
  std::vector<ListedStatement> Listing() const;

  // Before a run: every label set finds its line from now on.
  void ResolveLabels();
  const StatementLine* Find(Location location) const {
    // A negative location turns into one far past the table.
    const auto index = static_cast<std::size_t>(location);
    return index < targets_.size() ? targets_[index] : nullptr;
  }

  const StatementLine* First() const { return lines_.data(); }
  const StatementLine* GoneOnPastEnd() const { return lines_.data() + lines_.size() - 2; }
  const StatementLine* TransferredPastEnd() const { return GoneOnPastEnd() + 1; }
  // The address of the statement a line runs: the last statement's for a
  // line past the end, the first's for none, offset 0 in a table without any.
  ErrorLocation AddressOf(const StatementLine* line) const;
  std::size_t size() const { return built_.size(); }

 private:
  struct HeldBody {
    virtual ~HeldBody() = default;
  };
  template <class Body>
  struct Held final : HeldBody {
    template <class From>
    Held(std::in_place_t /*tag*/, From&& from) : body(std::forward<From>(from)) {}
    Body body;
  };
  // One statement as built, for the reports and the listing.
  struct Built {
    ErrorLocation address;
    bool branch;
  };
  struct LabelSet {
    Location location;
    std::size_t line;
  };

  void AddLine(ErrorLocation address, bool branch, StatementLine line,
               std::unique_ptr<HeldBody> held);

  std::uint16_t code_segment_;
  std::vector<StatementLine> lines_;  // every statement, then the two lines past the end
  std::vector<Built> built_;
  std::vector<std::unique_ptr<HeldBody>> bodies_;
  std::vector<std::size_t> labels_;  // by location; SIZE_MAX when unset
  // The line each label names, made from labels_ when the run starts;
  // nullptr when unset. Always as long as labels_.
  std::vector<const StatementLine*> targets_;
  std::vector<LabelSet> labels_set_;  // every Label call, in order
};

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_CONTROL_STATEMENT_TABLE_H_
