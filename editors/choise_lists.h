#pragma once
// What the choose-type dialog (FChoiseType) offers and how it lays itself
// out, as plain functions over LocalBase; the dialog only shows them.
//
// Panel types are offered as variants: the item data (the variant code) is
// КОД_ТП + 1000 × the variant's index, so "Меркан-Л (v 3.1)" is 1010 and
// "Ольмин-100 (v 3.0)" 2011.
#include <QString>
#include <cstdint>
#include <vector>

namespace vx::editors {

struct ChoiceItem {
  QString text;
  std::int32_t data = 0;
  bool operator==(const ChoiceItem&) const = default;
};

// The four uses of the dialog, by the class it is opened for.
enum class ChoiceMode { Panel = 2, Division = 18, Block = 19, Device = 24 };

// The panel types 8, 9, 10, 11, 13 to 17 and 22 of ТИП_ПРИБОРА in КОД_ТП
// order, each type 10 and 11 once per version: "<name> (v 2.4)" …
std::vector<ChoiceItem> PanelTypeItems();
// The panel type of a variant code (10 for 10, 1010, 2010).
inline std::int32_t PanelTypeOfVariant(std::int32_t code) { return code % 1000; }
// The panel version a variant hands on: 2 to 4 for type 10, 1 to 4 for
// type 11, 0 (none) for the others.
std::int32_t PanelVersionOfVariant(std::int32_t code);

// The six panel modes (item data = the mode 0 to 5).
std::vector<ChoiceItem> PanelModeItems();

// The display-unit versions offered with a type-10 variant and the index
// of the one preselected (-1 when the variant is not of type 10).
struct VersionChoice {
  std::vector<ChoiceItem> items;
  int selected = -1;
};
VersionChoice DisplayUnitVersionItems(std::int32_t variantCode);

// The first panel number 1 to 1000 that no panel of the offered types has,
// over the whole database; 0 when all are taken.
std::int32_t FreePanelNumber();

// Block types 10 and 12 of ТИП_БЛОКА, by name.
std::vector<ChoiceItem> BlockTypeItems();
// The equipment a relay block may bring on `panel`: empty unless the panel's
// ВЕРСИЯ is 4 or more and its display unit's version 2 or more; otherwise
// "Нет" (0) followed by the device types that have not reached their ЛИМИТ
// on the panel (only type 1 with a display unit of version 2).
std::vector<ChoiceItem> BlockEquipmentItems(std::int32_t panel);
// The executive-device types that fit on `block` of `panel`: whose actions'
// highest line fits the block's free outputs and that have fewer than ЛИМИТ
// devices on the panel (only type 1 with a display unit of version 2; a
// panel without a display unit is not restricted by it).
std::vector<ChoiceItem> DeviceTypeItems(std::int32_t panel, std::int32_t block);

// The layout of the dialog for a mode and the chosen item: caption (empty:
// as designed), the frames shown top to bottom, the button frame's top and
// the window's outer height (twips).
struct ChoiceLayout {
  QString caption;
  std::vector<QString> frames;
  double buttonTop = 1000;
  double height = 1900;
  bool operator==(const ChoiceLayout&) const = default;
};
// `itemData` is the selected type's item data (-1 when none);
// `equipmentOffered` whether the block's equipment list has items.
ChoiceLayout ArrangeChoice(ChoiceMode mode, std::int32_t itemData, bool equipmentOffered);

}  // namespace vx::editors
