#pragma once
// The settings of a panel and of a zone that a version-1.0.2 database keeps
// as columns of its per-family tables, packed into the ДАННЫЕ image of the
// new record (the layout of model/parameter_image.h). Each setting is one byte at
// its parameter's offset; every other byte of the image is 0.
//
// The family tables by new panel type (old КОД_ТП + 7):
//   8  ПРИБОР_ВЕЛОРИТ16 / ЗОНА_ВЕЛОРИТ16
//   9  ПРИБОР_ВЕЛОРИТ24 / ЗОНА_ВЕЛОРИТ24
//   10 ПРИБОР_МЕРКАН    / ЗОНА_МЕРКАН
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/db/database.h"

namespace vx::core {

// The two connections of a packing run, and the class sizes and offsets it
// has looked up already (the metadata does not change during an import).
class LegacyPacker {
 public:
  LegacyPacker(vx::db::Database legacyBase, vx::db::Database localBase)
      : legacy_(std::move(legacyBase)), local_(std::move(localBase)) {}

  // Replaces `image` by the panel image (class 2) of the old panel.
  // Raises DbError: 3021 when the panel has no row in its family table, 94,
  // 13 or 6 when a value is empty, not a number or outside 0 to 255, 5 for
  // a panel type other than 8, 9 and 10.
  void PackPanelSettings(std::vector<std::uint8_t>& image, std::int32_t oldPanelCode, std::int32_t newPanelType);
  // Replaces `image` by the zone image (class 4) of the old zone; the same
  // failures, and 6 for an output number 0.
  void PackZoneSettings(std::vector<std::uint8_t>& image, std::int32_t oldZoneCode, std::int32_t oldZoneType,
                        std::int32_t newPanelType);

  // A zero image of a class, and a parameter's offset, both cached.
  std::vector<std::uint8_t> NewImage(std::int32_t classId);
  int Offset(std::int32_t parametrId);

 private:
  vx::db::Database legacy_;
  vx::db::Database local_;
  std::map<std::int32_t, std::int32_t> sizes_;
  std::map<std::int32_t, int> offsets_;
};

// The old family tables of a new panel type; "" for another type.
std::string LegacyPanelFamilyTable(std::int32_t newPanelType);
std::string LegacyZoneFamilyTable(std::int32_t newPanelType);

}  // namespace vx::core
