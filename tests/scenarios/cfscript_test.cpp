// The operator-command card: a new command numbered, journalled and
// selected in the tree; reactions added, edited, copied and deleted through
// the value-entry dialog, each stored reaction marking the panel at once;
// names and numbers the database cannot hold refused before any write.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "forms/buttons.h"
#include "library/faddscript.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/rich_text_view.h"
#include "platform/ui/tree_view.h"
#include "scenario_fixture.h"
#include "scenarios/cfscript.h"
#include "scenarios/value_entry_modes.h"
#include "tree/tree_engine.h"

namespace vx::scenarios {
namespace {

namespace sel = model::sel;
namespace cls = model::cls;
using library::FAddScript;
using model::EditStateKind;

// The fixture opens operator-command cards on panel 2, either for an existing command or for a new
// one under scenario type 3.
class CommandCard : public testing::ScenarioDbTest {
 protected:
  void SetUp() override {
    ScenarioDbTest::SetUp();
    if (HasFatalFailure()) return;
    RegisterScenarioCards();
    ShowHost();
    FAddScript::ResetMembers();
    tree::RefreshTree(tree::RefreshKind::Insert, 0, 0, 1, 0, false);  // the whole tree, for the nodes the card names
  }
  void TearDown() override {
    // Modes 1 and 6 are registered while these cards run. Empty handlers clear them so they do not
    // reach the next test.
    library::RegisterValueEntryMode(1, {});
    library::RegisterValueEntryMode(6, {});
    ScenarioDbTest::TearDown();
  }
  // The load order is the same as for the zone card: tree context, class, edit state, then
  // selection and load. A null return means no command card loaded.
  CFScript* Open(long code, EditStateKind state) {
    auto& s = core::Shared();
    tree::SetCurrentContext(cls::OperatorCommand, code);
    s.CurrentClassId = cls::OperatorCommand;
    s.EditState = state;
    forms::SelectCardForm();
    auto* card = dynamic_cast<CFScript*>(forms::LoadSelectedCard());
    if (card) ui::WindowFrame(card)->show();
    return card;
  }
  // A new command under scenario type 3 of panel 2.
  CFScript* OpenNew() {
    auto& s = core::Shared();
    // The panel becomes the tree context, and zeroed code, type and number slots make the card
    // treat the command as new.
    tree::SetCurrentContext(cls::Panel, 2);
    s.CurrentSelection(sel::Code, cls::ScenarioType) = 3;
    s.CurrentClassId = cls::OperatorCommand;
    for (int slot : {sel::Code, sel::Type, sel::Number}) s.CurrentSelection(slot, cls::OperatorCommand) = 0;
    s.EditState = EditStateKind::StateNew;
    forms::SelectCardForm();
    auto* card = dynamic_cast<CFScript*>(forms::LoadSelectedCard());
    if (card) ui::WindowFrame(card)->show();
    return card;
  }
  static std::vector<QString> Row(ui::ListView* list, int row) {
    std::vector<QString> out;
    ui::ListItem* item = list->Item(row);
    for (int c = 0; item && c < list->ColumnCount(); ++c) out.push_back(c == 0 ? item->Text() : item->SubItem(c));
    return out;
  }
  // ЗАПИСЬ of panel 2 is the mark that a stored reaction sets at once, without waiting for the
  // card's Apply.
  long Marked() { return Long("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=2"); }
};

TEST_F(CommandCard, ANewCommandIsNumberedJournalledSelectedAndGainsItsReactionButtons) {
  CFScript* card = OpenNew();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->LC1->text(), "КОМАНДА");
  EXPECT_EQ(card->LC2->text(), "Оповещение");
  EXPECT_TRUE(card->FrMain->isEnabled());
  // Reaction buttons stay hidden on a new command until it has been saved and has a code to hang
  // reactions on.
  for (QPushButton* b : {card->bAdd, card->bDel, card->bCopy}) EXPECT_FALSE(b->isVisible());
  EXPECT_EQ(card->CBAllow->currentText(), "Разрешено управление с БИУ") << "a new command's default";
  // The name box is limited to the column's 25 characters.
  EXPECT_EQ(card->TBName->maxLength(), 25);
  Shot("cfscript_new");

  card->TBName->setText("Пуск {2}");
  forms::ExecuteStandartButton(forms::ButtonApply);
  const long code = Long("SELECT Max(КОД_СИТУАЦИИ) FROM СИТУАЦИЯ");
  // Command 1 already exists, so the new command's code must be above 1.
  ASSERT_GT(code, 1);
  // Panel 2's command 1 holds number 2: the new one takes 1.
  EXPECT_EQ(Texts("SELECT НОМЕР_СИТУАЦИИ & '|' & НАИМЕНОВАНИЕ & '|' & КОД_РАЗДЕЛА & '|' & КОД_СОБЫТИЯ & '|' & "
                  "КОД_ТИПА_РАЗДЕЛА & '|' & УПРАВЛЕНИЕ FROM СИТУАЦИЯ WHERE КОД_СИТУАЦИИ=" +
                  std::to_string(code)),
            std::vector<std::string>{"1|Пуск {2}|0|0|3|1"});
  auto& s = core::Shared();
  EXPECT_EQ(s.CurrentSelection(sel::Code, cls::OperatorCommand), code);
  EXPECT_EQ(s.CurrentSelection(sel::Type, cls::OperatorCommand), 3);
  EXPECT_EQ(s.CurrentSelection(sel::Number, cls::OperatorCommand), 1);
  EXPECT_EQ(Long("SELECT Count(*) FROM Journal WHERE B=1 AND D=27 AND C=" + std::to_string(code)), 1);
  // The node key is "K2" followed by four numbers, each padded to 7 digits. For code 7 the suffix
  // is "0000001" "0000002" "0000003" "0000007".
  const QString key = QString("K2%1%2%3%4")
                          .arg(1, 7, 10, QChar('0'))
                          .arg(2, 7, 10, QChar('0'))
                          .arg(3, 7, 10, QChar('0'))
                          .arg(code, 7, 10, QChar('0'));
  ui::TreeNode* node = tree().Node(key);
  ASSERT_NE(node, nullptr) << key.toStdString();
  EXPECT_EQ(tree().SelectedNode(), node);
  EXPECT_EQ(Marked(), 0) << "a save without a stored reaction leaves the mark";
  // After the first save the card switches to edit mode, which shows and enables the reaction
  // buttons.
  EXPECT_EQ(s.EditState, EditStateKind::StateEdit);
  EXPECT_TRUE(card->bAdd->isVisible() && card->bAdd->isEnabled());
  // Copying needs another command of type 3 with a reaction, and none exists yet.
  EXPECT_FALSE(card->bCopy->isEnabled()) << "no other command of the type has a reaction";

  // A rename changes the node at once and journals operation 3.
  card->TBName->setText("Пуск");
  forms::ExecuteStandartButton(forms::ButtonApply);
  // The node text is checked without a tree refresh, so the save itself must rename the node.
  EXPECT_EQ(node->Text(), "Пуск");
  EXPECT_EQ(Long("SELECT Count(*) FROM Journal WHERE B=3 AND D=27 AND C=" + std::to_string(code)), 1);
}

TEST_F(CommandCard, AReactionAddedEditedCopiedAndDeletedThroughTheDialog) {
  CFScript* card = Open(1, EditStateKind::StateEdit);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->LVR->Count(), 0);
  ASSERT_TRUE(card->bAdd->isVisible() && card->bAdd->isEnabled());
  {
    ui::ModalScript modal;
    modal.Then([](QWidget* w) {
      auto* d = static_cast<FAddScript*>(w);
      // Only the automatic function is offered; its commands by status.
      EXPECT_EQ(d->CBF->count(), 1);
      EXPECT_EQ(d->CBF->currentText(), "(Устр.001) Оповещение");
      ASSERT_EQ(d->CBC->count(), 3);
      EXPECT_EQ(d->CBC->itemText(0), "Включить первоочередное оповещение");
      EXPECT_TRUE(d->bOK->isEnabled());
      d->CBC->Select(d->CBC->IndexOfData(3));
      // 125 seconds is shown as "02:05": 125 = 2 × 60 + 5.
      library::SetPickerSeconds(d->DTP, 125);
      if (const char* dir = std::getenv("VX_SCREENSHOT_DIR")) d->grab().save(QString(dir) + "/faddscript_reaction.png");
      QTest::mouseClick(d->bOK, Qt::LeftButton);
    });
    QTest::mouseClick(card->bAdd, Qt::LeftButton);
    // Exactly one modal dialog, the value-entry dialog, was shown during the add.
    EXPECT_EQ(modal.Shown(), QStringList{"FAddScript"});
  }
  EXPECT_EQ(ui::FindForm("FAddScript"), nullptr);
  ASSERT_EQ(card->LVR->Count(), 1);
  const QString reaction = card->LVR->Item(0)->SubItem(4);
  EXPECT_EQ(Row(card->LVR, 0),
            (std::vector<QString>{"1", "(Устр.001) Оповещение", "Включить оповещение", "02:05", reaction}));
  EXPECT_EQ(Marked(), 1) << "the panel is marked with the reaction, not at the card's save";

  // Editing it: the stored values are chosen; the edited state stays offered.
  card->LVR->SetSelectedItem(card->LVR->Item(0));
  {
    ui::ModalScript modal;
    modal.Then([](QWidget* w) {
      auto* d = static_cast<FAddScript*>(w);
      EXPECT_EQ(d->CBC->currentData().toInt(), 3);
      // The dialog opens with the stored command 3 and its 125 seconds, then is set to 0.
      EXPECT_EQ(library::PickerSeconds(d->DTP), 125);
      library::SetPickerSeconds(d->DTP, 0);
      d->bOK_Click();
    });
    emit card->LVR->DblClick();
  }
  // A delay of 0 is shown as "Нет". The edit rewrote the existing reaction instead of adding one,
  // so the count stays 1.
  EXPECT_EQ(card->LVR->Item(0)->SubItem(3), "Нет");
  EXPECT_EQ(Long("SELECT Count(*) FROM РЕАКЦИЯ WHERE КОД_СИТУАЦИИ=1"), 1);

  // Apply keeps the mark.
  forms::ExecuteStandartButton(forms::ButtonApply);
  EXPECT_EQ(Marked(), 1);
  // Apply clears PanelChanged but leaves the mark the reaction already set.
  EXPECT_FALSE(core::Shared().PanelChanged);
  Shot("cfscript_edit");

  // Another command copies it: asked nothing while it has no reaction.
  Exec("UPDATE ПРИБОР SET ЗАПИСЬ=0 WHERE КОД_ПРИБОРА=2");
  ui::UnloadForm(card);
  // The "Стоп" command gets three reactions of function 1, states 1 to 3. With its only function's
  // states used up, Add is disabled.
  const long other = AddScenario(2, 7, 3, 0, "Стоп");
  AddReaction(other, 1, 1, 0);
  AddReaction(other, 1, 2, 0);
  AddReaction(other, 1, 3, 0);
  card = Open(other, EditStateKind::StateEdit);
  ASSERT_NE(card, nullptr);
  EXPECT_FALSE(card->bAdd->isEnabled()) << "its only function is exhausted";
  ASSERT_TRUE(card->bCopy->isEnabled());
  {
    ui::ModalScript modal;
    ui::MessageBoxScript boxes;
    // The answers are used in order: Cancel serves the first copy's question and OK serves the
    // second.
    boxes.Answer(ui::vbCancel);
    boxes.Answer(ui::vbOK);
    auto copy = [](QWidget* w) {
      auto* d = static_cast<FAddScript*>(w);
      EXPECT_EQ(d->CBScript->count(), 1);
      EXPECT_EQ(d->CBScript->currentText(), "Команда:  Пуск");
      EXPECT_FALSE(d->bOK->isEnabled()) << "OK waits for the user's choice";
      d->CBScript->Select(0);
      EXPECT_TRUE(d->bOK->isEnabled());
      d->bOK_Click();
    };
    modal.Then(copy);  // Cancel in the question: the three stay
    QTest::mouseClick(card->bCopy, Qt::LeftButton);
    EXPECT_EQ(card->LVR->Count(), 3);
    EXPECT_EQ(Marked(), 0) << "nothing copied, nothing marked";
    modal.Then(copy);  // OK: replaced by the copy
    QTest::mouseClick(card->bCopy, Qt::LeftButton);
    ASSERT_EQ(boxes.Shown().size(), 2u);
    // The question gives the current reaction count, 3, and asks before replacing.
    EXPECT_EQ(boxes.Shown()[0].text,
              "Данный сценарий уже содержит некоторую последовательность действий(3), "
              "заменить сценарий?");
    EXPECT_EQ(boxes.Shown()[0].buttons, ui::vbOKCancel);
  }
  ASSERT_EQ(card->LVR->Count(), 1);
  // The replacement holds the single copied reaction of "Пуск".
  EXPECT_EQ(card->LVR->Item(0)->SubItem(2), "Включить оповещение");
  // The copy frees two of the function's states, so Add is enabled again.
  EXPECT_TRUE(card->bAdd->isEnabled()) << "the function has states left again";
  EXPECT_EQ(Marked(), 1) << "the copy changed the command's reactions: the panel is to be programmed";

  // Delete: Cancel keeps the reaction, OK removes it; no item only refreshes.
  Exec("UPDATE ПРИБОР SET ЗАПИСЬ=0 WHERE КОД_ПРИБОРА=2");
  card->LVR->SetSelectedItem(card->LVR->Item(0));
  {
    ui::MessageBoxScript boxes;
    boxes.Answer(ui::vbCancel);
    card->bDel_Click();
    EXPECT_EQ(card->LVR->Count(), 1);
    EXPECT_EQ(Marked(), 0);
    card->LVR->SetSelectedItem(card->LVR->Item(0));
    boxes.Answer(ui::vbOK);
    card->bDel_Click();
    EXPECT_EQ(card->LVR->Count(), 0);
    // With no item selected, the delete asks nothing and only refreshes, so the box count stays at
    // the two shown before.
    card->bDel_Click();
    EXPECT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0].title, "Удаление действия");
  }
  EXPECT_EQ(Long("SELECT Count(*) FROM РЕАКЦИЯ WHERE КОД_СИТУАЦИИ=" + std::to_string(other)), 0);
  EXPECT_EQ(Marked(), 1);
}

TEST_F(CommandCard, ViewModeHidesTheReactionButtonsAndIgnoresDoubleClicks) {
  // A 90-second reaction is shown as "01:30" in view mode.
  AddReaction(1, 1, 1, 90);
  CFScript* card = Open(1, EditStateKind::StateView);
  ASSERT_NE(card, nullptr);
  EXPECT_FALSE(card->FrMain->isEnabled());
  for (QPushButton* b : {card->bAdd, card->bDel, card->bCopy}) EXPECT_FALSE(b->isVisible());
  ASSERT_EQ(card->LVR->Count(), 1);
  EXPECT_EQ(card->LVR->Item(0)->SubItem(3), "01:30");
  card->LVR->SetSelectedItem(card->LVR->Item(0));
  ui::ModalScript modal;
  emit card->LVR->DblClick();
  // In view mode a double click opens no modal dialog.
  EXPECT_TRUE(modal.Shown().isEmpty());
  // Enter in view mode, where Apply is hidden, writes nothing.
  const long rows = Long("SELECT Count(*) FROM СИТУАЦИЯ");
  QTest::keyClick(card->TBName, Qt::Key_Return);
  // Calling ToApply directly also returns false in view mode, and no row is written.
  EXPECT_FALSE(card->ToApply());
  EXPECT_EQ(Long("SELECT Count(*) FROM СИТУАЦИЯ"), rows);
  // The description names the subsystem in lower case and the command.
  EXPECT_TRUE(card->RTB->isVisible());
  EXPECT_TRUE(card->RTB->TextRTF().startsWith(
      "{\\rtf1 {\\colortbl;\\red200\\green50\\blue50;}\\cf0 {\\b Реакция системы \\cf1 'оповещение' \\cf0 на команду "
      "оператора \\cf1 'Пуск'.} \\cf0 Выполнение сценария"));
  EXPECT_TRUE(card->RTB->TextRTF().endsWith("нажмите соответствующую кнопку \\cf0.}"));
  // Without a current command the card does not open.
  ui::UnloadForm(card);
  auto& s = core::Shared();
  s.CurrentSelection(sel::Code, cls::OperatorCommand) = 0;
  // In both view and edit mode, a zero command code makes the load return null.
  for (EditStateKind state : {EditStateKind::StateView, EditStateKind::StateEdit}) {
    s.EditState = state;
    forms::SelectCardForm();
    EXPECT_EQ(forms::LoadSelectedCard(), nullptr);
  }
}

TEST_F(CommandCard, NamesAndNumbersTheDatabaseCannotHoldAreRefusedBeforeAnyWrite) {
  const long rows = Long("SELECT Count(*) FROM СИТУАЦИЯ");
  const long journal = Long("SELECT Count(*) FROM Journal");
  CFScript* card = OpenNew();
  ASSERT_NE(card, nullptr);
  {
    // A 40-character name (typed before the column's limit applied).
    card->TBName->setMaxLength(50);
    card->TBName->setText(QString(40, QChar(u'Ж')));
    ui::MessageBoxScript boxes;
    EXPECT_FALSE(card->ToApply());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Наименование команды не должно быть длиннее 25 символов.");
  }
  {
    // Every number of the panel taken: refused, no stale number reused.
    db().BeginTrans();
    for (long n = 1; n <= 1000; ++n)
      if (n != 2) AddScenario(2, n);
    db().CommitTrans();
    card->TBName->setText("Пуск");
    ui::MessageBoxScript boxes;
    EXPECT_FALSE(card->ToApply());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, QString::fromUtf8(kNoFreeNumberText));
  }
  // Only the 999 inserted rows were added. Neither refusal wrote a command or a journal row.
  EXPECT_EQ(Long("SELECT Count(*) FROM СИТУАЦИЯ"), rows + 999);
  EXPECT_EQ(Long("SELECT Count(*) FROM Journal"), journal);
  // The only "Пуск" on panel 2 is command 1, so the refused new command was not stored under a
  // reused number.
  EXPECT_EQ(Long("SELECT Count(*) FROM СИТУАЦИЯ WHERE НАИМЕНОВАНИЕ='Пуск' AND КОД_ПРИБОРА=2"), 1);
}

TEST_F(CommandCard, AJournalRowThatCannotBeWrittenTakesTheSaveBackWholeNodeIncluded) {
  CFScript* card = Open(1, EditStateKind::StateEdit);
  ASSERT_NE(card, nullptr);
  const QString key = QString("K2%1%2%3%4")
                          .arg(1, 7, 10, QChar('0'))
                          .arg(2, 7, 10, QChar('0'))
                          .arg(3, 7, 10, QChar('0'))
                          .arg(1, 7, 10, QChar('0'));
  ASSERT_NE(tree().Node(key), nullptr);
  const QString shown = tree().Node(key)->Text();
  // The command's display template is broken: its journal row cannot be made.
  Exec("UPDATE Class SET View='[НАИМЕНОВАНИЕ' WHERE ClassID=27");
  card->TBName->setText("Стоп");
  ui::MessageBoxScript boxes;
  EXPECT_FALSE(card->ToApply());
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].title, "Ошибка системы");
  EXPECT_EQ(Texts("SELECT НАИМЕНОВАНИЕ FROM СИТУАЦИЯ WHERE КОД_СИТУАЦИИ=1"), std::vector<std::string>{"Пуск"});
  // The node text is also taken back, so the tree matches the unchanged stored name.
  EXPECT_EQ(tree().Node(key)->Text(), shown);
  // No journal row for class 27 was kept from the failed save.
  EXPECT_EQ(Long("SELECT Count(*) FROM Journal WHERE D=27"), 0);
}

}  // namespace
}  // namespace vx::scenarios
