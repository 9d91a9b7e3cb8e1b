#pragma once
// vx_zone_mask(n), an SQL aggregate of the image rules: the zone mask of a
// key's record (bytes 8 to 10 of the key records of panel types 8, 9 and
// 13 to 16) over the numbers of the zones of the key's partitions. Bit
// n - 1 stands for zone n (1 to 24), bits 0, 8 and 16 begin the three
// bytes. Zones that share a number (a damaged or imported file) set their
// bit once: a repeat never carries into a neighbouring bit, and so never
// gives the key a zone it does not have. A byte of the mask is the sum of
// its zones' bits, which cannot pass 255; a key whose zones of one byte,
// counted with their repeats, would add up past that is refused: its mask
// is kUnwritableMask, which no 32-bit conversion takes, so that the build
// reports the byte's overflow.
#include <cstdint>

namespace vx::image {

inline constexpr std::int64_t kUnwritableMask = std::int64_t{1} << 31;

// The mask of the zones added (0 for none), or kUnwritableMask. All zeros
// is the empty mask (SQLite hands the aggregate its state so).
struct ZoneMaskSum {
  std::uint64_t sums[3];  // each byte's zones with their repeats
  std::int64_t mask;

  void Add(int n);                                               // zone n, 1..24
  bool Any() const { return sums[0] + sums[1] + sums[2] != 0; }  // a zone was added
  std::int64_t Result() const;
};

// vx_zone_mask on LocalBase, registered once for each connection (the
// builds and EvaluateExportSource see to it); false when it cannot be.
// The aggregate skips Null; a number that is not a whole number from 1 to
// 24 fails the query with error 5 (DbError), whose text names the zone by
// that number ("зона 2.5: номер зоны в маске ключа должен быть целым
// числом от 1 до 24"). Over no zone it gives Null, as Sum does.
bool ZoneMaskFunctionReady();

}  // namespace vx::image
