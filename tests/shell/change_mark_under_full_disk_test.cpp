// The operations that change a panel's configuration and mark it changed,
// run as a user runs them with the disk refusing their writes from each
// write on in turn (core/write_sweep.h): card saves, creations from the
// context menu, key blocking, the zone settings copy, the key copy, a
// schedule save, and saves of what only the settings file of a panel
// offered it carries (a reaction zone's name, a block's description, a key
// owner's name). After every run the data file passes SQLite's integrity
// check and holds either none of the operation, with the error said (a full
// disk named as such), no panel told of and nobody reminded, or all of it
// with the panel marked changed (ЗАПИСЬ 1 with ВРЕМЯ_ИЗМЕНЕНИЯ), told of
// and reminded of as often as the operation always has. A second module,
// which marks nothing, is added with its panel's mode whole or not at all.
// The scenario cards' edits stored at once (a reaction added, reactions
// copied, a reaction or a scenario deleted) are swept with the card then
// cancelled: the edit and its mark, or neither.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <functional>
#include <string>
#include <vector>

#include "editors/cfblok.h"
#include "editors/cfgangway.h"
#include "editors/cfkey.h"
#include "editors/cfpersonal.h"
#include "editors/cfzone.h"
#include "editors/key_copy.h"
#include "forms/buttons.h"
#include "forms/card_frame.h"
#include "forms/card_registry.h"
#include "image/panel_image.h"
#include "library/faddscript.h"
#include "library/panel_image.h"
#include "library/panel_marks.h"
#include "platform/ui/list_view.h"
#include "scenarios/cfreaction.h"
#include "scenarios/cfscript.h"
#include "schedules/fschedule_week.h"
#include "shell/full_disk_fixture.h"
#include "tree/fsubtree.h"

namespace vx::shell {
namespace {

namespace cls = model::cls;

class ChangeMarkUnderFullDisk;

struct MarkedChange {
  const char* what;
  // What the user has open before the operation (a card loaded once has
  // nothing more to write on its next opening); may be empty.
  std::function<void(ChangeMarkUnderFullDisk&)> open;
  // The operation as the user runs it, the answers to its questions given.
  std::function<void(ChangeMarkUnderFullDisk&)> run;
  int questions;                     // the boxes it asks before it writes
  std::vector<std::int32_t> marked;  // the panels marked changed
  std::vector<std::int32_t> told;    // the panels the marks listener hears of, in order
  int reminders;                     // the reminders shown
};

void PrintTo(const MarkedChange& c, std::ostream* os) { *os << c.what; }

class ChangeMarkUnderFullDisk : public testing::FullDiskTest, public ::testing::WithParamInterface<MarkedChange> {
 public:
  // The card of a record, opened for editing.
  template <class Card>
  Card* Edit(int classId, std::int32_t code) {
    core::SharedState& s = core::Shared();
    tree::SetCurrentContext(classId, code);
    s.CurrentClassId = classId;
    s.EditState = model::EditStateKind::StateEdit;
    forms::SelectCardForm();
    auto* card = dynamic_cast<Card*>(forms::LoadSelectedCard());
    if (card) ui::WindowFrame(card)->show();
    return card;
  }
  // The card of a record opened for a look and closed.
  void Look(int classId, std::int32_t code) {
    core::SharedState& s = core::Shared();
    tree::SetCurrentContext(classId, code);
    s.CurrentClassId = classId;
    s.EditState = model::EditStateKind::StateView;
    forms::SelectCardForm();
    QWidget* card = forms::LoadSelectedCard();
    ASSERT_NE(card, nullptr);
    ui::UnloadForm(card);
    QApplication::processEvents();
  }
  void Apply(forms::CardFrame* card) { card->StandartButton_Click(forms::ButtonApply); }
  // The zone-settings window of the zone, zone `target` ticked, applied.
  void CopyZoneSettings(const QString& zone, std::int32_t target) {
    DispatchTest::Run(zone, model::cmd::ZoneCopyOrFindLog);
    auto* w = ui::FindForm<tree::FSubTree>();
    ASSERT_NE(w, nullptr);
    for (ui::ListItem* item : w->LV->Items())
      if (item->SubItem(5).toInt() == target) {
        item->SetChecked(true);
        emit w->LV->ItemCheck(item);
      }
    w->bApply->click();
  }
  // The key copy's own step, its failure shown as its window shows it.
  void CopyKeys(const std::vector<std::int32_t>& keys, std::int32_t partition, int sourceNumber) {
    try {
      editors::CopyKeys(keys, partition, sourceNumber);
    } catch (const std::exception& e) {
      ui::ShowSystemError(e);
    }
  }
  // The weekly schedule of the panel: row 1's end typed, then Apply.
  void SaveWeeklySchedule(std::int32_t panel) {
    core::SharedState& s = core::Shared();
    s.CurrentClassId = cls::Panel;
    tree::SetCurrentContext(cls::Panel, panel);
    auto* week = ui::LoadForm<schedules::FScheduleWeek>();
    ASSERT_NE(week, nullptr);
    ASSERT_EQ(week->Panel(), panel);
    week->LV->SetSelectedItem(week->LV->Item(0));
    emit week->LV->ItemClick(week->LV->Item(0));
    week->TB2->setText(QStringLiteral("7:3"));
    week->TB_Change(2);
    week->StandartButton(2)->click();
  }
  // Panel 2 made ready for its scenario cards: the display unit at version
  // 3, the relay block's outputs, function 1 of device 1 with a reaction in
  // operator command 1, a second command "Стоп" with one, and reaction zone
  // 4's alarm scenario with one.
  void ScenarioRows() {
    scenarios::RegisterScenarioCards();
    for (const char* sql : {
             "INSERT INTO ФУНКЦИЯ (КОД_ФУНКЦИИ, КОД_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ) VALUES (1, 1, 1, "
             "1)",
             "INSERT INTO РЕАКЦИЯ (КОД_СИТУАЦИИ, КОД_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ, ЗАДЕРЖКА) VALUES (1, 1, 1, 0)",
             "INSERT INTO СИТУАЦИЯ (КОД_СИТУАЦИИ, КОД_РАЗДЕЛА, КОД_СОБЫТИЯ, НОМЕР_СИТУАЦИИ, НАИМЕНОВАНИЕ, КОД_ПРИБОРА, "
             "КОД_ТИПА_РАЗДЕЛА, УПРАВЛЕНИЕ) VALUES (2, 0, 0, 7, 'Стоп', 2, 3, 1)",
             "INSERT INTO РЕАКЦИЯ (КОД_СИТУАЦИИ, КОД_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ, ЗАДЕРЖКА) VALUES (2, 1, 2, 30)",
             "INSERT INTO СИТУАЦИЯ (КОД_СИТУАЦИИ, КОД_РАЗДЕЛА, КОД_СОБЫТИЯ, НОМЕР_СИТУАЦИИ, НАИМЕНОВАНИЕ, КОД_ПРИБОРА, "
             "КОД_ТИПА_РАЗДЕЛА, УПРАВЛЕНИЕ) VALUES (3, 4, 3, 3, 'ТРЕВ., Склад', 2, 3, 1)",
             "INSERT INTO РЕАКЦИЯ (КОД_СИТУАЦИИ, КОД_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ, ЗАДЕРЖКА) VALUES (3, 1, 3, 10)",
             "UPDATE РАЗДЕЛ SET НАИМЕНОВАНИЕ='Склад' WHERE КОД_РАЗДЕЛА=4",
         })
      Exec(sql);
    RelayBlockOfPanel2(4);
  }
  // Panel 2 at version 3: it is offered the settings file, which carries
  // the names of its parts and of its keys' owners.
  void OfferSettingsFile() { Exec("UPDATE ПРИБОР SET ВЕРСИЯ=3 WHERE КОД_ПРИБОРА=2"); }
  // A click on a row of a list.
  static void Choose(ui::ListView* list, int row) {
    list->SetSelectedItem(list->Item(row));
    emit list->ItemClick(list->Item(row));
  }
  // The value-entry dialog the click opens, answered by `answer`.
  static void InDialog(QPushButton* button, const std::function<void(library::FAddScript&)>& answer) {
    ui::ModalScript dialog;
    dialog.Then([&](QWidget* w) { answer(*static_cast<library::FAddScript*>(w)); });
    button->click();
  }
  static void Cancel(forms::CardFrame* card) { card->StandartButton(forms::ButtonClose)->click(); }

 protected:
  void TearDown() override {
    library::SetPanelImageBuilder({});
    for (int mode : {0, 1, 6}) library::RegisterValueEntryMode(mode, {});
    FullDiskTest::TearDown();
  }
  // Rows the operations use: the employee's keys on both panels, panel
  // 3's schedule, a type-17 panel 4 in mode 1, and every panel marked
  // programmed.
  void Prepare() override {
    FullDiskTest::Prepare();
    Exec("UPDATE КЛЮЧИ SET КОД_ПЕРСОНАЛА=1");
    Exec("INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА, РЕЖИМ) VALUES (4, 2, 17, 6, 1)");
    db().Execute("UPDATE ПРИБОР SET РАСПИСАНИЕ=? WHERE КОД_ПРИБОРА=3",
                 {db::Value(db::Bytes(schedules::kScheduleImageSize, 0))});
    Exec("UPDATE ПРИБОР SET ЗАПИСЬ=0, ВРЕМЯ_ИЗМЕНЕНИЯ=Null");
  }
  // The configuration afresh: files, main window and tree, and what the
  // operation needs open.
  void Fresh(const MarkedChange& c) {
    Restart();
    image::InstallPanelImageBuilder();
    Dialogs().ChooseApplianceType = [](std::int32_t) { return 5; };
    if (c.open) c.open(*this);
  }
  long MarkedPanels() {
    return Committed("SELECT Count(*) FROM ПРИБОР WHERE ЗАПИСЬ=1 AND ВРЕМЯ_ИЗМЕНЕНИЯ Is Not Null");
  }

  // The operation once; true when it said no error. Checks what the user
  // and the file show either way.
  bool Run(const MarkedChange& c, long& diskFull) {
    std::vector<std::int32_t> told;
    library::SetPanelMarksListener([&told](std::int32_t panel) { told.push_back(panel); });
    core::Shared().ReminderSetting = false;
    ui::ModalScript modal;
    ui::MessageBoxScript boxes;
    for (int i = 0; i < c.questions; ++i) boxes.Answer(ui::vbOK);
    c.run(*this);
    QApplication::processEvents();
    library::SetPanelMarksListener({});
    EXPECT_FALSE(db().InTransaction());
    const size_t asked = static_cast<size_t>(c.questions);
    if (boxes.Shown().size() > asked) {
      EXPECT_EQ(boxes.Shown().size(), asked + 1);
      const ui::ShownMessage& error = boxes.Shown()[asked];
      EXPECT_EQ(error.icon, ui::vbCritical);
      EXPECT_TRUE(NamesTheDisk(error.text.section('\n', -1), diskFull)) << error.text.toStdString();
      EXPECT_EQ(MarkedPanels(), 0) << "no panel is marked";
      EXPECT_TRUE(told.empty()) << "no mark to show";
      EXPECT_EQ(modal.Shown().count("FReminding"), 0);
      return false;
    }
    for (std::int32_t panel : c.marked)
      EXPECT_EQ(Committed("SELECT Count(*) FROM ПРИБОР WHERE ЗАПИСЬ=1 AND ВРЕМЯ_ИЗМЕНЕНИЯ Is Not Null AND "
                          "КОД_ПРИБОРА=" +
                          std::to_string(panel)),
                1)
          << "panel " << panel << " is marked changed";
    EXPECT_EQ(MarkedPanels(), static_cast<long>(c.marked.size())) << "no other panel is marked";
    EXPECT_EQ(told, c.told) << "the panels' nodes hear of their marks";
    EXPECT_EQ(modal.Shown().count("FReminding"), c.reminders);
    EXPECT_FALSE(core::Shared().PanelChanged);
    return true;
  }
};

TEST_P(ChangeMarkUnderFullDisk, EveryWriteFailedLeavesTheFileUnchangedOrChangedWithThePanelMarked) {
  const MarkedChange& c = GetParam();
  Sweep(
      c.what, [&] { Fresh(c); }, [&](long& diskFull) { return Run(c, diskFull); });
}

using T = ChangeMarkUnderFullDisk;

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangeMarkUnderFullDisk,
    ::testing::Values(
        MarkedChange{"the zone card's save",
                     [](T& t) { ASSERT_NE(t.Edit<editors::CFZone>(cls::Zone, 1), nullptr); },
                     [](T& t) {
                       auto* card = ui::FindForm<editors::CFZone>();
                       card->TBDescription->setPlainText(QStringLiteral("Ворота"));
                       t.Apply(card);
                     },
                     0,
                     {1},
                     {1},
                     1},
        MarkedChange{"the key card's save of a blocking",
                     [](T& t) { ASSERT_NE(t.Edit<editors::CFKey>(cls::Key, 1), nullptr); },
                     [](T& t) {
                       auto* card = ui::FindForm<editors::CFKey>();
                       card->ChBBlok->click();
                       t.Apply(card);
                     },
                     0,
                     {1},
                     {1},
                     1},
        MarkedChange{"the access point card's save",
                     [](T& t) { ASSERT_NE(t.Edit<editors::CFGangway>(cls::AccessPoint, 3), nullptr); },
                     [](T& t) {
                       auto* card = ui::FindForm<editors::CFGangway>();
                       card->TBName->setText(QStringLiteral("Проходная 2"));
                       t.Apply(card);
                     },
                     0,
                     {2},
                     {2},
                     1},
        MarkedChange{"a reaction zone made from the menu",
                     {},
                     [](T& t) { t.DispatchTest::Run("Y1000000100000020000003", model::cmd::Add); },
                     0,
                     {2},
                     {2, 2},
                     2},
        MarkedChange{"an executive device made from the menu",
                     // The card the new device opens, looked at once before.
                     [](T& t) { t.Look(cls::ExecutiveDevice, 1); },
                     [](T& t) { t.DispatchTest::Run(testing::kBlock4, model::cmd::AddSecond); },
                     0,
                     {2},
                     {2, 2},
                     2},
        MarkedChange{"a loop block added from the menu",
                     {},
                     [](T& t) { t.DispatchTest::Run("M100000010000002", model::cmd::Add); },
                     0,
                     {2},
                     {2},
                     1},
        // The second module and the panel's mode 0 together; no mark.
        MarkedChange{"a second module added from the menu",
                     {},
                     [](T& t) { t.DispatchTest::Run("M100000020000004", model::cmd::Add); },
                     0,
                     {},
                     {},
                     0},
        MarkedChange{
            "a key blocked", {}, [](T& t) { t.DispatchTest::Run(testing::kKey1, model::cmd::Block); }, 1, {1}, {1}, 1},
        MarkedChange{"an employee's keys on two panels blocked",
                     {},
                     [](T& t) { t.DispatchTest::Run("Q2000000100000020000001", model::cmd::Block); },
                     1,
                     {1, 2},
                     {1, 2},
                     2},
        MarkedChange{"a zone's settings copied to another zone",
                     {},
                     [](T& t) { t.CopyZoneSettings(testing::kZone1, 2); },
                     0,
                     {1},
                     {1},
                     1},
        MarkedChange{"two keys copied into another panel's partition",
                     {},
                     [](T& t) {
                       t.CopyKeys({1, 2}, 2, 1);
                     },
                     0,
                     {2},
                     {2},
                     1},
        MarkedChange{"a weekly schedule saved", {}, [](T& t) { t.SaveWeeklySchedule(3); }, 0, {3}, {3}, 1},
        // The scenario cards' edits stored at once, the card then cancelled:
        // reminded once, when it closes.
        MarkedChange{"a reaction added to an operator command, the card cancelled",
                     [](T& t) {
                       t.ScenarioRows();
                       ASSERT_NE(t.Edit<scenarios::CFScript>(cls::OperatorCommand, 1), nullptr);
                     },
                     [](T&) {
                       auto* card = ui::FindForm<scenarios::CFScript>();
                       T::InDialog(card->bAdd, [](library::FAddScript& d) { d.bOK_Click(); });
                       T::Cancel(card);
                     },
                     0,
                     {2},
                     {2},
                     1},
        MarkedChange{"reactions copied into an operator command, the card cancelled",
                     [](T& t) {
                       t.ScenarioRows();
                       ASSERT_NE(t.Edit<scenarios::CFScript>(cls::OperatorCommand, 1), nullptr);
                     },
                     [](T&) {
                       auto* card = ui::FindForm<scenarios::CFScript>();
                       T::InDialog(card->bCopy, [](library::FAddScript& d) {
                         d.CBScript->Select(0);
                         d.bOK_Click();
                       });
                       T::Cancel(card);
                     },
                     1,  // its reaction replaced
                     {2},
                     {2},
                     1},
        MarkedChange{"a reaction of a reaction zone's scenario deleted, the card cancelled",
                     [](T& t) {
                       t.ScenarioRows();
                       ASSERT_NE(t.Edit<scenarios::CFReaction>(cls::ReactionZone, 4), nullptr);
                     },
                     [](T&) {
                       auto* card = ui::FindForm<scenarios::CFReaction>();
                       T::Choose(card->LVR, 0);
                       card->bDel[3]->click();
                       T::Cancel(card);
                     },
                     1,
                     {2},
                     {2},
                     1},
        // What only the settings file carries: the names of a panel's parts
        // and of its keys' owners.
        MarkedChange{"a reaction zone renamed on a panel offered the settings file",
                     [](T& t) {
                       t.ScenarioRows();
                       t.OfferSettingsFile();
                       ASSERT_NE(t.Edit<scenarios::CFReaction>(cls::ReactionZone, 4), nullptr);
                     },
                     [](T& t) {
                       auto* card = ui::FindForm<scenarios::CFReaction>();
                       card->TBName->setText(QStringLiteral("Котельная"));
                       t.Apply(card);
                     },
                     0,
                     {2},
                     {2},
                     1},
        MarkedChange{"a block's description saved on a panel offered the settings file",
                     [](T& t) {
                       t.OfferSettingsFile();
                       ASSERT_NE(t.Edit<editors::CFBlok>(cls::Block, 4), nullptr);
                     },
                     [](T& t) {
                       auto* card = ui::FindForm<editors::CFBlok>();
                       card->TBDescript->setPlainText(QStringLiteral("Реле насосной"));
                       t.Apply(card);
                     },
                     0,
                     {2},
                     {2},
                     1},
        MarkedChange{"a key owner's surname saved, a key on a panel offered the settings file",
                     [](T& t) {
                       t.OfferSettingsFile();
                       ASSERT_NE(t.Edit<editors::CFPersonal>(cls::Employee, 1), nullptr);
                     },
                     [](T& t) {
                       auto* card = ui::FindForm<editors::CFPersonal>();
                       card->TBSurName->setText(QStringLiteral("Петров"));
                       t.Apply(card);
                     },
                     0,
                     {2},
                     {2},
                     1},
        MarkedChange{"a reaction zone's scenario deleted, the card cancelled",
                     [](T& t) {
                       t.ScenarioRows();
                       ASSERT_NE(t.Edit<scenarios::CFReaction>(cls::ReactionZone, 4), nullptr);
                     },
                     [](T&) {
                       auto* card = ui::FindForm<scenarios::CFReaction>();
                       card->bDel[2]->click();
                       T::Cancel(card);
                     },
                     1,
                     {2},
                     {2},
                     1}),
    [](const ::testing::TestParamInfo<MarkedChange>& info) { return "Case" + std::to_string(info.index); });

}  // namespace
}  // namespace vx::shell
