// Command 14 "Удалить": the question of the clicked class, then the delete
// of the record with the rows that hang on it, in one transaction with its
// journal row and, where the panel's configuration changes, the panel's
// changed mark; the tree and the reminder follow once the rows are gone. An
// output is deleted on its own only when its panel's image cannot take it
// (library/output_slots.h); the others go with their block.
#include <QString>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "library/executive_deletes.h"
#include "library/journal.h"
#include "library/output_slots.h"
#include "library/panel_marks.h"
#include "library/part_deletes.h"
#include "library/selection_context.h"
#include "library/tree_changes.h"
#include "model/node_key.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"
#include "platform/ui/message_box.h"
#include "shell/context_actions.h"
#include "tree/cascade_delete.h"
#include "tree/tree_engine.h"

namespace vx::shell {

namespace {

namespace cls = model::cls;

core::SharedState& S() { return core::Shared(); }
vx::db::Database& Db() { return S().LocalBase; }
std::int32_t Saved(int classId, int row = model::sel::Code) { return S().SavedSelection(row, classId); }
long Count(const std::string& sql, const vx::db::Value& code) { return Db().OpenRecordset(sql, {code})[0].ToLong(); }

void Refresh(tree::RefreshKind execute, std::int32_t classId, std::int32_t record) {
  tree::RefreshTree(execute, classId, record, 1, 0, false);
}

void Cascade(int classId, std::int32_t record) {
  if (!tree::DeleteRecordCascade(classId, record))
    throw vx::db::DbError(vx::db::err::Generic, "Запись и зависящие от неё записи не удалось удалить.");
}

// The question of a class: title, text, buttons and icon; no text, no
// question.
struct Question {
  QString title, text;
  int style = 0;
};

Question AskFor(int classId) {
  const int okCancel = ui::vbOKCancel | ui::vbQuestion, yesNo = ui::vbYesNo | ui::vbQuestion;
  const QString component = QStringLiteral("Удаление компонента");
  switch (classId) {
    case cls::Site: return {component, "Вы действительно хотите удалить объект из базы данных?", okCancel};
    case cls::Panel: return {component, "Вы действительно хотите удалить прибор из базы данных?", okCancel};
    case cls::Key: return {component, "Вы действительно хотите удалить ключ?", okCancel};
    case cls::Employee:
      return {"Удаление сотрудника", "Вы действительно хотите удалить сотрудника из базы данных?", okCancel};
    case cls::Division:
      return {"Удаление подразделения", "Вы действительно хотите удалить подразделение из базы данных?", yesNo};
    case cls::Block: {
      const std::int32_t block = Saved(cls::Block);
      if (Saved(cls::Block, model::sel::Type) != 12)
        return {component, "Вы действительно хотите удалить блок вместе cо всеми его ШС из базы данных?", okCancel};
      const long n = Count("Select Count(*) from УСТРОЙСТВО where КОД_БЛОКА=?", block);
      if (n == 0)
        return {component, "Вы действительно хотите удалить блок вместе cо всеми его линиями (реле,лк) из базы данных?",
                okCancel};
      return {component,
              QStringLiteral(
                  "Вы действительно хотите удалить блок вместе cо всеми его линиями (реле,лк) и устройствами (") +
                  QString::number(n) + " шт.) из базы данных?",
              okCancel};
    }
    case cls::ReactionZone: return {"Удаление", "Вы действительно хотите удалить зону реакции из базы данных?", yesNo};
    case cls::ExecutiveDevice: {
      const long used = Count(
          "SELECT Count(*) FROM РЕАКЦИЯ WHERE КОД_ФУНКЦИИ IN (Select КОД_ФУНКЦИИ from ФУНКЦИЯ where КОД_УСТРОЙСТВА=?)",
          Saved(cls::ExecutiveDevice));
      if (used > 0)
        return {"Удаление устройства",
                "В конфигурации прибора имеются сценарии реакции на события и/или команды оператора, в которых "
                "задействовано данное устройство. Вы действительно хотите удалить устройство из базы данных?",
                ui::vbYesNo | ui::vbExclamation};
      return {"Удаление устройства", "Вы действительно хотите удалить устройство из базы данных?", yesNo};
    }
    case cls::OperatorCommand: return {"Удаление", "Вы действительно хотите удалить команду из базы данных?", yesNo};
    case cls::Output: return {component, "Вы действительно хотите удалить выход из базы данных?", okCancel};
    default: return {};
  }
}

// The rows of the panels `panels` (an SQL list of panel codes) that the
// cascade of the metadata does not reach: the links of their partitions and
// zones (whichever side of a link is theirs), zone thresholds, scenarios
// with their reactions, executive devices with their functions, readers and
// communicator channels; a row of another panel that named one of their
// partitions names none.
// `panels` selects the panels by one bound value: "?" (that panel) or a
// subquery with one "?" (a site's panels). Returns the panels whose relays
// were pointed at none, marked changed (some of them may be going too).
std::vector<std::int32_t> DeletePanelParts(const std::string& panels, std::int32_t value) {
  library::ReleaseZones("SELECT КОД_ЗОНЫ FROM ЗОНА WHERE КОД_ПРИБОРА IN (" + panels + ")", value);
  std::vector<std::int32_t> marked =
      library::ReleasePartitions("SELECT КОД_РАЗДЕЛА FROM РАЗДЕЛ WHERE КОД_ПРИБОРА IN (" + panels + ")", value);
  // The operator commands, scenarios of the panel as a whole.
  Db().Execute("DELETE * FROM РЕАКЦИЯ WHERE КОД_СИТУАЦИИ IN (SELECT КОД_СИТУАЦИИ FROM СИТУАЦИЯ WHERE КОД_ПРИБОРА IN (" +
                   panels + "))",
               {value});
  Db().Execute("DELETE * FROM СИТУАЦИЯ WHERE КОД_ПРИБОРА IN (" + panels + ")", {value});
  Db().Execute(
      "DELETE * FROM ФУНКЦИЯ WHERE КОД_УСТРОЙСТВА IN (SELECT КОД_УСТРОЙСТВА FROM УСТРОЙСТВО WHERE КОД_ПРИБОРА "
      "IN (" +
          panels + "))",
      {value});
  Db().Execute("DELETE * FROM УСТРОЙСТВО WHERE КОД_ПРИБОРА IN (" + panels + ")", {value});
  Db().Execute("DELETE * FROM СЧИТЫВАТЕЛЬ WHERE КОД_ПРИБОРА IN (" + panels + ")", {value});
  Db().Execute("DELETE * FROM КАНАЛ WHERE КОД_ПРИБОРА IN (" + panels + ")", {value});
  return marked;
}

// Tells of the changed marks an operation wrote, once it is committed: each
// panel that is still there.
void MarksCommitted(const std::vector<std::int32_t>& panels) {
  for (std::int32_t panel : panels)
    if (Count("SELECT Count(*) FROM ПРИБОР WHERE КОД_ПРИБОРА=?", panel) > 0) library::PanelChangedMarkCommitted(panel);
}

// A division's sub-divisions move to the site's top division (the first
// other division of the site without a parent); when the deleted division
// is the site's only top division, its first sub-division becomes the top
// one and takes the others. Its employees go to the same place; with no
// place at all they would be left pointing at nothing, so the delete is
// refused.
std::int32_t MoveDivisionContents(std::int32_t division) {
  vx::db::Recordset top = Db().OpenRecordset(
      "SELECT КОД_ПОДРАЗДЕЛЕНИЯ FROM ПОДРАЗДЕЛЕНИЕ WHERE КОД_ОБЪЕКТА=? AND Nz(КОД_РОДИТЕЛЯ,0)=0 AND "
      "КОД_ПОДРАЗДЕЛЕНИЯ<>? ORDER BY КОД_ПОДРАЗДЕЛЕНИЯ",
      {Saved(cls::Site), division});
  std::int32_t target = top.Eof() ? 0 : top[0].ToLong();
  if (target == 0) {
    vx::db::Recordset child = Db().OpenRecordset(
        "SELECT КОД_ПОДРАЗДЕЛЕНИЯ FROM ПОДРАЗДЕЛЕНИЕ WHERE КОД_РОДИТЕЛЯ=? ORDER BY КОД_ПОДРАЗДЕЛЕНИЯ", {division});
    if (!child.Eof()) {
      target = child[0].ToLong();
      Db().Execute("UPDATE ПОДРАЗДЕЛЕНИЕ SET КОД_РОДИТЕЛЯ=0 WHERE КОД_ПОДРАЗДЕЛЕНИЯ=?", {target});
    }
  }
  if (target == 0) {
    if (Count("SELECT Count(*) FROM ПЕРСОНАЛ WHERE КОД_ПОДРАЗДЕЛЕНИЯ=?", division) > 0)
      throw vx::db::DbError(vx::db::err::Generic,
                            "Подразделение нельзя удалить: у объекта нет другого подразделения для его сотрудников.");
    return 0;
  }
  Db().Execute("UPDATE ПОДРАЗДЕЛЕНИЕ SET КОД_РОДИТЕЛЯ=? WHERE КОД_РОДИТЕЛЯ=?", {target, division});
  Db().Execute("UPDATE ПЕРСОНАЛ SET КОД_ПОДРАЗДЕЛЕНИЯ=? WHERE КОД_ПОДРАЗДЕЛЕНИЯ=?", {target, division});
  return target;
}

// Whatever its type, a block goes with everything it carries: executive
// devices, outputs, partitions, zones and readers, and the rows that name
// them (the question promises its loops).
void DeleteBlock(std::int32_t block) {
  library::TreeChanges changes;
  const std::int32_t panel = Saved(cls::Panel);
  {
    db::Transaction t(Db());
    // The block's row is journalled last, after the rows of the devices it
    // takes with it, under the name it has before it goes.
    const library::PreparedJournalRecord journal =
        library::PrepareJournalRecord(library::JournalOperation::OfCurrentCommand, 0, 0, "");
    library::DeleteBlockParts(block, changes);
    Db().Execute("Delete * from БЛОК WHERE КОД_БЛОКА=?", {block});
    if (Saved(cls::Panel, model::sel::Type) == 17)
      Db().Execute("UPDATE ПРИБОР SET РЕЖИМ=1 WHERE КОД_ПРИБОРА=?", {panel});
    library::WriteJournalRecord(journal);
    t.Commit();
  }
  changes.refreshedPanel = 0;
  ApplyTreeChanges(changes);
  Refresh(tree::RefreshKind::Refresh, cls::Panel, panel);
  if (changes.markedPanel != 0) library::PanelChangedMarkCommitted(changes.markedPanel);
  MarksCommitted(changes.otherMarkedPanels);
}

// A reaction zone, an executive device or an operator command goes through
// the library, and the panel's changed mark is written in the same
// transaction, so a failure leaves neither; the tree and the reminder
// follow the commit. A record already gone changes nothing.
void DeleteScenarioPart(int classId, std::int32_t record, std::int32_t panel) {
  library::TreeChanges changes;
  {
    db::Transaction t(Db());
    bool deleted = false;
    switch (classId) {
      case cls::ReactionZone: deleted = library::DeleteReactionZone(record, "", changes); break;
      case cls::ExecutiveDevice: deleted = library::DeleteAppliance(record, "", changes); break;
      default: deleted = library::DeleteSituation(record, "", changes); break;
    }
    if (!deleted) return;
    library::WritePanelChangedMark(panel);
    t.Commit();
  }
  ApplyTreeChanges(changes);
  if (changes.markedPanel != 0 && changes.markedPanel != panel) library::PanelMarksChanged(changes.markedPanel);
  library::PanelChangedMarkCommitted(panel);
}

}  // namespace

void DeleteComponent() {
  core::SharedState& s = S();
  s.EditState = model::EditStateKind::StateView;
  library::CopySelectionState(s.CurrentSelection, s.SavedSelection, false);
  const int classId = s.SavedClassId;
  if (classId <= 0 || classId > s.SavedSelection.UBound()) return;
  const std::int32_t record = Saved(classId);
  const std::int32_t panel = Saved(cls::Panel);
  if (classId == cls::Block && library::IsMandatoryBlock(record)) {
    ui::MsgBox(QStringLiteral("Блок \"%1\" обязателен для прибора и удаляется только вместе с прибором.")
                   .arg(QString::fromStdString(library::BlockTypeName(record))),
               ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Удаление компонента"));
    return;
  }
  // An output goes with its block; only one its panel's image cannot take
  // is deleted on its own.
  if (classId == cls::Output && library::OutputRefusal(record).empty()) {
    ui::MsgBox(QStringLiteral("Выход удаляется только вместе со своим блоком."), ui::vbOKOnly | ui::vbExclamation,
               QStringLiteral("Удаление компонента"));
    return;
  }
  const Question q = AskFor(classId);
  if (q.text.isEmpty()) return;
  const int answer = ui::MsgBox(q.text, q.style, q.title);
  if (answer != ui::vbOK && answer != ui::vbYes) return;
  switch (classId) {
    case cls::Site:
    case cls::Panel: {
      std::vector<std::int32_t> marked;
      {
        db::Transaction t(Db());
        library::AddJournalRecord(library::JournalOperation::OfCurrentCommand, 0, 0, "");
        marked =
            DeletePanelParts(classId == cls::Site ? "SELECT КОД_ПРИБОРА FROM ПРИБОР WHERE КОД_ОБЪЕКТА=?" : "?", record);
        Cascade(classId, record);
        t.Commit();
      }
      Refresh(tree::RefreshKind::Remove, classId, record);
      MarksCommitted(marked);
      break;
    }
    case cls::Key: {
      // The key also stands under the partitions it is linked to, of its
      // panel or of others: those panels are refreshed too.
      std::vector<std::int32_t> others;
      {
        db::Transaction t(Db());
        library::AddJournalRecord(library::JournalOperation::OfCurrentCommand, 0, 0, "");
        for (db::Recordset rs = Db().OpenRecordset(
                 "SELECT DISTINCT КОД_ПРИБОРА FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА IN (SELECT КОД_РАЗДЕЛА FROM [Р-К] WHERE "
                 "КОД_КЛЮЧА=?)",
                 {record});
             !rs.Eof(); rs.MoveNext())
          if (!rs[0].IsNull() && rs[0].ToLong() != 0 && rs[0].ToLong() != panel) others.push_back(rs[0].ToLong());
        Db().Execute("Delete * from [Р-К] where КОД_КЛЮЧА=?", {record});
        Cascade(cls::Key, record);
        library::WritePanelChangedMark(panel);
        t.Commit();
      }
      Refresh(tree::RefreshKind::Refresh, cls::Panel, panel);
      library::PanelChangedMarkCommitted(panel);
      for (std::int32_t other : others) Refresh(tree::RefreshKind::Refresh, cls::Panel, other);
      break;
    }
    case cls::Employee:
    case cls::Division: {
      std::int32_t target = 0;
      std::vector<std::int32_t> marked;
      {
        db::Transaction t(Db());
        library::AddJournalRecord(library::JournalOperation::OfCurrentCommand, 0, 0, "");
        if (classId == cls::Division) target = MoveDivisionContents(record);
        if (classId == cls::Employee) marked = library::PanelsNamingOwner(record);
        Cascade(classId, record);
        for (std::int32_t panel : marked) library::WritePanelChangedMark(panel);
        t.Commit();
      }
      MarksCommitted(marked);
      if (classId == cls::Employee) {
        Refresh(tree::RefreshKind::Remove, classId, record);
      } else {
        // A division's node is keyed by its site alone, wherever it nests.
        library::TreeChanges gone;
        gone.removedNodes.push_back("P2" + model::FormatNodeCode(Saved(cls::Site)) + model::FormatNodeCode(record));
        ApplyTreeChanges(gone);
      }
      if (target != 0) Refresh(tree::RefreshKind::Refresh, cls::Site, Saved(cls::Site));
      break;
    }
    case cls::Output: {
      {
        db::Transaction t(Db());
        library::AddJournalRecord(library::JournalOperation::OfCurrentCommand, 0, 0, "");
        // No row names an output: it goes alone.
        Db().Execute("DELETE * FROM ВЫХОД WHERE КОД_ВЫХОДА=?", {record});
        library::WritePanelChangedMark(panel);
        t.Commit();
      }
      Refresh(tree::RefreshKind::Remove, cls::Output, record);
      library::PanelChangedMarkCommitted(panel);
      break;
    }
    case cls::Block: DeleteBlock(record); break;
    case cls::ReactionZone:
    case cls::ExecutiveDevice:
    case cls::OperatorCommand: DeleteScenarioPart(classId, s.CurrentSelection(model::sel::Code, classId), panel); break;
    default: break;
  }
}

}  // namespace vx::shell
