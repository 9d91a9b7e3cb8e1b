#pragma once
// MContext_Click: the one handler of the tree's context menu (the items of
// MContext, by command code) and of the commands other windows run through
// it. It records the command in CurrentCommand, chooses the card of the
// current class, and carries the command out:
//   1 "Добавить": StateNew, the card of the class opens on a new record;
//   3 "Редактировать": StateEdit, the card opens on the current record;
//   2 "Добавить температурный датчик" on the zones: the zone card on a new
//     temperature sensor;
//   14 "Удалить" on a partition: deleted without a question;
//   16 "Журнал администратора": the journal of the current record.
// Add and edit of classes that need a dialog first (panels, blocks, keys,
// divisions, reaction zones), classes whose card is not built, and every
// other command say that the command is not available yet.
#include "core/command_registry.h"
#include "tree/context_menu.h"

namespace vx::shell {

void MContext_Click(int index);

// Registers MContext_Click as the owner of every item of MContext (but the
// submenu parents 10 and 21, the empty 30 and print, 15, which the reports
// register); `menuItem` gives the
// captions of the items for the "not available" message.
void RegisterContextCommands(core::CommandRegistry& commands, tree::MenuItemFn menuItem);

}  // namespace vx::shell
