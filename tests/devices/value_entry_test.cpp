// The value-entry dialog in its device-type modes (a task, a line action, a
// condition or automatic reaction), the texts of the state pane's and type
// pane's lists, and the book's list handlers driven through the dialog with
// the modal showing scripted.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <QDateTimeEdit>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <cstdlib>

#include "devices/fappliancetype.h"
#include "devices/type_model.h"
#include "devices_fixture.h"
#include "library/faddscript.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tree_view.h"

namespace vx::devices {
namespace {

using library::FAddScript;

// The widget is saved as a picture only when VX_SCREENSHOT_DIR is set. Otherwise the call does
// nothing, so a normal run writes no files.
void Picture(QWidget* w, const char* name) {
  if (const char* dir = std::getenv("VX_SCREENSHOT_DIR"))
    w->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromUtf8(name) + ".png"));
}

// ---- The list texts

TEST(DeviceListTexts, LineActionRows) {
  // A relay (kind 4) shows its delay and duration only in state 1. A delay of 0 reads "нет" and a
  // duration of 0 reads "постоянно". Kinds 5 and 7 both read "Линия контроля" and always show "-"
  // for the times. A state outside the known texts gives an empty state text.
  struct Case {
    int kind, state, delay, duration;
    const char *line, *text, *delayText, *durationText;
  } cases[] = {
      {4, 0, 90, 30, "Реле", "выключено", "-", "-"},
      {4, 1, 0, 0, "Реле", "включено", "нет", "постоянно"},
      {4, 1, 75, 30, "Реле", "включено", "75", "30"},
      {4, 1, 90, 0, "Реле", "включено", "90", "постоянно"},
      {4, 2, 5, 5, "Реле", "", "-", "-"},
      {5, 0, 0, 0, "Линия контроля", "в норме", "-", "-"},
      {5, 1, 10, 0, "Линия контроля", "сработала", "-", "-"},
      {5, 2, 0, 0, "Линия контроля", "неисправна", "-", "-"},
      {5, 3, 0, 0, "Линия контроля", "", "-", "-"},
      {7, 1, 0, 0, "Линия контроля", "сработала", "-", "-"},
  };
  for (const Case& c : cases) {
    const ActionRowTexts t = ActionRow(c.kind, c.state, c.delay, c.duration);
    EXPECT_EQ(t.line, QString::fromUtf8(c.line)) << c.kind << "/" << c.state;
    EXPECT_EQ(t.state, QString::fromUtf8(c.text)) << c.kind << "/" << c.state;
    EXPECT_EQ(t.delay, QString::fromUtf8(c.delayText)) << c.kind << "/" << c.state;
    EXPECT_EQ(t.duration, QString::fromUtf8(c.durationText)) << c.kind << "/" << c.state;
  }
}

// OperatorText maps 0 to 5 to the six comparison signs and gives an empty string for any other
// index. InstanceLinesText prints first and last as "first - last" even when they are equal, and
// prints nothing when its flag is false.
TEST(DeviceListTexts, OperatorsStatesAndLines) {
  const char* ops[] = {"=", "<", ">", "<=", ">=", "<>"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(OperatorText(i), QString::fromUtf8(ops[i]));
  EXPECT_EQ(OperatorText(6), "");
  EXPECT_EQ(OperatorText(-1), "");
  EXPECT_EQ(DependenceStateText(true, true, {}), "Переопределить!");
  EXPECT_EQ(DependenceStateText(false, true, {}), "");
  EXPECT_EQ(DependenceStateText(true, false, "Открыть"), "Открыть");
  EXPECT_EQ(InstanceLinesText(true, 5, 8), "5 - 8");
  EXPECT_EQ(InstanceLinesText(true, 7, 7), "7 - 7");
  EXPECT_EQ(InstanceLinesText(false, 0, 0), "");
}

// ---- The dialog

class ValueEntryTest : public testing::DevicesDbTest {
 protected:
  // FAddScript keeps its mode and ids in static members. Resetting them in both SetUp and TearDown
  // stops one test's values from reaching the next.
  void SetUp() override {
    DevicesDbTest::SetUp();
    FAddScript::ResetMembers();
    AddUserType();
  }
  void TearDown() override {
    FAddScript::ResetMembers();
    DevicesDbTest::TearDown();
  }
  // The form is loaded and shown without a modal loop, so the test can drive its widgets directly.
  // The pointer stays in d_ for the test's use.
  FAddScript& Load() {
    d_ = ui::LoadForm<FAddScript>();
    EXPECT_NE(d_, nullptr);
    d_->show();
    return *d_;
  }
  FAddScript* d_ = nullptr;
};

// NextIdAbove gives one past the largest key above diff, or diff + 1 when no key lies above it.
// The cases share the database, so the row keyed 1004 inserted by the second case is still there
// in the third. Because 1004 is not above 2000, that case gives 2001. The last case, with diff 0,
// gives 1002, one past 1001, the largest key of ТИП_ДЕЙСТВИЯ.
TEST_F(ValueEntryTest, IdRuleCountsAboveTheBoundPerTable) {
  struct Case {
    const char* setup;
    const char* table;
    const char* key;
    int diff;
    int expected;
  } cases[] = {
      {nullptr, "ТИП_РАЗДЕЛА", "КОД_ТИПА_РАЗДЕЛА", 999, 1000},
      {"INSERT INTO ТИП_РАЗДЕЛА (КОД_ТИПА_РАЗДЕЛА, НАИМЕНОВАНИЕ) VALUES (1004, 'a')", "ТИП_РАЗДЕЛА", "КОД_ТИПА_РАЗДЕЛА",
       999, 1005},
      {nullptr, "ТИП_РАЗДЕЛА", "КОД_ТИПА_РАЗДЕЛА", 2000, 2001},  // rows at or below the bound are ignored
      {nullptr, "ТИП_ДЕЙСТВИЯ", "КОД_ТИПА_ДЕЙСТВИЯ", 999, 1002},
      {nullptr, "ТИП_ЗАВИСИМОСТИ", "КОД_ТИПА_ЗАВИСИМОСТИ", 999, 1002},
      {nullptr, "ТИП_ДЕЙСТВИЯ", "КОД_ТИПА_ДЕЙСТВИЯ", 0, 1002},
  };
  for (const Case& c : cases) {
    if (c.setup) Exec(c.setup);
    EXPECT_EQ(library::NextIdAbove(db(), c.table, c.key, c.diff), c.expected) << c.table << " " << c.diff;
  }
}

TEST_F(ValueEntryTest, NewLineActionLayoutFollowsKindAndState) {
  // Mode 3 is the line-action mode. IDCondition is the state that will own the action, and Diff is
  // the bound for its new key.
  FAddScript::FRegime = 3;
  FAddScript::IDCondition = 1000;
  FAddScript::Diff = 999;
  FAddScript& d = Load();
  EXPECT_EQ(d.windowTitle(), "Ввод значений");
  EXPECT_EQ(d.HeightTwips(), 1575);
  // Loading derives IDDevice and FunctionId from the owning state 1000.
  EXPECT_EQ(FAddScript::IDDevice, 1000);
  EXPECT_EQ(d.FunctionId, 1000);
  EXPECT_EQ(d.CBLinetype->currentIndex(), -1);
  EXPECT_EQ(d.CBLinestatus->count(), 0);
  EXPECT_FALSE(d.bOK->isEnabled());
  EXPECT_FALSE(d.FrTime->isVisibleTo(&d));

  // Choosing a line kind fills the state list and grows the form from 1575 to 2000 twips.
  d.CBLinetype->Select(0);  // Реле
  EXPECT_EQ(d.HeightTwips(), 2000);
  ASSERT_EQ(d.CBLinestatus->count(), 2);
  EXPECT_EQ(d.CBLinestatus->itemText(1), "включено");
  // Only the relay's "включено" state shows the times frame, which grows the form to 3345 twips
  // and moves the buttons down.
  d.CBLinestatus->Select(1);
  EXPECT_TRUE(d.FrTime->isVisibleTo(&d));
  EXPECT_EQ(d.HeightTwips(), 3345);
  EXPECT_EQ(d.ButtonsTopTwips(), 2520);
  EXPECT_FALSE(d.bOK->isEnabled()) << "no line number yet";
  d.CBLinenumber->Select(1);
  EXPECT_TRUE(d.bOK->isEnabled());
  Picture(&d, "value_entry_relay_on");

  // Switching to the control line keeps index 1 in the state list, now "в сработке", and the frame
  // hides again.
  d.CBLinetype->Select(1);  // Линия контроля keeps position 1
  ASSERT_EQ(d.CBLinestatus->count(), 3);
  EXPECT_EQ(d.CBLinestatus->currentText(), "в сработке");
  EXPECT_FALSE(d.FrTime->isVisibleTo(&d));
  EXPECT_EQ(d.HeightTwips(), 2000);
  EXPECT_EQ(d.ButtonsTopTwips(), 1100);
  d.CBLinestatus->Select(2);
  // Index 2 does not exist among the two relay states, so nothing stays chosen and OK is disabled.
  d.CBLinetype->Select(0);  // only two relay states: nothing stays chosen
  EXPECT_EQ(d.CBLinestatus->currentIndex(), -1);
  EXPECT_FALSE(d.bOK->isEnabled());

  d.CBLinetype->Select(1);
  d.CBLinestatus->Select(1);
  // The stored row reads ЛИНИЯ 2 from the line-number index 1 chosen earlier, and ТИП 5 for the
  // control line. The times are 0 while the frame is hidden. The new key is 1002, from NextIdAbove
  // with Diff 999.
  QTest::mouseClick(d.bOK, Qt::LeftButton);
  EXPECT_TRUE(FAddScript::Ok);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(Text("Select ЛИНИЯ & '/' & СОСТОЯНИЕ & '/' & ТИП & '/' & ЗАДЕРЖКА & '/' & ДЛИТЕЛЬНОСТЬ & '/' & "
                 "КОД_ТИПА_УСТРОЙСТВА & '/' & КОД_ТИПА_ФУНКЦИИ from ТИП_ДЕЙСТВИЯ where КОД_ТИПА_ДЕЙСТВИЯ=1002"),
            "2/1/5/0/0/1000/1000");
}

// With IDAction set, the dialog edits that action in place instead of adding one.
TEST_F(ValueEntryTest, EditingARelayActionShowsItsTimesAndStoresThemAgain) {
  Exec("UPDATE ТИП_ДЕЙСТВИЯ SET ЗАДЕРЖКА=90, ДЛИТЕЛЬНОСТЬ=3599 WHERE КОД_ТИПА_ДЕЙСТВИЯ=1000");
  FAddScript::FRegime = 3;
  FAddScript::IDCondition = 1000;
  FAddScript::IDAction = 1000;
  FAddScript& d = Load();
  EXPECT_TRUE(d.FrTime->isVisibleTo(&d));
  // The pickers show minutes and seconds, so 90 seconds reads "01:30" and 3599 reads "59:59".
  EXPECT_EQ(d.DTPDelay->text(), "01:30");
  EXPECT_EQ(d.DTPDuration->text(), "59:59");
  EXPECT_EQ(d.CBLinenumber->currentIndex(), 0);
  ASSERT_TRUE(d.bOK->isEnabled());
  // The OK handler is called directly here. It must write back the same 90 and 3599 that the
  // pickers showed.
  d.bOK_Click();
  EXPECT_EQ(Text("Select ЗАДЕРЖКА & '/' & ДЛИТЕЛЬНОСТЬ from ТИП_ДЕЙСТВИЯ where КОД_ТИПА_ДЕЙСТВИЯ=1000"), "90/3599");
  EXPECT_EQ(Long("Select Count(*) from ТИП_ДЕЙСТВИЯ where КОД_ТИПА_СОСТОЯНИЯ=1000"), 2) << "an edit adds no row";
}

TEST_F(ValueEntryTest, AStoredLineOrStateOutsideTheListsOpensWithNothingChosen) {
  Exec("UPDATE ТИП_ДЕЙСТВИЯ SET ЛИНИЯ=5, СОСТОЯНИЕ=7 WHERE КОД_ТИПА_ДЕЙСТВИЯ=1001");
  FAddScript::FRegime = 3;
  FAddScript::IDCondition = 1000;
  FAddScript::IDAction = 1001;
  FAddScript& d = Load();
  EXPECT_EQ(d.CBLinetype->currentIndex(), 1);
  EXPECT_EQ(d.CBLinenumber->currentIndex(), -1);
  EXPECT_EQ(d.CBLinestatus->currentIndex(), -1);
  EXPECT_FALSE(d.bOK->isEnabled());
}

// Mode 4 with IDConditionType 1 is a reaction. The operator combo is replaced by a label, and
// "Переопределить!" opens chosen. Storing it writes СОСТОЯНИЕ 0 and УСЛОВИЕ 0 for function 1000,
// as key 1002.
TEST_F(ValueEntryTest, AReactionOffersOverrideFirstAndOnlyCommandableFunctions) {
  // Function 1001 has one state (1002) without line actions: commandable
  // as a reaction. Give it a control-line action: it is then not offered.
  FAddScript::FRegime = 4;
  FAddScript::IDCondition = 1001;
  FAddScript::IDConditionType = 1;
  FAddScript::Diff = 999;
  {
    FAddScript& d = Load();
    EXPECT_FALSE(d.CBOperator->isVisibleTo(&d));
    EXPECT_TRUE(d.LOperator->isVisibleTo(&d));
    EXPECT_EQ(d.FrDependence->title(), "Укажите функцию и состояние, в которое она будет переведена");
    ASSERT_EQ(d.CBFunction->count(), 2);
    EXPECT_EQ(d.CBFunction->currentText(), "Привод");
    EXPECT_EQ(d.CBCondition->itemText(0), "Переопределить!");
    EXPECT_EQ(d.CBCondition->currentIndex(), 0);
    EXPECT_TRUE(d.bOK->isEnabled());
    Picture(&d, "value_entry_reaction");
    d.bOK_Click();
    // Unloading resets FRegime but leaves IDDevice, so each later Load in this test sets the mode
    // again.
    ui::UnloadForm(&d);
  }
  EXPECT_EQ(FAddScript::FRegime, 0) << "the unload resets the mode";
  EXPECT_EQ(FAddScript::IDDevice, 1000) << "IDDevice outlives the unload";
  EXPECT_EQ(Text("Select ФУНКЦИЯ & '/' & СОСТОЯНИЕ & '/' & ТИП & '/' & УСЛОВИЕ from ТИП_ЗАВИСИМОСТИ where "
                 "КОД_ТИПА_ЗАВИСИМОСТИ=1002"),
            "1000/0/1/0");

  // This gives state 1002 a control-line action (ТИП 5), which takes its function out of the
  // reaction list.
  Exec(
      "INSERT INTO ТИП_ДЕЙСТВИЯ (КОД_ТИПА_ДЕЙСТВИЯ, КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ, "
      "ЛИНИЯ, СОСТОЯНИЕ, ТИП) VALUES (1005, 1000, 1001, 1002, 3, 1, 5)");
  FAddScript::FRegime = 4;
  FAddScript::IDCondition = 1001;
  FAddScript::IDConditionType = 1;
  FAddScript& d = Load();
  ASSERT_EQ(d.CBFunction->count(), 1) << "a function with only control-line states is not offered";
  ui::UnloadForm(&d);
  // A condition offers every function of the type.
  FAddScript::FRegime = 4;
  FAddScript::IDCondition = 1001;
  // IDConditionType 0 is a condition. It shows the operator combo, and its state list starts with
  // a real state, not the override entry.
  FAddScript::IDConditionType = 0;
  FAddScript& c = Load();
  EXPECT_EQ(c.CBFunction->count(), 2);
  EXPECT_TRUE(c.CBOperator->isVisibleTo(&c));
  EXPECT_EQ(c.CBCondition->itemText(0), "Открыт");
}

// The condition names a function and state that are gone and an operator of 9. The dialog opens on
// the first function and state, with no operator. Choosing operator 5 enables OK, and the store
// writes 1000/1000/5.
TEST_F(ValueEntryTest, AConditionOnAFunctionOrStateThatIsGoneOpensOnTheFirstEntries) {
  Exec("UPDATE ТИП_ЗАВИСИМОСТИ SET ФУНКЦИЯ=4711, СОСТОЯНИЕ=4712, УСЛОВИЕ=9 WHERE КОД_ТИПА_ЗАВИСИМОСТИ=1000");
  FAddScript::FRegime = 4;
  FAddScript::IDCondition = 1000;
  FAddScript::IDDependence = 1000;
  FAddScript& d = Load();
  EXPECT_EQ(d.CBFunction->currentIndex(), 0);
  EXPECT_EQ(d.CBCondition->currentIndex(), 0);
  EXPECT_EQ(d.CBOperator->currentIndex(), -1) << "an operator outside 0 .. 5 is left unchosen";
  EXPECT_FALSE(d.bOK->isEnabled());
  d.CBOperator->Select(5);
  ASSERT_TRUE(d.bOK->isEnabled());
  d.bOK_Click();
  EXPECT_EQ(Text("Select ФУНКЦИЯ & '/' & СОСТОЯНИЕ & '/' & УСЛОВИЕ from ТИП_ЗАВИСИМОСТИ where "
                 "КОД_ТИПА_ЗАВИСИМОСТИ=1000"),
            "1000/1000/5");
}

// Mode 2 edits a task. The task-name box holds 20 characters, so 40 typed letters keep "O'B" plus
// seventeen, quote included. The type name given is 58 characters and is stored cut to 50.
// УПРАВЛЕНИЕ is left NULL.
TEST_F(ValueEntryTest, ATaskNeedsItsTypeNameAndStoresQuotesAndLongNamesCut) {
  FAddScript::FRegime = 2;
  FAddScript::Diff = 999;
  FAddScript& d = Load();
  EXPECT_EQ(d.HeightTwips(), 3000);
  EXPECT_EQ(d.ButtonsTopTwips(), 2000);
  EXPECT_TRUE(d.FrSysName->isVisibleTo(&d));
  EXPECT_FALSE(d.bOK->isEnabled());
  d.TBSystemName->setFocus();
  d.TBSystemName->insert(QString(40, QChar(u'ж')).replace(0, 3, "O'B"));  // typing keeps to the box's length
  EXPECT_FALSE(d.bOK->isEnabled()) << "the task name may stay empty, the type name may not";
  d.TBPartname->setText("Зона 'вентиляции' " + QString(40, QChar(u'я')));
  ASSERT_TRUE(d.bOK->isEnabled());
  Picture(&d, "value_entry_task");
  d.bOK_Click();
  EXPECT_EQ(Text("Select НАИМЕНОВАНИЕ_ПОДСИСТЕМЫ from ТИП_РАЗДЕЛА where КОД_ТИПА_РАЗДЕЛА=1000"),
            (QString("O'B") + QString(17, QChar(u'ж'))).toStdString());
  EXPECT_EQ(Text("Select Len(НАИМЕНОВАНИЕ) from ТИП_РАЗДЕЛА where КОД_ТИПА_РАЗДЕЛА=1000"), "50");
  EXPECT_EQ(Long("Select Count(*) from ТИП_РАЗДЕЛА where УПРАВЛЕНИЕ Is Null and КОД_ТИПА_РАЗДЕЛА=1000"), 1);
}

// The close box only hides the dialog. It refuses the unload and keeps Ok, the mode and
// CurrentSelection(0, 19). Отмена in any mode, 0 included, sets that selection to 0 and leaves Ok
// false. The unload that follows clears IDCondition.
TEST_F(ValueEntryTest, CancelClearsTheBlockTheCloseBoxOnlyHides) {
  core::Shared().CurrentSelection(0, 19) = 77;
  FAddScript::FRegime = 4;
  FAddScript::IDCondition = 1000;
  {
    FAddScript& d = Load();
    ASSERT_TRUE(ui::UnloadForm(&d, ui::UnloadMode::FormControlMenu) == false) << "the close box refuses the unload";
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(FAddScript::Ok);
    EXPECT_EQ(core::Shared().CurrentSelection(0, 19), 77);
    EXPECT_EQ(FAddScript::FRegime, 4);
    ui::UnloadForm(&d);
  }
  for (int mode : {2, 3, 4, 0}) {
    core::Shared().CurrentSelection(0, 19) = 77;
    FAddScript::FRegime = mode;
    FAddScript::IDCondition = 1000;
    FAddScript& d = Load();
    QTest::mouseClick(d.bCancel, Qt::LeftButton);
    EXPECT_FALSE(FAddScript::Ok) << mode;
    EXPECT_FALSE(d.isVisible()) << mode;
    EXPECT_EQ(core::Shared().CurrentSelection(0, 19), 0) << mode;
    ui::UnloadForm(&d);
    EXPECT_EQ(FAddScript::IDCondition, 0);
  }
}

// With IDCondition 0 there is no owning state, so OK adds no row yet still reports Ok.
TEST_F(ValueEntryTest, OkOnAStateIdOfZeroStoresNothingButReturnsOk) {
  FAddScript::FRegime = 3;
  FAddScript::IDCondition = 0;
  FAddScript& d = Load();
  d.CBLinetype->Select(0);
  d.CBLinenumber->Select(0);
  d.CBLinestatus->Select(0);
  const long before = Long("Select Count(*) from ТИП_ДЕЙСТВИЯ");
  d.bOK_Click();
  EXPECT_TRUE(FAddScript::Ok);
  EXPECT_EQ(Long("Select Count(*) from ТИП_ДЕЙСТВИЯ"), before);
}

// ---- The book's lists through the dialog

class BookListsTest : public testing::DevicesDbTest {
 protected:
  // The whole book form is loaded over the user type, and the test waits until its window is
  // exposed. Clicks placed by node rectangles need a laid-out, visible tree.
  void SetUp() override {
    DevicesDbTest::SetUp();
    FAddScript::ResetMembers();
    AddUserType();
    w_ = ui::LoadForm<FApplianceType>();
    ASSERT_NE(w_, nullptr);
    w_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w_));
  }
  void TearDown() override {
    FAddScript::ResetMembers();
    DevicesDbTest::TearDown();
  }
  // Find locates the node by its nine-character key, and EnsureVisible scrolls it into view. The
  // click lands 6 pixels inside the row's left edge, at its vertical centre.
  void Click(const QString& key) {
    ui::TreeNode* n = w_->TV->Find(key);
    ASSERT_NE(n, nullptr) << key.toStdString();
    n->EnsureVisible();
    const QRect r = w_->TV->NodeRect(n);
    QTest::mouseClick(w_->TV->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 6, r.center().y()));
  }
  // StandartButton[3] switches the book into editing. For both state and type nodes, Regime must
  // read StateEdit afterwards.
  void Edit(const QString& key) {
    Click(key);
    ASSERT_TRUE(w_->StandartButton[3]->isEnabled());
    QTest::mouseClick(w_->StandartButton[3], Qt::LeftButton);
    ASSERT_EQ(w_->Regime, FApplianceType::StateEdit);
  }
  // Row returns one string per column, or an empty vector when the row does not exist, so a
  // missing row fails the comparison instead of crashing.
  std::vector<QString> Row(ui::ListView* list, int row) {
    std::vector<QString> out;
    ui::ListItem* item = list->Item(row);
    if (!item) return out;
    for (int c = 0; c < list->ColumnCount(); ++c) out.push_back(item->SubItem(c));
    return out;
  }
  FApplianceType& w() { return *w_; }
  FApplianceType* w_ = nullptr;
};

// Action columns are the row number, line kind, line, state text, delay, duration and key. Tab 1
// is enabled only while the state has a relay action. A reaction on state 1000 shows that state's
// command "Закрыть", not its name. A reaction on a missing function and state with operator 9
// shows empty texts and "Переопределить!".
TEST_F(BookListsTest, AStateListsItsActionsConditionsAndReactions) {
  Exec("UPDATE ТИП_ДЕЙСТВИЯ SET СОСТОЯНИЕ=2 WHERE КОД_ТИПА_ДЕЙСТВИЯ=1001");
  Exec("UPDATE ТИП_СОСТОЯНИЯ SET КОМАНДА='Закрыть' WHERE КОД_ТИПА_СОСТОЯНИЯ=1000");
  Exec(
      "INSERT INTO ТИП_ЗАВИСИМОСТИ (КОД_ТИПА_ЗАВИСИМОСТИ, КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, "
      "КОД_ТИПА_СОСТОЯНИЯ, ФУНКЦИЯ, СОСТОЯНИЕ, ТИП, УСЛОВИЕ) VALUES (1002, 1000, 1000, 1001, 1000, 1000, 1, 0)");
  Exec(
      "INSERT INTO ТИП_ЗАВИСИМОСТИ (КОД_ТИПА_ЗАВИСИМОСТИ, КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, "
      "КОД_ТИПА_СОСТОЯНИЯ, ФУНКЦИЯ, СОСТОЯНИЕ, ТИП, УСЛОВИЕ) VALUES (1003, 1000, 1000, 1001, 4711, 4712, 1, 9)");
  Click("C20001000");
  EXPECT_EQ(Row(w().LVAction, 0), (std::vector<QString>{"1", "Реле", "1", "включено", "нет", "постоянно", "1000"}));
  EXPECT_EQ(Row(w().LVAction, 1), (std::vector<QString>{"2", "Линия контроля", "2", "неисправна", "-", "-", "1001"}));
  EXPECT_TRUE(w().FrCondition->isTabEnabled(1));
  EXPECT_EQ(Row(w().LVBefore, 0), (std::vector<QString>{"1", "Контроль", "=", "Норма", "1000"}));
  Click("C20001001");
  EXPECT_EQ(w().LVAction->Count(), 0);
  EXPECT_FALSE(w().FrCondition->isTabEnabled(1));
  ASSERT_EQ(w().LVAfter->Count(), 3);
  EXPECT_EQ(Row(w().LVAfter, 0), (std::vector<QString>{"1", "Контроль", "=", "Норма", "1001"}));
  EXPECT_EQ(Row(w().LVAfter, 1), (std::vector<QString>{"2", "Привод", "=", "Закрыть", "1002"}));
  EXPECT_EQ(Row(w().LVAfter, 2), (std::vector<QString>{"3", "", "", "Переопределить!", "1003"}));
}

// Each dialog is shown modally. ModalScript runs its queued steps in showing order, and Shown
// lists the class names of the dialogs it ran.
TEST_F(BookListsTest, AddingARelayActionConditionAndReactionThroughTheDialog) {
  Edit("C20001000");
  ASSERT_TRUE(w().bAddAction->isVisible() && w().bAddAction->isEnabled());
  {
    ui::ModalScript modal;
    modal.Then([](QWidget* wd) {
      auto* d = static_cast<FAddScript*>(wd);
      d->CBLinetype->Select(0);
      d->CBLinenumber->Select(2);
      d->CBLinestatus->Select(1);
      library::SetPickerSeconds(d->DTPDelay, 90);
      Picture(d, "book_add_action_dialog");
      QTest::mouseClick(d->bOK, Qt::LeftButton);
    });
    QTest::mouseClick(w().bAddAction, Qt::LeftButton);
    EXPECT_EQ(modal.Shown(), QStringList{"FAddScript"});
  }
  EXPECT_EQ(ui::FindForm("FAddScript"), nullptr) << "the dialog is unloaded after each use";
  ASSERT_EQ(w().LVAction->Count(), 3);
  EXPECT_EQ(Row(w().LVAction, 2), (std::vector<QString>{"3", "Реле", "3", "включено", "90", "постоянно", "1002"}));
  EXPECT_EQ(Keys("Select КОД_ТИПА_ДЕЙСТВИЯ from ТИП_ДЕЙСТВИЯ where КОД_ТИПА_СОСТОЯНИЯ=1000 and ЗАВЕРШЕНИЕ<>0"),
            std::vector<long>{1002});
  // After the first stored change, the first standard button reads "Отменить".
  EXPECT_EQ(w().StandartButton[0]->text(), "Отменить");

  // A second one: the mark moves again.
  {
    ui::ModalScript modal;
    modal.Then([](QWidget* wd) {
      auto* d = static_cast<FAddScript*>(wd);
      d->CBLinetype->Select(1);
      d->CBLinenumber->Select(0);
      d->CBLinestatus->Select(0);
      d->bOK_Click();
    });
    QTest::mouseClick(w().bAddAction, Qt::LeftButton);
  }
  EXPECT_EQ(Keys("Select КОД_ТИПА_ДЕЙСТВИЯ from ТИП_ДЕЙСТВИЯ where КОД_ТИПА_СОСТОЯНИЯ=1000 and ЗАВЕРШЕНИЕ<>0"),
            std::vector<long>{1003});

  // A dialog left with Отмена changes nothing.
  {
    ui::ModalScript modal;
    modal.Then([](QWidget* wd) { static_cast<FAddScript*>(wd)->bCancel_Click(); });
    QTest::mouseClick(w().bAddAfter, Qt::LeftButton);
  }
  // State 1000 has no reactions, so the list stays empty after the cancelled add.
  EXPECT_EQ(w().LVAfter->Count(), 0);

  {
    // The two queued steps are taken in order: the first by the condition dialog, the second by
    // the reaction dialog. Operator 5 lists as "<>". In the reaction, condition index 1 is the
    // first real state, because index 0 is the override.
    ui::ModalScript modal;
    modal.Then([](QWidget* wd) {
      auto* d = static_cast<FAddScript*>(wd);
      d->CBFunction->Select(d->CBFunction->IndexOfData(1001));
      d->CBOperator->Select(5);
      d->bOK_Click();
    });
    modal.Then([](QWidget* wd) {
      auto* d = static_cast<FAddScript*>(wd);
      d->CBFunction->Select(d->CBFunction->IndexOfData(1001));
      d->CBCondition->Select(1);
      d->bOK_Click();
    });
    w().bAddbefore_Click();
    w().bAddAfter_Click();
  }
  ASSERT_EQ(w().LVBefore->Count(), 2);
  EXPECT_EQ(Row(w().LVBefore, 1), (std::vector<QString>{"2", "Контроль", "<>", "Норма", "1002"}));
  ASSERT_EQ(w().LVAfter->Count(), 1);
  EXPECT_EQ(Row(w().LVAfter, 0), (std::vector<QString>{"1", "Контроль", "=", "Норма", "1003"}));
  Picture(w_, "book_state_lists");
}

// Deleting asks first, and Отмена keeps the row. With the mark put on 1001, the largest action,
// deleting 1001 must move the mark back to 1000. Delete with no row selected asks nothing.
TEST_F(BookListsTest, DeletingRowsAsksAndMovesTheMark) {
  Edit("C20001000");
  w().LVAction->SetSelectedItem(w().LVAction->Item(1));
  {
    ui::MessageBoxScript answers;
    answers.Answer(ui::vbCancel);
    w().bDelAction_Click();
    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_EQ(answers.Shown()[0].title, "Удаление действия");
    EXPECT_EQ(answers.Shown()[0].text, "Вы действительно хотите удалить действие?");
  }
  EXPECT_EQ(w().LVAction->Count(), 2);
  Exec("UPDATE ТИП_ДЕЙСТВИЯ SET ЗАВЕРШЕНИЕ=True WHERE КОД_ТИПА_ДЕЙСТВИЯ=1001");
  w().LVAction->SetSelectedItem(w().LVAction->Item(1));
  {
    ui::MessageBoxScript answers;
    answers.Answer(ui::vbOK);
    w().bDelAction_Click();
  }
  EXPECT_EQ(w().LVAction->Count(), 1);
  EXPECT_EQ(Keys("Select КОД_ТИПА_ДЕЙСТВИЯ from ТИП_ДЕЙСТВИЯ where КОД_ТИПА_СОСТОЯНИЯ=1000 and ЗАВЕРШЕНИЕ<>0"),
            std::vector<long>{1000});
  EXPECT_TRUE(w().FrCondition->isTabEnabled(1)) << "the relay row is left";

  w().LVBefore->SetSelectedItem(w().LVBefore->Item(0));
  {
    ui::MessageBoxScript answers;
    answers.Answer(ui::vbOK);
    w().bDelbefore_Click();
    EXPECT_EQ(answers.Shown()[0].text, "Вы действительно хотите удалить условие?");
  }
  EXPECT_EQ(w().LVBefore->Count(), 0);
  {
    ui::MessageBoxScript answers;
    w().bDelbefore_Click();  // nothing selected: no question
    EXPECT_TRUE(answers.Shown().empty());
  }
}

// In edit mode every task is listed, and a new one appears unticked with "No". StandartButton[2]
// stores the tick as a tie. A factory task cannot be deleted. A user task is refused while a zone
// uses it or another type is tied to it, and is asked about and deleted only when neither holds.
TEST_F(BookListsTest, TasksAreAddedTickedAndRefusedForDeletionWhileInUse) {
  Edit("D20001000");
  ASSERT_EQ(w().LVApplication->Count(), 4) << "every task in edit mode";
  {
    ui::ModalScript modal;
    modal.Then([](QWidget* wd) {
      auto* d = static_cast<FAddScript*>(wd);
      d->TBSystemName->setText("Вентиляция");
      d->TBPartname->setText("Зона вентиляции");
      d->bOK_Click();
    });
    QTest::mouseClick(w().bAddParttype, Qt::LeftButton);
  }
  EXPECT_EQ(Text("Select НАИМЕНОВАНИЕ_ПОДСИСТЕМЫ from ТИП_РАЗДЕЛА where КОД_ТИПА_РАЗДЕЛА=1000"), "Вентиляция");
  ASSERT_EQ(w().LVApplication->Count(), 5);
  ui::ListItem* added = nullptr;
  for (ui::ListItem* item : w().LVApplication->Items())
    if (item->SubItem(3) == "1000") added = item;
  ASSERT_NE(added, nullptr);
  EXPECT_FALSE(added->Checked());
  EXPECT_EQ(added->SubItem(2), "No");
  added->SetChecked(true);
  Picture(w_, "book_tasks");
  // Only this click stores the tick, so the tie is checked right after it.
  QTest::mouseClick(w().StandartButton[2], Qt::LeftButton);
  EXPECT_EQ(Long("Select Count(*) from ПРИМЕНЯЕМОСТЬ where КОД_ТИПА_УСТРОЙСТВА=1000 and КОД_ТИПА_РАЗДЕЛА=1000"), 1);

  // A factory task leaves Удалить disabled.
  for (ui::ListItem* item : w().LVApplication->Items())
    if (item->SubItem(3) == "3") w().LVApplication_ItemClick(item);
  EXPECT_FALSE(w().bDelParttype->isEnabled());

  // In use by a reaction zone, then tied to another type: refused.
  Exec("INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА) VALUES (900, 1000, 1)");
  for (ui::ListItem* item : w().LVApplication->Items())
    if (item->SubItem(3) == "1000") {
      w().LVApplication->SetSelectedItem(item);
      w().LVApplication_ItemClick(item);
    }
  EXPECT_TRUE(w().bDelParttype->isEnabled());
  {
    ui::MessageBoxScript answers;
    QTest::mouseClick(w().bDelParttype, Qt::LeftButton);
    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_EQ(answers.Shown()[0].title, "Удаление типа раздела");
    EXPECT_EQ(answers.Shown()[0].text, "В базе данных имеются разделы данного типа! Удаление невозможно!");
  }
  Exec("DELETE FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=900");
  Exec("INSERT INTO ПРИМЕНЯЕМОСТЬ (КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_РАЗДЕЛА) VALUES (3, 1000)");
  {
    ui::MessageBoxScript answers;
    w().bDelParttype_Click();
    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_EQ(answers.Shown()[0].text,
              "Данный тип раздела уже ассоциирован с другими устройствами! Удаление невозможно!");
  }
  Exec("DELETE FROM ПРИМЕНЯЕМОСТЬ WHERE КОД_ТИПА_УСТРОЙСТВА=3 AND КОД_ТИПА_РАЗДЕЛА=1000");
  {
    ui::MessageBoxScript answers;
    answers.Answer(ui::vbOK);
    w().bDelParttype_Click();
    EXPECT_EQ(answers.Shown()[0].text, "Вы действительно хотите удалить тип раздела?");
  }
  EXPECT_EQ(Long("Select Count(*) from ТИП_РАЗДЕЛА where КОД_ТИПА_РАЗДЕЛА=1000"), 0);
  EXPECT_EQ(Long("Select Count(*) from ПРИМЕНЯЕМОСТЬ where КОД_ТИПА_РАЗДЕЛА=1000"), 0);
  EXPECT_EQ(w().LVApplication->Count(), 4);
}

// Operator commands made from a user task (scenarios of no partition with
// the task's type) would name a task that is gone: "Удалить задачу" refuses,
// says why, asks nothing and writes nothing.
TEST_F(BookListsTest, ATaskOperatorCommandsWereMadeFromIsNotDeleted) {
  Exec(
      "INSERT INTO ТИП_РАЗДЕЛА (КОД_ТИПА_РАЗДЕЛА, НАИМЕНОВАНИЕ, НАИМЕНОВАНИЕ_ПОДСИСТЕМЫ) VALUES (1000, 'Зона "
      "вентиляции', 'Вентиляция')");
  Exec("INSERT INTO ПРИМЕНЯЕМОСТЬ (КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_РАЗДЕЛА) VALUES (1000, 1000)");
  Exec(
      "INSERT INTO СИТУАЦИЯ (КОД_СИТУАЦИИ, КОД_РАЗДЕЛА, КОД_СОБЫТИЯ, НОМЕР_СИТУАЦИИ, НАИМЕНОВАНИЕ, КОД_ПРИБОРА, "
      "КОД_ТИПА_РАЗДЕЛА) VALUES (900, 0, 0, 1, 'Включить вентиляцию', 1, 1000)");
  Edit("D20001000");
  for (ui::ListItem* item : w().LVApplication->Items())
    if (item->SubItem(3) == "1000") {
      w().LVApplication->SetSelectedItem(item);
      w().LVApplication_ItemClick(item);
    }
  ASSERT_TRUE(w().bDelParttype->isEnabled());
  const int changes = sqlite3_total_changes(db().Handle());
  {
    ui::MessageBoxScript answers;
    answers.Answer(ui::vbOK);
    QTest::mouseClick(w().bDelParttype, Qt::LeftButton);
    ASSERT_EQ(answers.Shown().size(), 1u) << "no question follows the refusal";
    EXPECT_EQ(answers.Shown()[0].title, "Удаление типа раздела");
    EXPECT_EQ(answers.Shown()[0].text, "В базе данных имеются команды оператора данного типа! Удаление невозможно!");
    EXPECT_EQ(answers.Shown()[0].icon, ui::vbCritical);
  }
  EXPECT_EQ(sqlite3_total_changes(db().Handle()), changes) << "nothing written";
  EXPECT_EQ(Long("Select Count(*) from ТИП_РАЗДЕЛА where КОД_ТИПА_РАЗДЕЛА=1000"), 1);
  EXPECT_EQ(Long("Select Count(*) from ПРИМЕНЯЕМОСТЬ where КОД_ТИПА_РАЗДЕЛА=1000"), 1);
  EXPECT_EQ(Long("Select КОД_ТИПА_РАЗДЕЛА from СИТУАЦИЯ where КОД_СИТУАЦИИ=900"), 1000);
  EXPECT_EQ(w().LVApplication->Count(), 5) << "the list stays as it was";

  // Once the command is gone, the task goes.
  Exec("DELETE FROM СИТУАЦИЯ WHERE КОД_СИТУАЦИИ=900");
  {
    ui::MessageBoxScript answers;
    answers.Answer(ui::vbOK);
    w().bDelParttype_Click();
    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_EQ(answers.Shown()[0].text, "Вы действительно хотите удалить тип раздела?");
  }
  EXPECT_EQ(Long("Select Count(*) from ТИП_РАЗДЕЛА where КОД_ТИПА_РАЗДЕЛА=1000"), 0);
}

// A double-click opens the dialog only for a user task and only in edit mode. View mode and
// factory task 3 show nothing. A NULL task name shows empty, and the edit updates the row instead
// of adding one.
TEST_F(BookListsTest, ADoubleClickEditsOnlyAUserTaskAndOnlyInEditMode) {
  Exec("INSERT INTO ТИП_РАЗДЕЛА (КОД_ТИПА_РАЗДЕЛА, НАИМЕНОВАНИЕ) VALUES (1000, 'Зона вентиляции')");
  Exec("INSERT INTO ПРИМЕНЯЕМОСТЬ (КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_РАЗДЕЛА) VALUES (1000, 1000)");
  Click("D20001000");
  auto select = [&](const char* code) {
    for (ui::ListItem* item : w().LVApplication->Items())
      if (item->SubItem(3) == code) w().LVApplication->SetSelectedItem(item);
  };
  ui::ModalScript modal;
  select("1000");
  w().LVApplication_DblClick();  // view mode
  Edit("D20001000");
  select("3");
  w().LVApplication_DblClick();  // a factory task
  EXPECT_TRUE(modal.Shown().isEmpty());
  select("1000");
  modal.Then([](QWidget* wd) {
    auto* d = static_cast<FAddScript*>(wd);
    EXPECT_EQ(d->TBSystemName->text(), "") << "a task name without a value shows empty";
    EXPECT_TRUE(d->bOK->isEnabled());
    d->TBSystemName->setText("Вентиляция");
    d->bOK_Click();
  });
  w().LVApplication_DblClick();
  EXPECT_EQ(modal.Shown(), QStringList{"FAddScript"});
  EXPECT_EQ(Text("Select НАИМЕНОВАНИЕ_ПОДСИСТЕМЫ from ТИП_РАЗДЕЛА where КОД_ТИПА_РАЗДЕЛА=1000"), "Вентиляция");
  EXPECT_EQ(Long("Select Count(*) from ТИП_РАЗДЕЛА where КОД_ТИПА_РАЗДЕЛА>=1000"), 1);
}

TEST_F(BookListsTest, ARefusedStoreIsSaidAndListsNothing) {
  Edit("C20001000");
  ui::MessageBoxScript answers;
  ui::ModalScript modal;
  bool okAfterRefusal = true, shownAfterRefusal = false;
  // The table definition is dropped inside the dialog, after it has loaded, so only the store
  // fails. The dialog must then stay open with Ok false, and the step's own Отмена closes it.
  modal.Then([&](QWidget* wd) {
    auto* d = static_cast<FAddScript*>(wd);
    db().DeleteTableDef("ТИП_ЗАВИСИМОСТИ");  // the store will be refused
    d->bOK_Click();
    okAfterRefusal = FAddScript::Ok;
    shownAfterRefusal = d->isVisible();
    d->bCancel_Click();
  });
  w().bAddbefore_Click();
  EXPECT_FALSE(okAfterRefusal);
  EXPECT_TRUE(shownAfterRefusal) << "the dialog stays open after a refused store";
  ASSERT_FALSE(answers.Shown().empty());
  EXPECT_EQ(answers.Shown().back().icon, ui::vbCritical);
  // Even after a refused store, the dialog is unloaded once it closes.
  EXPECT_EQ(ui::FindForm("FAddScript"), nullptr);
}

// The panel number is padded to four digits and the block number to three. An output gives its
// number as both ends of the line range. Control 2 shows "да" and control 0 shows "нет". A device
// with no output and no name shows empty cells. In view mode only the tied tasks are listed.
TEST_F(BookListsTest, InstancesShowPanelBlockAndLines) {
  Exec("INSERT INTO ПРИБОР (КОД_ПРИБОРА, НОМЕР_ПРИБОРА) VALUES (500, 12)");
  Exec("INSERT INTO БЛОК (КОД_БЛОКА, КОД_ПРИБОРА, НОМЕР_БЛОКА, КОД_ТБ) VALUES (600, 500, 3, 12)");
  Exec(
      "INSERT INTO УСТРОЙСТВО (КОД_УСТРОЙСТВА, КОД_БЛОКА, НАИМЕНОВАНИЕ, НОМЕР_УСТРОЙСТВА, КОД_ТИПА_УСТРОЙСТВА, "
      "КОД_ПРИБОРА, УПРАВЛЕНИЕ) VALUES (700, 600, 'Клапан 1', 4, 1000, 500, 2)");
  Exec(
      "INSERT INTO УСТРОЙСТВО (КОД_УСТРОЙСТВА, КОД_БЛОКА, НАИМЕНОВАНИЕ, НОМЕР_УСТРОЙСТВА, КОД_ТИПА_УСТРОЙСТВА, "
      "КОД_ПРИБОРА, УПРАВЛЕНИЕ) VALUES (701, 600, '', 5, 1000, 500, 0)");
  Exec("INSERT INTO ВЫХОД (КОД_ВЫХОДА, КОД_БЛОКА, НОМЕР_ВЫХОДА, КОД_УСТРОЙСТВА) VALUES (800, 600, 7, 700)");
  Click("D20001000");
  EXPECT_EQ(w().FrDevice->currentIndex(), 0);
  ASSERT_EQ(w().LVExample->Count(), 2);
  EXPECT_EQ(Row(w().LVExample, 0), (std::vector<QString>{"0012 Меркан", "4", "003 ЛМТ4", "7 - 7", "да", "Клапан 1"}));
  EXPECT_EQ(Row(w().LVExample, 1), (std::vector<QString>{"0012 Меркан", "5", "003 ЛМТ4", "", "нет", ""}));
  EXPECT_EQ(w().LVApplication->Count(), 1) << "view mode lists only the tied tasks";
  w().FrDevice->setCurrentIndex(1);
  Picture(w_, "book_instances");
}

}  // namespace
}  // namespace vx::devices
