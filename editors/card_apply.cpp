#include "editors/card_apply.h"

#include <QString>
#include <exception>

#include "core/shared_state.h"
#include "library/journal.h"
#include "library/selection_context.h"
#include "platform/ui/message_box.h"
#include "tree/tree_engine.h"

namespace vx::editors {

std::int32_t ApplyCard(int classId, const CardSave& steps) {
  core::SharedState& s = core::Shared();
  const bool isNew = s.EditState == model::EditStateKind::StateNew;
  library::CopySelectionState(s.CurrentSelection, s.SavedSelection, false);
  vx::db::Database& db = s.LocalBase;
  db.BeginTrans();
  std::int32_t code = 0;
  try {
    code = steps.save();
    if (code == 0) {
      db.Rollback();
      return 0;
    }
    s.CurrentSelection(model::sel::Code, s.CurrentClassId) = code;
    s.SavedSelection(model::sel::Code, s.SavedClassId) = code;
    if (steps.afterSave) steps.afterSave(code);
    library::AddJournalRecord(isNew ? model::cmd::Add : model::cmd::Edit, 0, 0, std::string());
    db.CommitTrans();
  } catch (const std::exception& e) {
    db.Rollback();
    library::CopySelectionState(s.SavedSelection, s.CurrentSelection, true);
    ui::MsgBox(QString::fromUtf8(e.what()), ui::vbCritical, QStringLiteral("Ошибка системы"));
    return 0;
  }
  // The tree follows the saved record; a failure there leaves the save done.
  try {
    tree::RefreshTree(2, classId, code, 1, isNew ? 0 : 1, false);
  } catch (const std::exception&) {
  }
  library::CopySelectionState(s.SavedSelection, s.CurrentSelection, true);
  return code;
}

}  // namespace vx::editors
