// The inside of a panel driven through the tree as a user drives it: the
// context menu edits a partition, adds a temperature sensor, edits a block
// and deletes a partition.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/command_registry.h"
#include "core/shared_state.h"
#include "editors/cfblok.h"
#include "editors/cfobject.h"
#include "editors/cfpartition.h"
#include "editors/cfzone.h"
#include "forms/card_registry.h"
#include "model/node_key.h"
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

// Prepare overrides a hook of the main-window fixture; the rows it adds are what the tests below
// count on: free zones 3 and 4 on panel 1 and a main block for panel 3 on site 2.
class PanelPartsMenu : public shell::testing::MainWindowTest {
 protected:
  // Panel 1 also has free zones 3 and 4; the Ольмин (panel 3) has its
  // main block.
  void Prepare() override {
    // Each zone goes in with КОД_РАЗДЕЛА 0, so it sits on panel 1's block 1 in no partition; this
    // is why the partition card lists them for ticking and why a new partition gets them.
    for (int n : {3, 4})
      Exec(
          "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ) VALUES (" +
          std::to_string(n) + ", 1, 1, 1, 0, 1, " + std::to_string(n) + ")");
    // Block 5 is the main block (КОД_ТБ 11, number 1) of panel 3 on site 2; the Ольмин zone
    // inserted in the refusal test points at this block code.
    Exec("INSERT INTO БЛОК (КОД_БЛОКА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА) VALUES (5, 2, 3, 11, 1)");
  }
  // The zone group of a panel, its site and panel opened.
  std::string Zones(int site, int panel) {
    // Node keys are a two-character prefix followed by fixed-width codes; for site 1 this gives
    // "A2" + "0000001" = "A20000001", the key other tests use directly.
    const QString siteKey = "A2" + QString::fromStdString(model::FormatNodeCode(site));
    // The panel key appends the panel's code to the site's, e.g. site 1 panel 1 gives
    // "B200000010000001".
    const QString panelKey = "B2" + QString::fromStdString(model::FormatNodeCode(site) + model::FormatNodeCode(panel));
    view().Node(siteKey)->SetExpanded(true);
    view().Node(panelKey)->SetExpanded(true);
    // The zone group is searched for only after both nodes are expanded and pending events are
    // processed, so its key is in the view when the keys are read.
    QApplication::processEvents();
    const std::string codes = model::FormatNodeCode(site) + model::FormatNodeCode(panel);
    // rfind with position 0 is a starts-with test: the first key that begins with "D1" and
    // contains this site-and-panel code string is returned.
    for (const std::string& k : tree::testing::Keys(view()))
      if (k.rfind("D1", 0) == 0 && k.find(codes) != std::string::npos) return k;
    // When no key matches, a non-fatal failure lists every key in the view and an empty string is
    // returned; each caller asserts that the result is not empty before using it.
    ADD_FAILURE() << "no zone group of panel " << panel << ": "
                  << ::testing::PrintToString(tree::testing::Keys(view()));
    return {};
  }
};

// Of the three panel types, only the Ольмин's zone group shows the temperature-sensor entry; the
// other two keep the entry in the menu but hide it.
TEST_F(PanelPartsMenu, OnlyAPanelTypeWithATemperatureSensorOffersOne) {
  struct Case {
    const char* what;
    int site, panel;
    bool offered;
  };
  for (const Case& c :
       {Case{"a Велорит-16", 1, 1, false}, Case{"a Меркан", 1, 2, false}, Case{"an Ольмин", 2, 3, true}}) {
    const std::string zones = Zones(c.site, c.panel);
    ASSERT_FALSE(zones.empty()) << c.what;
    ClickOn(QString::fromStdString(zones), Qt::RightButton);
    // Index 2 of the context menu is the "Добавить температурный датчик" entry, as
    // ATemperatureSensorIsAddedUnderTheZones checks by its text.
    QAction* add = main_->MenuItem("MContext", 2);
    ASSERT_NE(add, nullptr) << c.what;
    EXPECT_EQ(add->isVisible(), c.offered) << c.what;
  }
}

// Both additions must be refused by a message box before any card opens, with nothing written and
// the edit state left in view.
TEST_F(PanelPartsMenu, AZoneThePanelHasNoLineForIsRefusedBeforeItsCardOpens) {
  // Panel 1 (a Велорит-16) has zones 1 to 16; the Ольмин has its zone 5.
  for (int n = 5; n <= 16; ++n)
    Exec("INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ) VALUES (" +
         std::to_string(100 + n) + ", 1, 1, 1, 0, 1, " + std::to_string(n) + ")");
  // Zone 200 takes number 5 on the Ольмин through its block 5, so a temperature sensor, which the
  // refusal text ties to zone №5, has no line left.
  Exec(
      "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ) VALUES (200, "
      "2, 3, "
      "5, 0, 1, 5)");
  // The tree is reloaded so that the zones inserted directly in the database appear under their
  // panels.
  tree_->LoadTreeArray();
  struct Case {
    const char* what;
    int site, panel, command;
    const char* refusal;
  };
  // Command 1 on a zone group adds a zone and command 2 adds a temperature sensor; each case pairs
  // a command with the exact refusal text it must show.
  const Case cases[] = {
      {"a seventeenth loop on a Велорит-16", 1, 1, 1,
       "Все зоны прибора (с №1 по №16) уже заданы: новую зону добавить нельзя."},
      {"a temperature sensor where zone 5 is taken", 2, 3, 2,
       "Зона №5 прибора уже задана: температурный датчик добавить нельзя."},
  };
  for (const Case& c : cases) {
    // The zone count and the number of message boxes are taken before each attempt, so the checks
    // that follow measure only what this attempt changed.
    const long zones = Long("SELECT Count(*) FROM ЗОНА");
    const size_t said = boxes_.Texts().size();
    QAction* add = Item(QString::fromStdString(Zones(c.site, c.panel)), c.command);
    ASSERT_NE(add, nullptr) << c.what;
    add->trigger();
    EXPECT_EQ(ui::FindForm<CFZone>(), nullptr) << c.what;
    ASSERT_EQ(boxes_.Texts().size(), said + 1) << c.what;
    EXPECT_EQ(boxes_.Texts()[said].toStdString(), c.refusal);
    EXPECT_EQ(Long("SELECT Count(*) FROM ЗОНА"), zones) << c.what;
    EXPECT_EQ(core::Shared().EditState, model::EditStateKind::StateView) << c.what;
  }
}

TEST_F(PanelPartsMenu, APartitionIsEditedFromTheMenuWithTwoZonesAndAKey) {
  // The key is "C2" followed by the codes of site 1, panel 1 and partition 1; menu index 3 is the
  // edit entry.
  QAction* edit = Item("C2000000100000010000001", 3);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text(), "Редактировать");
  edit->trigger();
  auto* card = ui::FindForm<CFPartition>();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(core::Shared().EditState, model::EditStateKind::StateEdit);
  // Four zones are listed for ticking; after ticking 3 and 4, Apply must leave exactly four zones
  // in partition 1.
  ASSERT_EQ(card->lvItemZone->Count(), 4);
  for (ui::ListItem* z : card->lvItemZone->Items())
    if (z->Text() == "3" || z->Text() == "4") UserTick(z);
  for (ui::ListItem* k : card->lvItemKey->Items())
    if (k->Text() == "2") UserTick(k);
  Shot("partition_card_in_main_window");
  ASSERT_TRUE(card->StandartButton(forms::ButtonApply)->isEnabled());
  card->StandartButton(forms::ButtonApply)->click();
  // An empty message list means Apply saved without asking or reporting an error.
  EXPECT_TRUE(boxes_.Texts().empty());
  EXPECT_EQ(Long("SELECT Count(*) FROM ЗОНА WHERE КОД_РАЗДЕЛА=1"), 4);
  EXPECT_EQ(Long("SELECT Count(*) FROM [Р-К] WHERE КОД_РАЗДЕЛА=1 AND КОД_КЛЮЧА=2"), 1);
  // The panel's ЗАПИСЬ reads 1 after the save, and the journal holds one reassignment row for each
  // of the two ticked zones and one for the key.
  EXPECT_EQ(Long("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=1"), 1);
  EXPECT_EQ(Long("SELECT Count(*) FROM Journal WHERE J='Назначение зоны в другой раздел: 1, Периметр'"), 2);
  EXPECT_EQ(Long("SELECT Count(*) FROM Journal WHERE J='Назначение ключа в другой раздел: 1, Периметр'"), 1);
}

TEST_F(PanelPartsMenu, ATemperatureSensorIsAddedUnderTheZones) {
  const std::string zones = Zones(2, 3);  // the Ольмин's
  ASSERT_FALSE(zones.empty());
  QAction* add = Item(QString::fromStdString(zones), 2);
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->text(), "Добавить температурный датчик");
  add->trigger();
  auto* card = ui::FindForm<CFZone>();
  ASSERT_NE(card, nullptr);
  ASSERT_TRUE(card->TemperatureMode());
  // The threshold lists start at 218, so index 268 − 218 = 50 selects 268 and index 308 − 218 = 90
  // selects 308; these are the values read back from ПОРОГ.
  card->CBS[Value1]->setCurrentIndex(268 - 218);
  // setCurrentIndex does not emit QComboBox::activated, which Qt sends only for a user's pick, so
  // the signal is emitted by hand to run the card's handler.
  emit card->CBS[Value1]->activated(268 - 218);
  card->CBS[Value2]->setCurrentIndex(308 - 218);
  emit card->CBS[Value2]->activated(308 - 218);
  Shot("zone_card_sensor_in_main_window");
  card->StandartButton(forms::ButtonOK)->click();
  EXPECT_TRUE(boxes_.Texts().empty());
  // The sensor is saved as a zone of type 5 numbered 5 on panel 3; its two thresholds are stored
  // in ПОРОГ under that zone's code.
  const long zone = Long("SELECT КОД_ЗОНЫ FROM ЗОНА WHERE КОД_ТЗ=5 AND НОМЕР_ЗОНЫ=5 AND КОД_ПРИБОРА=3");
  ASSERT_NE(zone, 0);
  EXPECT_EQ(Long("SELECT Val FROM ПОРОГ WHERE Num=1 AND IDZone=" + std::to_string(zone)), 268);
  EXPECT_EQ(Long("SELECT Val FROM ПОРОГ WHERE Num=2 AND IDZone=" + std::to_string(zone)), 308);
}

TEST_F(PanelPartsMenu, AZoneIsAddedWithTheLowestFreeNumberAndAPartitionToo) {
  view().Node("A20000001")->SetExpanded(true);
  view().Node("B200000010000001")->SetExpanded(true);
  QApplication::processEvents();
  std::string zones, partitions;
  for (const std::string& k : tree::testing::Keys(view())) {
    // "D1" keys are zone groups and "C1" keys are partition groups; "00000010000001" is the code
    // string for site 1 and panel 1.
    if (k.rfind("D1", 0) == 0 && k.find("00000010000001") != std::string::npos) zones = k;
    if (k.rfind("C1", 0) == 0 && k.find("00000010000001") != std::string::npos) partitions = k;
  }
  ASSERT_FALSE(zones.empty()) << ::testing::PrintToString(tree::testing::Keys(view()));
  QAction* add = Item(QString::fromStdString(zones), 1);
  ASSERT_NE(add, nullptr);
  add->trigger();
  auto* zone = ui::FindForm<CFZone>();
  ASSERT_NE(zone, nullptr);
  EXPECT_FALSE(zone->TemperatureMode());
  // Zones 1 to 4 of panel 1 are taken, so the card proposes 5, the lowest free number.
  EXPECT_EQ(zone->LC1->text(), "ЗОНА №5") << zones;  // 1 to 4 are taken
  EXPECT_EQ(zone->CBTypeZone->currentText(), "Охранная");
  zone->StandartButton(forms::ButtonOK)->click();
  // gtest evaluates the streamed message only when the expectation fails, so front() is read only
  // when a message exists.
  EXPECT_TRUE(boxes_.Texts().empty()) << boxes_.Texts().front().toStdString();
  // The new zone is stored on block 1 of panel 1 in partition 1, with type 1, the security type
  // the card proposed.
  EXPECT_EQ(Long("SELECT Count(*) FROM ЗОНА WHERE КОД_ПРИБОРА=1 AND НОМЕР_ЗОНЫ=5 AND КОД_ТЗ=1 AND КОД_БЛОКА=1 AND "
                 "КОД_ОБЪЕКТА=1 AND КОД_РАЗДЕЛА=1"),
            1);
  QApplication::processEvents();

  ASSERT_FALSE(partitions.empty());
  add = Item(QString::fromStdString(partitions), 1);
  ASSERT_NE(add, nullptr);
  add->trigger();
  auto* partition = ui::FindForm<CFPartition>();
  ASSERT_NE(partition, nullptr);
  // A new partition gets the next number, 2, in its name, and the free zones come ticked, so OK
  // alone gives it two zones.
  EXPECT_EQ(partition->TBName->text(), "Раздел №2");
  // Zones 3 and 4 are free and come ticked.
  partition->StandartButton(forms::ButtonOK)->click();
  EXPECT_TRUE(boxes_.Texts().empty());
  // The new partition is found as the highest КОД_РАЗДЕЛА, which assumes codes are handed out in
  // increasing order.
  EXPECT_EQ(Long("SELECT Count(*) FROM ЗОНА WHERE КОД_РАЗДЕЛА=(SELECT MAX(КОД_РАЗДЕЛА) FROM РАЗДЕЛ)"), 2);
}

TEST_F(PanelPartsMenu, ABlockIsEditedAndAPartitionDeletedWithoutAQuestion) {
  // The key holds the codes of site 1, panel 2 and block 3; for this block the card shows the
  // version list.
  QAction* edit = Item("M2000000100000020000003", 3);
  ASSERT_NE(edit, nullptr);
  edit->trigger();
  auto* block = ui::FindForm<CFBlok>();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(core::Shared().EditState, model::EditStateKind::StateEdit);
  EXPECT_TRUE(block->CBVer->isVisibleTo(block));
  Shot("block_card_in_main_window");
  block->StandartButton(forms::ButtonClose)->click();
  QApplication::processEvents();

  // Menu index 14 on partition 1 deletes it; with no message box shown, the deletion goes through
  // without a confirmation.
  QAction* del = Item("C2000000100000010000001", 14);
  ASSERT_NE(del, nullptr);
  del->trigger();
  EXPECT_TRUE(boxes_.Texts().empty());
  // Deleting the partition also removes its key links in [Р-К] and its node, and leaves the
  // panel's ЗАПИСЬ at 1.
  EXPECT_EQ(Long("SELECT Count(*) FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=1"), 0);
  EXPECT_EQ(Long("SELECT Count(*) FROM [Р-К] WHERE КОД_РАЗДЕЛА=1"), 0);
  EXPECT_FALSE(view().Contains("C2000000100000010000001"));
  EXPECT_EQ(Long("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=1"), 1);
}

}  // namespace
}  // namespace vx::editors
