#include "support/failing_vfs.h"

#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>

namespace vx::testing {
namespace {

// 0: nothing fails. Counted over every thread: a copy in another thread
// writes through the same layer.
std::atomic<long> g_failFrom{0};
std::atomic<bool> g_failOnce{false};
std::atomic<long> g_count{0};
std::atomic<bool> g_failed{false};
std::atomic<long> g_endAt{0};
std::mutex g_visitMutex;
std::function<void(long)> g_visit;
std::atomic<bool> g_visiting{false};
// Set on the thread while its visit runs.
thread_local bool t_visiting = false;

}  // namespace

void FailWritesFrom(long n) {
  g_count = 0;
  g_failed = false;
  g_failOnce = false;
  g_failFrom = n;
}

void FailOneWrite(long n) {
  FailWritesFrom(n);
  g_failOnce = true;
}

void StopFailingWrites() {
  g_failFrom = 0;
  g_failOnce = false;
  g_count = 0;
}

void EndProcessAtWrite(long n) {
  g_count = 0;
  g_endAt = n;
}

long WritesCounted() { return g_count; }
bool WriteFailed() { return g_failed; }

void VisitWrites(std::function<void(long n)> visit) {
  std::lock_guard<std::mutex> lock(g_visitMutex);
  g_count = 0;
  g_visit = std::move(visit);
  g_visiting = static_cast<bool>(g_visit);
}

bool NextWriteFails() {
  if (t_visiting) return false;
  const long n = ++g_count;
  if (g_visiting) {
    std::function<void(long)> visit;
    {
      std::lock_guard<std::mutex> lock(g_visitMutex);
      visit = g_visit;
    }
    if (visit) {
      t_visiting = true;
      visit(n);
      t_visiting = false;
    }
  }
  if (const long end = g_endAt; end != 0 && n >= end) _exit(kKilledAtWrite);
  const long from = g_failFrom;
  if (from == 0 || n < from || (g_failOnce && n > from)) return false;
  g_failed = true;
  return true;
}

}  // namespace vx::testing
