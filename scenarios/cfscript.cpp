/*
 * Runs the card of one operator command, a scenario of a scenario type that the operator starts by
 * hand: its name, its УПРАВЛЕНИЕ choice and the list of its reactions. The reaction buttons and a
 * double click hand the work to the value-entry dialog in mode 1 (add or edit) or 6 (copy) and
 * refresh the list when it reports success. The name and the choice reach СИТУАЦИЯ only through
 * ToApply, which runs forms::ApplyCard with a length check, an insert or update, a journal record,
 * the panel's changed mark and a tree update. A pending reminder to program the panel is cleared
 * at load and on a save, and is raised from StandartButton_Click once the card has closed.
 */
#include "scenarios/cfscript.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTextCursor>
#include <exception>

#include "core/shared_state.h"
#include "forms/buttons.h"
#include "forms/card_apply.h"
#include "forms/card_registry.h"
#include "forms/card_widgets.h"
#include "forms/controls.h"
#include "forms/load.h"
#include "library/faddscript.h"
#include "library/journal.h"
#include "library/panel_marks.h"
#include "model/node_key.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/ui/help.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/rich_text_view.h"
#include "platform/ui/tree_view.h"
#include "scenarios/cfreaction.h"
#include "scenarios/scenario_card.h"
#include "scenarios/scenario_model.h"
#include "scenarios/value_entry_modes.h"
#include "tree/tree_engine.h"

namespace vx::scenarios {

namespace {

using model::EditStateKind;
using namespace forms::widgets;

// The tree key of the current command: "K2" + site, panel, scenario type
// and command, seven digits each.
QString CommandNodeKey() {
  return QString::fromStdString("K2" + model::FormatNodeCode(Cell(sel::Code, cls::Site)) +
                                model::FormatNodeCode(Cell(sel::Code, cls::Panel)) +
                                model::FormatNodeCode(Cell(sel::Code, cls::ScenarioType)) +
                                model::FormatNodeCode(Cell(sel::Code, cls::OperatorCommand)));
}

// Null when tree control 1 is not found or holds no node under the command's key; callers check
// before use.
ui::TreeNode* CommandNode() {
  ui::KeyedTreeView* tree = tree::FindTreeControl(1);
  return tree ? tree->Node(CommandNodeKey()) : nullptr;
}

}  // namespace

CFScript::CFScript() : CardFrame(kFormName, kWidth, kHeight) {
  AddCaptionBand(0.45);
  LC1->setText(QStringLiteral("КОМАНДА"));

  FrMain = Frame(this, "FrMain", QString(), 60, 660, kWidth - 120, 1500, true);
  FrameName = Frame(FrMain, "FrameName", QStringLiteral("Наименование"), 0, 0, kWidth - 120, 700);
  TBName = Control(new QLineEdit, FrameName, "TBName", 120, 280, kWidth - 360, 315);
  TBName->installEventFilter(this);  // its focus disables the delete buttons
  TBName->setMaxLength(50);
  Frame2 = Frame(FrMain, "Frame2", QStringLiteral("Управление"), 0, 760, kWidth - 120, 700);
  CBAllow = Control(new QComboBox, Frame2, "CBAllow", 120, 280, kWidth - 360, 315);

  Frame1 = Frame(this, "Frame1", QStringLiteral("Сценарий"), 60, 2200, kWidth - 120, 4000);
  RTB = Control(new ui::RichTextView, Frame1, "RTB", 120, 280, kWidth - 360, 1200);
  RTB->setReadOnly(true);
  RTB->setVisible(false);
  LVR = Control(new ui::ListView, Frame1, "LVR", 120, 1540, kWidth - 360, 1900);
  // The copy, add and delete buttons share one row in equal thirds of the inner width, each 60
  // units narrower than its third to leave a gap.
  const double third = (kWidth - 360) / 3;
  bCopy = Control(new QPushButton(QStringLiteral("Копировать")), Frame1, "bCopy", 120, 3500, third - 60, 375);
  bAdd = Control(new QPushButton(QStringLiteral("Добавить")), Frame1, "bAdd", 120 + third, 3500, third - 60, 375);
  bDel = Control(new QPushButton(QStringLiteral("Удалить")), Frame1, "bDel", 120 + 2 * third, 3500, third - 60, 375);
  // Enabled by a click on a reaction, or in FormLoad when the list already has a selected item.
  bDel->setEnabled(false);

  AddStandartButtons(6260);

  connect(bAdd, &QPushButton::clicked, this, &CFScript::bAdd_Click);
  connect(bCopy, &QPushButton::clicked, this, &CFScript::bCopy_Click);
  connect(bDel, &QPushButton::clicked, this, &CFScript::bDel_Click);
  connect(LVR, &ui::ListView::DblClick, this, &CFScript::LVR_DblClick);
  connect(LVR, &ui::ListView::ItemClick, this, [this] { bDel->setEnabled(true); });
  // The box is filled while the record loads; the FormLoading guard skips the check until FormLoad
  // clears the flag at its end.
  connect(TBName, &QLineEdit::textChanged, this, [] {
    if (!core::Shared().FormLoading) forms::CheckRequiredFields();
  });
  // QComboBox::activated fires only on a user's choice, so filling the box at load does not
  // trigger this.
  connect(CBAllow, &QComboBox::activated, this, [this] {
    SetAppearanceForm();
    forms::CheckRequiredFields();
  });
  FinishFrame();
}

// The order matters: SetAppearanceForm sets LC2, which ShowCommandText reads, and FormLoading is
// cleared last so load-time text changes skip the required-field check.
void CFScript::FormLoad() {
  core::SharedState& s = core::Shared();
  if (!LoadRecord()) return;
  StoredEditsReminded();  // a card opened afresh has stored nothing yet
  // The box admits what the column holds.
  try {
    // A width of zero or below leaves the limit set in the constructor.
    if (const int width = library::TextColumnWidth(Db(), "СИТУАЦИЯ", "НАИМЕНОВАНИЕ"); width > 0)
      TBName->setMaxLength(width);
  } catch (const std::exception&) {
    // Without the column's width the box keeps no limit; the save checks the name's length itself.
  }
  FillReactionList();
  if (LVR->SelectedItem()) bDel->setEnabled(true);
  SetAppearanceForm();
  ShowCommandText();
  s.FormLoading = false;
}

// Add and copy are enabled only when the database offers at least one function or copy source; a
// database error disables both instead of stopping the card.
void CFScript::SetAppearanceForm() {
  core::SharedState& s = core::Shared();
  const std::int32_t scenario = Cell(sel::Code, cls::OperatorCommand);
  const std::int32_t type = Cell(sel::Code, cls::ScenarioType);
  const std::int32_t panel = Cell(sel::Code, cls::Panel);
  FrMain->setEnabled(s.EditState != EditStateKind::StateView);
  const bool edit = s.EditState == EditStateKind::StateEdit;
  // The reaction buttons show only in StateEdit, so a command being created, which has no code
  // yet, cannot take reactions.
  for (QPushButton* b : {bAdd, bDel, bCopy}) b->setVisible(edit);
  try {
    bAdd->setEnabled(CountOf(Db(), OfferedFunctionsSql(panel, type, scenario, true, true)) != 0);
    bCopy->setEnabled(CountOf(Db(), CopySourcesSql(scenario, type, panel, true)) != 0);
    db::Recordset rs = Db().OpenRecordset("Select * from ТИП_РАЗДЕЛА where КОД_ТИПА_РАЗДЕЛА=?", {type});
    if (!rs.Eof() && !rs["НАИМЕНОВАНИЕ_ПОДСИСТЕМЫ"].IsNull())
      LC2->setText(QString::fromStdString(rs["НАИМЕНОВАНИЕ_ПОДСИСТЕМЫ"].ToText()));
  } catch (const std::exception&) {
    bAdd->setEnabled(false);
    bCopy->setEnabled(false);
  }
  forms::SetBackColor(LVR, s.EditState == EditStateKind::StateView ? s.ReadOnlyColor : s.OptionalColor);
}

void CFScript::FillReactionList() { scenarios::FillReactionList(LVR, Cell(sel::Code, cls::OperatorCommand)); }

void CFScript::ShowCommandText() {
  const QString text = QString::fromUtf8(kRtfHead) + QStringLiteral("{\\b Реакция системы \\cf1 '") +
                       RtfText(LC2->text().toLower()) + QStringLiteral("' \\cf0 на команду оператора \\cf1 '") +
                       RtfText(TBName->text()) +
                       QStringLiteral(
                           "'.} \\cf0 Выполнение сценария может быть инициировано только вручную оператором БИУ. "
                           "Для изменения откройте форму в режиме редактирования, дважды щелкните левой клавишей "
                           "мыши по элементу списка и в появившейся форме укажите требуемые параметры. Для "
                           "добавления или удаления элемента списка нажмите соответствующую кнопку") +
                       QString::fromUtf8(kRtfTail);
  RTB->setVisible(true);
  // The view is emptied before the new text is set, so each call replaces the text.
  RTB->SetTextRTF(QString());
  RTB->SetTextRTF(text);
  // The view opens at the start of the text.
  RTB->moveCursor(QTextCursor::Start);
}

bool CFScript::ToApply() {
  core::SharedState& s = core::Shared();
  if (s.EditState == EditStateKind::StateView) return false;  // nothing is edited: nothing to write
  db::Database& db = Db();
  const QString name = TBName->text();
  // The choice is the selected item's data, or 0 when nothing is selected.
  const std::int32_t allow = CBAllow->currentIndex() >= 0 ? CBAllow->currentData().toInt() : 0;
  const std::int32_t panel = Cell(sel::Code, cls::Panel);
  const std::int32_t type = Cell(sel::Code, cls::ScenarioType);
  // Any state other than StateView and StateEdit is taken as creating a command.
  const bool isNew = s.EditState != EditStateKind::StateEdit;
  model::SelectionArray& cur = s.CurrentSelection;
  std::optional<std::int32_t> number;
  bool marked = false;
  const std::int32_t command = forms::ApplyCard(
      *this, {
                 .requiredFields = false,  // the card measures its name in its own words
                 .check =
                     [&] {
                       // A name the column cannot hold is refused before anything is written.
                       const int width = library::TextColumnWidth(db, "СИТУАЦИЯ", "НАИМЕНОВАНИЕ");
                       // Length is counted in code points: with a width of 50, a 51-character name
                       // is refused and nothing is written.
                       if (width > 0 && name.toUcs4().size() > width) {
                         ui::MsgBox(QString::fromUtf8(kNameTooLongText).arg(width), ui::vbExclamation);
                         return false;
                       }
                       if (!isNew) return true;
                       // Only a new command needs a number; none free refuses the save.
                       number = FreeScenarioNumber(db, panel);
                       if (!number) ui::MsgBox(QString::fromUtf8(kNoFreeNumberText), ui::vbExclamation);
                       return number.has_value();
                     },
                 .save = [&]() -> std::int32_t {
                   if (!isNew) {
                     db.Execute("UPDATE СИТУАЦИЯ SET НАИМЕНОВАНИЕ=?,УПРАВЛЕНИЕ=? WHERE КОД_СИТУАЦИИ=?",
                                {name.toStdString(), allow, Cell(sel::Code, cls::OperatorCommand)});
                     return Cell(sel::Code, cls::OperatorCommand);
                   }
                   // A command has no zone or event, so КОД_РАЗДЕЛА and КОД_СОБЫТИЯ are written as
                   // 0.
                   db.Execute(
                       "INSERT INTO СИТУАЦИЯ "
                       "(КОД_РАЗДЕЛА,КОД_СОБЫТИЯ,НОМЕР_СИТУАЦИИ,НАИМЕНОВАНИЕ,КОД_ПРИБОРА,КОД_ТИПА_РАЗДЕЛА,"
                       "УПРАВЛЕНИЕ) values (0,0,?,?,?,?,?)",
                       {*number, name.toStdString(), panel, type, allow});
                   // The new row's code is read back as the largest КОД_СИТУАЦИИ; no row raises
                   // NoCurrentRecord, which ends the save.
                   db::Recordset rs = db.OpenRecordset("Select max(КОД_СИТУАЦИИ) from СИТУАЦИЯ");
                   if (rs.Eof() || rs.Get(0).IsNull()) vx::db::Raise(vx::db::err::NoCurrentRecord);
                   cur(sel::Code, cls::OperatorCommand) = rs.Get(0).ToLong();
                   return cur(sel::Code, cls::OperatorCommand);
                 },
                 .afterSave =
                     [&](std::int32_t code) {
                       library::AddJournalRecord(
                           isNew ? library::JournalOperation::Created : library::JournalOperation::Changed, code,
                           cls::OperatorCommand, std::string());
                     },
                 .journal = false,  // the command's row names the command whatever the selection
                 .mark = [&](std::int32_t) { marked = library::WritePanelChangedMarkOfSave(panel); },
                 .afterCommit =
                     [&](std::int32_t) {
                       // The tree shows the command: a new one's node, an edited one's name.
                       if (isNew)
                         tree::RefreshTree(tree::RefreshKind::Refresh, cls::Panel, panel, 1, 0, false);
                       else if (ui::TreeNode* node = CommandNode())
                         node->SetText(name);
                       // Whether refreshed or renamed, the command's node is looked up again and
                       // selected.
                       if (ui::TreeNode* node = CommandNode()) node->SetSelected(true);
                     },
             });
  // A result of 0 from ApplyCard is taken as no save, and the selection stays untouched.
  if (command == 0) return false;
  cur(sel::Code, cls::OperatorCommand) = command;
  // A new command also enters the selection with its type and the number found in the check.
  if (isNew) {
    cur(sel::Type, cls::OperatorCommand) = type;
    cur(sel::Number, cls::OperatorCommand) = *number;
  }
  library::PanelChangedMarkCommitted(panel, marked);
  // A save clears the pending reminder, so closing afterwards does not remind again.
  StoredEditsReminded();
  return true;
}

void CFScript::StandartButton_Click(int index) {
  CardFrame::StandartButton_Click(index);
  // The base handler may close the card; if no form is then found under this name, the pending
  // reminder is shown.
  if (ui::FindForm(QString::fromUtf8(kFormName)) != this) RemindOfStoredEdits();  // the card has closed
}

// Binds the current command's code; reaction 0 asks for a new one, and mode 6 copies.
bool CFScript::RunValueEntry(int regime, std::int32_t reaction) {
  return scenarios::RunValueEntry(regime, Cell(sel::Code, cls::OperatorCommand), reaction);
}

// After an add or copy, the appearance is refreshed too, since what can still be added or copied
// may have changed.
void CFScript::ShowStoredReactions() {
  FillReactionList();
  SetAppearanceForm();
  forms::CheckRequiredFields();
}

void CFScript::bAdd_Click() {
  if (RunValueEntry(1, 0)) ShowStoredReactions();
}

void CFScript::LVR_DblClick() {
  // In view mode a double click opens nothing.
  if (core::Shared().EditState == EditStateKind::StateView) return;
  ui::ListItem* item = LVR->SelectedItem();
  if (!item) return;
  // Sub-item 4 of the row carries the reaction's code.
  if (RunValueEntry(1, item->SubItem(4).toInt())) {
    FillReactionList();
    forms::CheckRequiredFields();
  }
}

void CFScript::bCopy_Click() {
  if (RunValueEntry(6, 0)) ShowStoredReactions();
}

void CFScript::bDel_Click() {
  // A refused or failed delete leaves the list and buttons as they are.
  if (!DeleteChosenReaction(LVR)) return;
  FillReactionList();
  SetAppearanceForm();
}

bool CFScript::eventFilter(QObject* watched, QEvent* event) {
  // The base filter's result is returned, so the focus event still reaches the box.
  if (event->type() == QEvent::FocusIn && watched == TBName) bDel->setEnabled(false);
  return QWidget::eventFilter(watched, event);
}

// Registers the command card, the reaction card and the value-entry modes both cards use.
void RegisterScenarioCards() {
  forms::RegisterCardForm(QString::fromUtf8(CFScript::kFormName), [] { return new CFScript; });
  RegisterReactionCard();
  RegisterScenarioValueEntryModes();
}

}  // namespace vx::scenarios
