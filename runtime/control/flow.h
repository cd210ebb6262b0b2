// Location and Flow: where a branch statement sends control.
//
// A location names a labelled statement; the program chooses the numbers. A
// branch gives back a Flow: on to the next statement, a jump to a location, a
// call of the subroutine at a location (the statement after the branch is
// pushed on the return stack), or a return to the position on top of the
// return stack.
//
//   return done ? Flow::GoTo(kScanDone) : Flow::Next();
//   return Flow::Call(kTallyStep);
#ifndef DALVECOR_RUNTIME_CONTROL_FLOW_H_
#define DALVECOR_RUNTIME_CONTROL_FLOW_H_

namespace dalvecor {

using Location = int;
inline constexpr Location kNoLocation = -1;

class Flow {
 public:
  enum class Kind { kNext, kGoTo, kCall, kReturn };

  static constexpr Flow Next() { return Flow(Kind::kNext, kNoLocation); }
  static constexpr Flow GoTo(Location location) { return Flow(Kind::kGoTo, location); }
  static constexpr Flow Call(Location location) { return Flow(Kind::kCall, location); }
  static constexpr Flow Return() { return Flow(Kind::kReturn, kNoLocation); }

  Kind kind() const { return kind_; }
  Location location() const { return location_; }

 private:
  constexpr Flow(Kind kind, Location location) : kind_(kind), location_(location) {}

  Kind kind_;
  Location location_;
};

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_CONTROL_FLOW_H_
