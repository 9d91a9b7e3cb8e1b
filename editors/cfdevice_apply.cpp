// The panel card's save (CFDevice::ToApply): the record, its journal row
// and changed mark, and for a new panel everything it must have before it
// can be programmed. The database work is one transaction: a failure
// anywhere leaves neither the panel nor any of its blocks.
#include <QString>
#include <exception>

#include "core/shared_state.h"
#include "editors/cfdevice.h"
#include "editors/panel_setup.h"
#include "forms/card_parameters.h"
#include "forms/parameters.h"
#include "forms/save.h"
#include "library/journal.h"
#include "library/panel_marks.h"
#include "library/selection_context.h"
#include "model/node_key.h"
#include "platform/db/recordset.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tree_view.h"
#include "tree/tree_engine.h"

namespace vx::editors {

namespace {

namespace sel = model::sel;
namespace cls = model::cls;

std::string N(std::int64_t v) { return std::to_string(v); }

// The mode shown for parameter 1 in the parameter list; nothing without
// such a row or value.
std::optional<std::int32_t> ShownPanelMode() {
  const forms::ParameterSet& set = forms::LoadedParameters();
  const std::int16_t at = forms::FindParametrIndex(set, 1);
  if (at == 0) return std::nullopt;
  const forms::ParameterInfo& p = set.Parameters[static_cast<std::size_t>(at)];
  if (p.CurrentIndex < 1 || p.CurrentIndex >= static_cast<int>(p.Codes.size())) return std::nullopt;
  const vx::db::Value& code = p.Codes[static_cast<std::size_t>(p.CurrentIndex)];
  if (code.IsNull()) return std::nullopt;
  return code.ToLong();
}

// The selection cells of the parts a new panel gets: none is current yet.
void ForgetParts(model::SelectionArray& selection) {
  for (int c : {cls::Partition, cls::Zone, cls::Output, cls::Block, cls::ExecutiveDevice})
    for (int row : {sel::Code, sel::Type, sel::Number}) selection(row, c) = 0;
}

}  // namespace

bool CFDevice::ToApply() {
  core::SharedState& s = core::Shared();
  vx::db::Database& db = s.LocalBase;
  const bool isNew = s.EditState == model::EditStateKind::StateNew;
  const std::int32_t type = s.CurrentSelection(sel::Type, cls::Panel);
  library::CopySelectionState(s.CurrentSelection, s.SavedSelection, false);
  db.BeginTrans();
  std::int32_t panel = 0;
  try {
    panel = forms::SaveClassForm(cls::Panel);
    if (panel == 0) {
      db.Rollback();
      library::CopySelectionState(s.SavedSelection, s.CurrentSelection, true);
      return false;
    }
    s.CurrentSelection(sel::Code, s.CurrentClassId) = panel;
    s.SavedSelection(sel::Code, s.SavedClassId) = panel;
    library::AddJournalRecord(isNew ? model::cmd::Add : model::cmd::Edit, 0, 0, std::string());
    db.Execute("UPDATE ПРИБОР SET ЗАПИСЬ=1 WHERE КОД_ПРИБОРА=" + N(panel));
    if (type == 11) {
      // The panel mode is the value shown for parameter 1, not its
      // position in the list.
      if (const auto mode = ShownPanelMode()) {
        RegimeDevice = static_cast<std::uint8_t>(*mode);
        db.Execute("UPDATE ПРИБОР SET РЕЖИМ=" + N(RegimeDevice) + " WHERE КОД_ПРИБОРА=" + N(panel));
      }
      if (isNew)
        db.Execute("UPDATE ПРИБОР SET РАСПИСАНИЕ=? WHERE КОД_ПРИБОРА=" + N(panel),
                   {vx::db::Value(vx::db::Bytes(kScheduleSize, 0))});
    }
    library::CopySelectionState(s.SavedSelection, s.CurrentSelection, true);
    if (isNew) {
      ForgetParts(s.CurrentSelection);
      CreateMandatoryBlocks(panel, type, {CountBlock, CountBlockRelay});
      if (type == 10)
        db.Execute("Update БЛОК set ВЕРСИЯ=" + N(BIUVersion) + " where КОД_ТБ=9 and КОД_ПРИБОРА=" + N(panel));
      library::CopySelectionState(s.SavedSelection, s.CurrentSelection, true);
      SetDefaultZones(panel, type);
      library::GeneratePanelIdentifier(panel);
      forms::LoadClassParametrs(cls::Panel, 0);
      db.Execute("UPDATE ПРИБОР SET ВЕРСИЯ=" + N(DevVer) + " WHERE КОД_ПРИБОРА=" + N(panel));
      library::CopySelectionState(s.SavedSelection, s.CurrentSelection, true);
    }
    db.CommitTrans();
  } catch (const std::exception& e) {
    db.Rollback();
    library::CopySelectionState(s.SavedSelection, s.CurrentSelection, true);
    if (isNew) s.CurrentSelection(sel::Code, cls::Panel) = 0;
    ui::MsgBox(QString::fromUtf8(e.what()), ui::vbCritical, QStringLiteral("Ошибка системы"));
    return false;
  }
  // The tree follows the saved panel; a failure there leaves the save done.
  try {
    if (isNew) {
      tree::RefreshTree(1, cls::Panel, panel, 1, 0, false);
      const std::string key = "B2" + model::FormatNodeCode(s.CurrentSelection(sel::Code, cls::Site)) +
                              model::FormatNodeCode(panel);
      if (ui::KeyedTreeView* t = tree::FindTreeControl(1))
        if (ui::TreeNode* node = t->Node(QString::fromStdString(key))) node->SetSelected(true);
    } else {
      tree::RefreshTree(2, cls::Panel, panel, 1, 1, false);
    }
  } catch (const std::exception&) {
  }
  library::CopySelectionState(s.SavedSelection, s.CurrentSelection, true);
  library::MarkPanelChanged(panel);
  return true;
}

}  // namespace vx::editors
