#include "platform/app/ready_moment.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace vx::app {

namespace {

// VmHWM of /proc/self/status in KiB; -1 when it cannot be read.
long PeakResidentKb() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  long kb = -1;
  char line[256];
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmHWM:", 6) == 0) {
      std::sscanf(line + 6, "%ld", &kb);
      break;
    }
  std::fclose(f);
  return kb;
}

}  // namespace

void WriteReadyMoment() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  std::printf("ready %lld\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
  if (const long kb = PeakResidentKb(); kb >= 0) std::printf("peak_rss_kb %ld\n", kb);
  std::fflush(stdout);
}

}  // namespace vx::app
