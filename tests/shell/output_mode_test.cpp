// The mode chosen for an output on its card is the mode the panel gets: the
// card stores it in the output's КОД_РЕЖИМА, which the panel card's output
// list, the image and the settings file read.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/shared_state.h"
#include "editors/cfobject.h"
#include "editors/cfpcn.h"
#include "forms/buttons.h"
#include "forms/card_registry.h"
#include "forms/finput.h"
#include "image/panel_image.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"
#include "tree/context_services.h"
#include "tree/tree_engine.h"
#include "tree/tree_fixture.h"

namespace vx::shell {
namespace {

class OutputMode : public tree::testing::TreeDbTest {
 protected:
  void SetUp() override {
    TreeDbTest::SetUp();
    tree::InstallContextServices();
    editors::RegisterEditorCards();
    ui::RegisterForm("FReminding", [] {
      auto* w = new QWidget;
      w->setObjectName("FReminding");
      return w;
    });
    // Panel 2 (type 10) gets its four outputs with a mode on the main block;
    // its relay moves to line 25.
    Exec("UPDATE ВЫХОД SET НОМЕР_ВЫХОДА=25 WHERE КОД_ВЫХОДА=1");
    for (int k = 1; k <= 4; ++k)
      Exec(
          "INSERT INTO ВЫХОД (КОД_ВЫХОДА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА) VALUES "
          "(" +
          std::to_string(10 + k) + ", 1, 2, 2, 1, " + std::to_string(k) + ")");
  }
  void TearDown() override {
    ui::UnloadAllForms();
    forms::ClearCardForms();
    TreeDbTest::TearDown();
  }
  // Opens the output's card, edits it and opens the value list of
  // parameter 509.
  forms::FInput* OpenModeList(int output) {
    tree::SetCurrentContext(model::cls::Output, output);
    core::Shared().EditState = model::EditStateKind::StateView;
    forms::SelectCardForm();
    auto* card = dynamic_cast<editors::CFPCN*>(forms::LoadSelectedCard());
    if (!card) return nullptr;
    forms::ExecuteStandartButton(forms::ButtonEdit);
    ui::ListItem* row = nullptr;
    for (ui::ListItem* item : card->lvProperty->Items())
      if (item->SubItem(3) == "509") row = item;
    if (!row) return nullptr;
    card->lvProperty->SetSelectedItem(row);
    card->lvProperty_Click();
    return ui::FindForm<forms::FInput>();
  }
  // The modes the card offers for the output.
  std::vector<QString> OfferedModes(int output) {
    std::vector<QString> offered;
    if (forms::FInput* input = OpenModeList(output)) {
      for (int i = 0; i < input->CB->count(); ++i) offered.push_back(input->CB->itemText(i));
      if (const char* dir = std::getenv("VX_SCREENSHOT_DIR")) {
        input->CB->showPopup();
        QApplication::processEvents();
        const QString name = QStringLiteral("/output_%1_modes_type_%2.png")
                                 .arg(output - 10)
                                 .arg(core::Shared().CurrentSelection(model::sel::Type, model::cls::Panel));
        input->CB->view()->window()->grab().save(QString::fromUtf8(dir) + name);
        input->CB->hidePopup();
      }
    }
    ui::UnloadAllForms();
    return offered;
  }
  // Opens the output's card, edits it, picks `text` for parameter 509 and
  // presses OK.
  void ChooseMode(int output, const QString& text) {
    forms::FInput* input = OpenModeList(output);
    ASSERT_NE(input, nullptr);
    const int index = input->CB->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    input->CB->setCurrentIndex(index);
    input->CB_Click();
    ui::ModalScript modal;
    forms::ExecuteStandartButton(forms::ButtonOK);
    ui::UnloadAllForms();
  }
};

TEST_F(OutputMode, TheModeChosenOnTheCardIsTheModeInTheImage) {
  struct Case {
    const char* text;
    int mode;
  };
  for (const Case& c : {Case{"Тревога", 1}, Case{"Неисправность", 2}, Case{"Пожар", 3}, Case{"Отключен", 0}}) {
    SCOPED_TRACE(c.text);
    ChooseMode(11, QString::fromUtf8(c.text));
    EXPECT_EQ(One("SELECT КОД_РЕЖИМА FROM ВЫХОД WHERE КОД_ВЫХОДА=11").ToLong(), c.mode);
    const auto image = image::BuildFixedPanelImage(2);
    ASSERT_TRUE(image.ok()) << image.error;
    EXPECT_EQ(image.bytes.at(516), c.mode);  // output 1 in bits 0-1
  }
}

// The mode of output `output` (1 to 4) as byte 516 of the fixed image
// carries it: output 1 in bits 0-1; outputs 2 to 4 a pair each from bit 2,
// its low bit for mode 1 and its high bit for mode 2.
int ModeInImage(std::uint8_t byte, int output) {
  if (output == 1) return byte & 3;
  const int pair = (byte >> (2 * (output - 1))) & 3;
  return pair == 1 ? 1 : pair == 2 ? 2 : pair == 0 ? 0 : -1;
}

TEST_F(OutputMode, EachOutputOffersExactlyTheModesTheImageCarriesOnBothPanelTypes) {
  const char* const kModes[] = {"Отключен", "Тревога", "Неисправность", "Пожар"};
  for (int type : {10, 22}) {
    Exec("UPDATE ПРИБОР SET КОД_ТП=" + std::to_string(type) + " WHERE КОД_ПРИБОРА=2");
    for (int number = 1; number <= 4; ++number) {
      const int output = 10 + number;
      for (int mode = 0; mode <= 3; ++mode) {
        SCOPED_TRACE("type " + std::to_string(type) + ", output " + std::to_string(number) + ", mode " +
                     std::to_string(mode));
        Exec("UPDATE ВЫХОД SET КОД_РЕЖИМА=0 WHERE КОД_ПРИБОРА=2");
        const std::vector<QString> offered = OfferedModes(output);
        const QString text = QString::fromUtf8(kModes[mode]);
        if (std::find(offered.begin(), offered.end(), text) != offered.end()) {
          // Offered: chosen on the card, it is what the panel gets.
          ChooseMode(output, text);
          EXPECT_EQ(One("SELECT КОД_РЕЖИМА FROM ВЫХОД WHERE КОД_ВЫХОДА=" + std::to_string(output)).ToLong(), mode);
          const auto image = image::BuildFixedPanelImage(2);
          ASSERT_TRUE(image.ok()) << image.error;
          EXPECT_EQ(ModeInImage(image.bytes.at(516), number), mode);
        } else {
          // Withheld: stored all the same, the image could not carry it.
          Exec("UPDATE ВЫХОД SET КОД_РЕЖИМА=" + std::to_string(mode) + " WHERE КОД_ВЫХОДА=" + std::to_string(output));
          const auto image = image::BuildFixedPanelImage(2);
          ASSERT_TRUE(image.ok()) << image.error;
          EXPECT_NE(ModeInImage(image.bytes.at(516), number), mode);
        }
      }
    }
  }
}

TEST_F(OutputMode, AStoredModeTheOutputNoLongerOffersIsKeptUntilAnotherIsChosen) {
  // A fire mode stored on output 2 by an earlier version stays in the row:
  // the card shows no mode for it and saves nothing until one is chosen.
  Exec("UPDATE ВЫХОД SET КОД_РЕЖИМА=3 WHERE КОД_ВЫХОДА=12");
  forms::FInput* input = OpenModeList(12);
  ASSERT_NE(input, nullptr);
  auto* card = ui::FindForm<editors::CFPCN>();
  ASSERT_NE(card, nullptr);
  ui::UnloadForm(QStringLiteral("FInput"));
  card->TBDescription->setPlainText("Пульт");
  EXPECT_FALSE(card->StandartButton(forms::ButtonApply)->isEnabled());
  ui::UnloadAllForms();
  EXPECT_EQ(One("SELECT КОД_РЕЖИМА FROM ВЫХОД WHERE КОД_ВЫХОДА=12").ToLong(), 3);
  ChooseMode(12, "Тревога");
  EXPECT_EQ(One("SELECT КОД_РЕЖИМА FROM ВЫХОД WHERE КОД_ВЫХОДА=12").ToLong(), 1);
}

}  // namespace
}  // namespace vx::shell
