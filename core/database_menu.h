#pragma once
// The main window's database commands: "Импорт данных" (MConvert),
// "Резервное копирование" (MServiceDBCopy), "Сжать базу" (MServiceDBPress)
// and "Откат изменений" (MServiceDBRestore).
//
// Header only, so that the core does not link the main window: the program
// calls it with its FMain (anything with SetMenuCommand(name, index, fn) and
// a CDialog file dialog will do):
//
//   vx::core::WireDatabaseCommands(*fmain, {
//       .runMain = [&] { startup.Main(); },
//       .connectDatabase = [&] { startup.ConnectDatabase(); },
//       .closeChildForms = &vx::library::CloseChildForms});
#include <functional>
#include <string>

#include "core/backup.h"
#include "core/compaction.h"
#include "core/legacy_import.h"
#include "core/shared_state.h"

namespace vx::core {

struct DatabaseCommandHooks {
  std::function<void()> runMain;          // the start-up again (roll-back)
  std::function<void()> connectDatabase;  // the data file connected again (import)
  std::function<void()> closeChildForms;  // CloseChildForms of the library
};

template <class MainWindow>
void WireDatabaseCommands(MainWindow& main, DatabaseCommandHooks hooks) {
  SetChildFormsCloser(hooks.closeChildForms);
  main.SetMenuCommand("MServiceDBCopy", -1, [] { BackupCommand(); });
  main.SetMenuCommand("MServiceDBPress", -1, [] { CompressCommand(); });
  main.SetMenuCommand("MServiceDBRestore", -1, [runMain = hooks.runMain] { RollbackCommand(Shared(), runMain); });
  main.SetMenuCommand("MConvert", -1, [&main, connect = hooks.connectDatabase] {
    if (main.CDialog) ImportDataCommand(Shared(), *main.CDialog, ProgramConnect(Shared().DataFolder), connect);
  });
}

}  // namespace vx::core
