#pragma once
// The add-a-panel and add-a-block commands of the tree's context menu
// (command 1 on class 2 and on class 19), which the context-menu
// dispatcher runs.
#include <cstdint>
#include <functional>

namespace vx::editors {

// The choose-type dialog for a new panel of the current site; a confirmed
// choice goes on in the panel card the dialog opens. Cancelled, the dialog
// is unloaded, the main window unlocked and EditState is StateView again.
void AddPanel();

// A new block on the current panel: on a type-10 panel of ВЕРСИЯ 3 or more
// the dialog asks for its type (and a relay block's equipment), below 3 it
// is a loop block; on a type-17 panel it is the second module (number 2),
// refused when the panel has it already; other panels take no block (the
// user is told). The block takes the first free
// number; when every number is taken the user is told and nothing is made.
// The block is saved in one transaction with the panel's changed mark (a
// type-10 panel) or its mode 0 (the second module); the new block's node is
// selected. A database error is shown ("Ошибка системы") and leaves no part
// of the block.
void AddBlock();

// Puts an executive device of a type on a block (the executive-device
// library installs it); without one the equipment chosen for a relay block
// is not made and the user is told.
using ApplianceCreator = std::function<void(std::int32_t deviceType, std::int32_t block)>;
void SetApplianceCreator(ApplianceCreator creator);

inline constexpr char kNoBlockForPanelTypeText[] = "К прибору этого типа блоки не добавляются.";
// The text shown when no block number is free.
inline constexpr char kNoFreeBlockNumberText[] = "Все номера блоков прибора (1–57) заняты. Блок не добавлен.";

}  // namespace vx::editors
