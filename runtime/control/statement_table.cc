/*
 * Builds the program as parallel vectors in which one index stands for the same statement, then
 * turns labels into line pointers. Labels stay indexes while statements are added, because an
 * insertion may move the whole line array; ResolveLabels therefore has to run after the last
 * addition and before Find is relied on.
 */
#include "runtime/control/statement_table.h"

#include <algorithm>
#include <limits>

namespace dalvecor {
namespace {

constexpr std::size_t kUnset = std::numeric_limits<std::size_t>::max();

}  // namespace

StatementTable::StatementTable(std::uint16_t code_segment, StatementLine::Step past_end)
    : code_segment_(code_segment),
      lines_{StatementLine{past_end, nullptr}, StatementLine{past_end, nullptr}} {}

void StatementTable::Label(Location location) {
  if (location < 0) return;
  const auto index = static_cast<std::size_t>(location);
  if (labels_.size() <= index) {
    targets_.resize(index + 1, nullptr);
    labels_.resize(index + 1, kUnset);
  }
  // size() is the index the next AddLine fills. A location set twice leads to the later statement,
  // though the listing keeps both.
  labels_[index] = size();
  labels_set_.push_back({location, size()});
}

void StatementTable::AddLine(ErrorLocation address, bool branch, StatementLine line,
                             std::unique_ptr<HeldBody> held) {
  // Room first, so that running out of memory leaves the program as it was.
  bodies_.reserve(bodies_.size() + 1);
  built_.reserve(built_.size() + 1);
  // Going in before the two closing lines keeps statement i at index i here, in bodies_ and in
  // built_.
  lines_.insert(lines_.end() - 2, line);
  bodies_.push_back(std::move(held));
  built_.push_back({address, branch});
}

std::vector<ListedStatement> StatementTable::Listing() const {
  std::vector<ListedStatement> listing;
  listing.reserve(built_.size());
  for (const Built& built : built_) listing.push_back({built.address, built.branch, {}});
  for (const LabelSet& label : labels_set_) {
    if (label.line < listing.size()) listing[label.line].labels.push_back(label.location);
  }
  return listing;
}

void StatementTable::ResolveLabels() {
  // A label set after the last statement sends a transfer past the end.
  for (std::size_t location = 0; location < labels_.size(); ++location) {
    const std::size_t line = labels_[location];
    // With three statements, a label at index 3 gets lines_[4]; lines_[3] is left for running on
    // from the last statement.
    targets_[location] = line == kUnset   ? nullptr
                         : line == size() ? TransferredPastEnd()
                                          : lines_.data() + line;
  }
}

ErrorLocation StatementTable::AddressOf(const StatementLine* line) const {
  if (built_.empty()) return {code_segment_, 0};
  if (line == nullptr) return built_.front().address;
  return built_[std::min(static_cast<std::size_t>(line - lines_.data()), size() - 1)].address;
}

}  // namespace dalvecor
