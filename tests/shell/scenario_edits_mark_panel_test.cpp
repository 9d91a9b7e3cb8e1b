// What the two scenario cards store at once (a scenario or a reaction
// entered in the value-entry dialog, a copy of reactions, a reaction or a
// scenario deleted) changes the panel's settings file before the card is
// saved, and whether the card is then cancelled or saved: each such edit
// marks the panel changed as it is stored, tells the panel's node, and the
// user is reminded once, when the card is closed, not at every edit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "forms/buttons.h"
#include "forms/card_frame.h"
#include "forms/card_registry.h"
#include "forms/current_form.h"
#include "image/settings_fixture.h"
#include "library/faddscript.h"
#include "library/panel_marks.h"
#include "platform/ui/list_view.h"
#include "scenarios/cfreaction.h"
#include "scenarios/cfscript.h"
#include "shell/dispatch_fixture.h"

namespace vx::shell {
namespace {

using library::FAddScript;

class ScenarioEditsMarkThePanel;

struct ImmediateEdit {
  const char* what;
  const QString* card;  // the node whose card is opened for editing
  bool enablesOk;       // the card's OK may be pressed after it (else only Cancel)
  // The edit as the user makes it on the open card; the dialog's answer
  // is scripted on `modal`, the questions' on the fixture's boxes.
  std::function<void(forms::CardFrame& card, ui::ModalScript& modal, ui::MessageBoxScript& boxes)> run;
};

void PrintTo(const ImmediateEdit& e, std::ostream* os) { *os << e.what; }

// Panel 2's display unit at version 3, its relay block's outputs, function
// 1 ("Оповещение", states 1 to 3) of its device 1; operator command 1
// "Пуск" with one reaction, a second command "Стоп" with one; reaction zone
// 4 "Склад" with its fire scenario and an alarm scenario (the one its card
// selects), each with a reaction.
class ScenarioEditsMarkThePanel : public testing::DispatchTest,
                                  public ::testing::WithParamInterface<std::tuple<ImmediateEdit, int>> {
 protected:
  void Prepare() override {
    DispatchTest::Prepare();
    scenarios::RegisterScenarioCards();
    for (const char* sql : {
             "INSERT INTO ФУНКЦИЯ (КОД_ФУНКЦИИ, КОД_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ) VALUES (1, 1, 1, "
             "1)",
             "INSERT INTO РЕАКЦИЯ (КОД_СИТУАЦИИ, КОД_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ, ЗАДЕРЖКА) VALUES (1, 1, 1, 0)",
             "INSERT INTO СИТУАЦИЯ (КОД_СИТУАЦИИ, КОД_РАЗДЕЛА, КОД_СОБЫТИЯ, НОМЕР_СИТУАЦИИ, НАИМЕНОВАНИЕ, КОД_ПРИБОРА, "
             "КОД_ТИПА_РАЗДЕЛА, УПРАВЛЕНИЕ) VALUES (2, 0, 0, 7, 'Стоп', 2, 3, 1)",
             "INSERT INTO РЕАКЦИЯ (КОД_СИТУАЦИИ, КОД_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ, ЗАДЕРЖКА) VALUES (2, 1, 2, 30)",
             "INSERT INTO СИТУАЦИЯ (КОД_СИТУАЦИИ, КОД_РАЗДЕЛА, КОД_СОБЫТИЯ, НОМЕР_СИТУАЦИИ, НАИМЕНОВАНИЕ, КОД_ПРИБОРА, "
             "КОД_ТИПА_РАЗДЕЛА, УПРАВЛЕНИЕ) VALUES (3, 4, 33, 3, 'ПОЖАР, зона реакции №1', 2, 3, 1)",
             "INSERT INTO РЕАКЦИЯ (КОД_СИТУАЦИИ, КОД_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ, ЗАДЕРЖКА) VALUES (3, 1, 3, 0)",
             "INSERT INTO СИТУАЦИЯ (КОД_СИТУАЦИИ, КОД_РАЗДЕЛА, КОД_СОБЫТИЯ, НОМЕР_СИТУАЦИИ, НАИМЕНОВАНИЕ, КОД_ПРИБОРА, "
             "КОД_ТИПА_РАЗДЕЛА, УПРАВЛЕНИЕ) VALUES (4, 4, 3, 4, 'ТРЕВ., зона реакции №1', 2, 3, 1)",
             "INSERT INTO РЕАКЦИЯ (КОД_СИТУАЦИИ, КОД_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ, ЗАДЕРЖКА) VALUES (4, 1, 1, 10)",
             "UPDATE РАЗДЕЛ SET НАИМЕНОВАНИЕ='Склад' WHERE КОД_РАЗДЕЛА=4",
             "UPDATE ПРИБОР SET ЗАПИСЬ=0, ВРЕМЯ_ИЗМЕНЕНИЯ=Null",
         })
      Exec(sql);
    // The central block's outputs and the relay block's outputs 33 to 36, a
    // relay and a control line each, device 1 on 36: the panel's fixed
    // image is built.
    CentralOutputsOfPanel2();
    RelayBlockOfPanel2(4, 33);
  }
  void TearDown() override {
    library::SetPanelMarksListener({});
    for (int mode : {0, 1, 6}) library::RegisterValueEntryMode(mode, {});
    DispatchTest::TearDown();
  }

  // The scenarios and reactions of panel 2's settings file (sections 28
  // and 27), built as the export builds them.
  std::vector<std::pair<int, image::testing::Bytes>> ScenarioSections() {
    std::vector<std::pair<int, image::testing::Bytes>> out;
    for (const auto& s : image::testing::SplitSections(image::BuildSettingsContent(2, [] { return 46000.5; })))
      if (s.id == 27 || s.id == 28) out.emplace_back(s.id, s.data);
    return out;
  }
  // Panel 2 marked changed: what the exit check and the node's colour read.
  bool Marked() { return Count("ПРИБОР WHERE КОД_ПРИБОРА=2 AND ЗАПИСЬ=1 AND ВРЕМЯ_ИЗМЕНЕНИЯ Is Not Null") == 1; }
};

TEST_P(ScenarioEditsMarkThePanel, AnEditStoredAtOnceMarksThePanelAsItIsStoredWhateverTheCardThenDoes) {
  const auto& [edit, closing] = GetParam();
  std::vector<std::int32_t> told;
  library::SetPanelMarksListener([&told](std::int32_t panel) { told.push_back(panel); });
  core::Shared().ReminderSetting = false;
  const auto before = ScenarioSections();
  ASSERT_FALSE(Marked());

  Run(*edit.card, model::cmd::Edit);
  auto* card = dynamic_cast<forms::CardFrame*>(forms::CurrentForm());
  ASSERT_NE(card, nullptr);
  ASSERT_EQ(core::Shared().EditState, model::EditStateKind::StateEdit);
  ui::ModalScript modal;
  edit.run(*card, modal, boxes_);
  QApplication::processEvents();
  for (const ui::ShownMessage& m : boxes_.Shown()) EXPECT_NE(m.icon, ui::vbCritical) << m.text.toStdString();
  EXPECT_NE(ScenarioSections(), before) << "the edit is in the panel's settings at once";
  EXPECT_TRUE(Marked()) << "the panel is marked changed with the edit";
  EXPECT_EQ(told, std::vector<std::int32_t>{2}) << "the panel's node hears of its mark";
  EXPECT_EQ(modal.Shown().count("FReminding"), 0) << "no reminder while the card is being edited";

  ASSERT_TRUE(card->StandartButton(closing)->isEnabled());
  card->StandartButton(closing)->click();
  QApplication::processEvents();
  EXPECT_EQ(forms::CurrentForm(), nullptr) << "the card has closed";
  EXPECT_NE(ScenarioSections(), before);
  EXPECT_TRUE(Marked()) << (closing == forms::ButtonClose ? "cancelled" : "saved") << ": still to be programmed";
  EXPECT_EQ(modal.Shown().count("FReminding"), 1) << "reminded once, as the card's save reminds";
  EXPECT_FALSE(core::Shared().PanelChanged);
}

// A click on a row of a list.
void Choose(ui::ListView* list, int row) {
  list->SetSelectedItem(list->Item(row));
  emit list->ItemClick(list->Item(row));
}

// The dialog's OK, as the user clicks it.
void ClickOk(QWidget* w) { static_cast<FAddScript*>(w)->bOK_Click(); }

const ImmediateEdit kEdits[] = {
    {"a reaction added to an operator command", &testing::kCommand1, true,
     [](forms::CardFrame& c, ui::ModalScript& modal, ui::MessageBoxScript&) {
       modal.Then(ClickOk);
       static_cast<scenarios::CFScript&>(c).bAdd->click();
     }},
    {"an operator command's reaction changed", &testing::kCommand1, true,
     [](forms::CardFrame& c, ui::ModalScript& modal, ui::MessageBoxScript&) {
       auto& card = static_cast<scenarios::CFScript&>(c);
       Choose(card.LVR, 0);
       modal.Then([](QWidget* w) {
         library::SetPickerSeconds(static_cast<FAddScript*>(w)->DTP, 125);
         ClickOk(w);
       });
       emit card.LVR->DblClick();
     }},
    {"reactions copied into an operator command", &testing::kCommand1, true,
     [](forms::CardFrame& c, ui::ModalScript& modal, ui::MessageBoxScript& boxes) {
       boxes.Answer(ui::vbOK);  // replace its reaction
       modal.Then([](QWidget* w) {
         static_cast<FAddScript*>(w)->CBScript->Select(0);
         ClickOk(w);
       });
       static_cast<scenarios::CFScript&>(c).bCopy->click();
     }},
    {"an operator command's reaction deleted", &testing::kCommand1, false,
     [](forms::CardFrame& c, ui::ModalScript&, ui::MessageBoxScript& boxes) {
       auto& card = static_cast<scenarios::CFScript&>(c);
       Choose(card.LVR, 0);
       boxes.Answer(ui::vbOK);
       card.bDel->click();
     }},
    {"an event scenario added to a reaction zone", &testing::kReactionZone4, true,
     [](forms::CardFrame& c, ui::ModalScript& modal, ui::MessageBoxScript&) {
       modal.Then(ClickOk);
       static_cast<scenarios::CFReaction&>(c).bAdd[2]->click();
     }},
    {"a reaction zone's scenario given another event", &testing::kReactionZone4, true,
     [](forms::CardFrame& c, ui::ModalScript& modal, ui::MessageBoxScript&) {
       modal.Then([](QWidget* w) {
         auto* d = static_cast<FAddScript*>(w);
         d->CBE->Select(d->CBE->IndexOfData(24));
         ClickOk(w);
       });
       static_cast<scenarios::CFReaction&>(c).LVE_DblClick();
     }},
    {"a reaction added to a reaction zone's scenario", &testing::kReactionZone4, true,
     [](forms::CardFrame& c, ui::ModalScript& modal, ui::MessageBoxScript&) {
       modal.Then(ClickOk);
       static_cast<scenarios::CFReaction&>(c).bAdd[3]->click();
     }},
    {"a reaction of a reaction zone's scenario changed", &testing::kReactionZone4, true,
     [](forms::CardFrame& c, ui::ModalScript& modal, ui::MessageBoxScript&) {
       auto& card = static_cast<scenarios::CFReaction&>(c);
       Choose(card.LVR, 0);
       modal.Then([](QWidget* w) {
         library::SetPickerSeconds(static_cast<FAddScript*>(w)->DTP, 0);
         ClickOk(w);
       });
       card.LVR_DblClick();
     }},
    {"reactions copied into a reaction zone's scenario", &testing::kReactionZone4, true,
     [](forms::CardFrame& c, ui::ModalScript& modal, ui::MessageBoxScript& boxes) {
       boxes.Answer(ui::vbOK);
       modal.Then([](QWidget* w) {
         static_cast<FAddScript*>(w)->CBScript->Select(0);
         ClickOk(w);
       });
       static_cast<scenarios::CFReaction&>(c).bCopy->click();
     }},
    {"a reaction of a reaction zone's scenario deleted", &testing::kReactionZone4, true,
     [](forms::CardFrame& c, ui::ModalScript&, ui::MessageBoxScript& boxes) {
       auto& card = static_cast<scenarios::CFReaction&>(c);
       Choose(card.LVR, 0);
       boxes.Answer(ui::vbOK);
       card.bDel[3]->click();
     }},
    {"a reaction zone's scenario deleted", &testing::kReactionZone4, true,
     [](forms::CardFrame& c, ui::ModalScript&, ui::MessageBoxScript& boxes) {
       boxes.Answer(ui::vbOK);
       static_cast<scenarios::CFReaction&>(c).bDel[2]->click();
     }},
};

// Every edit, then the card cancelled; and saved with OK where OK may be
// pressed.
std::vector<std::tuple<ImmediateEdit, int>> EditsThenClosings() {
  std::vector<std::tuple<ImmediateEdit, int>> out;
  for (const ImmediateEdit& e : kEdits) {
    out.emplace_back(e, forms::ButtonClose);
    if (e.enablesOk) out.emplace_back(e, forms::ButtonOK);
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Edits, ScenarioEditsMarkThePanel, ::testing::ValuesIn(EditsThenClosings()),
                         [](const auto& info) {
                           return "Case" + std::to_string(info.index) +
                                  (std::get<1>(info.param) == forms::ButtonClose ? "_Cancelled" : "_Saved");
                         });

}  // namespace
}  // namespace vx::shell
