#include "support/failing_vfs.h"

#include <unistd.h>

#include <atomic>

namespace vx::testing {
namespace {

// 0: nothing fails. Counted over every thread: a copy in another thread
// writes through the same layer.
std::atomic<long> g_failFrom{0};
std::atomic<long> g_count{0};
std::atomic<bool> g_failed{false};
std::atomic<long> g_endAt{0};

}  // namespace

void FailWritesFrom(long n) {
  g_count = 0;
  g_failed = false;
  g_failFrom = n;
}

void StopFailingWrites() {
  g_failFrom = 0;
  g_count = 0;
}

void EndProcessAtWrite(long n) {
  g_count = 0;
  g_endAt = n;
}

long WritesCounted() { return g_count; }
bool WriteFailed() { return g_failed; }

bool NextWriteFails() {
  const long n = ++g_count;
  if (const long end = g_endAt; end != 0 && n >= end) _exit(kKilledAtWrite);
  const long from = g_failFrom;
  if (from == 0 || n < from) return false;
  g_failed = true;
  return true;
}

}  // namespace vx::testing
