#include "keys/key_commands.h"

#include <exception>

#include "core/shared_state.h"
#include "keys/fkeynew.h"
#include "keys/passwords.h"
#include "keys/reader_frames.h"
#include "library/exchange_claim.h"
#include "library/key_input.h"
#include "library/panel_export.h"
#include "library/window_lock.h"
#include "model/codes.h"
#include "model/commands.h"
#include "platform/db/recordset.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"
#include "tree/fsubtree.h"

namespace vx::keys {

bool ShowKeyHolders(const std::string& identifier) {
  if (identifier.empty()) return false;
  db::Database& db = core::Shared().LocalBase;
  BindKeyIdentifier(db, identifier);
  // A key that no record holds still gets its (empty) search window: the
  // user sees that it was read and found nowhere.
  core::Shared().EditState = model::EditStateKind::StateView;
  if (!library::OpenKeySearch(identifier)) tree::OpenKeySearch(QString::fromStdString(identifier));
  return true;
}

void FindKey() {
  // The key is read from a reader: while another exchange runs the search
  // is refused before any window is closed for it.
  if (library::ExchangeUnderWay()) {
    library::RefuseExchange();
    return;
  }
  try {
    library::CloseChildForms();
    ui::UnloadForm(QStringLiteral("FFind"));
    ui::UnloadForm(QStringLiteral("FSubTree"));
  } catch (const std::exception&) {
    // the search goes on with the windows as they are
  }
  core::Shared().CurrentClassId = model::cls::Key;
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
