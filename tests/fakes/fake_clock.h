// FakeClock: a Clock that tells whatever instant the test sets, and counts how
// often it was read.
#ifndef DALVECOR_TESTS_FAKES_FAKE_CLOCK_H_
#define DALVECOR_TESTS_FAKES_FAKE_CLOCK_H_

#include "runtime/platform/clock.h"

namespace dalvecor::fakes {

class FakeClock : public platform::Clock {
 public:
  FakeClock() = default;
  explicit FakeClock(const platform::LocalInstant& now) : now_(now) {}

  void Set(const platform::LocalInstant& now) { now_ = now; }

  platform::LocalInstant Now() override {
    ++reads_;
    return now_;
  }

  int reads() const { return reads_; }

 private:
  platform::LocalInstant now_;
  int reads_ = 0;
};

}  // namespace dalvecor::fakes

#endif  // DALVECOR_TESTS_FAKES_FAKE_CLOCK_H_
