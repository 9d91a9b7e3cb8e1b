#pragma once
// The clock a press of Torvel spends its time by. The program reads the
// steady clock, and every wait it makes (an answer of the server, a link
// opened anew, a reply of the device) is a real wait of the time granted. A
// test may put in a clock that moves only by the waits that ran out whole:
// how long a press took is then counted, the same on any machine, instead of
// timed.
#include <chrono>

namespace vx::macwriter {

class WaitClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  virtual ~WaitClock() = default;
  virtual TimePoint Now() const { return std::chrono::steady_clock::now(); }
  // A wait of `waited` ran out without its answer (the steady clock moved
  // by itself meanwhile).
  virtual void RanOut(std::chrono::milliseconds waited) { (void)waited; }
};

// The steady clock, for every wait no other clock was given.
WaitClock& SteadyClock();

// What is left of `wanted` before `deadline` by `clock`: `wanted` itself
// when there is no deadline, zero once it has passed.
std::chrono::milliseconds Allowed(const WaitClock& clock, const WaitClock::TimePoint* deadline,
                                  std::chrono::milliseconds wanted);

}  // namespace vx::macwriter
