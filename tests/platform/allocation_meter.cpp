// The allocation meter. Without AddressSanitizer, this test executable's
// own operator new and delete count the bytes they hold (as
// malloc_usable_size gives them, on both sides, so that a block counts the
// same in and out); under it, the sanitizer's allocation hooks count them,
// so that its own new and delete stay in place and still tell a block of
// new[] given to delete apart.
#include "allocation_meter.h"

#include <malloc.h>
#include <sqlite3.h>

#include "support/sanitizers.h"
#if VX_ADDRESS_SANITIZER
#include <sanitizer/allocator_interface.h>
#endif

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::int64_t> g_held{0};
std::atomic<std::int64_t> g_peak{0};

void Count(std::int64_t bytes) {
  const std::int64_t now = g_held.fetch_add(bytes, std::memory_order_relaxed) + bytes;
  std::int64_t peak = g_peak.load(std::memory_order_relaxed);
  while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

#if VX_ADDRESS_SANITIZER

void OnAllocate(const volatile void*, std::size_t bytes) { Count(static_cast<std::int64_t>(bytes)); }

void OnFree(const volatile void* p) {
  Count(-static_cast<std::int64_t>(__sanitizer_get_allocated_size(const_cast<const void*>(p))));
}

[[maybe_unused]] const int g_hooks = __sanitizer_install_malloc_and_free_hooks(OnAllocate, OnFree);

}  // namespace

#else

void* Allocate(std::size_t bytes) noexcept {
  void* p = std::malloc(bytes == 0 ? 1 : bytes);
  if (p != nullptr) Count(static_cast<std::int64_t>(malloc_usable_size(p)));
  return p;
}

void Free(void* p) noexcept {
  if (p != nullptr) Count(-static_cast<std::int64_t>(malloc_usable_size(p)));
  std::free(p);
}

}  // namespace

// Every form of new and delete but the aligned ones, so that no block from
// one is given back to another.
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

#endif

namespace vx::testing {

AllocationMeter::AllocationMeter() {
  heapBase_ = g_held.load();
  g_peak.store(heapBase_);
  sqlite3_int64 used = 0, peak = 0;
  sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &used, &peak, 1);
  engineBase_ = used;
}

std::int64_t AllocationMeter::PeakBytes() const {
#if VX_ADDRESS_SANITIZER
  // The hooks see the engine's blocks as well: they come from malloc.
  return g_peak.load() - heapBase_;
#else
  sqlite3_int64 used = 0, peak = 0;
  sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &used, &peak, 0);
  return (g_peak.load() - heapBase_) + (peak - engineBase_);
#endif
}

}  // namespace vx::testing
