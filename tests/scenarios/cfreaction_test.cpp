// The reaction-zone card: the loops tied and untied by a save that keeps one
// tie per scenario type, the scenarios renamed after the zone, the layout
// and texts by the display unit's version, scenarios added through the
// value-entry dialog's event mode, and a name whose scenario names would
// overflow their column refused before anything is written.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "forms/buttons.h"
#include "library/faddscript.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/rich_text_view.h"
#include "platform/ui/twips.h"
#include "scenario_fixture.h"
#include "scenarios/cfreaction.h"
#include "scenarios/cfscript.h"
#include "scenarios/value_entry_modes.h"
#include "tree/tree_engine.h"

namespace vx::scenarios {
namespace {

namespace sel = model::sel;
namespace cls = model::cls;
using library::FAddScript;
using model::EditStateKind;

// Panel 2 holds reaction zone 4 (type 3, number 1) with its fire scenario,
// reaction zone 5 (type 3, number 2) and 6 (type 4, number 1); loops 10
// (fire, number 1), 11 (temperature, number 2, no characteristic) and 12
// (burglar, number 3). Loop 10 is tied to zones 5 and 6.
class ReactionCard : public testing::ScenarioDbTest {
 protected:
  // The base fixture's setup runs first, and a fatal failure there returns before any row is
  // inserted into a half-built database.
  void SetUp() override {
    ScenarioDbTest::SetUp();
    if (HasFatalFailure()) return;
    RegisterScenarioCards();
    ShowHost();
    // Static members of the dialog are reset so that a mode or scenario code left by an earlier
    // test cannot steer the dialogs this test opens.
    FAddScript::ResetMembers();
    // Zone 5 has the same type 3 as zone 4. The save tests rely on this: a tie to zone 4 must take
    // a loop away from zone 5.
    Exec(
        "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА) "
        "VALUES (5, 1, 2, 2, 3, 2)");
    // Zone 6 has type 4, which differs from zone 4's type, so a tie it holds survives a tie of the
    // same loop to zone 4.
    Exec(
        "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА) "
        "VALUES (6, 1, 2, 2, 4, 1)");
    // Each tuple fills code, site, panel, block, partition, loop type, number and characteristic,
    // in the order of the column list below. Loop 11's NULL characteristic shows as an empty cell
    // in the list.
    const char* loops[] = {"(10, 1, 2, 2, 3, 2, 1, 'Котельная')", "(11, 1, 2, 2, 3, 5, 2, NULL)",
                           "(12, 1, 2, 2, 3, 1, 3, 'Склад')"};
    for (const char* l : loops)
      Exec(std::string("INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, "
                       "НОМЕР_ЗОНЫ, ХАРАКТЕРИСТИКА) VALUES ") +
           l);
    // Loop 10 starts tied to both zones 5 and 6, so one save can show both outcomes: zone 5
    // releases it and zone 6 keeps it.
    Exec("INSERT INTO [Р-З] (КОД_ЗОНЫ, КОД_РАЗДЕЛА) VALUES (10, 5)");
    Exec("INSERT INTO [Р-З] (КОД_ЗОНЫ, КОД_РАЗДЕЛА) VALUES (10, 6)");
    // The scenario is moved onto zone 4 by setting its КОД_РАЗДЕЛА on the next line, which is the
    // column the card lists scenarios by.
    fire_ = AddScenario(2, 3, 3, 33, "ПОЖАР, зона реакции №1");
    Exec("UPDATE СИТУАЦИЯ SET КОД_РАЗДЕЛА=4 WHERE КОД_СИТУАЦИИ=" + std::to_string(fire_));
    // The whole tree is rebuilt so that SetCurrentContext finds the nodes of the rows inserted
    // above.
    tree::RefreshTree(tree::RefreshKind::Insert, 0, 0, 1, 0, false);
  }
  void TearDown() override {
    // Tests register value-entry modes 0, 1 and 6, and the registrations would otherwise outlive
    // the test. Empty handlers clear them before the base teardown runs.
    for (int mode : {0, 1, 6}) library::RegisterValueEntryMode(mode, {});
    ScenarioDbTest::TearDown();
  }
  // Loading follows the order the card expects: tree context, class, edit state, then form
  // selection and load. The dynamic_cast yields null when no reaction card loaded. The frame is
  // shown so that hidden and visible checks act on a realised window.
  CFReaction* Open(EditStateKind state, long zone = 4) {
    auto& s = core::Shared();
    tree::SetCurrentContext(cls::ReactionZone, zone);
    s.CurrentClassId = cls::ReactionZone;
    s.EditState = state;
    forms::SelectCardForm();
    auto* card = dynamic_cast<CFReaction*>(forms::LoadSelectedCard());
    if (card) ui::WindowFrame(card)->show();
    return card;
  }
  // Column 0 comes from the item's text and the other columns from its sub-items. A missing row
  // gives an empty vector, so a comparison fails instead of dereferencing null.
  static std::vector<QString> Row(ui::ListView* list, int row) {
    std::vector<QString> out;
    ui::ListItem* item = list->Item(row);
    for (int c = 0; item && c < list->ColumnCount(); ++c) out.push_back(c == 0 ? item->Text() : item->SubItem(c));
    return out;
  }
  // Column 5 holds the loop's code (loop 11 shows "11" there in the view test). The function
  // returns null when the list has no row for that loop.
  static ui::ListItem* LoopRow(CFReaction* card, long loop) {
    for (ui::ListItem* item : card->LV->Items())
      if (item->SubItem(5).toLong() == loop) return item;
    return nullptr;
  }
  // The query sorts by zone code, so the result can be compared with a literal vector whatever
  // order the rows were written in.
  std::vector<long> TiesOf(long loop) {
    return Keys("SELECT КОД_РАЗДЕЛА FROM [Р-З] WHERE КОД_ЗОНЫ=" + std::to_string(loop) + " ORDER BY КОД_РАЗДЕЛА");
  }
  // The panel's ЗАПИСЬ flag works as the "to be programmed" mark. Tests set it to 0 before an
  // action to see whether that action sets it to 1.
  long Marked() { return Long("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=2"); }
  long fire_ = 0;
};

TEST_F(ReactionCard, ViewShowsOnlyTheTiedLoopsAndHidesTheButtons) {
  // Loop 11 is tied to zone 4 here, so in view mode it is the only loop listed; the untied loops
  // 10 and 12 stay out.
  Exec("INSERT INTO [Р-З] (КОД_ЗОНЫ, КОД_РАЗДЕЛА) VALUES (11, 4)");
  CFReaction* card = Open(EditStateKind::StateView);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->LC1->text(), "СЦЕНАРИИ зоны реакции №1");
  EXPECT_EQ(card->SST->currentIndex(), 0);
  EXPECT_FALSE(card->FrMain->isEnabled());
  for (QPushButton* b : {card->bAdd[2], card->bDel[2], card->bAdd[3], card->bDel[3], card->bCopy})
    EXPECT_TRUE(b->isHidden());
  ASSERT_EQ(card->LV->Count(), 1);
  EXPECT_FALSE(card->LV->CheckBoxes());
  // Column 2 holds the number of the zone that holds the loop (1 for zone 4). "Yes" says the loop
  // is tied to this zone.
  EXPECT_EQ(Row(card->LV, 0), (std::vector<QString>{"2", "Температурный датчик", "1", "", "Yes", "11"}));
  ASSERT_EQ(card->LVE->Count(), 1);
  EXPECT_EQ(Row(card->LVE, 0),
            (std::vector<QString>{"Пожар", "ПОЖАР, зона реакции №1", "БИУ", "4", "33", QString::number(fire_)}));
  // The first scenario is selected on opening, so the reaction list and texts describe it without
  // any click from the user.
  EXPECT_EQ(card->LVE->SelectedItem(), card->LVE->Item(0));
  // "Cобытия" opens with the Latin C.
  EXPECT_TRUE(card->RTB[2]->TextRTF().contains(QStringLiteral("{\\b C\u043e\u0431\u044b\u0442\u0438\u044f в зоне")));
  EXPECT_TRUE(card->RTB[3]->TextRTF().contains("на поступление события \\cf1 'пожар'"));
  Shot("cfreaction_view");
  // A double click in view opens no dialog (no modal script is waiting).
  card->LVE_DblClick();
  EXPECT_EQ(ui::FindForm("FAddScript"), nullptr);
}

TEST_F(ReactionCard, OpeningWithoutAZoneClosesTheCard) {
  auto& s = core::Shared();
  // A zero zone code makes the card close itself while loading, so no CFReaction form is left
  // open.
  s.CurrentSelection(sel::Code, cls::ReactionZone) = 0;
  s.CurrentClassId = cls::ReactionZone;
  s.EditState = EditStateKind::StateView;
  forms::SelectCardForm();
  forms::LoadSelectedCard();
  EXPECT_EQ(ui::FindForm<CFReaction>(), nullptr);
}

TEST_F(ReactionCard, TheLayoutAndTextsFollowTheDisplayUnitsVersion) {
  struct Case {
    const char* name;
    const char* setup;
    bool scenarioButtons;
    double rtb3Height, lvrTop, lvrHeight;
    bool v11Sentence;
  };
  // Each case changes block 3, the display unit of panel 2. Versions 2 and 4 and a block of
  // another type (7) share the taller description and shorter reaction list. Only version 3
  // shrinks the description to 1000 twips. Scenario buttons appear from version 3 up, and the v1.1
  // sentence appears only where they do not.
  const Case cases[] = {
      {"version 3", "UPDATE БЛОК SET ВЕРСИЯ=3 WHERE КОД_БЛОКА=3", true, 1000, 4150, 3100, false},
      {"version 2", "UPDATE БЛОК SET ВЕРСИЯ=2 WHERE КОД_БЛОКА=3", false, 1500, 4600, 2650, true},
      {"version 4", "UPDATE БЛОК SET ВЕРСИЯ=4 WHERE КОД_БЛОКА=3", true, 1500, 4600, 2650, false},
      {"no unit", "UPDATE БЛОК SET КОД_ТБ=7 WHERE КОД_БЛОКА=3", false, 1500, 4600, 2650, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exec(c.setup);
    CFReaction* card = Open(EditStateKind::StateEdit);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(!card->bAdd[2]->isHidden(), c.scenarioButtons);
    EXPECT_EQ(!card->bDel[2]->isHidden(), c.scenarioButtons);
    EXPECT_FALSE(card->bAdd[3]->isHidden());
    // Expected heights pass through the same twips-to-pixel conversion the card uses, so rounding
    // cannot make equal layouts differ.
    EXPECT_EQ(card->RTB[3]->geometry().height(), ui::TwipsToRect(0, 0, 100, c.rtb3Height).height());
    EXPECT_EQ(card->LVR->geometry().height(), ui::TwipsToRect(0, 0, 100, c.lvrHeight).height());
    EXPECT_EQ(card->RTB[3]->TextRTF().contains("Для данной версии БИУ (v1.1)"), c.v11Sentence);
    // In edit mode the list is no longer limited to tied loops: all three loops of panel 2 are
    // offered for ticking.
    EXPECT_EQ(card->LV->Count(), 3) << "every loop of the panel while editing";
    if (std::string(c.name) == "version 2") Shot("cfreaction_version2");
    ui::UnloadForm(card);
    // Block 3 is put back to type 9 and version 3 so that each case starts from the same unit,
    // whatever the previous case changed.
    Exec("UPDATE БЛОК SET КОД_ТБ=9, ВЕРСИЯ=3 WHERE КОД_БЛОКА=3");
  }
}

TEST_F(ReactionCard, SavingTiesTheLoopHereOnlyRenamesTheScenariosAndMarksThePanelWhenWhatItReceivesChanges) {
  CFReaction* card = Open(EditStateKind::StateEdit);
  ASSERT_NE(card, nullptr);
  ASSERT_TRUE(card->LV->CheckBoxes());
  ui::ListItem* boiler = LoopRow(card, 10);
  ASSERT_NE(boiler, nullptr);
  // Before the save, column 2 shows "2", the number of zone 5, which holds loop 10 under the same
  // scenario type. Column 4 reads "No" because zone 4 does not hold it.
  EXPECT_EQ(Row(card->LV, 0), (std::vector<QString>{"1", "Пожарный", "2", "Котельная", "No", "10"}))
      << "held by zone 5 (number 2) of the same type";
  card->TBName->setText("Склад");
  // Ticking loop 10 is the change the save must store. With the new name, it also exercises the
  // rename path in the same Apply.
  boiler->SetChecked(true);
  // Ticked and unticked again before the save: nothing for loop 12.
  LoopRow(card, 12)->SetChecked(true);
  LoopRow(card, 12)->SetChecked(false);
  card->StandartButton_Click(forms::ButtonApply);

  // One tie per scenario type: zone 4 and zone 5 are both type 3, so the new tie replaces zone
  // 5's, and zone 6 (type 4) is untouched.
  EXPECT_EQ(TiesOf(10), (std::vector<long>{4, 6})) << "zone 5 lets it go, zone 6 of another type keeps it";
  EXPECT_TRUE(TiesOf(12).empty());
  EXPECT_EQ(Texts("SELECT НАИМЕНОВАНИЕ FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=4"), std::vector<std::string>{"Склад"});
  // The scenario name is rebuilt as the event word "ПОЖАР, " followed by the zone's new name.
  EXPECT_EQ(Texts("SELECT НАИМЕНОВАНИЕ FROM СИТУАЦИЯ WHERE КОД_СИТУАЦИИ=" + std::to_string(fire_)),
            std::vector<std::string>{"ПОЖАР, Склад"});
  // The journal gains one row against loop 10 for the tie and one row against zone 4 for the
  // rename; each is counted separately.
  EXPECT_EQ(Texts("SELECT J FROM Journal WHERE B=3 AND D=4 AND C=10"),
            std::vector<std::string>{"Назначение зоны раздел\x79: Склад"});
  EXPECT_EQ(Long("SELECT Count(*) FROM Journal WHERE B=3 AND D=23 AND C=4"), 1);
  // A changed tie alters what the panel receives, so the save marks panel 2.
  EXPECT_EQ(Marked(), 1);
  // The list now tells the stored ties; the newest scenario is selected.
  EXPECT_EQ(LoopRow(card, 10)->SubItem(4), "Yes");
  // After the save, column 2 shows zone 4's number 1 instead of zone 5's 2, because the list is
  // reread from the stored ties.
  EXPECT_EQ(LoopRow(card, 10)->SubItem(2), "1");
  EXPECT_EQ(card->LVE->SelectedItem()->SubItem(1), "ПОЖАР, Склад");
  Shot("cfreaction_saved");
  card->SST->setCurrentIndex(1);
  Shot("cfreaction_loops");
  card->SST->setCurrentIndex(0);

  // Unticking unties it; a save with no tie changed leaves the mark alone.
  Exec("UPDATE ПРИБОР SET ЗАПИСЬ=0 WHERE КОД_ПРИБОРА=2");
  LoopRow(card, 10)->SetChecked(false);
  card->StandartButton_Click(forms::ButtonApply);
  EXPECT_EQ(TiesOf(10), (std::vector<long>{6}));
  // Ordering by A, the journal's insertion order, puts the tie row before the untie row.
  EXPECT_EQ(Texts("SELECT J FROM Journal WHERE B=3 AND D=4 AND C=10 ORDER BY A"),
            (std::vector<std::string>{"Назначение зоны раздел\x79: Склад", "Открепление зоны от раздела: Склад"}));
  EXPECT_EQ(Marked(), 1);
  // A rename alone changes the scenarios' names, which only the settings
  // file carries: a panel not offered the file keeps its mark, one offered
  // it (from version 3) is marked changed.
  Exec("UPDATE ПРИБОР SET ЗАПИСЬ=0 WHERE КОД_ПРИБОРА=2");
  // Here only the name changes, with no tie. Panel 2 still has no ВЕРСИЯ, so the mark stays 0
  // while the scenario name is still rewritten.
  card->TBName->setText("Склад 2");
  card->StandartButton_Click(forms::ButtonApply);
  EXPECT_EQ(Marked(), 0) << "panel 2 has no version: no settings file";
  EXPECT_EQ(Texts("SELECT НАИМЕНОВАНИЕ FROM СИТУАЦИЯ WHERE КОД_СИТУАЦИИ=" + std::to_string(fire_)),
            std::vector<std::string>{"ПОЖАР, Склад 2"});
  // From version 3 the panel is offered the settings file that carries scenario names, so the same
  // rename now marks it. The rename also stamps ВРЕМЯ_ИЗМЕНЕНИЯ.
  Exec("UPDATE ПРИБОР SET ВЕРСИЯ=3 WHERE КОД_ПРИБОРА=2");
  card->TBName->setText("Склад 3");
  card->StandartButton_Click(forms::ButtonApply);
  EXPECT_EQ(Marked(), 1) << "the settings file names the scenarios";
  EXPECT_EQ(Long("SELECT Count(*) FROM ПРИБОР WHERE КОД_ПРИБОРА=2 AND ВРЕМЯ_ИЗМЕНЕНИЯ Is Not Null"), 1);
  EXPECT_EQ(Texts("SELECT НАИМЕНОВАНИЕ FROM СИТУАЦИЯ WHERE КОД_СИТУАЦИИ=" + std::to_string(fire_)),
            std::vector<std::string>{"ПОЖАР, Склад 3"});
}

TEST_F(ReactionCard, ANameTooLongForItsScenariosIsRefusedBeforeAnythingIsWritten) {
  CFReaction* card = Open(EditStateKind::StateEdit);
  ASSERT_NE(card, nullptr);
  // The box admits 18 characters; behind it the save measures the names itself.
  card->TBName->setMaxLength(50);
  // The journal count taken before the loop lets each refused case show that nothing was
  // journalled.
  const std::string journalBefore = std::to_string(Long("SELECT Count(*) FROM Journal"));
  struct Case {
    const char* name;
    bool saved;
  };
  // "ПОЖАР, " takes 7 of the column's 25 characters.
  const Case cases[] = {{"Очень длинное название зоны ре", false},  // 30
                        {"Длинное название зоны", false},           // 21 + 7 = 28
                        {"Название зоны 18 с", true}};              // 18 + 7 = 25
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::MessageBoxScript boxes;
    // Loop 12 is ticked again in every case, so a refused save can be seen to leave its tie
    // unwritten as well as the name.
    LoopRow(card, 12)->SetChecked(true);
    card->TBName->setText(QString::fromUtf8(c.name));
    card->StandartButton_Click(forms::ButtonApply);
    const bool named =
        Long(std::string("SELECT Count(*) FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=4 AND НАИМЕНОВАНИЕ='") + c.name + "'") == 1;
    EXPECT_EQ(named, c.saved);
    // The tie is written only together with an accepted name. A refusal stores neither, because
    // the check runs before any write.
    EXPECT_EQ(TiesOf(12).empty(), !c.saved);
    if (!c.saved) {
      ASSERT_EQ(boxes.Shown().size(), 1u);
      EXPECT_TRUE(boxes.Shown()[0].text.contains("длиннее 25 символов"));
      EXPECT_TRUE(boxes.Shown()[0].text.contains("до 18 символов"));
      // The journal count is compared as text with the value taken before the loop, so any row
      // from a refused save would show.
      EXPECT_EQ(std::to_string(Long("SELECT Count(*) FROM Journal")), journalBefore);
      EXPECT_EQ(Marked(), 0);
      EXPECT_EQ(ui::FindForm<CFReaction>(), card) << "the card stays open for a shorter name";
      EXPECT_EQ(core::Shared().EditState, EditStateKind::StateEdit);
    } else {
      EXPECT_TRUE(boxes.Shown().empty());
      EXPECT_EQ(Texts("SELECT НАИМЕНОВАНИЕ FROM СИТУАЦИЯ WHERE КОД_СИТУАЦИИ=" + std::to_string(fire_)),
                std::vector<std::string>{std::string("ПОЖАР, ") + c.name});
    }
  }
}

TEST_F(ReactionCard, ScenariosAreAddedEditedAndDeletedThroughTheEventMode) {
  // Naming zone 4 "Склад" lets the new scenario's name be checked as event word plus zone name.
  Exec("UPDATE РАЗДЕЛ SET НАИМЕНОВАНИЕ='Склад' WHERE КОД_РАЗДЕЛА=4");
  CFReaction* card = Open(EditStateKind::StateEdit);
  ASSERT_NE(card, nullptr);
  ASSERT_TRUE(card->bAdd[2]->isEnabled());
  {
    ui::ModalScript modal;
    modal.Then([](QWidget* w) {
      auto* d = static_cast<FAddScript*>(w);
      std::vector<int> offered;
      for (int i = 0; i < d->CBE->count(); ++i) offered.push_back(d->CBE->itemData(i).toInt());
      std::sort(offered.begin(), offered.end());
      // Zone 4's fire scenario already uses event 33, so the dialog offers only the three
      // remaining events.
      EXPECT_EQ(offered, (std::vector<int>{3, 4, 24})) << "the fire event is taken";
      EXPECT_TRUE(d->CBE->isEnabled());
      EXPECT_EQ(d->CBAllow->currentData().toInt(), 1);
      EXPECT_TRUE(d->bOK->isEnabled());
      d->CBE->Select(d->CBE->IndexOfData(3));
      if (const char* dir = std::getenv("VX_SCREENSHOT_DIR")) d->grab().save(QString(dir) + "/faddscript_event.png");
      // Clicking OK inside the modal script closes the dialog and returns control to the click on
      // bAdd[2] below.
      QTest::mouseClick(d->bOK, Qt::LeftButton);
    });
    card->bAdd[2]->click();
  }
  // The new scenario has the highest code, since it is the only scenario inserted since setup.
  const long alarm = Long("SELECT Max(КОД_СИТУАЦИИ) FROM СИТУАЦИЯ");
  // Panel 2 uses numbers 2 (command Пуск) and 3 (the fire scenario).
  EXPECT_EQ(Texts("SELECT НАИМЕНОВАНИЕ & '|' & НОМЕР_СИТУАЦИИ & '|' & КОД_РАЗДЕЛА & '|' & КОД_ТИПА_РАЗДЕЛА & '|' & "
                  "УПРАВЛЕНИЕ FROM СИТУАЦИЯ WHERE КОД_СИТУАЦИИ=" +
                  std::to_string(alarm)),
            std::vector<std::string>{"ТРЕВ., Склад|1|4|3|1"});
  // Both scenarios of zone 4 are now listed: the fire scenario and the new alarm scenario.
  ASSERT_EQ(card->LVE->Count(), 2);
  EXPECT_EQ(card->LVE->SelectedItem()->SubItem(5).toLong(), alarm) << "the new scenario is selected";
  EXPECT_EQ(Marked(), 1) << "the panel is marked with the scenario, not at the card's save";

  // Editing the alarm scenario to event 24 renames it.
  {
    ui::ModalScript modal;
    modal.Then([](QWidget* w) {
      auto* d = static_cast<FAddScript*>(w);
      EXPECT_EQ(d->CBE->currentData().toInt(), 3);
      // While a scenario is edited, its own event stays in the list: 3 plus the free 4 and 24 make
      // three entries.
      EXPECT_EQ(d->CBE->count(), 3) << "its own event stays on offer";
      d->CBE->Select(d->CBE->IndexOfData(24));
      QTest::mouseClick(d->bOK, Qt::LeftButton);
    });
    card->LVE_DblClick();
  }
  EXPECT_EQ(Texts("SELECT НАИМЕНОВАНИЕ FROM СИТУАЦИЯ WHERE КОД_СИТУАЦИИ=" + std::to_string(alarm)),
            std::vector<std::string>{"ВНИМ., Склад"});

  // A reaction on it, then the scenario deleted: Cancel keeps it, OK takes
  // it and its reaction; the fire scenario is selected again.
  AddReaction(alarm, 1, 1, 75);
  // AddReaction writes straight to the database, so the list is refilled for the reaction to
  // appear.
  card->FillReactionList();
  EXPECT_EQ(Row(card->LVR, 0), (std::vector<QString>{"1", "(Устр.001) Оповещение", card->LVR->Item(0)->SubItem(2),
                                                     "01:15", card->LVR->Item(0)->SubItem(4)}));
  // The mark is cleared so each delete attempt shows whether it marked the panel.
  Exec("UPDATE ПРИБОР SET ЗАПИСЬ=0 WHERE КОД_ПРИБОРА=2");
  {
    ui::MessageBoxScript boxes;
    // Answers are used in order: this Cancel serves the first delete and the OK queued after it
    // serves the second.
    boxes.Answer(ui::vbCancel);
    card->bDel_Click(2);
    EXPECT_EQ(boxes.Shown().at(0).text, "Вы действительно хотите удалить сценарий?");
    EXPECT_EQ(Long("SELECT Count(*) FROM СИТУАЦИЯ WHERE КОД_СИТУАЦИИ=" + std::to_string(alarm)), 1);
    EXPECT_EQ(Marked(), 0) << "nothing deleted, nothing marked";
    boxes.Answer(ui::vbOK);
    card->bDel_Click(2);
  }
  EXPECT_EQ(Marked(), 1);
  EXPECT_EQ(Long("SELECT Count(*) FROM СИТУАЦИЯ WHERE КОД_СИТУАЦИИ=" + std::to_string(alarm)), 0);
  // Deleting a scenario also removes its reactions, so no РЕАКЦИЯ row may point to the deleted
  // code.
  EXPECT_EQ(Long("SELECT Count(*) FROM РЕАКЦИЯ WHERE КОД_СИТУАЦИИ=" + std::to_string(alarm)), 0);
  ASSERT_EQ(card->LVE->Count(), 1);
  EXPECT_EQ(card->LVE->SelectedItem()->SubItem(5).toLong(), fire_);
}

TEST_F(ReactionCard, TheTitleAndTheSubsystemStandWholeSideBySide) {
  struct Case {
    long zone;
    long number;
  };
  // The numbers 250 and 1000 lengthen the title. Each case checks that both labels fit their text
  // and that the title ends before the subsystem begins.
  for (const Case& c : {Case{4, 1}, Case{6, 1}, Case{6, 250}, Case{5, 1000}}) {
    SCOPED_TRACE(std::to_string(c.zone) + "/" + std::to_string(c.number));
    Exec("UPDATE РАЗДЕЛ SET НОМЕР_РАЗДЕЛА=" + std::to_string(c.number) +
         " WHERE КОД_РАЗДЕЛА=" + std::to_string(c.zone));
    CFReaction* card = Open(EditStateKind::StateView, c.zone);
    ASSERT_NE(card, nullptr);
    EXPECT_GE(card->LC1->contentsRect().width(), card->LC1->fontMetrics().horizontalAdvance(card->LC1->text()));
    EXPECT_GE(card->LC2->contentsRect().width(), card->LC2->fontMetrics().horizontalAdvance(card->LC2->text()));
    EXPECT_LE(card->LC1->geometry().right(), card->LC2->geometry().left());
    // All forms are unloaded so the next case loads a fresh card laid out for its own zone number.
    ui::UnloadAllForms();
  }
}

TEST_F(ReactionCard, TheNameBoxLeavesRoomForTheLongestEventWord) {
  CFReaction* card = Open(EditStateKind::StateEdit);
  ASSERT_NE(card, nullptr);
  card->TBName->clear();
  QTest::keyClicks(card->TBName, QString(30, QChar(u'z')));
  // "ПОЖАР, " and the name fill the scenario's 25 characters.
  EXPECT_EQ(card->TBName->text(), QString(18, QChar(u'z')));
}

TEST_F(ReactionCard, AnOlderDisplayUnitLocksTheEventAndAllFourUsedDisableAdding) {
  Exec("UPDATE БЛОК SET ВЕРСИЯ=2 WHERE КОД_БЛОКА=3");
  // The dialog reads zone, panel and scenario type from the shared selection, not from a card, so
  // they are set by hand.
  core::Shared().CurrentSelection(sel::Code, cls::ReactionZone) = 4;
  core::Shared().CurrentSelection(sel::Code, cls::Panel) = 2;
  core::Shared().CurrentSelection(sel::Code, cls::ScenarioType) = 3;
  RegisterScenarioValueEntryModes();
  // Mode 0 with IDSituation set to the fire scenario opens the dialog to edit that scenario. With
  // unit version 2 the event stays locked at 33 and the dialog is 3000 twips tall.
  FAddScript::FRegime = 0;
  FAddScript::IDSituation = fire_;
  auto* d = ui::LoadForm<FAddScript>();
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(d->CBE->isEnabled());
  EXPECT_EQ(d->CBE->currentData().toInt(), 33);
  EXPECT_EQ(d->HeightTwips(), 3000);
  ui::UnloadForm(d);

  // One scenario each for events 3, 4 and 24, added to the fire scenario's 33, uses all four
  // events on zone 4, so adding is disabled even at version 3.
  for (int event : {3, 4, 24}) AddScenario(2, 10 + event, 3, event, "x");
  Exec("UPDATE СИТУАЦИЯ SET КОД_РАЗДЕЛА=4 WHERE НАИМЕНОВАНИЕ='x'");
  Exec("UPDATE БЛОК SET ВЕРСИЯ=3 WHERE КОД_БЛОКА=3");
  CFReaction* card = Open(EditStateKind::StateEdit);
  ASSERT_NE(card, nullptr);
  EXPECT_FALSE(card->bAdd[2]->isEnabled());
}

TEST_F(ReactionCard, AFailingStatementLeavesTheWholeSaveUndone) {
  CFReaction* card = Open(EditStateKind::StateEdit);
  ASSERT_NE(card, nullptr);
  const long journal = Long("SELECT Count(*) FROM Journal");
  card->TBName->setText("Склад");
  LoopRow(card, 12)->SetChecked(true);
  // Dropping the ties table makes the insert of loop 12's tie fail after the rename has already
  // been written.
  Exec("DROP TABLE [Р-З]");  // the tie's insert fails after the name's update
  ui::MessageBoxScript boxes;
  forms::ExecuteStandartButton(forms::ButtonApply);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  // The zone's name is still NULL, so the rename made earlier in the same save was undone with the
  // failed insert.
  EXPECT_EQ(Long("SELECT Count(*) FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=4 AND НАИМЕНОВАНИЕ IS NULL"), 1);
  EXPECT_EQ(Long("SELECT Count(*) FROM Journal"), journal);
  EXPECT_EQ(Texts("SELECT НАИМЕНОВАНИЕ FROM СИТУАЦИЯ WHERE КОД_СИТУАЦИИ=" + std::to_string(fire_)),
            std::vector<std::string>{"ПОЖАР, зона реакции №1"});
  EXPECT_EQ(Marked(), 0);
  // The zone stays the current selection after the failed save.
  EXPECT_EQ(core::Shared().CurrentSelection(sel::Code, cls::ReactionZone), 4);
}

TEST_F(ReactionCard, ARefusedApplyKeepsTheUsersTicksAndOneEnterAppliesOnce) {
  CFReaction* card = Open(EditStateKind::StateEdit);
  ASSERT_NE(card, nullptr);
  LoopRow(card, 12)->SetChecked(true);
  // The raised limit lets a 30-character name into the box, so the save itself refuses it.
  card->TBName->setMaxLength(50);                           // past the box's limit: the save's own check
  card->TBName->setText("Очень длинное название зоны ре");  // 30 characters: refused
  {
    ui::MessageBoxScript boxes;
    // Return in the name box triggers Apply once. One message box proves the key does not start a
    // second Apply.
    QTest::keyClick(card->TBName, Qt::Key_Return);
    EXPECT_EQ(boxes.Shown().size(), 1u) << "one Enter, one Apply, one refusal";
  }
  ASSERT_NE(LoopRow(card, 12), nullptr);
  // A refusal leaves the card as the user left it: the tick on loop 12 survives even though no tie
  // was stored.
  EXPECT_TRUE(LoopRow(card, 12)->Checked()) << "the refused Apply leaves the card as the user left it";
  EXPECT_EQ(card->TBName->text(), "Очень длинное название зоны ре");
  EXPECT_TRUE(TiesOf(12).empty());
  card->TBName->setText("Склад");
  card->StandartButton_Click(forms::ButtonApply);
  // Once the name fits, the kept tick is saved as a tie of loop 12 to zone 4.
  EXPECT_EQ(TiesOf(12), std::vector<long>{4});
}

}  // namespace
}  // namespace vx::scenarios
