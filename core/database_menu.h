#pragma once
// The main window's database commands: "Импорт данных" (MConvert),
// "Резервное копирование" (MServiceDBCopy), "Сжать базу" (MServiceDBPress)
// and "Откат изменений" (MServiceDBRestore), offered through the command
// registry:
//
//   vx::core::RegisterDatabaseCommands(commands, {
//       .runMain = [&] { startup.Main(); },
//       .connectDatabase = [&] { startup.ConnectDatabase(); },
//       .closeChildForms = &vx::library::CloseChildForms,
//       .fileDialog = [] { return the main window's CDialog; }});
#include <functional>

#include "core/command_registry.h"

namespace vx::ui {
class FileDialog;
}

namespace vx::core {

struct DatabaseCommandHooks {
  std::function<void()> runMain;          // the start-up again (roll-back)
  std::function<void()> connectDatabase;  // the data file connected again (import)
  std::function<void()> closeChildForms;  // CloseChildForms of the library
  // The main window's file dialog, which keeps its settings between uses;
  // without one the import command does nothing.
  std::function<ui::FileDialog*()> fileDialog;
};

// Registers the four commands, and installs `closeChildForms` as the closer
// of the child windows (SetChildFormsCloser).
void RegisterDatabaseCommands(CommandRegistry& commands, DatabaseCommandHooks hooks);

}  // namespace vx::core
