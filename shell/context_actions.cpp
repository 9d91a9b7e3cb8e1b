// The context menu's commands that go through the configuration library:
// divisions, reaction zones, executive devices, panel copy, key blocking
// and the zone settings copy. The deletes are in context_deletes.cpp.
#include "shell/context_actions.h"

#include <QWidget>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/progress_window.h"
#include "core/shared_state.h"
#include "forms/card_registry.h"
#include "library/copy_panel.h"
#include "library/executive_create.h"
#include "library/journal.h"
#include "library/panel_marks.h"
#include "library/tree_changes.h"
#include "library/window_lock.h"
#include "model/node_key.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"
#include "platform/ui/cursor.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/window_registry.h"
#include "shell/freference.h"
#include "shell/fsetting.h"
#include "tree/fsubtree.h"
#include "tree/tree_engine.h"

namespace vx::shell {

namespace {

namespace cls = model::cls;
using model::EditStateKind;

core::SharedState& S() { return core::Shared(); }
vx::db::Database& Db() { return S().LocalBase; }
std::int32_t Sel(int classId, int row = model::sel::Code) { return S().CurrentSelection(row, classId); }
std::string Code(std::int64_t v) { return model::FormatNodeCode(v); }

void Refresh(tree::RefreshKind execute, std::int32_t classId, std::int32_t record) {
  tree::RefreshTree(execute, classId, record, 1, 0, false);
}

void EnableTreeWindow() {
  const QString name = S().TreeForm.isEmpty() ? QStringLiteral("FTree") : S().TreeForm;
  if (QWidget* w = ui::FindForm(name)) ui::SetWindowEnabled(w, true);
}

// Opens the card SelectCardForm chose; false when there is none.
bool ShowChosenCard() {
  if (forms::SelectedCardName().isEmpty()) return false;
  QWidget* card = forms::LoadSelectedCard();
  if (!card) return false;
  ui::WindowFrame(card)->show();
  ui::WindowFrame(card)->raise();
  return true;
}

// ------------------------------------------------------------- divisions

bool AddDivision() {
  if (!Dialogs().AskDivisionName) return false;
  const library::MainWindowHold lock = library::HoldMainWindow();
  S().EditState = EditStateKind::StateNew;
  const std::optional<QString> name = Dialogs().AskDivisionName(QString());
  if (name && name->trimmed().isEmpty()) ui::MsgBox(QString::fromUtf8(kEmptyDivisionName), ui::vbCritical);
  if (!name || name->trimmed().isEmpty()) {
    S().EditState = EditStateKind::StateView;
    return true;
  }
  const std::int32_t site = Sel(cls::Site);
  db::Transaction t(Db());
  Db().Execute("INSERT INTO ПОДРАЗДЕЛЕНИЕ(КОД_ОБЪЕКТА,КОД_РОДИТЕЛЯ,НАИМЕНОВАНИЕ) VALUES(?,?,?)",
               {site, Sel(cls::Division), name->toStdString()});
  const std::int32_t division =
      Db().OpenRecordset("SELECT MAX(КОД_ПОДРАЗДЕЛЕНИЯ) FROM ПОДРАЗДЕЛЕНИЕ WHERE КОД_ОБЪЕКТА=?", {site})[0].ToLong();
  S().CurrentSelection(model::sel::Code, cls::Division) = division;
  library::AddJournalRecord(library::JournalOperation::OfCurrentCommand, 0, 0, "");
  t.Commit();
  Refresh(tree::RefreshKind::Insert, cls::Division, division);
  tree::SelectCurrentNode();
  return true;
}

bool RenameDivision() {
  if (!Dialogs().AskDivisionName) return false;
  const library::MainWindowHold lock = library::HoldMainWindow();
  S().EditState = EditStateKind::StateEdit;
  ui::KeyedTreeView* view = tree::FindTreeControl(1);
  const ui::TreeNode* node = view ? view->SelectedNode() : nullptr;
  const std::optional<QString> name = Dialogs().AskDivisionName(node ? node->Text() : QString());
  if (name && name->trimmed().isEmpty()) ui::MsgBox(QString::fromUtf8(kEmptyDivisionName), ui::vbCritical);
  if (!name || name->trimmed().isEmpty()) {
    S().EditState = EditStateKind::StateView;
    return true;
  }
  const std::int32_t division = Sel(cls::Division);
  db::Transaction t(Db());
  Db().Execute("UPDATE ПОДРАЗДЕЛЕНИЕ SET НАИМЕНОВАНИЕ=? WHERE КОД_ПОДРАЗДЕЛЕНИЯ=?", {name->toStdString(), division});
  library::AddJournalRecord(library::JournalOperation::OfCurrentCommand, 0, 0, "");
  t.Commit();
  Refresh(tree::RefreshKind::Refresh, cls::Division, division);
  EnableTreeWindow();
  return true;
}

// ------------------------------------------------- reaction zones, devices

bool AddReactionZone() {
  const library::MainWindowHold lock = library::HoldMainWindow();
  S().EditState = EditStateKind::StateNew;
  const std::int32_t type = Sel(cls::ScenarioType), panel = Sel(cls::Panel), site = Sel(cls::Site);
  const std::int32_t zone = library::CreateReactionZone(type, panel, 0);
  if (zone == 0) {
    // Say why: no device type serves the task, or its numbers are all taken.
    const bool served = !Db().OpenRecordset("Select * from ПРИМЕНЯЕМОСТЬ where КОД_ТИПА_РАЗДЕЛА=?", {type}).Eof();
    ui::MsgBox(served ? QStringLiteral("Зона реакции не создана: свободного номера зоны этого типа нет.")
                      : QStringLiteral("Зона реакции не создана: ни один тип устройств не обслуживает эту задачу."),
               ui::vbExclamation);
    S().EditState = EditStateKind::StateView;
    return true;
  }
  // The creation marked the panel with the zone; the command tells of the
  // mark and reminds as well.
  library::PanelChangedMarkCommitted(panel);
  Refresh(tree::RefreshKind::Refresh, cls::Panel, panel);
  SelectTreeNode(QString::fromStdString("Y2" + Code(site) + Code(panel) + Code(type) + Code(zone)));
  S().CurrentClassId = cls::ReactionZone;
  S().CurrentSelection(model::sel::Code, cls::ReactionZone) = zone;
  S().CurrentSelection(model::sel::Type, cls::ReactionZone) = type;
  forms::SelectCardForm();
  S().EditState = EditStateKind::StateEdit;
  if (!ShowChosenCard()) S().EditState = EditStateKind::StateView;
  return true;
}

bool AddAppliance() {
  if (!Dialogs().ChooseApplianceType) return false;
  library::MainWindowHold lock = library::HoldMainWindow();
  S().EditState = EditStateKind::StateNew;
  const std::int32_t block = Sel(cls::Block), panel = Sel(cls::Panel), site = Sel(cls::Site);
  const std::int32_t type = Dialogs().ChooseApplianceType(block);
  if (type <= 0) {
    S().CurrentSelection(model::sel::Type, cls::ExecutiveDevice) = 0;
    S().EditState = EditStateKind::StateView;
    return true;
  }
  S().CurrentClassId = cls::ExecutiveDevice;
  const std::int32_t device = library::CreateAppliance(type, block);
  if (device == 0) {
    ui::MsgBox(QString::fromUtf8(kApplianceNotAdded), ui::vbExclamation);
    S().CurrentClassId = cls::Block;
    S().EditState = EditStateKind::StateView;
    return true;
  }
  // The creation marked the panel with the device; the command tells of the
  // mark and reminds as well.
  library::PanelChangedMarkCommitted(panel);
  Refresh(tree::RefreshKind::Refresh, cls::Panel, panel);
  SelectTreeNode(QString::fromStdString("N2" + Code(site) + Code(panel) + Code(block) + Code(device)));
  forms::SelectCardForm();
  lock.Release();
  if (!ShowChosenCard()) S().EditState = EditStateKind::StateView;
  return true;
}

// ------------------------------------------------------------ panel copy

bool CopyPanelCommand() {
  const std::int32_t site = Sel(cls::Site);
  core::ProgressWindow progress;
  std::int32_t panel = 0;
  try {
    panel = library::CopyPanel(Sel(cls::Panel), progress);
  } catch (const std::exception& e) {
    ShowCommandError(e, QString::fromUtf8(library::kCopyFailed));
    return true;
  }
  if (panel == 0) return true;
  Refresh(tree::RefreshKind::Insert, cls::Panel, panel);
  SelectTreeNode(QString::fromStdString("B2" + Code(site) + Code(panel)));
  return true;
}

// ----------------------------------------------------------- key blocking

struct BlockQuestion {
  int command, classId;
  const char* title;
  const char* question;
};
constexpr BlockQuestion kBlockQuestions[] = {
    {model::cmd::Block, cls::Key, "Блокирование ключа", "Вы действительно хотите заблокировать ключ?"},
    {model::cmd::Block, cls::Employee, "Блокировка ключей",
     "Вы действительно хотите заблокировать все ключи сотрудника?"},
    {model::cmd::Unblock, cls::Key, "Разблокирование ключа", "Вы действительно хотите разблокировать ключ?"},
    {model::cmd::Unblock, cls::Employee, "Блокировка ключей",
     "Вы действительно хотите разблокировать все ключи сотрудника?"},
};

// Which keys the command changes: the key itself, or every key of the
// employee (the record's code bound).
std::string KeysWhere(int classId) { return classId == cls::Key ? " WHERE КОД_КЛЮЧА=?" : " WHERE КОД_ПЕРСОНАЛА=?"; }

// The panel of each key the command changes (0: none).
std::vector<std::int32_t> KeyPanels(int classId) {
  std::vector<std::int32_t> panels;
  for (vx::db::Recordset rs = Db().OpenRecordset("SELECT КОД_ПРИБОРА FROM КЛЮЧИ" + KeysWhere(classId), {Sel(classId)});
       !rs.Eof(); rs.MoveNext())
    panels.push_back(rs[0].IsNull() ? 0 : rs[0].ToLong());
  return panels;
}

// The panels under which the command's keys have nodes, in code order:
// each key's own panel (its key group) and the panels of the partitions
// and access points the key is linked to.
std::vector<std::int32_t> PanelsShowingKeys(int classId, const std::vector<std::int32_t>& keyPanels) {
  std::set<std::int32_t> panels(keyPanels.begin(), keyPanels.end());
  for (vx::db::Recordset rs = Db().OpenRecordset(
           "SELECT DISTINCT КОД_ПРИБОРА FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА IN (SELECT КОД_РАЗДЕЛА FROM [Р-К] WHERE "
           "КОД_КЛЮЧА IN (SELECT КОД_КЛЮЧА FROM КЛЮЧИ" +
               KeysWhere(classId) + "))",
           {Sel(classId)});
       !rs.Eof(); rs.MoveNext())
    if (!rs[0].IsNull()) panels.insert(rs[0].ToLong());
  panels.erase(0);
  return {panels.begin(), panels.end()};
}

bool BlockKeys(int command) {
  const int classId = S().CurrentClassId;
  const BlockQuestion* q = nullptr;
  for (const BlockQuestion& b : kBlockQuestions)
    if (b.command == command && b.classId == classId) q = &b;
  if (!q) return false;
  if (ui::MsgBox(QString::fromUtf8(q->question), ui::vbOKCancel | ui::vbQuestion, QString::fromUtf8(q->title)) !=
      ui::vbOK)
    return true;
  const bool blocked = command == model::cmd::Block;
  ui::HourglassCursor hourglass;
  // The keys change by one statement; each has its journal row, which names
  // the command's record (the same row for every key, read once and written
  // by one statement). Every panel
  // that holds one of the keys is marked once, in the keys' transaction;
  // after the commit the panels where the keys show are refreshed, and each
  // marked one is told of and reminded of once, after its refresh (the
  // listener's refresh of it then finds it in line).
  std::vector<std::int32_t> panels;
  std::vector<std::int32_t> shown;
  {
    db::Transaction t(Db());
    const std::vector<std::int32_t> keys = KeyPanels(classId);
    if (!keys.empty()) {
      shown = PanelsShowingKeys(classId, keys);
      Db().Execute("UPDATE КЛЮЧИ SET БЛОКИРОВКА=?" + KeysWhere(classId), {vx::db::Value(blocked), Sel(classId)});
      library::WriteJournalRecords(library::PrepareJournalRecord(library::JournalOperation::OfCurrentCommand, 0, 0, ""),
                                   "FROM КЛЮЧИ" + KeysWhere(classId), {Sel(classId)});
      for (const std::int32_t panel : keys) {
        if (panel == 0 || std::find(panels.begin(), panels.end(), panel) != panels.end()) continue;
        library::WritePanelChangedMark(panel);
        panels.push_back(panel);
      }
    }
    t.Commit();
  }
  for (std::int32_t panel : shown) {
    Refresh(tree::RefreshKind::Refresh, cls::Panel, panel);
    if (std::find(panels.begin(), panels.end(), panel) != panels.end()) library::PanelChangedMarkCommitted(panel);
  }
  return true;
}

}  // namespace

ContextDialogs& Dialogs() {
  static ContextDialogs dialogs;
  return dialogs;
}

void ApplyTreeChanges(const library::TreeChanges& changes) {
  ui::KeyedTreeView* view = tree::FindTreeControl(1);
  if (!view) return;
  tree::State().CurrentTree = view;
  S().CurrentTreeIndex = 1;
  for (const std::string& key : changes.removedNodes) tree::RemoveTreeNode(key);
  if (changes.refreshedPanel != 0)
    tree::RefreshTree(tree::RefreshKind::Refresh, cls::Panel, changes.refreshedPanel, 1, 3, false);
}

void SelectTreeNode(const QString& key) {
  ui::KeyedTreeView* view = tree::FindTreeControl(1);
  ui::TreeNode* node = view ? view->Find(key) : nullptr;
  if (!node) return;
  node->EnsureVisible();
  view->SetSelectedNode(node);
}

void ShowCommandError(const std::exception& e, const QString& context) {
  const QString what = QString::fromUtf8(e.what());
  ui::MsgBox(context.isEmpty() ? what : context + "\n" + what, ui::vbCritical);
}

void RegisterDispatchWindows(core::CommandRegistry& commands) {
  tree::RegisterSubTreeForm();
  InstallChoiceDialogs();
  RegisterSettingCommands(commands);
  RegisterReferenceCommands(commands);
}

bool RunContextAction(int index) {
  const int classId = S().CurrentClassId;
  switch (index) {
    case model::cmd::Add:
      if (classId == cls::Division) return AddDivision();
      if (classId == cls::ReactionZone) return AddReactionZone();
      return false;
    case model::cmd::AddSecond: return classId == cls::Block && AddAppliance();
    case model::cmd::Edit: return classId == cls::Division && RenameDivision();
    case model::cmd::Copy: return classId == cls::Panel && CopyPanelCommand();
    case model::cmd::Block:
    case model::cmd::Unblock: return BlockKeys(index);
    case model::cmd::Delete:
      if (classId == cls::Partition) return false;  // the partition editors' own delete
      DeleteComponent();
      return true;
    case model::cmd::ZoneCopyOrFindLog:
      if (classId != cls::Zone) return false;
      tree::OpenZoneSettingsCopy();
      return true;
    default: return false;
  }
}

}  // namespace vx::shell
