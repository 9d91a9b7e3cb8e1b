// Executive devices and operator commands driven through the tree as a
// user drives them: a device added on a relay block and edited, a command
// added under its task, given a reaction, copied into another and deleted.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "core/command_registry.h"
#include "core/shared_state.h"
#include "editors/cfappliance.h"
#include "editors/cfobject.h"
#include "editors/fchoisetype.h"
#include "forms/card_registry.h"
#include "image/settings_fixture.h"
#include "library/faddscript.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/rich_text_view.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/window_registry.h"
#include "scenarios/cfreaction.h"
#include "scenarios/cfscript.h"
#include "shell/context_actions.h"
#include "shell/context_commands.h"
#include "shell/fmain.h"
#include "shell/main_window_fixture.h"
#include "tree/context_menu.h"
#include "tree/context_services.h"
#include "tree/ftree.h"
#include "tree/tree_fixture.h"

namespace vx::editors {
namespace {

namespace sel = model::sel;
namespace cls = model::cls;

// Drives panel 2's executive devices, operator commands and reaction zones through the main
// window's tree menus, then checks the cards that open, the database rows they write and the
// panel's settings file built from those rows. Each dialog a menu item or card button opens is
// answered ahead of time: `modal_` runs the queued handler on the dialog, and the fixture's
// `boxes_` gives the message boxes their answers. Panel 2's ЗАПИСЬ flag is the state the tests
// share across steps. It is set back to 0 before a step so that the step's own effect on the flag
// can be checked afterwards.
class ScenarioMenu : public shell::testing::MainWindowTest {
 protected:
  // The cards and the choice dialogs are registered before the panel is built, so that the menu
  // items used later find them. The closing insert gives device 1 one function for each function
  // type of device type 1, each starting in its type's normal state.
  void Prepare() override {
    scenarios::RegisterScenarioCards();
    shell::InstallChoiceDialogs();  // the type dialog and the library's CreateAppliance
    // Panel 2: the display unit at version 3, the central block's outputs,
    // the relay block's outputs 33 to 36 (relay and control line), device 1
    // on 36 with its functions.
    CentralOutputsOfPanel2();
    RelayBlockOfPanel2(4, 33);
    Exec(
        "INSERT INTO ФУНКЦИЯ (КОД_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ) SELECT 1, КОД_ТИПА_ФУНКЦИИ, "
        "НОРМАЛЬНОЕ_СОСТОЯНИЕ FROM ТИП_ФУНКЦИИ WHERE КОД_ТИПА_УСТРОЙСТВА=1");
  }
  // Value-entry modes 0, 1 and 6 are set back to empty before the base teardown, so that no
  // handler is left registered for a later test.
  void TearDown() override {
    library::RegisterValueEntryMode(0, {});
    library::RegisterValueEntryMode(1, {});
    library::RegisterValueEntryMode(6, {});
    MainWindowTest::TearDown();
  }
  // Opens panel 2 and gives the key of the command group under its task
  // (empty when there is none).
  QString CommandGroupOfPanel2() {
    // The node must be clicked and then expanded before its children are in the view, and
    // processEvents lets the tree finish filling before the keys are read.
    ClickOn("B200000010000002", Qt::LeftButton);
    view().Node("B200000010000002")->SetExpanded(true);
    QApplication::processEvents();
    QString group;
    // A key matches when it starts with "K1" and ends in "0000003", for example
    // "K1000000100000020000003". If several keys match, the last one found wins. If none does, the
    // result stays empty, which the callers assert against.
    for (const std::string& k : tree::testing::Keys(view()))
      if (k.rfind("K1", 0) == 0 && k.size() >= 7 && k.substr(k.size() - 7) == "0000003")
        group = QString::fromStdString(k);
    return group;
  }

  ui::ModalScript modal_;
};

TEST_F(ScenarioMenu, ADeviceIsAddedOnTheRelayBlockThenEditedWithItsTimeoutCapped) {
  // This is entry 2 of the relay block node's context menu. Its text is checked before the entry
  // is triggered, so a shifted menu fails here rather than running some other command.
  QAction* add = Item("M2000000100000020000004", 2);
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->text(), "Добавить устройство");
  int type = 0;
  // The type dialog is accepted with whatever type it preselects, and that type is recorded;
  // `type` staying 0 means the dialog never opened.
  modal_.Then([&](QWidget* w) {
    auto* d = static_cast<FChoiseType*>(w);
    type = d->CBType->currentData().toInt();
    d->BOk->click();
  });
  add->trigger();
  ASSERT_NE(type, 0);
  // The new device has the highest code. It must be above 1 because device 1 already exists from
  // the fixture.
  const long device = Long("SELECT Max(КОД_УСТРОЙСТВА) FROM УСТРОЙСТВО");
  ASSERT_GT(device, 1);
  // A device node's key is the relay block's key followed by the device code padded with zeros to
  // 7 digits, so device 2 gives "...0000002".
  const QString node = QString("N2000000100000020000004%1").arg(device, 7, 10, QChar('0'));
  auto* card = ui::FindForm<CFAppliance>();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(core::Shared().EditState, model::EditStateKind::StateView);
  EXPECT_EQ(card->LV->Count(),
            Long("SELECT Count(*) FROM ТИП_ФУНКЦИИ WHERE КОД_ТИПА_УСТРОЙСТВА=" + std::to_string(type)));
  // Device 1 already sits on the panel, so the new device takes number 2.
  EXPECT_EQ(card->LC1->text(), "УСТРОЙСТВО №2") << "the panel's next free device number";
  EXPECT_TRUE(card->RTB->TextRTF().contains("возможных состояния"));
  EXPECT_TRUE(view().Contains(node));
  EXPECT_EQ(view().SelectedNode(), view().Node(node));
  EXPECT_EQ(Long("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=2"), 1) << "a new device is to be programmed";
  Shot("device_added_in_main_window");
  // The mark is cleared here so that the check after Apply shows whether the edit sets it again;
  // the test expects it not to.
  Exec("UPDATE ПРИБОР SET ЗАПИСЬ=0 WHERE КОД_ПРИБОРА=2");
  card->StandartButton(forms::ButtonClose)->click();
  ASSERT_EQ(ui::FindForm<CFAppliance>(), nullptr);

  // Edit from the menu: the time-out stops at the type's, Apply journals and
  // leaves the panel unmarked.
  const long typeTimeout = Long("SELECT ТАЙМАУТ FROM ТИП_УСТРОЙСТВА WHERE КОД_ТИПА_УСТРОЙСТВА=" + std::to_string(type));
  Item(node, 3)->trigger();
  card = ui::FindForm<CFAppliance>();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(core::Shared().EditState, model::EditStateKind::StateEdit);
  // The cap is checked only when the type has a time-out. Asking for 3599 must then leave the spin
  // box at the type's value.
  if (typeTimeout > 0) {
    card->UDTimeout->setValue(3599);
    EXPECT_EQ(card->UDTimeout->value(), typeTimeout);
  }
  card->TBName->setText("Табло");
  card->StandartButton(forms::ButtonApply)->click();
  // Exactly one journal row must be written for this device by the Apply.
  EXPECT_EQ(Long("SELECT Count(*) FROM Journal WHERE B=3 AND D=24 AND C=" + std::to_string(device)), 1);
  EXPECT_EQ(
      Long("SELECT Count(*) FROM УСТРОЙСТВО WHERE НАИМЕНОВАНИЕ='Табло' AND КОД_УСТРОЙСТВА=" + std::to_string(device)),
      1);
  EXPECT_EQ(Long("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=2"), 0);
  Shot("device_edited_in_main_window");
}

TEST_F(ScenarioMenu, ACommandAddedUnderItsTaskIsNumberedSelectedAndAReactionMarksThePanel) {
  const QString group = CommandGroupOfPanel2();
  // If the assertion fails, every key in the view is printed, which shows why no command group was
  // found.
  ASSERT_FALSE(group.isEmpty()) << ::testing::PrintToString(tree::testing::Keys(view()));
  QAction* add = Item(group, 1);
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->text(), "Добавить команду");
  add->trigger();
  auto* card = ui::FindForm<scenarios::CFScript>();
  ASSERT_NE(card, nullptr);
  // A card opened from "Добавить команду" is in the new state, not the edit state.
  EXPECT_EQ(core::Shared().EditState, model::EditStateKind::StateNew);
  card->TBName->setText("Оповестить");
  card->StandartButton(forms::ButtonApply)->click();
  const long code = Long("SELECT КОД_СИТУАЦИИ FROM СИТУАЦИЯ WHERE НАИМЕНОВАНИЕ='Оповестить'");
  ASSERT_NE(code, 0);
  // This is the panel's first command, so it is numbered 1.
  EXPECT_EQ(Long("SELECT НОМЕР_СИТУАЦИИ FROM СИТУАЦИЯ WHERE КОД_СИТУАЦИИ=" + std::to_string(code)), 1);
  ui::TreeNode* node = view().SelectedNode();
  ASSERT_NE(node, nullptr);
  // The selected node is the new command itself: the group's "K2" key followed by the command code
  // padded to 7 digits.
  EXPECT_EQ(node->Key().toStdString(),
            "K2000000100000020000003" + QString("%1").arg(code, 7, 10, QChar('0')).toStdString());
  // A command saved with no reactions leaves the panel unmarked. Only a reaction marks it, as
  // checked after OK below.
  EXPECT_EQ(Long("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=2"), 0);
  ASSERT_TRUE(card->bAdd->isVisible());

  // The value-entry dialog is accepted with its defaults, which adds one reaction to the list.
  modal_.Then([](QWidget* w) { static_cast<library::FAddScript*>(w)->bOK_Click(); });
  card->bAdd->click();
  EXPECT_EQ(card->LVR->Count(), 1);
  Shot("command_with_reaction_in_main_window");
  card->StandartButton(forms::ButtonOK)->click();
  EXPECT_EQ(ui::FindForm<scenarios::CFScript>(), nullptr);
  EXPECT_EQ(Long("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=2"), 1) << "a stored reaction marks the panel";

  // Command 1 takes a copy of its reactions: its reactions changed, the
  // panel is marked.
  Exec("UPDATE ПРИБОР SET ЗАПИСЬ=0 WHERE КОД_ПРИБОРА=2");
  // This is entry 3 of command 1's menu. It opens the command's card for editing, where the copy
  // button must be enabled.
  Item("K20000001000000200000030000001", 3)->trigger();
  card = ui::FindForm<scenarios::CFScript>();
  ASSERT_NE(card, nullptr);
  ASSERT_TRUE(card->bCopy->isEnabled());
  // The first command in the dialog's list is the source of the copy.
  modal_.Then([](QWidget* w) {
    auto* d = static_cast<library::FAddScript*>(w);
    d->CBScript->Select(0);
    d->bOK_Click();
  });
  card->bCopy->click();
  EXPECT_EQ(card->LVR->Count(), 1);
  card->StandartButton(forms::ButtonOK)->click();
  // After the copy, command 1 holds exactly one reaction.
  EXPECT_EQ(Long("SELECT Count(*) FROM РЕАКЦИЯ WHERE КОД_СИТУАЦИИ=1"), 1);
  EXPECT_EQ(Long("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=2"), 1);
  Exec("UPDATE ПРИБОР SET ЗАПИСЬ=0 WHERE КОД_ПРИБОРА=2");

  // The new command deleted from the menu: the panel is marked.
  boxes_.Answer(ui::vbYes);
  Item(QString("K2000000100000020000003%1").arg(code, 7, 10, QChar('0')), 14)->trigger();
  // Deleting the command also removes its reactions, and it marks the panel.
  EXPECT_EQ(Long("SELECT Count(*) FROM СИТУАЦИЯ WHERE КОД_СИТУАЦИИ=" + std::to_string(code)), 0);
  EXPECT_EQ(Long("SELECT Count(*) FROM РЕАКЦИЯ WHERE КОД_СИТУАЦИИ=" + std::to_string(code)), 0);
  EXPECT_EQ(Long("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=2"), 1);
}

TEST_F(ScenarioMenu, AReactionZoneAddedFromTheMenuIsNamedTiedAndItsFireScenarioRenamed) {
  // A fire loop of panel 2 to tie.
  Exec(
      "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ, "
      "ХАРАКТЕРИСТИКА) VALUES (25, 1, 2, 2, 3, 2, 25, 'Склад ГСМ')");
  QAction* add = Item("Y1000000100000020000003", 1);
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->text(), "Добавить зону реакции");
  add->trigger();
  auto* card = ui::FindForm<scenarios::CFReaction>();
  ASSERT_NE(card, nullptr);
  // The reaction zone the menu created is the РАЗДЕЛ row with the highest code.
  const long zone = Long("SELECT Max(КОД_РАЗДЕЛА) FROM РАЗДЕЛ");
  EXPECT_EQ(core::Shared().EditState, model::EditStateKind::StateEdit);
  EXPECT_EQ(card->LC1->text(), "СЦЕНАРИИ зоны реакции №2");
  ASSERT_EQ(card->LVE->Count(), 1);
  // The automatic fire scenario is named after the zone's number until the zone gets a name.
  EXPECT_EQ(card->LVE->Item(0)->SubItem(1), "ПОЖАР, зона реакции №2");
  EXPECT_FALSE(card->bAdd[2]->isHidden()) << "the display unit is at version 3";
  ui::ListItem* loop = nullptr;
  // The loop is found by its number in column 5. If several rows match, the last one wins.
  for (ui::ListItem* item : card->LV->Items())
    if (item->SubItem(5) == "25") loop = item;
  ASSERT_NE(loop, nullptr);
  // The mark is cleared so that the check after OK shows that the save marked the panel.
  Exec("UPDATE ПРИБОР SET ЗАПИСЬ=0 WHERE КОД_ПРИБОРА=2");
  card->TBName->setText("Склад");
  // Ticking the loop as a user would is what writes the [Р-З] tie when OK saves.
  UserTick(loop);

  // An alarm scenario through the dialog, then OK.
  modal_.Then([](QWidget* w) {
    auto* d = static_cast<library::FAddScript*>(w);
    d->CBE->Select(d->CBE->IndexOfData(3));
    d->bOK_Click();
  });
  card->bAdd[2]->click();
  ASSERT_EQ(card->LVE->Count(), 2);
  Shot("reaction_zone_added_in_main_window");
  card->StandartButton(forms::ButtonOK)->click();
  EXPECT_EQ(ui::FindForm<scenarios::CFReaction>(), nullptr);
  EXPECT_TRUE(main_->isEnabled());
  const std::string z = std::to_string(zone);
  EXPECT_EQ(Long("SELECT Count(*) FROM [Р-З] WHERE КОД_ЗОНЫ=25 AND КОД_РАЗДЕЛА=" + z), 1);
  // Saving the name "Склад" renames both scenarios, each keeping its prefix before the comma.
  EXPECT_EQ(Long("SELECT Count(*) FROM СИТУАЦИЯ WHERE НАИМЕНОВАНИЕ='ПОЖАР, Склад' AND КОД_РАЗДЕЛА=" + z), 1);
  EXPECT_EQ(Long("SELECT Count(*) FROM СИТУАЦИЯ WHERE НАИМЕНОВАНИЕ='ТРЕВ., Склад' AND КОД_РАЗДЕЛА=" + z), 1);
  EXPECT_EQ(Long("SELECT Count(*) FROM Journal WHERE D=4 AND C=25 AND J='Назначение зоны раздел\x79: Склад'"), 1);
  EXPECT_EQ(Long("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=2"), 1);

  // Edit from the menu opens the card on the zone; a name whose scenario
  // names overflow is refused and leaves the main window usable.
  Item(QString("Y2000000100000020000003%1").arg(zone, 7, 10, QChar('0')), 3)->trigger();
  card = ui::FindForm<scenarios::CFReaction>();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(core::Shared().EditState, model::EditStateKind::StateEdit);
  EXPECT_EQ(card->TBName->text(), "Склад");
  // The box normally stops at 18 characters. Widening it lets the 28-character name reach the
  // save's own check, which must refuse it because the longer scenario names would overflow.
  card->TBName->setMaxLength(50);                         // past the box's 18: the save's own check
  card->TBName->setText("Склад горюче-смазочных матер");  // 28 characters
  // The refusal shows one box, which is answered OK.
  boxes_.Answer(ui::vbOK);
  card->StandartButton(forms::ButtonOK)->click();
  EXPECT_EQ(ui::FindForm<scenarios::CFReaction>(), card) << "refused: the card stays";
  EXPECT_TRUE(main_->isEnabled());
  // Neither the zone's name nor its scenario's name may change after the refusal.
  EXPECT_EQ(Long("SELECT Count(*) FROM РАЗДЕЛ WHERE НАИМЕНОВАНИЕ='Склад' AND КОД_РАЗДЕЛА=" + z), 1);
  EXPECT_EQ(Long("SELECT Count(*) FROM СИТУАЦИЯ WHERE НАИМЕНОВАНИЕ='ПОЖАР, Склад' AND КОД_РАЗДЕЛА=" + z), 1);
  card->StandartButton(forms::ButtonClose)->click();
  EXPECT_EQ(ui::FindForm<scenarios::CFReaction>(), nullptr);

  // A task no device type serves gets no zone, and says so.
  Exec("DELETE * FROM ПРИМЕНЯЕМОСТЬ WHERE КОД_ТИПА_РАЗДЕЛА=3");
  const long zones = Long("SELECT Count(*) FROM РАЗДЕЛ");
  boxes_.Answer(ui::vbOK);
  Item("Y1000000100000020000003", 1)->trigger();
  EXPECT_EQ(Long("SELECT Count(*) FROM РАЗДЕЛ"), zones);
  EXPECT_EQ(ui::FindForm<scenarios::CFReaction>(), nullptr);
  ASSERT_FALSE(boxes_.Shown().empty());
  EXPECT_EQ(boxes_.Shown().back().text, "Зона реакции не создана: ни один тип устройств не обслуживает эту задачу.");
  EXPECT_TRUE(main_->isEnabled());
}

// What the cards save is what the panel's settings file carries: the
// device, its functions, the scenarios and their reactions, read back
// section by section.
TEST_F(ScenarioMenu, ThePanelsSettingsFileCarriesWhatTheCardsSaved) {
  // A reaction zone named and given an alarm scenario, and an operator
  // command with one reaction, all through their cards.
  Item("Y1000000100000020000003", 1)->trigger();
  auto* zoneCard = ui::FindForm<scenarios::CFReaction>();
  ASSERT_NE(zoneCard, nullptr);
  zoneCard->TBName->setText("Склад");
  modal_.Then([](QWidget* w) {
    auto* d = static_cast<library::FAddScript*>(w);
    d->CBE->Select(d->CBE->IndexOfData(3));
    d->bOK_Click();
  });
  zoneCard->bAdd[2]->click();
  zoneCard->StandartButton(forms::ButtonOK)->click();
  ASSERT_EQ(ui::FindForm<scenarios::CFReaction>(), nullptr);
  const QString group = CommandGroupOfPanel2();
  ASSERT_FALSE(group.isEmpty());
  Item(group, 1)->trigger();
  auto* commandCard = ui::FindForm<scenarios::CFScript>();
  ASSERT_NE(commandCard, nullptr);
  commandCard->TBName->setText("Оповестить");
  commandCard->StandartButton(forms::ButtonApply)->click();
  modal_.Then([](QWidget* w) { static_cast<library::FAddScript*>(w)->bOK_Click(); });
  commandCard->bAdd->click();
  commandCard->StandartButton(forms::ButtonOK)->click();
  // No box may appear while the cards save. If one does, its text is printed.
  ASSERT_TRUE(boxes_.Texts().empty()) << boxes_.Texts().front().toStdString();

  using image::testing::Rec;
  // A fixed clock makes the content's time fields reproducible.
  constexpr double kNow = 46000.5;
  const auto sections = image::testing::SplitSections(image::BuildSettingsContent(2, [] { return kNow; }));
  // The sections with the given id are collected in file order, one per record.
  auto records = [&](int id) {
    std::vector<image::testing::Bytes> out;
    for (const auto& s : sections)
      if (s.id == id) out.push_back(s.data);
    return out;
  };
  // Each row becomes a vector of its field values in column order.
  auto rows = [&](const std::string& sql) {
    std::vector<std::vector<db::Value>> out;
    for (db::Recordset rs = db().OpenRecordset(sql); !rs.Eof(); rs.MoveNext()) {
      out.emplace_back();
      for (int i = 0; i < rs.FieldCount(); ++i) out.back().push_back(rs[i]);
    }
    return out;
  };
  // A null field is written as 0; `t` writes a null field as an empty text.
  auto n = [](const db::Value& v) { return v.IsNull() ? 0 : static_cast<int>(v.ToLong()); };
  auto t = [](const db::Value& v) { return v.IsNull() ? std::string() : v.ToText(); };

  // Situations (28): the zone's two scenarios under their new names and the
  // command, in number order.
  std::vector<image::testing::Bytes> expected;
  std::vector<std::string> names;
  for (const auto& r : rows("SELECT КОД_РАЗДЕЛА, КОД_СОБЫТИЯ, КОД_СИТУАЦИИ, НАИМЕНОВАНИЕ, КОД_ТИПА_РАЗДЕЛА, "
                            "НОМЕР_СИТУАЦИИ, УПРАВЛЕНИЕ FROM СИТУАЦИЯ WHERE КОД_ПРИБОРА=2 ORDER BY НОМЕР_СИТУАЦИИ")) {
    // A scenario with no event is written with 0 in its МЕРКАН byte, and nothing is looked up for
    // it.
    const int merkan = r[1].IsNull() ? 0 : n(One("SELECT МЕРКАН FROM СОБЫТИЯ_СИСТЕМЫ WHERE КОД_СОБЫТИЯ=" + t(r[1])));
    // Each situation record is laid out as section number, МЕРКАН, code, 25-byte name, task type,
    // number and control byte, in the order the query lists its columns.
    expected.push_back(
        Rec{}.I16(n(r[0])).U8(merkan).I16(n(r[2])).Text25(t(r[3])).I16(n(r[4])).I16(n(r[5])).U8(n(r[6])).b);
    names.push_back(t(r[3]));
  }
  for (const char* name : {"ПОЖАР, Склад", "ТРЕВ., Склад", "Оповестить"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  EXPECT_EQ(records(28), expected);

  // Reactions (27): the command's reaction among them.
  expected.clear();
  // Reaction records follow code order and hold five 16-bit fields each.
  for (const auto& r : rows("SELECT КОД_РЕАКЦИИ, КОД_СИТУАЦИИ, КОД_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ, ЗАДЕРЖКА FROM РЕАКЦИЯ "
                            "WHERE КОД_СИТУАЦИИ IN (SELECT КОД_СИТУАЦИИ FROM СИТУАЦИЯ WHERE КОД_ПРИБОРА=2) "
                            "ORDER BY КОД_РЕАКЦИИ"))
    expected.push_back(Rec{}.I16(n(r[0])).I16(n(r[1])).I16(n(r[2])).I16(n(r[3])).I16(n(r[4])).b);
  // The reaction added to "Оповестить" must be stored, so the comparison below is not trivially
  // met by two empty lists.
  EXPECT_EQ(Long("SELECT Count(*) FROM РЕАКЦИЯ WHERE КОД_СИТУАЦИИ=(SELECT КОД_СИТУАЦИИ FROM СИТУАЦИЯ "
                 "WHERE НАИМЕНОВАНИЕ='Оповестить')"),
            1);
  EXPECT_EQ(records(27), expected);

  // The device (23) and its functions (25).
  const auto devices = records(23);
  // The panel has only device 1 in its section, and the record is 43 bytes long. Bytes 0 to 1 hold
  // the code and bytes 15 to 39 hold the name as 25-byte text.
  ASSERT_EQ(devices.size(), 1u);
  ASSERT_EQ(devices[0].size(), 43u);
  EXPECT_EQ(image::testing::Bytes(devices[0].begin(), devices[0].begin() + 2), Rec{}.I16(1).b);
  EXPECT_EQ(image::testing::Bytes(devices[0].begin() + 15, devices[0].begin() + 40),
            Rec{}.Text25(t(One("SELECT НАИМЕНОВАНИЕ FROM УСТРОЙСТВО WHERE КОД_УСТРОЙСТВА=1"))).b);
  expected.clear();
  for (const auto& r : rows("SELECT КОД_ФУНКЦИИ, КОД_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ, "
                            "ВРЕМЯ_СОСТОЯНИЯ FROM ФУНКЦИЯ WHERE КОД_УСТРОЙСТВА=1 ORDER BY КОД_ФУНКЦИИ"))
    expected.push_back(
        Rec{}.I16(n(r[0])).I16(n(r[1])).I16(n(r[2])).I16(n(r[3])).Date(r[4].IsNull() ? 0 : r[4].ToDouble()).b);
  // The comparison would pass on two empty lists, so device 1 must have at least one function.
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(records(25), expected);
}

}  // namespace
}  // namespace vx::editors
