// RunningTotal: minutes and seconds of connection time, as singles. The
// seconds may stand above 59 (one carry only) and either may be negative or
// fractional when a hand changed the history.
#ifndef DALVECOR_TALLY_RUNNING_TOTAL_H_
#define DALVECOR_TALLY_RUNNING_TOTAL_H_

namespace dalvecor {

struct RunningTotal {
  float minutes = 0;
  float seconds = 0;
};

}  // namespace dalvecor

#endif  // DALVECOR_TALLY_RUNNING_TOTAL_H_
