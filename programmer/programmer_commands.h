#pragma once
// The USB programmer's place in the program: its "в программатор" items
// (the tree's export submenu and the panel card's programming menus), the
// export driver's target 1, and the read-back of context command 25.
#include "core/command_registry.h"

namespace vx::programmer {

// Registers the three "в программатор" items.
void RegisterProgrammerCommands(core::CommandRegistry& commands);
// Makes FFlesh the export driver's programmer transfer
// (library::SetProgrammerImageTransfer).
void InstallProgrammerTransfer();

// The handlers, by item.
void ExportToProgrammerItem();  // MExportUSB: types 8, 9, 10, 13 to 16, 22 and 17
void MerkanToProgrammerItem();  // MExportMerkanUsb: types 8, 9, 10, 13 to 16, 22
void PeltanToProgrammerItem();  // MExportPeltanUsb: type 17, command 9

}  // namespace vx::programmer
