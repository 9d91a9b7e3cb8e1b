/*
 * Saves a card around its own statements. The required fields and the card's check come first,
 * then one transaction holds save, the code written into the current selection, afterSave, the
 * journal row and mark, with afterCommit run after it. A failure inside puts the selection
 * snapshot and the class's code cell back and shows the error. ApplyCard gives 0 whenever nothing
 * was committed.
 */
#include "forms/card_apply.h"

#include <QString>
#include <exception>
#include <optional>
#include <string>

#include "core/context_services.h"
#include "core/selection_state.h"
#include "core/shared_state.h"
#include "forms/buttons.h"
#include "model/codes.h"
#include "platform/db/transaction.h"
#include "platform/ui/message_box.h"

namespace vx::forms {

bool RequiredFieldsFilled(QWidget& card) {
  if (CheckRequiredFields(&card)) return true;
  ui::MsgBox(QStringLiteral("Поля зеленого цвета обязательны для заполнения!"), ui::vbOKOnly,
             QStringLiteral("Ошибка системы"));
  return false;
}

std::int32_t ApplyCard(QWidget& card, const ApplySteps& steps) {
  core::SharedState& s = core::Shared();
  if (steps.requiredFields && !RequiredFieldsFilled(card)) return 0;
  const bool isNew = s.EditState == model::EditStateKind::StateNew;
  const int classId = s.CurrentClassId;
  const std::int32_t before = s.CurrentSelection(model::sel::Code, classId);
  std::optional<core::SelectionSnapshot> selection;
  std::int32_t code = 0;
  try {
    if (steps.check && !steps.check()) return 0;
    // Taken only once check has passed, so a check that raises shows its error with the selection
    // untouched.
    selection.emplace();
    db::Transaction transaction(s.LocalBase);
    code = steps.save();
    // Returning here leaves Commit uncalled.
    if (code == 0) return 0;
    s.CurrentSelection(model::sel::Code, s.CurrentClassId) = code;
    selection->KeepCode(code);
    if (steps.afterSave) steps.afterSave(code);
    if (steps.journal)
      core::AddJournalRow(isNew ? model::JournalOperation::Created : model::JournalOperation::Changed, 0, 0,
                          std::string());
    if (steps.mark) steps.mark(code);
    transaction.Commit();
  } catch (const std::exception& e) {
    if (selection) {
      try {
        selection->Restore();
      } catch (const std::exception&) {
        // the selection stays as the save left it
      }
      // Reset even when Restore raised, since the new code was written into this cell before the
      // failure.
      s.CurrentSelection(model::sel::Code, classId) = before;  // no record was saved
    }
    ui::ShowSystemError(e);
    return 0;
  }
  if (steps.afterCommit) {
    try {
      steps.afterCommit(code);
    } catch (const std::exception&) {
      // the tree shows the record at its next refresh
    }
  }
  return code;
}

}  // namespace vx::forms
