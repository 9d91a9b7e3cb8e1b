#pragma once
// A clock that moves only by the waits that ran out whole: how long a press
// took is the time it waited in vain, counted the same on any machine and
// under any load, never read from the wall clock.
#include <atomic>
#include <chrono>

#include "macwriter/wait_clock.h"

namespace vx::macwriter {

class CountedClock : public WaitClock {
 public:
  TimePoint Now() const override { return TimePoint{} + std::chrono::milliseconds(elapsed_.load()); }
  void RanOut(std::chrono::milliseconds waited) override { elapsed_ += waited.count(); }

 private:
  std::atomic<long long> elapsed_{0};
};

}  // namespace vx::macwriter
