// Keys and people driven through the tree as a user drives them: the
// context menu adds a key read by the key-input window, copies keys to
// another panel, adds an employee under a division and edits an access
// point.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/command_registry.h"
#include "core/shared_state.h"
#include "editors/cfgangway.h"
#include "editors/cfkey.h"
#include "editors/cfobject.h"
#include "editors/cfpersonal.h"
#include "editors/fcopykey.h"
#include "editors/frame_personal.h"
#include "editors/key_commands.h"
#include "forms/card_registry.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/window_registry.h"
#include "shell/context_commands.h"
#include "shell/fmain.h"
#include "shell/main_window_fixture.h"
#include "tree/context_menu.h"
#include "tree/context_services.h"
#include "tree/ftree.h"
#include "tree/tree_fixture.h"

namespace vx::editors {
namespace {

class KeysMenu : public shell::testing::MainWindowTest {
 protected:
  // The key-input window stands in: it reads one Touch Memory key.
  void Prepare() override {
    // Every read returns the same identifier. The first test follows it into the card's LC2 and
    // into the КЛЮЧИ row it looks up.
    SetKeyReader([] { return KeyReading{"09000012AB34CD01", 0, 0}; });
  }
  void TearDown() override {
    // Cleared before the base TearDown, so the reader set here is never left installed for the
    // executable's other tests.
    SetKeyReader(nullptr);
    MainWindowTest::TearDown();
  }
};

TEST_F(KeysMenu, AKeyReadThroughTheMenuIsSavedWithItsPartitionAndShownUnderItsPanel) {
  // Node keys are a class prefix followed by 7-digit codes: "A2" plus the site, "B2" plus the site
  // and panel. Opening both puts the panel's key group J100000010000001 (site 1, panel 1) into the
  // tree.
  view().Node("A20000001")->SetExpanded(true);
  view().Node("B200000010000001")->SetExpanded(true);
  QApplication::processEvents();
  // Item right-clicks the node and returns the context-menu action of code 1. It also expects that
  // action to be visible and enabled.
  QAction* add = Item("J100000010000001", 1);
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->text(), "Добавить ключ");
  add->trigger();
  auto* card = ui::FindForm<CFKey>();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->LC2->text(), "09000012AB34CD01");
  // The key type is picked by its item data 2, not by its position in the combo.
  card->CBType->setCurrentIndex(card->CBType->findData(2));
  ASSERT_EQ(card->LV->Count(), 1);
  // The only partition listed is ticked through the check-state role, as a user's click would tick
  // it.
  UserTick(card->LV->Items()[0]);
  card->Personal->CBPersonal->setCurrentIndex(0);
  Shot("key_card_in_main_window");
  ASSERT_TRUE(card->StandartButton(forms::ButtonOK)->isEnabled());
  card->StandartButton(forms::ButtonOK)->click();
  EXPECT_TRUE(boxes_.Texts().empty());
  // Any row whose identifier is the one read proves the card saved the value the reader returned.
  // A null result turns into 0 through Long.
  const long key = Long("SELECT КОД_КЛЮЧА FROM КЛЮЧИ WHERE ИДЕНТИФИКАТОР='09000012AB34CD01'");
  ASSERT_NE(key, 0);
  EXPECT_EQ(Long("SELECT НОМЕР_КЛЮЧА FROM КЛЮЧИ WHERE КОД_КЛЮЧА=" + std::to_string(key)), 3);
  EXPECT_EQ(Long("SELECT КОД_ПЕРСОНАЛА FROM КЛЮЧИ WHERE КОД_КЛЮЧА=" + std::to_string(key)), 1);
  // The key must be linked to partition 1 in [Р-К], the partition ticked on the card.
  EXPECT_EQ(Long("SELECT Count(*) FROM [Р-К] WHERE КОД_РАЗДЕЛА=1 AND КОД_КЛЮЧА=" + std::to_string(key)), 1);
  EXPECT_EQ(Long("SELECT Count(*) FROM Journal WHERE B=1 AND D=7"), 1);
  EXPECT_EQ(Long("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=1"), 1);
  char node[64];
  // The shown key node is "J2" plus site, panel and key code, each as seven digits. For example,
  // key 42 gives "J2000000100000010000042".
  std::snprintf(node, sizeof node, "J2%07d%07d%07ld", 1, 1, key);
  EXPECT_TRUE(Shown(node)) << ::testing::PrintToString(tree::testing::Keys(view()));
}

TEST_F(KeysMenu, KeysAreCopiedFromTheMenuToAnotherPanel) {
  // Gives key 1 a known identifier, so its copy on panel 2 can be found by it.
  Exec("UPDATE КЛЮЧИ SET ИДЕНТИФИКАТОР='1111' WHERE КОД_КЛЮЧА=1");
  view().Node("A20000001")->SetExpanded(true);
  view().Node("B200000010000002")->SetExpanded(true);  // the target's branch, open
  QApplication::processEvents();
  // The partition node may not be in the tree, so it is expanded only when found.
  if (ui::TreeNode* partition = view().Find("C2000000100000020000002")) partition->SetExpanded(true);
  view().Node("B200000010000001")->SetExpanded(true);
  QApplication::processEvents();
  // The key groups of the target panel and of its partition 2.
  const auto keyGroups = [this] {
    std::vector<std::string> texts;
    for (const std::string& k : tree::testing::Keys(view()))
      if ((k.rfind("J1", 0) == 0 || k.rfind("E1", 0) == 0) && k.find("00000010000002") == 2)
        texts.push_back(k.substr(0, 2) + " " + view().Node(QString::fromStdString(k))->Text().toStdString());
    return texts;
  };
  const std::vector<std::string> before = keyGroups();
  ASSERT_FALSE(before.empty()) << ::testing::PrintToString(tree::testing::Keys(view()));
  // Code 5 on the panel's key group is the copy command.
  QAction* copy = Item("J100000010000001", 5);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->text(), "Копировать ключи");
  copy->trigger();
  auto* w = ui::FindForm<FCopyKey>();
  ASSERT_NE(w, nullptr);
  tree::testing::UserTick(*w->TVKey, "B20000001", true);
  ui::TreeNode* target = w->TVPart->Find("C200000020000002");
  ASSERT_NE(target, nullptr);
  // The target is selected, and then the click handler is called on it directly.
  w->TVPart->SetSelectedNode(target);
  w->TVPart_Click(target);
  Shot("copy_keys_in_main_window");
  w->bApply->click();
  EXPECT_TRUE(boxes_.Texts().empty());
  // The copy lands on panel 2 under key number 2, keeping the identifier.
  EXPECT_EQ(Long("SELECT Count(*) FROM КЛЮЧИ WHERE КОД_ПРИБОРА=2 AND ИДЕНТИФИКАТОР='1111' AND НОМЕР_КЛЮЧА=2"), 1);
  EXPECT_EQ(Long("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=2"), 1);
  // The target's branch counts the copy: one key more on the panel, one
  // more in partition 2.
  const std::vector<std::string> after = keyGroups();
  EXPECT_NE(after, before) << ::testing::PrintToString(before);
  EXPECT_NE(std::find(after.begin(), after.end(), "J1 Ключи (2)"), after.end()) << ::testing::PrintToString(after);
  EXPECT_NE(std::find(after.begin(), after.end(), "E1 Ключи (1)"), after.end()) << ::testing::PrintToString(after);
  // After the copy window closes, tree 1's query name and control must still be the main window's.
  w->bCancel->click();
  EXPECT_EQ(tree::State().TreeQueries[1], "Tree1");
  EXPECT_EQ(tree::FindTreeControl(1), tree_->MainTree(1));
}

TEST_F(KeysMenu, AnEmployeeIsAddedUnderADivisionFromTheMenu) {
  // A division node. Code 2 is the add-employee item.
  QAction* add = Item("P200000010000002", 2);
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->text(), "Добавить сотрудника");
  add->trigger();
  auto* card = ui::FindForm<CFPersonal>();
  ASSERT_NE(card, nullptr);
  card->TBSurName->setText("Орлов");
  card->TBName->setText("Олег");
  Shot("employee_card_in_main_window");
  ASSERT_TRUE(card->StandartButton(forms::ButtonOK)->isEnabled());
  card->StandartButton(forms::ButtonOK)->click();
  EXPECT_TRUE(boxes_.Texts().empty());
  EXPECT_EQ(Long("SELECT КОД_ПОДРАЗДЕЛЕНИЯ FROM ПЕРСОНАЛ WHERE ФАМИЛИЯ='Орлов'"), 2);
  // The new employee must appear in the tree under division 2 without a reload.
  EXPECT_TRUE(Shown("Q2000000100000020000002")) << ::testing::PrintToString(tree::testing::Keys(view()));
}

TEST_F(KeysMenu, AnAccessPointIsEditedFromTheMenu) {
  // Panel 2 is set to mode 4, and two readers, numbered 1 and 2, are added on site 1, panel 2,
  // partition 3.
  Exec("UPDATE ПРИБОР SET РЕЖИМ=4 WHERE КОД_ПРИБОРА=2");
  for (int n : {1, 2})
    Exec("INSERT INTO СЧИТЫВАТЕЛЬ (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_РАЗДЕЛА, НОМЕР) VALUES (1, 2, 3, " +
         std::to_string(n) + ")");
  view().Node("A20000001")->SetExpanded(true);
  view().Node("B200000010000002")->SetExpanded(true);
  QApplication::processEvents();
  // The partition 3 node of panel 2. Code 3 opens its editor.
  QAction* edit = Item("F2000000100000020000003", 3);
  ASSERT_NE(edit, nullptr);
  edit->trigger();
  auto* card = ui::FindForm<CFGangway>();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->LC1->text(), "ПУНКТ ПРОХОДА");
  card->CBR->setCurrentIndex(2);
  // The combo's change is followed by a direct call to its click handler.
  card->CBR_Click();
  Shot("access_point_in_main_window");
  ASSERT_TRUE(card->StandartButton(forms::ButtonApply)->isEnabled());
  card->StandartButton(forms::ButtonApply)->click();
  EXPECT_TRUE(boxes_.Texts().empty());
  // Apply writes a direction to each reader: 2 for reader 1 and 1 for reader 2.
  EXPECT_EQ(Long("SELECT НАПРАВЛЕНИЕ FROM СЧИТЫВАТЕЛЬ WHERE НОМЕР=1"), 2);
  EXPECT_EQ(Long("SELECT НАПРАВЛЕНИЕ FROM СЧИТЫВАТЕЛЬ WHERE НОМЕР=2"), 1);
  EXPECT_EQ(Long("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=2"), 1);
}

TEST_F(KeysMenu, WithoutAKeyReaderTheAddCommandSaysItIsNotAvailable) {
  // With no reader, the add item is still offered, since Item expects it enabled. Triggering it
  // must open no key card and show exactly one message box.
  SetKeyReader(nullptr);
  view().Node("A20000001")->SetExpanded(true);
  view().Node("B200000010000001")->SetExpanded(true);
  QApplication::processEvents();
  QAction* add = Item("J100000010000001", 1);
  ASSERT_NE(add, nullptr);
  add->trigger();
  EXPECT_EQ(ui::FindForm<CFKey>(), nullptr);
  EXPECT_EQ(boxes_.Texts().size(), 1u);
}

}  // namespace
}  // namespace vx::editors
