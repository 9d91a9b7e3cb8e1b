/*
 * Holds what the two scenario cards share: the list of a scenario's reactions, a run of the
 * value-entry dialog over a scenario, the delete of the chosen reaction, and the storing of an
 * edit together with the panel's changed mark. Every immediate write here goes through
 * StoreMarkingPanel, which commits the edit and the mark together, tells the panel's node, and
 * records the panel in UnremindedPanel. RemindOfStoredEdits later takes that record once, and
 * StoredEditsReminded clears it when a save has already reminded the user.
 */
#include "scenarios/scenario_card.h"

#include <exception>
#include <utility>

#include "core/shared_state.h"
#include "forms/card_frame.h"
#include "forms/controls.h"
#include "library/faddscript.h"
#include "library/panel_marks.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"
#include "scenarios/scenario_model.h"

namespace vx::scenarios {

namespace {

// The panel whose edits, stored at once, no reminder has followed yet (0:
// none). The cards work on one panel at a time.
std::int32_t& UnremindedPanel() {
  // One value for the whole program, not one per card; a later StoreMarkingPanel on another panel
  // replaces it, so only the latest panel gets the reminder.
  static std::int32_t panel = 0;
  return panel;
}

}  // namespace

QString RtfText(const QString& text) {
  QString out;
  out.reserve(text.size());
  // Each backslash or brace gets a backslash before it, so "a{b}" becomes "a\{b\}"; every other
  // character passes unchanged.
  for (QChar c : text) {
    if (c == u'\\' || c == u'{' || c == u'}') out += u'\\';
    out += c;
  }
  return out;
}

void FillReactionList(ui::ListView* list, std::int32_t scenario) {
  const core::SharedState& s = core::Shared();
  // The fifth column has width 0 and carries КОД_РЕАКЦИИ, which DeleteChosenReaction reads back as
  // sub-item 4.
  forms::ResetList(list, {{"№", 6}, {"Функция", 31}, {"Команда", 44}, {"Задержка", 15}, {"", 0}});
  forms::SetBackColor(list, s.EditState == model::EditStateKind::StateView ? s.ReadOnlyColor : s.OptionalColor);
  // Columns and colour are set before this return, so scenario 0 still leaves an empty list with
  // its headers.
  if (scenario == 0) return;
  int n = 0;
  for (db::Recordset rs = Db().OpenRecordset(ReactionListSql(scenario)); !rs.Eof(); rs.MoveNext()) {
    auto text = [&](const char* field) {
      const db::Value v = rs[field];
      return v.IsNull() ? QString() : QString::fromStdString(v.ToText());
    };
    // Rows are numbered 1, 2, 3 in the query's order (delay, then device number), not by the
    // reaction key.
    ui::ListItem* item = list->AddItem(QString::number(++n));
    item->SetSubItem(1, text("Функция"));
    item->SetSubItem(2, text("Команда"));
    // A null delay counts as 0 and so shows as "Нет".
    item->SetSubItem(3, QString::fromStdString(DelayText(rs["ЗАДЕРЖКА"].IsNull() ? 0 : rs["ЗАДЕРЖКА"].ToLong())));
    item->setTextAlignment(3, Qt::AlignCenter);
    item->SetSubItem(4, text("КОД_РЕАКЦИИ"));
  }
}

bool RunValueEntry(int regime, std::int32_t scenario, std::int32_t reaction) {
  // The dialog reads its mode and codes from these static fields, so they must be set before the
  // form loads.
  library::FAddScript::FRegime = regime;
  library::FAddScript::IDSituation = scenario;
  library::FAddScript::IDReaction = reaction;
  bool stored = false;
  try {
    ui::ShowModal(ui::LoadForm<library::FAddScript>());
    stored = library::FAddScript::Ok;
  } catch (...) {
    ui::UnloadForm(QString::fromUtf8(library::FAddScript::kFormName));
    throw;
  }
  ui::UnloadForm(QString::fromUtf8(library::FAddScript::kFormName));
  return stored;
}

bool DeleteChosenReaction(ui::ListView* list) {
  ui::ListItem* item = list->SelectedItem();
  // No selection counts as success: nothing is asked and nothing is deleted.
  if (!item) return true;
  if (ui::MsgBox(QStringLiteral("Вы действительно хотите удалить действие?"), ui::vbOKCancel | ui::vbQuestion,
                 QStringLiteral("Удаление действия")) != ui::vbOK)
    return false;
  const std::int32_t reaction = item->SubItem(4).toInt();
  try {
    // If the delete raises, the exception leaves StoreMarkingPanel before its last two steps, so
    // the node is not told and UnremindedPanel keeps its value.
    StoreMarkingPanel(Cell(sel::Code, cls::Panel),
                      [&] { Db().Execute("Delete * from РЕАКЦИЯ where КОД_РЕАКЦИИ=?", {reaction}); });
  } catch (const std::exception& e) {
    ui::ShowSystemError(e);
    return false;
  }
  return true;
}

void StoreMarkingPanel(std::int32_t panel, const std::function<void()>& write) {
  db::InTransaction(Db(), [&] {
    write();
    library::WritePanelChangedMark(panel);
  });
  // This runs only after the transaction returns, so the node is not told of a mark that was
  // rolled back.
  library::PanelMarksChanged(panel);
  UnremindedPanel() = panel;
}

void StoredEditsReminded() { UnremindedPanel() = 0; }

void RemindOfStoredEdits() {
  // The reminder alone: the marks are written and told already.
  if (const std::int32_t panel = std::exchange(UnremindedPanel(), 0); panel != 0)
    library::PanelChangedMarkCommitted(panel, false);
}

}  // namespace vx::scenarios
