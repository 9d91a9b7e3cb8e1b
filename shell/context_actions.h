#pragma once
// The commands of the tree's context menu that create, copy, block and
// delete through the configuration library, and the dialogs they need from
// other windows, reached through seams so that each command is complete
// and testable on its own:
//   1 "Добавить"       a division (its name asked first), a reaction zone;
//   2 "Добавить …"     an executive device on a relay block (its type chosen);
//   3 "Редактировать"  a division's name;
//   5 "Копировать"     a panel (CopyPanel with the progress window);
//   8, 9               block and unblock a key, or all keys of an employee;
//   14 "Удалить"       the component with its dependants, per class (a
//                      partition's delete is the partition editors');
//   26                 the zone settings copy (FSubTree).
// Each runs inside MContext_Click after CurrentCommand and the card are set.
// A database error ends the command with a message (every change of the
// command rolled back); cancelling a dialog or answering No/Cancel changes
// nothing.
#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

#include "core/command_registry.h"

namespace vx::library {
struct TreeChanges;
}

namespace vx::shell {

struct ContextDialogs {
  // The executive-device type to put on the relay block, 0 when the user
  // chose none or cancelled (FChoiseType in its device mode).
  std::function<std::int32_t(std::int32_t block)> ChooseApplianceType;
  // A division's name as typed (nullopt when cancelled), the dialog opened
  // on `current` (FChoiseType in its division mode).
  std::function<std::optional<QString>(const QString& current)> AskDivisionName;
};
// The dialogs in use; a missing one makes its command "not available yet".
ContextDialogs& Dialogs();

// Runs the command when it is one of those above for the current class and
// returns true; false leaves it to the rest of the dispatcher.
bool RunContextAction(int index);

// The deletes of command 14, by CurrentClassId (context_deletes.cpp): the
// question of the class, then the record with what hangs on it. A class
// without a question (a zone, an output …) only saves the selection.
void DeleteComponent();

// Applies what a library operation asks of the main tree: removes the nodes
// it holds and refreshes the panel's node.
void ApplyTreeChanges(const library::TreeChanges& changes);
// Selects the main tree's node of that key when it holds one.
void SelectTreeNode(const QString& key);
// The message that ends a failed command: `context` (when given), a line
// break and the error's text, with the critical icon.
void ShowCommandError(const std::exception& e, const QString& context = {});

// Makes the choice window loadable, installs the dialogs above
// (InstallChoiceDialogs) and registers the settings dialog and the
// reference books (Сервис: Настройки, Справочник должностей, Справочник
// типов объектов).
void RegisterDispatchWindows(core::CommandRegistry& commands);
// The dialogs of FChoiseType (its division and device modes) as the seams
// above, and the library's CreateAppliance as the equipment of a new relay
// block (choice_dialogs.cpp).
void InstallChoiceDialogs();

// A device the block has no free number or run of lines for.
inline constexpr char kApplianceNotAdded[] =
    "Устройство не добавлено: на блоке нет свободного номера или свободных линий для него.";

// Texts of the divisions.
inline constexpr char kEmptyDivisionName[] = "Наименование подразделения не может быть пустым!";

}  // namespace vx::shell
