// The partitions of an imported panel (import_records.h). An image has no
// partition table: type 10 and 22 images give each zone and key a
// partition number, the others give each key a mask of the zones its
// partition holds, and every distinct mask becomes one partition. Zones
// that end without a partition are settled just before the panel is
// written.
#include <string>

#include "image/import_records.h"

namespace vx::image {

namespace {

void CheckRoom(const ImportedPanel& p) {
  if (p.partitions.size() > kMaxImportedPartitions)
    throw ImportRefused("the image makes more than " + std::to_string(kMaxImportedPartitions) + " partitions");
}

std::size_t Append(ImportedPanel& p, ImportedPartition partition) {
  p.partitions.push_back(partition);
  return p.partitions.size();
}

}  // namespace

std::size_t FindPartitionByNumber(ImportedPanel& p, int number, std::size_t blockIndex) {
  CheckRoom(p);
  for (std::size_t i = 0; i < p.partitions.size(); ++i)
    if (p.partitions[i].number == number) return i + 1;
  if (number == 0) return 0;
  return Append(p, {0, 1, blockIndex == 0 ? 1 : blockIndex, number, {}});
}

std::size_t FindPartitionByMask(ImportedPanel& p, const std::array<std::uint8_t, 3>& mask) {
  CheckRoom(p);
  std::size_t found = 0;
  for (std::size_t i = 0; i < p.partitions.size() && found == 0; ++i)
    if (p.partitions[i].zoneMask == mask) found = i + 1;
  if (found == 0) found = Append(p, {0, 1, 1, static_cast<std::int32_t>(p.partitions.size() + 1), mask});
  for (std::size_t f = 0; f < mask.size(); ++f)
    for (std::size_t bit = 0; bit < 8; ++bit) {
      if (((mask[f] >> bit) & 1u) == 0) continue;
      const std::size_t position = 8 * f + bit + 1;
      if (position > p.zones.size())
        throw ImportRefused("a key's zone mask names zone " + std::to_string(position) + " of " +
                            std::to_string(p.zones.size()));
      p.zones[position - 1].partitionIndex = found;
    }
  return found;
}

void AssignZonesToBlockPartitions(ImportedPanel& p) {
  for (ImportedZone& z : p.zones) {
    if (z.partitionIndex != 0) continue;
    for (std::size_t i = 0; i < p.partitions.size() && z.partitionIndex == 0; ++i)
      if (p.partitions[i].blockIndex == z.blockIndex) z.partitionIndex = i + 1;
    if (z.partitionIndex == 0) {
      const auto number = static_cast<std::int32_t>(p.partitions.size() + 1 + 100);
      z.partitionIndex = Append(p, {0, 1, z.blockIndex, number, {}});
    }
  }
}

void SettleRemainingZones(ImportedPanel& p) {
  if (p.partitions.empty()) Append(p, {0, 1, 1, 1, {}});
  for (ImportedZone& z : p.zones) {
    if (z.partitionIndex != 0) continue;
    z.partitionIndex = 1;
    if (!p.keys.empty()) z.zoneType = 4;
  }
}

}  // namespace vx::image
