// The output card end to end: from the selected output to a saved
// parameter, the panel's changed mark, the reminder and the journal row.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>

#include "core/shared_state.h"
#include "editors/cfobject.h"
#include "editors/cfpcn.h"
#include "editors/output_rules.h"
#include "forms/buttons.h"
#include "forms/card_registry.h"
#include "forms/finput.h"
#include "forms/parameter_values.h"
#include "forms/parameters.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"
#include "platform/ui/window_registry.h"
#include "tree/context_services.h"
#include "tree/tree_engine.h"
#include "tree/tree_fixture.h"

namespace vx::editors {
namespace {

// The expected wording depends on panel parameters 1 and 44 and on the ППУ number n. For example,
// p1=1, p44=0, n=3 ends the sentence "...с ШС5 или с ШС6", while both parameters at 0 name only
// loop n.
TEST(PpuTrigger, NamesTheLoopsByTheTwoPanelParameters) {
  struct Case {
    int p1, p44, n;
    const char* tail;  // after "...сигналов с ШС"
  };
  // With p1=0 and p44=1, ППУ1 joins its two loops with "и" and ППУ2 with "или". With p1=1 the
  // joiner follows p44 instead: 0 gives "или" and 1 gives "и".
  for (const Case& c : {Case{0, 0, 3, "3"}, Case{0, 1, 1, "1 и с ШС2"}, Case{0, 1, 2, "2 или с ШС1"},
                        Case{1, 0, 3, "5 или с ШС6"}, Case{1, 1, 3, "5 и с ШС6"}}) {
    const auto text = PpuTriggerText(c.p1, c.p44, c.n);
    // The result is optional, so its presence is asserted before it is dereferenced and compared.
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "Срабатываение ППУ" + std::to_string(c.n) + " происходит при поступлении сигналов с ШС" + c.tail);
  }
  // Only 0 and 1 are accepted for either parameter; a 2 in either place yields no text at all.
  EXPECT_FALSE(PpuTriggerText(2, 0, 1));
  EXPECT_FALSE(PpuTriggerText(0, 2, 1));
}

// The fixture works over the tree test database, and each test opens an output card through the
// same selection path the card registry uses.
class OutputCard : public tree::testing::TreeDbTest {
 protected:
  void SetUp() override {
    TreeDbTest::SetUp();
    // Context services and editor cards are installed here, before any test calls OpenOutput.
    tree::InstallContextServices();
    RegisterEditorCards();
    // The reminder form is registered as a bare widget named "FReminding", so a save that shows it
    // can be observed by that name through ModalScript.
    ui::RegisterForm("FReminding", [] {
      auto* w = new QWidget;
      w->setObjectName("FReminding");
      return w;
    });
  }
  // Forms are unloaded and card forms cleared before the database fixture tears down, which
  // reverses the setup order.
  void TearDown() override {
    ui::UnloadAllForms();
    forms::ClearCardForms();
    TreeDbTest::TearDown();
  }
  // This makes the output with the given code current, puts the shared state into view mode, then
  // selects and loads its card. The dynamic_cast yields nullptr if the loaded card is not a CFPCN,
  // and each test checks for that.
  CFPCN* OpenOutput(int code) {
    auto& s = core::Shared();
    tree::SetCurrentContext(model::cls::Output, code);
    s.EditState = model::EditStateKind::StateView;
    forms::SelectCardForm();
    return dynamic_cast<CFPCN*>(forms::LoadSelectedCard());
  }
};

TEST_F(OutputCard, AChosenParameterReachesTheImageThePanelMarkAndTheJournal) {
  // The cards and the editor live in a main window's MDI area, as in the program.
  QMainWindow host;
  auto* area = new QMdiArea(&host);
  host.setCentralWidget(area);
  host.resize(760, 520);
  ui::SetMdiArea(area);
  host.show();
  CFPCN* card = OpenOutput(1);  // relay output 1 of panel 2
  ASSERT_NE(card, nullptr);
  ui::WindowFrame(card)->show();
  EXPECT_EQ(card->LC2->text(), "Реле 1");
  // The parameters frame is visible for this relay output, unlike the ППУ output in the next test.
  EXPECT_TRUE(card->FrameExtention->isVisibleTo(card));
  // The card is switched to edit mode first, so a click on a property row opens the input editor.
  forms::ExecuteStandartButton(forms::ButtonEdit);
  ui::ListItem* row = nullptr;
  // The row is found by its fourth column holding 523, the same parameter number whose byte offset
  // is checked after the save.
  for (ui::ListItem* item : card->lvProperty->Items())
    if (item->SubItem(3) == "523") row = item;
  ASSERT_NE(row, nullptr);
  card->lvProperty->SetSelectedItem(row);
  // Selecting the row and then calling the click handler opens the FInput form for that parameter.
  card->lvProperty_Click();
  auto* input = ui::FindForm<forms::FInput>();
  ASSERT_NE(input, nullptr);
  ASSERT_TRUE(input->CB->isVisibleTo(input));
  // The window 30 twips lower than the combo box; the box at -40, -40 and 60
  // wider than the window, so only its face shows.
  EXPECT_EQ(input->height(), ui::TwipsToPixels(285));
  EXPECT_EQ(input->CB->geometry(),
            QRect(ui::TwipsToPixels(-40), ui::TwipsToPixels(-40),
                  ui::TwipsToPixels(forms::InputContext().InputWidth + 10), ui::TwipsToPixels(315)));
  // The parameter offers four values; index 3 is chosen below, and 3 is the byte later expected in
  // the stored image.
  ASSERT_EQ(input->CB->count(), 4);
  ui::WindowFrame(input)->show();
  // The editor stands over the value cell of the chosen row.
  const QPoint cell = card->lvProperty->viewport()->mapTo(&host, card->lvProperty->visualItemRect(row).topLeft());
  const QPoint editor = ui::WindowFrame(input)->mapTo(&host, QPoint());
  // The vertical tolerance is 3 pixels. Horizontally, the editor must start right of the first
  // column, less 5 pixels.
  EXPECT_LE(std::abs(editor.y() - cell.y()), 3);
  EXPECT_GT(editor.x(), cell.x() + card->lvProperty->columnWidth(0) - 5);
  input->CB->setCurrentIndex(3);
  input->CB_Click();
  // A screenshot is taken only when the variable names a directory; events are processed first so
  // the grab shows the painted editor.
  if (const char* dir = std::getenv("VX_SCREENSHOT_DIR")) {
    QApplication::processEvents();
    host.grab().save(QString::fromUtf8(dir) + "/output_card_finput.png");
  }
  EXPECT_EQ(row->SubItem(1), "Инверсная, круглосуточная");
  EXPECT_EQ(card->LV->text(), "Инверсная, круглосуточная");
  EXPECT_TRUE(core::Shared().PanelChanged);

  // ModalScript records the names of the modal forms shown while OK saves, such as the reminder.
  ui::ModalScript modal;
  forms::ExecuteStandartButton(forms::ButtonOK);
  const db::Value image = One("SELECT ДАННЫЕ FROM ВЫХОД WHERE КОД_ВЫХОДА=1");
  ASSERT_FALSE(image.IsNull());
  // Index 3 chosen in the combo box lands as the byte at parameter 523's offset in output 1's
  // ДАННЫЕ image.
  EXPECT_EQ(image.AsBytes().at(static_cast<size_t>(forms::GetParametrOffset(523))), 3);
  // Saving an output of panel 2 sets that panel's ЗАПИСЬ to 1 and fills its change time.
  EXPECT_EQ(One("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=2").ToLong(), 1);
  EXPECT_FALSE(One("SELECT ВРЕМЯ_ИЗМЕНЕНИЯ FROM ПРИБОР WHERE КОД_ПРИБОРА=2").IsNull());
  EXPECT_TRUE(modal.Shown().contains("FReminding"));
  // Exactly one journal row is written, with B=3, C equal to the output code 1, and D=5.
  EXPECT_EQ(One("SELECT Count(*) FROM Journal WHERE B=3 AND C=1 AND D=5").ToLong(), 1);
  // Forms are unloaded and the MDI area cleared before the local host window is destroyed at the
  // end of scope.
  ui::UnloadAllForms();
  ui::SetMdiArea(nullptr);
}

TEST_F(OutputCard, AnOutputOfADeviceAndAPpuOutputAreOnlyShown) {
  // Once a device code is set, the card only shows the output: the Edit button is hidden and the
  // first button reads "Закрыть".
  Exec("UPDATE ВЫХОД SET КОД_УСТРОЙСТВА=5 WHERE КОД_ВЫХОДА=1");
  CFPCN* card = OpenOutput(1);
  ASSERT_NE(card, nullptr);
  EXPECT_FALSE(card->StandartButton(forms::ButtonEdit)->isVisibleTo(card));
  EXPECT_EQ(card->StandartButton(0)->text(), "Закрыть");
  ui::UnloadAllForms();

  // Output 7 has output type 8 and number 2, so its card shows the ППУ2 trigger text in place of
  // the stored characteristic 'своё'.
  Exec(
      "INSERT INTO ВЫХОД (КОД_ВЫХОДА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА, "
      "ХАРАКТЕРИСТИКА) VALUES (7, 1, 2, 4, 8, 2, 'своё')");
  card = OpenOutput(7);
  ASSERT_NE(card, nullptr);
  EXPECT_FALSE(card->FrameExtention->isVisibleTo(card));  // a ППУ output has no parameters
  EXPECT_FALSE(card->FrameMain->isEnabled());
  EXPECT_EQ(card->TBDescription->toPlainText(),
            "Срабатываение ППУ2 происходит при поступлении сигналов с ШС2");  // parameters 1 and 44 are 0
}

TEST_F(OutputCard, ANewOutputGetsItsNodeInTheTree) {
  // The tree is refreshed first, so the node count taken next is the baseline before the save.
  tree::RefreshTree(tree::RefreshKind::Insert, 0, 0, 1, 0, false);
  const std::size_t before = tree::testing::Keys(tree()).size();
  CFPCN* card = OpenOutput(1);
  ASSERT_NE(card, nullptr);
  // Switching to StateNew after loading makes ToApply write a new output row; the code check below
  // shows a row above output 1 was added.
  core::Shared().EditState = model::EditStateKind::StateNew;
  card->TBDescription->setPlainText("новый");
  ui::ModalScript modal;
  ASSERT_TRUE(card->ToApply());
  const long added = One("SELECT Max(КОД_ВЫХОДА) FROM ВЫХОД").ToLong();
  ASSERT_GT(added, 1);
  EXPECT_EQ(tree::testing::Keys(tree()).size(), before + 1) << "the new output's node is added";
}

}  // namespace
}  // namespace vx::editors
