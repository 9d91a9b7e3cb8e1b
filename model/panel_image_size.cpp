/*
 * Looks up a panel type's image length for one use in a fixed table of type ranges. It gives
 * nothing for a type outside every range and for a use the matching row does not serve.
 */
#include "model/panel_image_size.h"

#include <array>

namespace vx::model {

namespace {

struct ImageSizeRow {
  int firstType, lastType;
  int size;
  bool build, key, programmer;
};

constexpr std::array<ImageSizeRow, 7> kImageSizes{{
    {1, 7, 512, false, true, false},
    {8, 9, 2192, true, true, true},
    {10, 10, 2528, true, true, true},
    {13, 16, 1168, true, true, true},
    {17, 17, 32, false, false, true},
    {18, 18, 1168, false, true, false},
    {22, 22, 2528, true, true, true},
}};

}  // namespace

std::optional<int> PanelImageSize(int panelType, ImageUse use) {
  for (const ImageSizeRow& row : kImageSizes) {
    if (panelType < row.firstType || panelType > row.lastType) continue;
    const bool served = use == ImageUse::Build ? row.build : use == ImageUse::KeyWrite ? row.key : row.programmer;
    if (served) return row.size;
    // The first row covering the type decides. Type 17 asked for KeyWrite gives nothing; asked for
    // ProgrammerFile it gives 32.
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace vx::model
