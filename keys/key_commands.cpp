#include "keys/key_commands.h"

#include <exception>

#include "core/shared_state.h"
#include "keys/passwords.h"
#include "keys/reader_frames.h"
#include "library/key_input.h"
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

void RegisterKeyCommands(core::CommandRegistry& commands) { commands.Register(model::command::Find(7), [] { FindKey(); }); }

}  // namespace vx::keys
