#include "platform/app/ready_moment.h"

#include <chrono>
#include <cstdio>

namespace vx::app {

void WriteReadyMoment() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  std::printf("ready %lld\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
  std::fflush(stdout);
}

}  // namespace vx::app
