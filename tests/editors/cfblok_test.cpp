// The block card: its jumpers and layouts by block type, the display
// unit's version with the check before a save, what a save writes and what
// it leaves alone.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "editors/cfblok.h"
#include "editors/panel_parts_fixture.h"
#include "forms/parameters.h"
#include "model/parameter_image.h"
#include "platform/ui/twips.h"

namespace vx::editors {
namespace {

// Checks the block card, CFBlok, against the rows the fixture's database holds and the rows each
// test adds with Exec. JumperOn and BlockLayoutFor are tried first as plain functions. The card
// tests then open a block through Open in view or edit state, act on its widgets or standard
// buttons, and read the database back with Long and One. A save first checks the display unit's
// version against the panel's version: it either writes the block and the panel's notification
// delay, or shows one message and writes nothing. MessageBoxScript and ModalScript collect the
// message boxes and modal forms a step shows, so the tests can count them.
TEST(BlockJumpers, EachJumperCarriesOneBitOfTheNumber) {
  struct Case {
    int number;
    const char* on;  // J2 .. J7
  };
  for (const Case& c :
       {Case{5, "101000"}, Case{1, "100000"}, Case{56, "000111"}, Case{63, "111111"}, Case{0, "000000"}}) {
    std::string got;
    // Jumper k carries bit k-2: for 5 = 1 + 4, J2 (bit 0) and J4 (bit 2) are on, giving "101000",
    // while 56 = 8 + 16 + 32 lights J5 to J7.
    for (int k = 2; k <= 7; ++k) got += JumperOn(c.number, k) ? '1' : '0';
    EXPECT_EQ(got, c.on) << c.number;
  }
  // Jumpers outside 2 to 7 are off even when every bit of the number is set.
  EXPECT_FALSE(JumperOn(255, 1));
  EXPECT_FALSE(JumperOn(255, 8));
}

// Each row fixes what the card shows for one block type; buttonsTop and height are in twips, as
// the display unit test confirms by converting the height with TwipsToPixels.
TEST(BlockLayout, ByBlockType) {
  struct Case {
    int type;
    bool list, picture, version, outputs;
    double buttons, height;
  };
  // Of these six types only 9 shows the version frame instead of a zone list, and only 12 and 21
  // list outputs; 10, 12 and 22 share the 6810 height.
  const Case cases[] = {
      {6, true, false, false, false, 4200, 4800}, {9, false, false, true, false, 2700, 3400},
      {10, true, true, false, false, 6200, 6810}, {12, true, true, false, true, 6200, 6810},
      {21, true, false, false, true, 4800, 5400}, {22, true, true, false, false, 6200, 6810},
  };
  for (const Case& c : cases) {
    const BlockLayout l = BlockLayoutFor(c.type);
    EXPECT_EQ(l.zoneList, c.list) << c.type;
    EXPECT_EQ(l.picture, c.picture) << c.type;
    EXPECT_EQ(l.version, c.version) << c.type;
    EXPECT_EQ(l.outputs, c.outputs) << c.type;
    EXPECT_EQ(l.buttonsTop, c.buttons) << c.type;
    EXPECT_EQ(l.height, c.height) << c.type;
  }
}

class BlockCard : public testing::PanelPartsTest {};

// Block 5 is of type 10 with number 5 on panel 2, and it holds one zone, number 41, of type 1, in
// the partition with code 2.
TEST_F(BlockCard, ALoopBlockShowsItsNumberInTitleAndJumpers) {
  Exec("INSERT INTO БЛОК (КОД_БЛОКА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА) VALUES (5, 1, 2, 10, 5)");
  Exec(
      "INSERT INTO ЗОНА (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТЗ, НОМЕР_ЗОНЫ, КОД_РАЗДЕЛА) VALUES (1, 2, 5, 1, 41, "
      "2)");
  CFBlok* card = Open<CFBlok>(model::cls::Block, 5, model::EditStateKind::StateView);
  ASSERT_NE(card, nullptr);
  // The title joins the type's name and the block number.
  EXPECT_EQ(card->LC1->text(), "ГНЗ4 №5");
  // The block number 5 sets jumpers 2 and 4, as JumperOn gives; for each jumper exactly one of its
  // on and off images is visible.
  for (int k = 2; k <= 7; ++k) {
    EXPECT_EQ(card->ImOn[static_cast<size_t>(k)]->isVisibleTo(card), k == 2 || k == 4) << k;
    EXPECT_EQ(card->ImOff[static_cast<size_t>(k)]->isVisibleTo(card), !(k == 2 || k == 4)) << k;
  }
  ASSERT_EQ(card->LV->Count(), 1);
  EXPECT_EQ(card->LV->Item(0)->Text(), "0041  Охранная");
  // The zone's КОД_РАЗДЕЛА is 2 but the column starts with 0001, so the column does not show the
  // partition code itself.
  EXPECT_EQ(card->LV->Item(0)->SubItem(1).left(4), "0001");
  // In view state the main frame is disabled.
  EXPECT_FALSE(card->FrameMain->isEnabled());
  Shot("block_card_loop");
}

// Block 3 is the display unit. Panel 2 gets version 2 and a notification delay of 30, so a refused
// save can be seen to leave both as they are.
TEST_F(BlockCard, ADisplayUnitOffersEveryVersionAndIsCheckedBeforeItIsSaved) {
  Exec("UPDATE ПРИБОР SET ВЕРСИЯ=2, ЗАДЕРЖКА_ОПОВЕЩЕНИЯ=30 WHERE КОД_ПРИБОРА=2");
  CFBlok* card = Open<CFBlok>(model::cls::Block, 3, model::EditStateKind::StateView);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->LC1->text(), "БИУ");
  EXPECT_FALSE(card->FrameZone->isVisibleTo(card));
  EXPECT_FALSE(card->FramePicture->isVisibleTo(card));
  EXPECT_TRUE(card->FrameVersion->isVisibleTo(card));
  // The height is the 3400 twips that BlockLayoutFor gives type 9, converted to pixels.
  EXPECT_EQ(card->height(), ui::TwipsToPixels(3400));
  ASSERT_EQ(card->CBVer->count(), 5);
  EXPECT_EQ(card->CBVer->itemText(4), "LCD v3.0 и выше с поддержкой ключей-паролей");
  // The last item carries -1 as its data, not its index 4; that data is what the save writes into
  // ВЕРСИЯ.
  EXPECT_EQ(card->CBVer->itemData(4).toInt(), -1);
  // The current item follows the block's stored ВЕРСИЯ, which is 0 here.
  EXPECT_EQ(card->CBVer->currentData().toInt(), 0);
  Shot("block_card_display_unit");

  forms::ExecuteStandartButton(forms::ButtonEdit);
  card->CBVer->setCurrentIndex(1);  // v1.0 TFT: not for a panel of version 2
  {
    ui::MessageBoxScript boxes;
    // OK on an unsuitable version shows exactly one message and stops the save before anything is
    // written.
    card->StandartButton_Click(forms::ButtonOK);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text,
              "Приборы Меркан версии 2.4 могут работать только с БИУ версий LCD 1.0, LCD 3.0 и выше!");
  }
  EXPECT_EQ(Long("SELECT ВЕРСИЯ FROM БЛОК WHERE КОД_БЛОКА=3"), 0);
  EXPECT_EQ(Long("SELECT ЗАДЕРЖКА_ОПОВЕЩЕНИЯ FROM ПРИБОР WHERE КОД_ПРИБОРА=2"), 30);
  // The refused OK does not close the card, so the same card is edited further below.
  ASSERT_EQ(ui::FindForm<CFBlok>(), card);  // still open

  // The key-password LCD suits it; the save drops the notification delay
  // and writes no journal row, and the panel keeps its mark.
  card->CBVer->setCurrentIndex(4);
  card->TBDescript->setPlainText("над входом");
  ui::MessageBoxScript boxes;
  card->StandartButton_Click(forms::ButtonApply);
  EXPECT_TRUE(boxes.Shown().empty());
  // Index 4 is written as -1, its item data.
  EXPECT_EQ(Long("SELECT ВЕРСИЯ FROM БЛОК WHERE КОД_БЛОКА=3"), -1);
  EXPECT_EQ(One("SELECT ХАРАКТЕРИСТИКА FROM БЛОК WHERE КОД_БЛОКА=3").ToText(), "над входом");
  // The delay goes from 30 to 0 with this version; the next test shows which version keeps it.
  EXPECT_EQ(Long("SELECT ЗАДЕРЖКА_ОПОВЕЩЕНИЯ FROM ПРИБОР WHERE КОД_ПРИБОРА=2"), 0);
  EXPECT_EQ(Long("SELECT Count(*) FROM Journal"), 0);
  // Unlike the version-4 panel of the next test, a panel of version 2 gets no ЗАПИСЬ mark.
  EXPECT_EQ(Long("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=2"), 0);
}

// Panel 2 now has version 4, and its delay of 30 shows which of the unit's versions keep it.
TEST_F(BlockCard, OnlyTheSounderUnitKeepsTheNotificationDelay) {
  Exec("UPDATE ПРИБОР SET ВЕРСИЯ=4, ЗАДЕРЖКА_ОПОВЕЩЕНИЯ=30 WHERE КОД_ПРИБОРА=2");
  Exec("DELETE FROM СИТУАЦИЯ");
  CFBlok* card = Open<CFBlok>(model::cls::Block, 3, model::EditStateKind::StateEdit);
  ASSERT_NE(card, nullptr);
  // Index 2 keeps the delay and index 3 clears it; both are stored as their index.
  card->CBVer->setCurrentIndex(2);
  ui::MessageBoxScript boxes;
  // ModalScript records the names of the modal forms the save opens.
  ui::ModalScript modal;
  card->StandartButton_Click(forms::ButtonApply);
  EXPECT_TRUE(boxes.Shown().empty());
  // A panel of version 4 is offered the settings file, which carries the
  // display unit's version: the save marks it and reminds of it.
  EXPECT_EQ(Long("SELECT Count(*) FROM ПРИБОР WHERE КОД_ПРИБОРА=2 AND ЗАПИСЬ=1 AND ВРЕМЯ_ИЗМЕНЕНИЯ Is Not Null"), 1);
  EXPECT_EQ(modal.Shown(), QStringList{QStringLiteral("FReminding")});
  EXPECT_EQ(Long("SELECT ВЕРСИЯ FROM БЛОК WHERE КОД_БЛОКА=3"), 2);
  EXPECT_EQ(Long("SELECT ЗАДЕРЖКА_ОПОВЕЩЕНИЯ FROM ПРИБОР WHERE КОД_ПРИБОРА=2"), 30);
  card->CBVer->setCurrentIndex(3);
  card->StandartButton_Click(forms::ButtonApply);
  EXPECT_EQ(Long("SELECT ВЕРСИЯ FROM БЛОК WHERE КОД_БЛОКА=3"), 3);
  EXPECT_EQ(Long("SELECT ЗАДЕРЖКА_ОПОВЕЩЕНИЯ FROM ПРИБОР WHERE КОД_ПРИБОРА=2"), 0);
}

// Panel 4 is of type 17. Its block 6, number 2, is of type 21, which lists outputs, and outputs 4
// and 5 of type 8 belong to that block.
TEST_F(BlockCard, TheSecondModuleOfAPeltanNamesTheLoopsOfAClickedOutput) {
  Exec("INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА) VALUES (4, 1, 17, 7)");
  Exec("INSERT INTO БЛОК (КОД_БЛОКА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА) VALUES (6, 1, 4, 21, 2)");
  for (int n : {4, 5})
    Exec("INSERT INTO ВЫХОД (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА) VALUES (1, 4, 6, 8, " +
         std::to_string(n) + ")");
  // Parameter 44 ("Логика ППУ") at 1, parameter 1 at 0.
  const std::int16_t at = forms::GetParametrOffset(44);
  // NewClassImage gives the panel class's default data image; only the byte at parameter 44's
  // offset is changed.
  model::Image image = model::NewClassImage(db(), model::cls::Panel);
  image[static_cast<size_t>(at)] = 1;
  // РЕЖИМ 0 and the image are written in one statement with a bound value, so the card reads both
  // from the same row.
  db().Execute("UPDATE ПРИБОР SET РЕЖИМ=0, ДАННЫЕ=? WHERE КОД_ПРИБОРА=4", {db::Value(image)});
  CFBlok* card = Open<CFBlok>(model::cls::Block, 6, model::EditStateKind::StateView);
  ASSERT_NE(card, nullptr);
  // Type 21 lists its outputs in the frame that other block types use for zones.
  EXPECT_EQ(card->FrameZone->title(), "Выходы блока");
  ASSERT_EQ(card->LV->Count(), 2);
  card->LV->SetSelectedItem(card->LV->Item(0));
  // LV_Click reads the selected row and writes that output's rule into LComment.
  card->LV_Click();
  // With parameter 44 at 1, output 4 fires on loop 4 or loop 3, and output 5 only on loops 5 and 6
  // together.
  EXPECT_EQ(card->LComment->text(), "Срабатываение ППУ4 происходит при поступлении сигналов с ШС4 или с ШС3");
  card->LV->SetSelectedItem(card->LV->Item(1));
  card->LV_Click();
  EXPECT_EQ(card->LComment->text(), "Срабатываение ППУ5 происходит при поступлении сигналов с ШС5 и с ШС6");
}

}  // namespace
}  // namespace vx::editors
