#include "core/database_menu.h"

#include "core/backup.h"
#include "core/busy_windows.h"
#include "core/compaction.h"
#include "core/legacy_import.h"
#include "core/shared_state.h"

namespace vx::core {

void RegisterDatabaseCommands(CommandRegistry& commands, DatabaseCommandHooks hooks) {
  namespace command = model::command;
  SetChildFormsCloser(hooks.closeChildForms);
  commands.Register(command::BackupDatabase, [] { BackupCommand(); });
  commands.Register(command::CompactDatabase, [] { CompressCommand(); });
  commands.Register(command::RollBack, [runMain = hooks.runMain] { RollbackCommand(Shared(), runMain); });
  commands.Register(command::ImportData, [dialog = hooks.fileDialog, connect = hooks.connectDatabase] {
    // The import and the start it runs again hold the main window: a close
    // asked meanwhile is carried out once they are through.
    const BusyHold hold("импорта данных");
    if (ui::FileDialog* d = dialog ? dialog() : nullptr)
      ImportDataCommand(Shared(), *d, ProgramConnect(Shared().DataFolder), connect);
  });
}

}  // namespace vx::core
