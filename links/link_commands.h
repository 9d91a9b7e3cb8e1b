#pragma once
// The main window's commands that reach a panel over its COM port:
// "Идентифицировать прибор" of the COM-порт menu, "через СОМ-порт" of the
// tree's export submenu (by the selected panel's type) and of the panel
// card's programming menus of type-11 and type-17 panels.
#include "core/command_registry.h"

namespace vx::links {

void RegisterPanelLinkCommands(core::CommandRegistry& commands);

}  // namespace vx::links
