/*
 * Supplies one process-wide steady clock and Allowed, which trims a wanted wait to the time left
 * before a deadline.
 */
#include "macwriter/wait_clock.h"

#include <algorithm>

namespace vx::macwriter {

WaitClock& SteadyClock() {
  static WaitClock clock;
  return clock;
}

std::chrono::milliseconds Allowed(const WaitClock& clock, const WaitClock::TimePoint* deadline,
                                  std::chrono::milliseconds wanted) {
  if (!deadline) return wanted;
  // Rounded up, so 0.4 ms left counts as 1 ms, and a passed deadline clamps to 0.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - clock.Now());
  return std::clamp(left, std::chrono::milliseconds(0), wanted);
}

}  // namespace vx::macwriter
