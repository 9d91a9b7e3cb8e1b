// The device-type reference book's panes: the type, function and state
// panes, their lists of line actions, conditions, automatic reactions, tasks
// and instances, and the handlers that edit them through the value-entry
// dialog.
#include "devices/fappliancetype.h"
#include "devices/fappliancetype_parts.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include "core/command_registry.h"
#include "core/shared_state.h"
#include "devices/type_model.h"
#include "library/faddscript.h"
#include "library/window_lock.h"
#include "platform/db/recordset.h"
#include "platform/ui/help.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/redraw.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/twips.h"
#include "platform/ui/up_down.h"

namespace vx::devices {

using namespace book;

// ---- The panes

void FApplianceType::ShowPane(QTabWidget* pane) {
  // The pane is placed at the right of the tree, 7400 twips from the left edge. raise puts it
  // above the other two panes, and hiding Image1 uncovers it.
  pane->move(ui::TwipsToPoint(7400, 0));
  pane->setVisible(true);
  pane->raise();
  Image1->setVisible(false);
}

void FApplianceType::LoadTypePane() {
  ShowPane(FrDevice);
  // When no row matches IDDevice, the name, limit and timeout fields keep what they last held. The
  // task and instance lists are rebuilt for IDDevice all the same.
  vx::db::Recordset rs = Db().OpenRecordset("Select * from ТИП_УСТРОЙСТВА where КОД_ТИПА_УСТРОЙСТВА=?", {IDDevice});
  if (!rs.Eof()) {
    TBDName->setText(Text(rs["НАИМЕНОВАНИЕ"]));
    UDLimit->setValue(Long(rs["ЛИМИТ"]));
    UDTimeout->setValue(Long(rs["ТАЙМАУТ"]));
  }
  FrDevice->setCurrentIndex(0);
  // LoadTaskList reads Regime, so in view mode only the tasks tied to the type are listed, while
  // in new or edit mode every task is listed.
  LoadTaskList();
  LoadInstanceList();
}

void FApplianceType::LoadFunctionPane() {
  ShowPane(FrFunction);
  vx::db::Recordset rs = Db().OpenRecordset("Select * from ТИП_ФУНКЦИИ where КОД_ТИПА_ФУНКЦИИ=?", {IDFunction});
  // With no function row, the default-state combo is still refilled: it holds "Не указано" plus
  // any states of IDFunction, with index 0 chosen. The name and check boxes keep their earlier
  // values.
  if (rs.Eof()) {
    FillDefaultStateCombo(0);
    return;
  }
  TBFName->setText(Text(rs["НАИМЕНОВАНИЕ"]));
  ChAutomatica->setChecked(Long(rs["АВТОМАТИКА"]) == 1);
  // УПРАВЛЕНИЕ is read as bits: bit 1 goes to ChManage and bit 2 to the hidden ChManagePCN, so a
  // stored 3 checks both and a stored 2 checks only ChManagePCN.
  const std::int32_t control = Long(rs["УПРАВЛЕНИЕ"]);
  ChManage->setChecked((control & 1) != 0);
  ChManagePCN->setChecked((control & 2) != 0);
  FillDefaultStateCombo(Long(rs["НОРМАЛЬНОЕ_СОСТОЯНИЕ"]));
}

// Rebuilds CBDefault as "Не указано" with data 0, then the states of IDFunction in key order, each
// carrying its key as item data. The item whose key equals `key` is selected, otherwise the first.
// Example: states 12 and 15 with key 15 give three items and index 2; a key of 0, or one not among
// the states, leaves "Не указано".
void FApplianceType::FillDefaultStateCombo(std::int32_t key) {
  CBDefault->clear();
  CBDefault->addItem(QStringLiteral("Не указано"), 0);
  int chosen = 0;
  vx::db::Recordset rs = Db().OpenRecordset(
      " Select *  From ТИП_СОСТОЯНИЯ  Where КОД_ТИПА_ФУНКЦИИ=? Order By КОД_ТИПА_СОСТОЯНИЯ", {IDFunction});
  for (; !rs.Eof(); rs.MoveNext()) {
    const std::int32_t state = Long(rs["КОД_ТИПА_СОСТОЯНИЯ"]);
    CBDefault->addItem(Text(rs["НАИМЕНОВАНИЕ"]), state);
    // count() - 1 is the index of the item just added.
    if (state == key) chosen = CBDefault->count() - 1;
  }
  CBDefault->setCurrentIndex(chosen);
}

void FApplianceType::LoadStatePane() {
  ShowPane(FrCondition);
  vx::db::Recordset rs = Db().OpenRecordset("Select * from ТИП_СОСТОЯНИЯ where КОД_ТИПА_СОСТОЯНИЯ=?", {IDCondition});
  // Without a state row, only the verification combo is reset; the other fields keep their earlier
  // values.
  if (rs.Eof()) {
    CBVerification->setCurrentIndex(0);
  } else {
    TBCName->setText(Text(rs["НАИМЕНОВАНИЕ"]));
    const std::int32_t status = Long(rs["СТАТУС"]);
    // A stored value outside the combo's item range clears the selection (index -1) rather than
    // picking another item. Example: status 5 with three items gives -1; the verification combo
    // below follows the same rule.
    CBStatus->setCurrentIndex(status >= 0 && status < CBStatus->count() ? status : -1);
    TBCommand->setText(Text(rs["КОМАНДА"]));
    const std::int32_t verification = Long(rs["ВЕРИФИКАЦИЯ"]);
    CBVerification->setCurrentIndex(verification >= 0 && verification < CBVerification->count() ? verification : -1);
    vx::db::Recordset f = Db().OpenRecordset("Select * from ТИП_ФУНКЦИИ where КОД_ТИПА_ФУНКЦИИ=?", {IDFunction});
    // ChDefault is checked only when the function IDFunction exists and names IDCondition as its
    // normal state.
    ChDefault->setChecked(!f.Eof() && Long(f["НОРМАЛЬНОЕ_СОСТОЯНИЕ"]) == IDCondition);
  }
  // Only the action list is reloaded here; the condition and reaction lists are not touched.
  LoadActionList();
}

void FApplianceType::LoadActionList() {
  LVAction->ClearItems();
  LVAction->ClearColumns();
  // Seven columns: the row number, the line, its number, the state, the delay, the duration and a
  // zero-width last column holding the action key. RowKey reads that key back from column 6 and
  // DeleteSelectedRow from the last column.
  const double widths[7] = {5, 25, 6, 25, 15, 20, 0};
  const char* headers[7] = {"", "Линия", "№", "Состояние", "Задержка", "Длительность", ""};
  for (int i = 0; i < 7; ++i) LVAction->AddColumn(QString::fromUtf8(headers[i]), widths[i]);
  bool relay = false;
  vx::db::Recordset rs = Db().OpenRecordset(
      "Select * From ТИП_ДЕЙСТВИЯ Where КОД_ТИПА_СОСТОЯНИЯ=? Order By КОД_ТИПА_ДЕЙСТВИЯ", {IDCondition});
  int position = 0;
  for (; !rs.Eof(); rs.MoveNext()) {
    const std::int32_t kind = Long(rs["ТИП"]);
    // relay starts false on each load, so tab 1 is enabled only while at least one action of kind
    // 4 is listed.
    if (kind == 4) relay = true;
    // ActionRow turns the stored kind, state, delay and duration into the texts shown in columns
    // 1, 3, 4 and 5.
    const ActionRowTexts t = ActionRow(kind, Long(rs["СОСТОЯНИЕ"]), Long(rs["ЗАДЕРЖКА"]), Long(rs["ДЛИТЕЛЬНОСТЬ"]));
    const QString &line = t.line, &stateText = t.state, &delay = t.delay, &duration = t.duration;
    // Rows are numbered by position (1, 2, 3…) in key order; the number is not the key.
    ui::ListItem* item = LVAction->AddItem(QString::number(++position));
    item->SetSubItem(1, line);
    item->SetSubItem(2, QString::number(Long(rs["ЛИНИЯ"])));
    item->SetSubItem(3, stateText);
    item->SetSubItem(4, delay);
    item->SetSubItem(5, duration);
    item->SetSubItem(6, QString::number(Long(rs["КОД_ТИПА_ДЕЙСТВИЯ"])));
    Align(item, {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignHCenter});
  }
  // The first tab is made current before tab 1 is enabled or disabled from relay.
  FrCondition->setCurrentIndex(0);
  FrCondition->setTabEnabled(1, relay);
}

void FApplianceType::LoadConditionList() {
  LVBefore->ClearItems();
  LVBefore->ClearColumns();
  // The last, zero-width column holds the dependence key. It is column 4, which is where the
  // double-click handlers read it, and it is also the last column, which is where
  // DeleteSelectedRow reads it.
  const double widths[5] = {8, 25, 10, 50, 0};
  const char* headers[5] = {"№", "Функция", "", "Состояние", ""};
  for (int i = 0; i < 5; ++i) LVBefore->AddColumn(QString::fromUtf8(headers[i]), widths[i]);
  // The left joins keep dependence rows whose function or state no longer exists, with FName or
  // CName null. ТИП=0 picks the rows this list shows, while the reaction list picks ТИП=1.
  vx::db::Recordset rs = Db().OpenRecordset(
      "Select ТИП_ФУНКЦИИ.НАИМЕНОВАНИЕ as FName, ТИП_СОСТОЯНИЯ.НАИМЕНОВАНИЕ as CName, ТИП_ЗАВИСИМОСТИ.* "
      "From (ТИП_ЗАВИСИМОСТИ Left join ТИП_ФУНКЦИИ on ТИП_ЗАВИСИМОСТИ.ФУНКЦИЯ=ТИП_ФУНКЦИИ.КОД_ТИПА_ФУНКЦИИ) "
      "Left join ТИП_СОСТОЯНИЯ on ТИП_ЗАВИСИМОСТИ.СОСТОЯНИЕ=ТИП_СОСТОЯНИЯ.КОД_ТИПА_СОСТОЯНИЯ "
      "Where ТИП_ЗАВИСИМОСТИ.ТИП=0 and ТИП_ЗАВИСИМОСТИ.КОД_ТИПА_СОСТОЯНИЯ=? "
      "Order By ТИП_ЗАВИСИМОСТИ.КОД_ТИПА_ЗАВИСИМОСТИ",
      {IDCondition});
  FillDependenceList(LVBefore, rs, false);
}

void FApplianceType::LoadReactionList() {
  LVAfter->ClearItems();
  LVAfter->ClearColumns();
  const double widths[5] = {8, 25, 10, 50, 0};
  const char* headers[5] = {"№", "Функция", "", "Состояние", ""};
  for (int i = 0; i < 5; ++i) LVAfter->AddColumn(QString::fromUtf8(headers[i]), widths[i]);
  // Unlike the condition list, CName here is the state's command when it has one, so a reaction
  // lists the command.
  vx::db::Recordset rs = Db().OpenRecordset(
      "Select ТИП_ФУНКЦИИ.НАИМЕНОВАНИЕ as FName, "
      // A command without a value counts as empty: the state's name shows.
      "iif(len(ТИП_СОСТОЯНИЯ.КОМАНДА & '')=0,ТИП_СОСТОЯНИЯ.НАИМЕНОВАНИЕ,ТИП_СОСТОЯНИЯ.КОМАНДА) as CName, "
      "ТИП_ЗАВИСИМОСТИ.* "
      "From (ТИП_ЗАВИСИМОСТИ Left join ТИП_ФУНКЦИИ on ТИП_ЗАВИСИМОСТИ.ФУНКЦИЯ=ТИП_ФУНКЦИИ.КОД_ТИПА_ФУНКЦИИ) "
      "Left join ТИП_СОСТОЯНИЯ on ТИП_ЗАВИСИМОСТИ.СОСТОЯНИЕ=ТИП_СОСТОЯНИЯ.КОД_ТИПА_СОСТОЯНИЯ "
      "Where ТИП_ЗАВИСИМОСТИ.ТИП=1 and ТИП_ЗАВИСИМОСТИ.КОД_ТИПА_СОСТОЯНИЯ=? "
      "Order By ТИП_ЗАВИСИМОСТИ.КОД_ТИПА_ЗАВИСИМОСТИ",
      {IDCondition});
  FillDependenceList(LVAfter, rs, true);
}

// Serves both dependence lists. rs must be open on a query giving FName, CName, УСЛОВИЕ and
// КОД_ТИПА_ЗАВИСИМОСТИ. The loop reads it to the end, so rs is at Eof afterwards.
void FApplianceType::FillDependenceList(ui::ListView* list, vx::db::Recordset& rs, bool reaction) {
  int position = 0;
  for (; !rs.Eof(); rs.MoveNext()) {
    // A function or state that is gone leaves its cell empty (a reaction's
    // state reads "Переопределить!"); the row is listed all the same.
    const vx::db::Value cname = rs["CName"];
    ui::ListItem* item = list->AddItem(QString::number(++position));
    item->SetSubItem(1, Text(rs["FName"]));
    // OperatorText renders the stored УСЛОВИЕ code for the middle column.
    item->SetSubItem(2, OperatorText(Long(rs["УСЛОВИЕ"])));
    // DependenceStateText gets whether CName is null as well as its text, so a missing state is
    // told apart from a present one.
    item->SetSubItem(3, DependenceStateText(reaction, cname.IsNull(), Text(cname)));
    item->SetSubItem(4, QString::number(Long(rs["КОД_ТИПА_ЗАВИСИМОСТИ"])));
    Align(item, {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter, Qt::AlignLeft});
  }
}

// Lists the ТИП_РАЗДЕЛА rows with keys above 2, by name. For each one, a count over ПРИМЕНЯЕМОСТЬ
// tells whether it is tied to IDDevice; that is one extra query per task. Hidden columns 2 and 3
// hold "Yes"/"No" and the task key, which the click handlers read.
void FApplianceType::LoadTaskList() {
  LVApplication->ClearItems();
  LVApplication->ClearColumns();
  LVApplication->AddColumn(QStringLiteral("Задача"), 48);
  LVApplication->AddColumn(QStringLiteral("Тип раздела (зоны реакции)"), 48);
  LVApplication->AddColumn(QString(), 0);
  LVApplication->AddColumn(QString(), 0);
  vx::db::Recordset rs = Db().OpenRecordset("Select * From ТИП_РАЗДЕЛА Where КОД_ТИПА_РАЗДЕЛА>2 Order By НАИМЕНОВАНИЕ");
  for (; !rs.Eof(); rs.MoveNext()) {
    const std::int32_t task = Long(rs["КОД_ТИПА_РАЗДЕЛА"]);
    vx::db::Recordset n = Db().OpenRecordset(
        "SELECT Count(*) From ПРИМЕНЯЕМОСТЬ WHERE КОД_ТИПА_РАЗДЕЛА=? and КОД_ТИПА_УСТРОЙСТВА=?", {task, IDDevice});
    const bool tied = !n.Eof() && Long(n.Get(0)) > 0;
    // Example: in view mode, a task with count 0 is skipped; in edit mode the same task is listed
    // unchecked.
    if (!tied && Regime == StateView) continue;
    ui::ListItem* item = LVApplication->AddItem(Text(rs["НАИМЕНОВАНИЕ_ПОДСИСТЕМЫ"]));
    item->SetSubItem(1, Text(rs["НАИМЕНОВАНИЕ"]));
    item->SetSubItem(2, tied ? QStringLiteral("Yes") : QStringLiteral("No"));
    item->SetSubItem(3, QString::number(task));
    item->SetChecked(tied);
  }
}

// Lists every device of type IDDevice, by panel and device number. For each device, a Min/Max over
// ВЫХОД gives its range of line numbers.
void FApplianceType::LoadInstanceList() {
  LVExample->ClearItems();
  LVExample->ClearColumns();
  const double widths[6] = {18, 15, 15, 15, 20, 35};
  const char* headers[6] = {"Прибор", "Номер", "Блок", "Линии", "Управление", "Наименование"};
  for (int i = 0; i < 6; ++i) LVExample->AddColumn(QString::fromUtf8(headers[i]), widths[i]);
  vx::db::Recordset rs = Db().OpenRecordset(
      "Select УСТРОЙСТВО.КОД_УСТРОЙСТВА,УСТРОЙСТВО.НОМЕР_УСТРОЙСТВА, УСТРОЙСТВО.УПРАВЛЕНИЕ, "
      "УСТРОЙСТВО.НАИМЕНОВАНИЕ, format(НОМЕР_ПРИБОРА,'0000') & ' Меркан' as Device,  "
      "format(НОМЕР_БЛОКА,'000') & ' ЛМТ4' as Block "
      "From (УСТРОЙСТВО left join БЛОК on УСТРОЙСТВО.КОД_БЛОКА=БЛОК.КОД_БЛОКА) left join ПРИБОР on "
      "ПРИБОР.КОД_ПРИБОРА=БЛОК.КОД_ПРИБОРА "
      "Where УСТРОЙСТВО.КОД_ТИПА_УСТРОЙСТВА=? Order By НОМЕР_ПРИБОРА, НОМЕР_УСТРОЙСТВА",
      {IDDevice});
  FrDevice->setCurrentIndex(0);
  for (; !rs.Eof(); rs.MoveNext()) {
    const std::int32_t device = Long(rs["КОД_УСТРОЙСТВА"]);
    vx::db::Recordset lines =
        Db().OpenRecordset("SELECT Min(НОМЕР_ВЫХОДА), Max(НОМЕР_ВЫХОДА) From ВЫХОД WHERE КОД_УСТРОЙСТВА=?", {device});
    // An aggregate over no rows still returns one row of nulls, so the null test, not Eof, finds a
    // device without lines.
    const bool hasLines = !lines.Eof() && !lines.Get(0).IsNull();
    ui::ListItem* item = LVExample->AddItem(Text(rs["Device"]));
    item->SetSubItem(1, QString::number(Long(rs["НОМЕР_УСТРОЙСТВА"])));
    item->SetSubItem(2, Text(rs["Block"]));
    item->SetSubItem(3,
                     InstanceLinesText(hasLines, hasLines ? Long(lines.Get(0)) : 0, hasLines ? Long(lines.Get(1)) : 0));
    // An УПРАВЛЕНИЕ of 0 shows "нет" and any other value "да".
    item->SetSubItem(4, Long(rs["УПРАВЛЕНИЕ"]) == 0 ? QStringLiteral("нет") : QStringLiteral("да"));
    item->SetSubItem(5, Text(rs["НАИМЕНОВАНИЕ"]));
    Align(item, {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignLeft});
  }
}

// ---- The value-entry dialog's handlers

bool FApplianceType::RunValueEntry() {
  using library::FAddScript;
  bool ok = false;
  try {
    FAddScript* dialog = ui::LoadForm<FAddScript>();
    if (!dialog) return false;
    ui::ShowModal(dialog);
    // FAddScript::Ok is a static member, so it is read after the modal show returns; the dialog is
    // then unloaded.
    ok = FAddScript::Ok;
    ui::UnloadForm(dialog);
  } catch (const std::exception& e) {
    // After a failure the dialog may still be loaded. It is found by its form name and unloaded
    // before the failure is reported, and the call returns false.
    if (QWidget* d = ui::FindForm(QString::fromUtf8(FAddScript::kFormName))) ui::UnloadForm(d);
    ReportFailure(e);
    return false;
  }
  return ok;
}

// FAddScript is set up through static members before it loads: FRegime 3, the state, the action
// key (0 adds) and Diff. A cancelled or failed dialog returns with nothing reloaded. After an
// accepted add, the state also gets SetCompletionMark before the action list is reloaded.
void FApplianceType::EditAction(std::int32_t key) {
  using library::FAddScript;
  FAddScript::FRegime = 3;
  FAddScript::IDCondition = IDCondition;
  FAddScript::IDAction = key;
  FAddScript::Diff = Diff;
  if (!RunValueEntry()) return;
  try {
    if (key == 0) SetCompletionMark(Db(), IDCondition);
    LoadActionList();
  } catch (const std::exception& e) {
    ReportFailure(e);
  }
  // CheckRequiredValues runs even when reloading the list failed.
  CheckRequiredValues();
}

// Works like EditAction, but with FRegime 4, the dependence key and IDConditionType set to kind.
// Kind 0 reloads the condition list and any other kind the reaction list; no completion mark is
// set here.
void FApplianceType::EditDependence(int kind, std::int32_t key) {
  using library::FAddScript;
  FAddScript::FRegime = 4;
  FAddScript::IDCondition = IDCondition;
  FAddScript::IDDependence = key;
  FAddScript::IDConditionType = kind;
  FAddScript::Diff = Diff;
  if (!RunValueEntry()) return;
  try {
    if (kind == 0)
      LoadConditionList();
    else
      LoadReactionList();
  } catch (const std::exception& e) {
    ReportFailure(e);
  }
  CheckRequiredValues();
}

void FApplianceType::LVAction_DblClick() {
  // Ignored in view mode or with no row selected; otherwise the selected row's key comes from
  // hidden column 6.
  if (Regime == StateView || !LVAction->SelectedItem()) return;
  EditAction(RowKey(LVAction, 6));
}
void FApplianceType::LVBefore_DblClick() {
  if (Regime == StateView || !LVBefore->SelectedItem()) return;
  EditDependence(0, RowKey(LVBefore, 4));
}
void FApplianceType::LVAfter_DblClick() {
  if (Regime == StateView || !LVAfter->SelectedItem()) return;
  EditDependence(1, RowKey(LVAfter, 4));
}
// Key 0 makes the dialog add a new row rather than edit one.
void FApplianceType::bAddAction_Click() { EditAction(0); }
void FApplianceType::bAddbefore_Click() { EditDependence(0, 0); }
void FApplianceType::bAddAfter_Click() { EditDependence(1, 0); }

// Returns true only when a row is selected, the answer is OK and the delete runs. On false the
// caller reloads nothing.
bool FApplianceType::DeleteSelectedRow(ui::ListView* list, const char* title, const char* text, const char* sql) {
  ui::ListItem* item = list->SelectedItem();
  if (!item) return false;
  // The key is taken from the list's last column, so each list that uses this must keep its key
  // there.
  const std::int32_t key = item->SubItem(list->ColumnCount() - 1).toInt();
  if (ui::MsgBox(QString::fromUtf8(text), ui::vbOKCancel | ui::vbQuestion, QString::fromUtf8(title)) != ui::vbOK)
    return false;
  try {
    Db().Execute(sql, {key});
  } catch (const std::exception& e) {
    ReportFailure(e);
    return false;
  }
  return true;
}

// A deleted action sets the state's completion mark again, as an added action does; the two
// dependence deletes below set no mark.
void FApplianceType::bDelAction_Click() {
  if (!DeleteSelectedRow(LVAction, "Удаление действия", "Вы действительно хотите удалить действие?",
                         "Delete * from ТИП_ДЕЙСТВИЯ where КОД_ТИПА_ДЕЙСТВИЯ=?"))
    return;
  try {
    SetCompletionMark(Db(), IDCondition);
    LoadActionList();
  } catch (const std::exception& e) {
    ReportFailure(e);
  }
}

void FApplianceType::bDelbefore_Click() {
  if (!DeleteSelectedRow(LVBefore, "Удаление условия", "Вы действительно хотите удалить условие?",
                         "Delete * from ТИП_ЗАВИСИМОСТИ where КОД_ТИПА_ЗАВИСИМОСТИ=?"))
    return;
  try {
    LoadConditionList();
  } catch (const std::exception& e) {
    ReportFailure(e);
  }
}

void FApplianceType::bDelAfter_Click() {
  if (!DeleteSelectedRow(LVAfter, "Удаление действия", "Вы действительно хотите удалить действие?",
                         "Delete * from ТИП_ЗАВИСИМОСТИ where КОД_ТИПА_ЗАВИСИМОСТИ=?"))
    return;
  try {
    LoadReactionList();
  } catch (const std::exception& e) {
    ReportFailure(e);
  }
}

// ---- Tasks

void FApplianceType::LVApplication_ItemClick(ui::ListItem* item) {
  // Удалить stays disabled unless the clicked task's row exists and its key is 1000 or more. A
  // failed lookup leaves it disabled.
  bDelParttype->setEnabled(false);
  if (!item) return;
  try {
    vx::db::Recordset rs =
        Db().OpenRecordset("Select * from ТИП_РАЗДЕЛА where КОД_ТИПА_РАЗДЕЛА=?", {item->SubItem(3).toInt()});
    if (!rs.Eof() && Long(rs["КОД_ТИПА_РАЗДЕЛА"]) >= 1000) bDelParttype->setEnabled(true);
  } catch (const std::exception& e) {
    ReportFailure(e);
  }
}

void FApplianceType::LVApplication_DblClick() {
  using library::FAddScript;
  ui::ListItem* item = LVApplication->SelectedItem();
  if (Regime == StateView || !item) return;
  const std::int32_t task = item->SubItem(3).toInt();
  // Only tasks with keys of 1000 or more are opened in the dialog. They open with FRegime 2 and
  // the task key; Diff is not set here, unlike when adding.
  if (task < 1000) return;
  FAddScript::IDPartType = task;
  FAddScript::FRegime = 2;
  if (!RunValueEntry()) return;
  try {
    LoadTaskList();
  } catch (const std::exception& e) {
    ReportFailure(e);
  }
  CheckRequiredValues();
}

// FRegime 2 with IDPartType 0 opens the dialog to add a task type. The task list is reloaded only
// when the dialog returns Ok.
void FApplianceType::bAddParttype_Click() {
  using library::FAddScript;
  FAddScript::IDPartType = 0;
  FAddScript::Diff = Diff;
  FAddScript::FRegime = 2;
  if (!RunValueEntry()) return;
  try {
    LoadTaskList();
  } catch (const std::exception& e) {
    ReportFailure(e);
  }
  CheckRequiredValues();
}

void FApplianceType::bDelParttype_Click() {
  ui::ListItem* item = LVApplication->SelectedItem();
  if (!item) return;
  const std::int32_t task = item->SubItem(3).toInt();
  const QString title = QStringLiteral("Удаление типа раздела");
  try {
    // A non-empty refusal from TaskDeleteRefusal is shown as a critical message and ends the click
    // before any question. Every step shares one try, so a failure at any point is reported and
    // stops the rest. CheckRequiredValues is not called after a delete.
    if (const QString refusal = TaskDeleteRefusal(Db(), task, IDDevice); !refusal.isEmpty()) {
      ui::MsgBox(refusal, ui::vbCritical, title);
      return;
    }
    if (ui::MsgBox(QStringLiteral("Вы действительно хотите удалить тип раздела?"), ui::vbOKCancel | ui::vbQuestion,
                   title) != ui::vbOK)
      return;
    DeleteTask(Db(), task);
    LoadTaskList();
  } catch (const std::exception& e) {
    ReportFailure(e);
  }
}

}  // namespace vx::devices
