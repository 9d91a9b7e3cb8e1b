// The panel card's save (CFDevice::ToApply): the record, its journal row
// and changed mark, and for a new panel everything it must have before it
// can be programmed. The database work is one transaction: a failure
// anywhere leaves neither the panel nor any of its blocks.
#include <QString>
#include <exception>

#include "core/shared_state.h"
#include "editors/cfdevice.h"
#include "editors/panel_setup.h"
#include "forms/card_apply.h"
#include "forms/card_parameters.h"
#include "forms/parameters.h"
#include "forms/save.h"
#include "library/journal.h"
#include "library/panel_marks.h"
#include "library/selection_context.h"
#include "model/node_key.h"
#include "model/schedule_layout.h"
#include "platform/db/recordset.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tree_view.h"
#include "tree/tree_engine.h"

namespace vx::editors {

namespace {

namespace sel = model::sel;
namespace cls = model::cls;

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
  bool marked = false;
  const std::int32_t panel = forms::ApplyCard(
      *this, {
                 .save = [] { return forms::SaveClassForm(cls::Panel); },
                 .afterSave =
                     [&](std::int32_t code) {
                       library::WritePanelChangedFlag(code);
                       if (type == 11) {
                         // The panel mode is the value shown for parameter 1, not its
                         // position in the list.
                         if (const auto mode = ShownPanelMode()) {
                           RegimeDevice = static_cast<std::uint8_t>(*mode);
                           db.Execute("UPDATE ПРИБОР SET РЕЖИМ=? WHERE КОД_ПРИБОРА=?", {RegimeDevice, code});
                         }
                         if (isNew)
                           db.Execute("UPDATE ПРИБОР SET РАСПИСАНИЕ=? WHERE КОД_ПРИБОРА=?",
                                      {vx::db::Value(model::EmptyScheduleImage()), code});
                       }
                       if (!isNew) return;
                       // The parts a new panel gets are made with none of them current.
                       library::CopySelectionState(s.SavedSelection, s.CurrentSelection, true);
                       ForgetParts(s.CurrentSelection);
                       CreateMandatoryBlocks(code, type, {CountBlock, CountBlockRelay});
                       if (type == 10)
                         db.Execute("Update БЛОК set ВЕРСИЯ=? where КОД_ТБ=9 and КОД_ПРИБОРА=?", {BIUVersion, code});
                       library::CopySelectionState(s.SavedSelection, s.CurrentSelection, true);
                       SetDefaultZones(code, type);
                       library::GeneratePanelIdentifier(code);
                       forms::LoadClassParametrs(cls::Panel, 0);
                       db.Execute("UPDATE ПРИБОР SET ВЕРСИЯ=? WHERE КОД_ПРИБОРА=?", {DevVer, code});
                       library::CopySelectionState(s.SavedSelection, s.CurrentSelection, true);
                     },
                 // A new panel has never been programmed: it is marked changed.
                 .mark =
                     [&](std::int32_t code) {
                       if (isNew) library::WritePanelChangedMark(code);
                       marked = isNew || library::WritePanelChangedMarkOfSave(code);
                     },
                 .afterCommit =
                     [&](std::int32_t code) {
                       // The tree follows the saved panel.
                       if (!isNew) {
                         tree::RefreshTree(tree::RefreshKind::Refresh, cls::Panel, code, 1, 1, false);
                         return;
                       }
                       tree::RefreshTree(tree::RefreshKind::Insert, cls::Panel, code, 1, 0, false);
                       const std::string key = "B2" + model::FormatNodeCode(s.CurrentSelection(sel::Code, cls::Site)) +
                                               model::FormatNodeCode(code);
                       if (ui::KeyedTreeView* t = tree::FindTreeControl(1))
                         if (ui::TreeNode* node = t->Node(QString::fromStdString(key))) node->SetSelected(true);
                     },
             });
  if (panel == 0) return false;
  library::PanelChangedMarkCommitted(panel, marked);
  return true;
}

}  // namespace vx::editors
