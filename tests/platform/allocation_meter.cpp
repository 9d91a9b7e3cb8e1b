// The allocation meter, and the operator new and delete of this test
// executable that count the bytes they hold (as malloc_usable_size gives
// them, on both sides, so that a block counts the same in and out).
#include "allocation_meter.h"

#include <malloc.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::int64_t> g_held{0};
std::atomic<std::int64_t> g_peak{0};

void Held(void* p) {
  const auto bytes = static_cast<std::int64_t>(malloc_usable_size(p));
  const std::int64_t now = g_held.fetch_add(bytes, std::memory_order_relaxed) + bytes;
  std::int64_t peak = g_peak.load(std::memory_order_relaxed);
  while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

void Released(void* p) {
  if (p != nullptr) g_held.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
}

void* Allocate(std::size_t bytes) noexcept {
  void* p = std::malloc(bytes == 0 ? 1 : bytes);
  if (p != nullptr) Held(p);
  return p;
}

void Free(void* p) noexcept {
  Released(p);
  std::free(p);
}

}  // namespace

// Every form of new and delete but the aligned ones, so that no block from
// one is given back to another (the sanitizers tell their own forms apart).
void* operator new(std::size_t bytes) {
  void* p = Allocate(bytes);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t bytes) { return operator new(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return Allocate(bytes); }
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept { return Allocate(bytes); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Free(p); }

namespace vx::testing {

AllocationMeter::AllocationMeter() {
  heapBase_ = g_held.load();
  g_peak.store(heapBase_);
  sqlite3_int64 used = 0, peak = 0;
  sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &used, &peak, 1);
  engineBase_ = used;
}

std::int64_t AllocationMeter::PeakBytes() const {
  sqlite3_int64 used = 0, peak = 0;
  sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &used, &peak, 0);
  return (g_peak.load() - heapBase_) + (peak - engineBase_);
}

}  // namespace vx::testing
