#include "keys/key_commands.h"

#include <exception>

#include "core/shared_state.h"
#include "keys/fkeynew.h"
#include "keys/passwords.h"
#include "keys/reader_frames.h"
#include "library/key_input.h"
#include "library/panel_export.h"
#include "model/codes.h"
#include "model/commands.h"
#include "platform/db/recordset.h"
#include "platform/ui/message_box.h"
#include "tree/fsubtree.h"

namespace vx::keys {

bool ShowKeyHolders(const std::string& identifier) {
  if (identifier.empty()) return false;
  db::Database& db = core::Shared().LocalBase;
  if (BindKeyIdentifier(db, identifier) == 0) return false;
  if (!library::OpenKeySearch(identifier)) tree::OpenKeySearch(QString::fromStdString(identifier));
  return true;
}

void FindKey() {
  library::KeyIdentifier().clear();
  if (!library::OpenKeyInput(1)) return;
  const std::string identifier = library::KeyIdentifier();
  try {
    ShowKeyHolders(identifier);
  } catch (const std::exception& e) {
    ui::MsgBox(QString::fromUtf8(e.what()));
  }
}

namespace {

// "в ключ": the selected panel's image for its type onto a Touch Memory key.
void ExportToKey(bool merkanMenu) {
  const int type = core::Shared().CurrentSelection(model::sel::Type, model::cls::Panel);
  const int commandNum = merkanMenu && type == 17 ? 0 : library::ExportCommandForPanelType(type, library::ExportToKey);
  if (commandNum == 0) return;
  core::Shared().CurrentCommand = model::cmd::Export;
  library::ExportPanelParameters(commandNum, library::ExportToKey);
}

}  // namespace

void RegisterKeyCommands(core::CommandRegistry& commands) {
  commands.Register(model::command::Find(7), [] { FindKey(); });
  commands.Register(model::command::ExportToKey, [] { ExportToKey(false); });
  commands.Register(model::command::ProgramMerkanToKey, [] { ExportToKey(true); });
  // The export driver's target 0 is the key window in its writing regime.
  library::SetKeyImageTransfer([] { WritePanelImageToKey(); });
}

}  // namespace vx::keys
