#pragma once
// What a new panel gets when its card is saved the first time, beside the
// record itself: its mandatory blocks (each with its outputs, partitions
// and zones), the loop and relay blocks or the second module asked for
// before it, and the default types and partition of its first zones.
// Plain functions over LocalBase on the panel of CurrentSelection; the card
// runs them inside its save's transaction.
#include <cstdint>

namespace vx::editors {

struct NewPanelBlocks {
  int loopBlocks = 0;   // type 10: loop blocks numbered 1 … n; type 17: 2 asks for the second module
  int relayBlocks = 0;  // type 10: relay blocks numbered on after the loop blocks
};

// The blocks of a new panel of `panelType` (code CurrentSelection (0, 2)):
// number 1 of every mandatory kind of the type (ТИП_БЛОКА.ОБЯЗАТЕЛЬНЫЙ), in
// the order of their codes; then, for type 10, the loop and relay blocks;
// for type 17 the second module (kind 21, number 2) or, without it,
// ПРИБОР.РЕЖИМ = 1. A block that cannot be made stops the creation of
// further blocks (false); errors of the database reach the caller.
bool CreateMandatoryBlocks(std::int32_t panel, std::int32_t panelType, const NewPanelBlocks& blocks);

// The first zones of a new panel by its type, in the panel's partition
// number 1 (which becomes CurrentSelection (0, 3)): types 8, 9, 10, 22 zones
// 1 and 2 security and 3 and 4 fire; 13 to 16 zones 1 and 2 security;
// 17 every zone fire; 11 the layout of its mode (ApplyPanelRegime with its
// first block). A panel without a partition numbered 1 keeps its zones as
// the blocks made them. Last, every fire zone of the panel is made a
// 24-hour zone.
void SetDefaultZones(std::int32_t panel, std::int32_t panelType);

}  // namespace vx::editors
