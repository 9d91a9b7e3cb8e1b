// The reference book of device types, driven offscreen through the clicks
// a user makes; message boxes and the modal showing answer from scripts.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <cstdlib>

#include "core/command_registry.h"
#include "devices/fappliancetype.h"
#include "devices_fixture.h"
#include "platform/ui/help.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tree_view.h"

namespace vx::devices {
namespace {

// Each test starts from the fixture's fresh copies of the shipped files, so keys and counts are
// the same in every run: ten factory types, and 1000 as the first code a user row gets.
class ApplianceTypeBookTest : public testing::DevicesDbTest {
 protected:
  void Open() {
    // Tests that need extra rows add them before Open, so the tree this loads already shows them.
    w_ = ui::LoadForm<FApplianceType>();
    ASSERT_NE(w_, nullptr);
    w_->show();
    // Waits until the window is mapped, so node rectangles and the clicks that follow land on real
    // screen positions.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w_));
  }

  FApplianceType& w() { return *w_; }
  // Null when no node has that key; the tests use this to check that a node was removed.
  ui::TreeNode* Node(const QString& key) { return w_->TV->Find(key); }

  // A left click on a node's text, as the user makes it.
  void Click(const QString& key) {
    ui::TreeNode* n = Node(key);
    ASSERT_NE(n, nullptr) << key.toStdString();
    n->EnsureVisible();
    const QRect r = w_->TV->NodeRect(n);
    // The point is 6 pixels in from the node's left edge at its vertical middle; the assertion
    // after it fails the test if the click selected some other node.
    QTest::mouseClick(w_->TV->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 6, r.center().y()));
    ASSERT_EQ(w_->TV->SelectedNode(), n) << key.toStdString();
  }
  // A right click on the tree: the menu is built for the selected node.
  void RightClick() {
    // Clicks on the selected node's own row, so a selection is needed; with none, a test clicks
    // the viewport directly instead.
    const QRect r = w_->TV->NodeRect(w_->TV->SelectedNode());
    QTest::mouseClick(w_->TV->viewport(), Qt::RightButton, {}, QPoint(r.left() + 6, r.center().y()));
  }
  void Menu(QAction* item) {
    // Fails the test on an item the user could not pick, rather than triggering a hidden or
    // disabled action.
    ASSERT_TRUE(item->isVisible() && item->isEnabled()) << item->text().toStdString();
    // Closes the popup that RightClick left open, as choosing an item would, before the action's
    // handler runs.
    w_->MContext->hide();
    item->trigger();
  }
  void Button(int index) {
    QPushButton* b = w_->StandartButton[index];
    // In these tests index 0 is Закрыть, 1 is OK, 2 is Apply and 3 is Редактировать; the assertion
    // keeps a test from pressing a button the user cannot.
    ASSERT_TRUE(b->isVisible() && b->isEnabled()) << index;
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // Replaces a box's text as typing (or pasting) it would: through the
  // box's own editing, which keeps to its length.
  void Type(QLineEdit* box, const QString& text) {
    box->setFocus();
    // Selecting everything first makes the insert replace the whole text; insert emits textEdited
    // as typing does, which setText would not, and still keeps to the maximum length.
    box->selectAll();
    box->insert(text);
  }
  // A picture of the window, when the run asks for them.
  void Picture(const char* name) {
    // Nothing is written unless VX_SCREENSHOT_DIR is set; the picture is then saved in that
    // directory as the name plus .png.
    if (const char* dir = std::getenv("VX_SCREENSHOT_DIR"))
      w_->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromUtf8(name) + ".png"));
  }
  // Visibility relative to the window, so a widget counts as shown when neither it nor any parent
  // up to the window is hidden.
  bool Shown(QWidget* wd) { return wd->isVisibleTo(w_); }

  // Adds a user type "Клапан" through the root's context menu and Apply.
  void AddValveType() {
    // Leaves the window as Apply does: type 1000 saved and still being edited, so callers press OK
    // (button 1) to return to viewing.
    Click("D10000000");
    RightClick();
    Menu(w().MAdd);
    Type(w().TBDName, "Клапан");
    Button(2);
  }

  // Set by Open; the fixture's TearDown unloads all forms.
  FApplianceType* w_ = nullptr;
};

// The shipped data gives the root ten type children in the order checked; function groups start
// expanded while type nodes stay collapsed, and with no selection only the picture and Закрыть are
// shown.
TEST_F(ApplianceTypeBookTest, OpensWithTheTenFactoryTypesAndNothingSelected) {
  Open();
  EXPECT_EQ(w().windowTitle(), "Справочник типов устройств");
  ui::TreeNode* root = Node("D10000000");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Text(), "Типы устройств");
  EXPECT_TRUE(root->Expanded());
  EXPECT_TRUE(root->Bold());
  ASSERT_EQ(root->Children(), 10);
  EXPECT_EQ(root->ChildAt(0)->Key(), "D20000001");
  EXPECT_EQ(root->ChildAt(0)->Text(), "Дентар");
  EXPECT_EQ(root->ChildAt(9)->Text(), "ШКП резервированный");
  EXPECT_FALSE(root->ChildAt(0)->Expanded()) << "type nodes are never expanded by the program";
  ui::TreeNode* group = Node("F10000001");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->Text(), "Функции устройства <дентар>");
  EXPECT_TRUE(group->Expanded());
  EXPECT_EQ(Node("C20000001")->Text(), "1. Отключено");
  EXPECT_EQ(Node("C20000001")->ForeColor(), QColor(100, 100, 100));
  // The same green is expected later for a user state added with status index 1.
  EXPECT_EQ(Node("C20000002")->ForeColor(), QColor(50, 120, 50));
  EXPECT_EQ(w().TV->SelectedNode(), nullptr);
  EXPECT_TRUE(Shown(w().Image1));
  EXPECT_FALSE(Shown(w().FrDevice));
  EXPECT_TRUE(Shown(w().StandartButton[0]));
  EXPECT_EQ(w().StandartButton[0]->text(), "Закрыть");
  for (int i = 1; i <= 3; ++i) EXPECT_FALSE(Shown(w().StandartButton[i])) << i;
  Picture("book_opened");
}

// A shipped type: its fields are read-only, Редактировать is shown but disabled, Delete is
// disabled, and adding a function to its group is disabled.
TEST_F(ApplianceTypeBookTest, AFactoryTypeIsReadOnly) {
  Open();
  Click("D20000003");
  EXPECT_TRUE(Shown(w().FrDevice));
  EXPECT_EQ(w().TBDName->text(), "Клапан огнезадерживающий");
  EXPECT_EQ(w().TBLimit->text(), "27");
  EXPECT_EQ(w().TBTimeout->text(), "120");
  EXPECT_TRUE(w().TBDName->isReadOnly());
  EXPECT_TRUE(Shown(w().StandartButton[3]));
  EXPECT_FALSE(w().StandartButton[3]->isEnabled()) << "Редактировать on a factory type";
  RightClick();
  EXPECT_FALSE(w().MAdd->isVisible());
  EXPECT_TRUE(w().MDel->isVisible());
  EXPECT_FALSE(w().MDel->isEnabled());
  w().MContext->hide();
  Click("F10000003");
  RightClick();
  EXPECT_TRUE(w().MAdd->isVisible());
  EXPECT_FALSE(w().MAdd->isEnabled()) << "no new function on a factory type";
  w().MContext->hide();
  // Selecting the type's function group keeps IDDevice at the type's code, 3.
  EXPECT_EQ(w().IDDevice, 3);
  EXPECT_FALSE(Shown(w().StandartButton[3])) << "a group node offers no Редактировать";
  Picture("factory_type");
}

TEST_F(ApplianceTypeBookTest, ARightClickWithNothingSelectedShowsNoMenu) {
  Open();
  // The point is near the viewport corner with no node selected, so RightClick cannot be used; the
  // menu must stay hidden.
  QTest::mouseClick(w().TV->viewport(), Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_FALSE(w().MContext->isVisible());
}

// Apply (button 2) inserts the row with code 1000 and keeps the window editing it, so the later OK
// (button 1) updates that row instead of adding another.
TEST_F(ApplianceTypeBookTest, AddingATypeStoresKey1000AndApplyThenUpdatesIt) {
  Open();
  Click("D10000000");
  RightClick();
  Menu(w().MAdd);
  EXPECT_EQ(w().Regime, FApplianceType::StateNew);
  EXPECT_FALSE(w().TV->isEnabled());
  EXPECT_EQ(w().TBLimit->text(), "1");
  // Не задан stands for no timeout, which the row then stores as 0.
  EXPECT_EQ(w().TBTimeout->text(), "Не задан");
  EXPECT_FALSE(w().StandartButton[2]->isEnabled()) << "no name yet";
  Type(w().TBDName, "Клапан");
  Picture("type_new");
  Button(2);
  EXPECT_EQ(Long("SELECT Count(*) FROM ТИП_УСТРОЙСТВА WHERE КОД_ТИПА_УСТРОЙСТВА>999"), 1);
  EXPECT_EQ(Text("SELECT НАИМЕНОВАНИЕ FROM ТИП_УСТРОЙСТВА WHERE КОД_ТИПА_УСТРОЙСТВА=1000"), "Клапан");
  EXPECT_EQ(Long("SELECT ЛИМИТ FROM ТИП_УСТРОЙСТВА WHERE КОД_ТИПА_УСТРОЙСТВА=1000"), 1);
  EXPECT_EQ(Long("SELECT ТАЙМАУТ FROM ТИП_УСТРОЙСТВА WHERE КОД_ТИПА_УСТРОЙСТВА=1000"), 0);
  EXPECT_EQ(w().IDDevice, 1000);
  EXPECT_EQ(w().Regime, FApplianceType::StateEdit);
  ASSERT_NE(Node("D20001000"), nullptr);
  EXPECT_EQ(w().TV->SelectedNode(), Node("D20001000"));
  EXPECT_EQ(Node("F10001000")->Text(), "Функции устройства <клапан>");
  EXPECT_FALSE(w().StandartButton[2]->isEnabled()) << "Apply waits for the next change";

  Type(w().TBDName, "Клапан-2");
  // Changing the spin control updates the box's text before OK stores 20.
  w().UDTimeout->setValue(20);
  EXPECT_EQ(w().TBTimeout->text(), "20");
  Button(1);
  EXPECT_EQ(w().Regime, FApplianceType::StateView);
  EXPECT_EQ(Long("SELECT Count(*) FROM ТИП_УСТРОЙСТВА WHERE КОД_ТИПА_УСТРОЙСТВА>999"), 1) << "updated, not added";
  EXPECT_EQ(Long("SELECT ТАЙМАУТ FROM ТИП_УСТРОЙСТВА WHERE КОД_ТИПА_УСТРОЙСТВА=1000"), 20);
  EXPECT_EQ(Node("D20001000")->Text(), "Клапан-2");
  EXPECT_EQ(Node("F10001000")->Text(), "Функции устройства <клапан-2>");
  EXPECT_TRUE(Shown(w().StandartButton[3]));
  // With no device of this type, Редактировать is enabled after the save.
  EXPECT_TRUE(w().StandartButton[3]->isEnabled()) << "a user type without devices";
}

// A function added under type 1000's group gets code 1000, stores 1 for each ticked box, and
// stores 0 as its default while Не указано is the only choice.
TEST_F(ApplianceTypeBookTest, AFunctionWithBothBoxesTickedStoresItsAutomaticAndControlValues) {
  Open();
  AddValveType();
  Button(1);
  Click("F10001000");
  RightClick();
  Menu(w().MAdd);
  EXPECT_EQ(w().CBDefault->currentText(), "Не указано");
  EXPECT_EQ(w().CBDefault->count(), 1);
  Type(w().TBFName, "Привод");
  QTest::mouseClick(w().ChAutomatica, Qt::LeftButton);
  QTest::mouseClick(w().ChManage, Qt::LeftButton);
  Picture("function_new");
  Button(1);
  EXPECT_EQ(Long("SELECT КОД_ТИПА_УСТРОЙСТВА FROM ТИП_ФУНКЦИИ WHERE КОД_ТИПА_ФУНКЦИИ=1000"), 1000);
  EXPECT_EQ(Long("SELECT АВТОМАТИКА FROM ТИП_ФУНКЦИИ WHERE КОД_ТИПА_ФУНКЦИИ=1000"), 1);
  EXPECT_EQ(Long("SELECT УПРАВЛЕНИЕ FROM ТИП_ФУНКЦИИ WHERE КОД_ТИПА_ФУНКЦИИ=1000"), 1);
  EXPECT_EQ(Long("SELECT НОРМАЛЬНОЕ_СОСТОЯНИЕ FROM ТИП_ФУНКЦИИ WHERE КОД_ТИПА_ФУНКЦИИ=1000"), 0);
  ASSERT_NE(Node("C10001000"), nullptr);
  EXPECT_EQ(Node("C10001000")->Text(), "Состояния функции <привод>");
}

// УПРАВЛЕНИЕ starts at 3; unticking the control box clears only its low bit, so 3 becomes 2 and
// the other bit is kept.
TEST_F(ApplianceTypeBookTest, TheControlBitOfThePcnSurvivesAnEdit) {
  AddUserType();
  Exec("UPDATE ТИП_ФУНКЦИИ SET УПРАВЛЕНИЕ=3 WHERE КОД_ТИПА_ФУНКЦИИ=1000");
  Open();
  Node("D20001000")->SetExpanded(true);
  Click("F20001000");
  Button(3);
  QTest::mouseClick(w().ChManage, Qt::LeftButton);
  Button(1);
  EXPECT_EQ(Long("SELECT УПРАВЛЕНИЕ FROM ТИП_ФУНКЦИИ WHERE КОД_ТИПА_ФУНКЦИИ=1000"), 2);
}

// Builds a type, a function and two states through the window, makes the second state the default,
// then deletes it and checks that the function falls back to no default (0).
TEST_F(ApplianceTypeBookTest, DeletingTheDefaultStateLeavesTheFunctionWithoutOne) {
  Open();
  AddValveType();
  Button(1);
  Click("F10001000");
  RightClick();
  Menu(w().MAdd);
  Type(w().TBFName, "Привод");
  Button(1);
  // The states get codes 1000 and 1001 in the order added and are numbered 1. and 2. in the tree.
  for (const auto& [name, status] : {std::pair{"Закрыт", 0}, std::pair{"Открыт", 1}}) {
    Click("C10001000");
    RightClick();
    Menu(w().MAdd);
    EXPECT_EQ(w().CBVerification->currentIndex(), 0);
    EXPECT_EQ(w().CBStatus->currentIndex(), -1);
    EXPECT_FALSE(w().FrCondition->isTabEnabled(1)) << "a new state has no relay action";
    Type(w().TBCName, name);
    // OK needs a chosen status as well as a name.
    EXPECT_FALSE(w().StandartButton[1]->isEnabled()) << "no status chosen yet";
    w().CBStatus->setCurrentIndex(status);
    Button(1);
  }
  EXPECT_EQ(Node("C20001000")->Text(), "1. Закрыт");
  EXPECT_EQ(Node("C20001001")->Text(), "2. Открыт");
  EXPECT_EQ(Node("C20001001")->ForeColor(), QColor(50, 120, 50));
  EXPECT_EQ(Long("SELECT КОД_ТИПА_УСТРОЙСТВА FROM ТИП_СОСТОЯНИЯ WHERE КОД_ТИПА_СОСТОЯНИЯ=1001"), 1000);

  // The second state made the default in the function pane.
  Click("F20001000");
  Button(3);
  // The entries are Не указано plus the two states, so index 2 picks the second state, Открыт,
  // stored as 1001.
  ASSERT_EQ(w().CBDefault->count(), 3);
  w().CBDefault->setCurrentIndex(2);
  EXPECT_EQ(w().CBDefault->currentText(), "Открыт");
  Button(1);
  EXPECT_EQ(Long("SELECT НОРМАЛЬНОЕ_СОСТОЯНИЕ FROM ТИП_ФУНКЦИИ WHERE КОД_ТИПА_ФУНКЦИИ=1000"), 1001);
  Click("C20001001");
  EXPECT_TRUE(w().ChDefault->isChecked());
  Picture("state_default");

  // The script queues answers for message boxes and records each box shown, so the test can check
  // its title, text and icon.
  ui::MessageBoxScript answers;
  answers.Answer(ui::vbOK);
  RightClick();
  Menu(w().MDel);
  ASSERT_EQ(answers.Shown().size(), 1u);
  EXPECT_EQ(answers.Shown()[0].title, "Удаление состояния");
  EXPECT_EQ(answers.Shown()[0].text, "Вы действительно хотите удалить состояние?");
  EXPECT_EQ(answers.Shown()[0].icon, ui::vbQuestion);
  EXPECT_EQ(Node("C20001001"), nullptr);
  EXPECT_EQ(Long("SELECT Count(*) FROM ТИП_СОСТОЯНИЯ WHERE КОД_ТИПА_СОСТОЯНИЯ=1001"), 0);
  EXPECT_EQ(Long("SELECT НОРМАЛЬНОЕ_СОСТОЯНИЕ FROM ТИП_ФУНКЦИИ WHERE КОД_ТИПА_ФУНКЦИИ=1000"), 0);
  Click("F20001000");
  EXPECT_EQ(w().CBDefault->currentText(), "Не указано");
}

// Cancel in the question leaves both the row and the node, and the type's pane is shown again with
// its fields reloaded.
TEST_F(ApplianceTypeBookTest, CancelInTheDeleteQuestionKeepsTheRecordAndReloadsItsPane) {
  AddUserType();
  Open();
  Click("D20001000");
  ui::MessageBoxScript answers;
  answers.Answer(ui::vbCancel);
  RightClick();
  Menu(w().MDel);
  ASSERT_EQ(answers.Shown().size(), 1u);
  EXPECT_EQ(answers.Shown()[0].title, "Удаление устройства");
  EXPECT_EQ(answers.Shown()[0].text, "Вы действительно хотите удалить устройство?");
  EXPECT_EQ(Long("SELECT Count(*) FROM ТИП_УСТРОЙСТВА WHERE КОД_ТИПА_УСТРОЙСТВА=1000"), 1);
  EXPECT_NE(Node("D20001000"), nullptr);
  EXPECT_TRUE(Shown(w().FrDevice));
  EXPECT_EQ(w().TBDName->text(), "Клапан");
}

// With OK, the type node and its groups and children leave the tree, its rows leave the state and
// applicability tables, and the root is back to ten types.
TEST_F(ApplianceTypeBookTest, DeletingATypeTakesItsSubtreeAndItsRows) {
  AddUserType();
  Open();
  Click("D20001000");
  ui::MessageBoxScript answers;
  answers.Answer(ui::vbOK);
  RightClick();
  Menu(w().MDel);
  for (const char* key : {"D20001000", "F10001000", "F20001000", "F20001001", "C20001000", "C20001002"})
    EXPECT_EQ(Node(key), nullptr) << key;
  EXPECT_EQ(Long("SELECT Count(*) FROM ТИП_СОСТОЯНИЯ WHERE КОД_ТИПА_УСТРОЙСТВА=1000"), 0);
  EXPECT_EQ(Long("SELECT Count(*) FROM ПРИМЕНЯЕМОСТЬ WHERE КОД_ТИПА_УСТРОЙСТВА=1000"), 0);
  EXPECT_EQ(w().Regime, FApplianceType::StateView);
  EXPECT_EQ(Node("D10000000")->Children(), 10);
}

// Dropping the front end's ПРИМЕНЯЕМОСТЬ link makes the delete fail after OK; the tree nodes and
// the type's three state rows stay.
TEST_F(ApplianceTypeBookTest, ADeleteTheDatabaseRefusesKeepsTheNodes) {
  AddUserType();
  Open();
  Click("D20001000");
  db().DeleteTableDef("ПРИМЕНЯЕМОСТЬ");
  ui::MessageBoxScript answers;
  answers.Answer(ui::vbOK);
  answers.Answer(ui::vbOK);
  RightClick();
  Menu(w().MDel);
  // The question, the refused delete, and the reload of the type's task
  // list, which cannot read the dropped table either.
  ASSERT_EQ(answers.Shown().size(), 3u);
  EXPECT_EQ(answers.Shown()[1].icon, ui::vbCritical);
  EXPECT_EQ(answers.Shown()[2].icon, ui::vbCritical);
  EXPECT_NE(Node("D20001000"), nullptr);
  EXPECT_NE(Node("C20001000"), nullptr);
  EXPECT_EQ(Long("SELECT Count(*) FROM ТИП_СОСТОЯНИЯ WHERE КОД_ТИПА_УСТРОЙСТВА=1000"), 3);
}

// The default tick makes the save write to ТИП_ФУНКЦИИ as well as insert the state; with that link
// dropped the save fails, the insert is undone, and the window stays adding with no state code
// yet.
TEST_F(ApplianceTypeBookTest, ASaveTheDatabaseRefusesStoresNothingAndKeepsTheWindowAdding) {
  AddUserType();
  Open();
  Node("D20001000")->SetExpanded(true);
  // The state group of function 1001, so the new state would belong to that function.
  Click("C10001001");
  RightClick();
  Menu(w().MAdd);
  Type(w().TBCName, "Авария");
  w().CBStatus->setCurrentIndex(2);
  w().ChDefault->setChecked(true);  // the default tick writes to ТИП_ФУНКЦИИ, whose link is gone
  db().DeleteTableDef("ТИП_ФУНКЦИИ");
  ui::MessageBoxScript answers;
  answers.Answer(ui::vbOK);
  Button(2);
  ASSERT_EQ(answers.Shown().size(), 1u);
  EXPECT_EQ(answers.Shown()[0].icon, ui::vbCritical);
  EXPECT_EQ(Long("SELECT Count(*) FROM ТИП_СОСТОЯНИЯ WHERE КОД_ТИПА_СОСТОЯНИЯ>1002"), 0) << "the insert is undone";
  EXPECT_EQ(w().Regime, FApplianceType::StateNew);
  EXPECT_EQ(w().IDCondition, 0);
  EXPECT_EQ(w().IDFunction, 1001);
  EXPECT_EQ(Node("C20001003"), nullptr);
}

// One device of type 1000 locks the type: Редактировать and Delete are disabled on the type, its
// function and its state, and adding to its function and state groups is disabled.
TEST_F(ApplianceTypeBookTest, ATypeInUseOnAPanelCannotBeEditedOrDeleted) {
  AddUserType();
  AddDevice(1, 1000);
  Open();
  Click("D20001000");
  EXPECT_TRUE(Shown(w().StandartButton[3]));
  EXPECT_FALSE(w().StandartButton[3]->isEnabled());
  RightClick();
  EXPECT_FALSE(w().MDel->isEnabled());
  w().MContext->hide();
  Node("D20001000")->SetExpanded(true);
  for (const char* key : {"F20001000", "C20001000"}) {
    Click(key);
    EXPECT_FALSE(w().StandartButton[3]->isEnabled()) << key;
    RightClick();
    EXPECT_FALSE(w().MDel->isEnabled()) << key;
    w().MContext->hide();
  }
  for (const char* key : {"F10001000", "C10001000"}) {
    Click(key);
    RightClick();
    EXPECT_FALSE(w().MAdd->isEnabled()) << key;
    w().MContext->hide();
  }
}

// Cancelling an add started on a group returns to viewing with Закрыть on button 0, and
// Редактировать stays hidden since a group is selected; the type keeps its two functions.
TEST_F(ApplianceTypeBookTest, AfterCancellingAnAddOnAGroupEditIsNotOffered) {
  AddUserType();
  Open();
  Node("D20001000")->SetExpanded(true);
  for (const char* group : {"F10001000", "C10001000", "D10000000"}) {
    Click(group);
    RightClick();
    Menu(w().MAdd);
    Button(0);
    EXPECT_EQ(w().Regime, FApplianceType::StateView) << group;
    EXPECT_EQ(w().StandartButton[0]->text(), "Закрыть") << group;
    EXPECT_FALSE(Shown(w().StandartButton[3])) << group;
  }
  EXPECT_EQ(Long("SELECT Count(*) FROM ТИП_ФУНКЦИИ WHERE КОД_ТИПА_УСТРОЙСТВА=1000"), 2);
}

// Cancel leaves the typed name in the now read-only box and unlocks the tree; nothing is inserted,
// and selecting another node reloads the pane.
TEST_F(ApplianceTypeBookTest, CancelKeepsTheTypedNameLockedAndSavesNothing) {
  Open();
  Click("D10000000");
  RightClick();
  Menu(w().MAdd);
  Type(w().TBDName, "Клапан");
  Button(0);
  EXPECT_EQ(w().TBDName->text(), "Клапан");
  EXPECT_TRUE(w().TBDName->isReadOnly());
  EXPECT_TRUE(w().TV->isEnabled());
  EXPECT_EQ(Long("SELECT Count(*) FROM ТИП_УСТРОЙСТВА"), 10);
  Click("D20000001");
  EXPECT_EQ(w().TBDName->text(), "Дентар");
}

// The Down key moves the selection, and that change alone loads type 2's name and code.
TEST_F(ApplianceTypeBookTest, MovingThroughTheTreeWithTheKeyboardLoadsTheNode) {
  Open();
  Click("D20000001");
  w().TV->setFocus();
  QTest::keyClick(w().TV, Qt::Key_Down);
  EXPECT_EQ(w().TV->SelectedNode(), Node("D20000002"));
  EXPECT_EQ(w().TBDName->text(), "ШКП");
  EXPECT_EQ(w().IDDevice, 2);
}

// A disabled push button ignores the mouse, so this checks that OK is disabled before any name is
// typed; Cancel then leaves the ten rows.
TEST_F(ApplianceTypeBookTest, OkBeforeAnyValueSavesNothing) {
  Open();
  Click("D10000000");
  RightClick();
  Menu(w().MAdd);
  QTest::mouseClick(w().StandartButton[1], Qt::LeftButton);  // disabled: nothing happens
  Button(0);
  EXPECT_EQ(Long("SELECT Count(*) FROM ТИП_УСТРОЙСТВА"), 10);
}

// The box's maximum length caps 60 typed characters at 25, which the column stores as is; a name
// with a quote, a semicolon and dashes is stored and shown verbatim.
TEST_F(ApplianceTypeBookTest, TypedNamesAreStoredAsTypedAndNeverPastTheirColumn) {
  Open();
  Click("D10000000");
  RightClick();
  Menu(w().MAdd);
  Type(w().TBDName, QString(60, QChar(u'Ш')));
  EXPECT_EQ(w().TBDName->text().size(), 25) << "the box admits what the column holds";
  Button(1);
  EXPECT_EQ(Text("SELECT НАИМЕНОВАНИЕ FROM ТИП_УСТРОЙСТВА WHERE КОД_ТИПА_УСТРОЙСТВА=1000"),
            QString(25, QChar(u'Ш')).toStdString());
  Click("D20001000");
  Button(3);
  Type(w().TBDName, "Д'Артаньян; --");
  Button(1);
  EXPECT_EQ(Text("SELECT НАИМЕНОВАНИЕ FROM ТИП_УСТРОЙСТВА WHERE КОД_ТИПА_УСТРОЙСТВА=1000"), "Д'Артаньян; --");
  EXPECT_EQ(Node("D20001000")->Text(), "Д'Артаньян; --");
}

// State 1000's two line actions from AddUserType fill the list; the relay one enables the second
// tab, where the command is edited, and ticking the default stores 1000 as the function's default.
TEST_F(ApplianceTypeBookTest, AStateWithARelayActionOpensItsControlTabAndEditsItsCommand) {
  AddUserType();  // state 1000 has a relay action and a control-line action
  Open();
  Node("D20001000")->SetExpanded(true);
  Click("C20001000");
  EXPECT_TRUE(w().FrCondition->isTabEnabled(1));
  ASSERT_EQ(w().LVAction->Count(), 2);
  EXPECT_EQ(w().LVAction->Item(0)->SubItem(1), "Реле");
  EXPECT_EQ(w().LVAction->Item(0)->SubItem(3), "включено");
  EXPECT_EQ(w().LVAction->Item(0)->SubItem(4), "нет");
  EXPECT_EQ(w().LVAction->Item(0)->SubItem(5), "постоянно");
  EXPECT_EQ(w().LVAction->Item(1)->SubItem(1), "Линия контроля");
  EXPECT_EQ(w().LVAction->Item(1)->SubItem(3), "в норме");
  Button(3);
  EXPECT_EQ(w().Regime, FApplianceType::StateEdit);
  EXPECT_FALSE(w().TBCName->isReadOnly());
  EXPECT_TRUE(Shown(w().bAddAction));
  Picture("state_edit");
  w().FrCondition->setCurrentIndex(1);
  Type(w().TBCommand, "Открыть; 'клапан'");
  w().ChDefault->setChecked(true);
  Button(1);
  EXPECT_EQ(Text("SELECT КОМАНДА FROM ТИП_СОСТОЯНИЯ WHERE КОД_ТИПА_СОСТОЯНИЯ=1000"), "Открыть; 'клапан'");
  EXPECT_EQ(Long("SELECT НОРМАЛЬНОЕ_СОСТОЯНИЕ FROM ТИП_ФУНКЦИИ WHERE КОД_ТИПА_ФУНКЦИИ=1000"), 1000);
}

// A shipped state of type 1's function 1 shows its name, status text and action rows, the first
// row's text being 1.
TEST_F(ApplianceTypeBookTest, AFactoryStateListsItsLineActions) {
  Open();
  Node("D20000001")->SetExpanded(true);
  Click("C20000002");
  EXPECT_TRUE(Shown(w().FrCondition));
  EXPECT_EQ(w().TBCName->text(), "Включено первоочередное");
  EXPECT_EQ(w().CBStatus->currentText(), "Активное ");
  EXPECT_EQ(w().IDFunction, 1);
  EXPECT_EQ(w().IDCondition, 2);
  EXPECT_GT(w().LVAction->Count(), 0);
  EXPECT_EQ(w().LVAction->Item(0)->Text(), "1");
  Picture("factory_state");
}

// F1 on the tree asks the help script for the book's page and records it as the current help
// topic.
TEST_F(ApplianceTypeBookTest, F1OpensTheBooksHelpPage) {
  Open();
  ui::HelpScript help;
  QTest::keyClick(w().TV, Qt::Key_F1);
  ASSERT_EQ(help.Shown().size(), 1u);
  EXPECT_EQ(help.Shown()[0].topic, "outline_30.htm");
  EXPECT_EQ(core::Shared().HelpTopic, "outline_30.htm");
}

// The command registered for the device list shows the book modally; the callback runs while it is
// shown, reads the caption and type count, and presses Закрыть, which ends the showing and unloads
// the form.
TEST_F(ApplianceTypeBookTest, TheMenuCommandShowsTheBookModally) {
  ui::ModalScript modal;
  QString caption;
  int types = 0;
  // Set before the command runs, so the callback is ready when the modal showing starts.
  modal.Then([&](QWidget* shown) {
    auto* book = qobject_cast<FApplianceType*>(shown);
    ASSERT_NE(book, nullptr);
    caption = book->windowTitle();
    types = book->TV->Find("D10000000")->Children();
    book->StandartButton[0]->click();
  });
  core::CommandRegistry commands;
  RegisterApplianceTypeCommands(commands);
  const core::CommandRegistry::Handler* open = commands.Find(model::command::DeviceList);
  ASSERT_NE(open, nullptr);
  EXPECT_TRUE(commands.HasOwner(model::command::DeviceList));
  (*open)();
  EXPECT_EQ(caption, "Справочник типов устройств");
  EXPECT_EQ(types, 10);
  EXPECT_FALSE(ui::IsFormLoaded("FApplianceType")) << "Закрыть unloads it";
}

}  // namespace
}  // namespace vx::devices
