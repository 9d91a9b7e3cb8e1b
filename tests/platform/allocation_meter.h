#pragma once
// The most memory held at once while some code runs, beyond what was held
// when the meter started: bytes from operator new (counted by this test
// executable's own operator new and delete, see allocation_meter.cpp) and
// from the engine's allocator (SQLite's own count of its memory), each at
// its peak; under AddressSanitizer, every block of the heap at the peak of
// their sum. A check that a function built nothing large needs no limit on
// the address space, so it runs under the sanitizers too.
#include <cstdint>

namespace vx::testing {

class AllocationMeter {
 public:
  AllocationMeter();
  AllocationMeter(const AllocationMeter&) = delete;
  AllocationMeter& operator=(const AllocationMeter&) = delete;

  // The peak so far, in bytes beyond the start.
  std::int64_t PeakBytes() const;

 private:
  std::int64_t heapBase_ = 0;
  std::int64_t engineBase_ = 0;
};

}  // namespace vx::testing
