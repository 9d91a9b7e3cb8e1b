// The mode chosen for an output on its card is the mode the panel gets: the
// card stores it in the output's КОД_РЕЖИМА, which the panel card's output
// list, the image and the settings file read.
#include <gtest/gtest.h>

#include <QComboBox>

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
  // Opens the output's card, edits it, picks `text` for parameter 509 and
  // presses OK.
  void ChooseMode(int output, const QString& text) {
    tree::SetCurrentContext(model::cls::Output, output);
    core::Shared().EditState = model::EditStateKind::StateView;
    forms::SelectCardForm();
    auto* card = dynamic_cast<editors::CFPCN*>(forms::LoadSelectedCard());
    ASSERT_NE(card, nullptr);
    forms::ExecuteStandartButton(forms::ButtonEdit);
    ui::ListItem* row = nullptr;
    for (ui::ListItem* item : card->lvProperty->Items())
      if (item->SubItem(3) == "509") row = item;
    ASSERT_NE(row, nullptr);
    card->lvProperty->SetSelectedItem(row);
    card->lvProperty_Click();
    auto* input = ui::FindForm<forms::FInput>();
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

}  // namespace
}  // namespace vx::shell
