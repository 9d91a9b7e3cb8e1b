// The zone card: an alarm loop bound by the metadata, the panel's
// temperature sensor with its thresholds, and paired fire loops whose
// partner is written together with the zone.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "editors/cfzone.h"
#include "editors/pair_check.h"
#include "editors/panel_parts_fixture.h"
#include "editors/zone_commands.h"
#include "forms/parameters.h"
#include "model/parameter_image.h"
#include "platform/ui/twips.h"

namespace vx::editors {
namespace {

// Loops pair with their odd/even neighbour in both directions, up to 23 with 24. Only some panel
// types pair loops: 10 and 22 do, while 8 and 17 do not.
TEST(PairedLoops, NeighboursPairOddWithEven) {
  for (auto [n, p] : {std::pair{1, 2}, {2, 1}, {3, 4}, {4, 3}, {23, 24}, {24, 23}})
    EXPECT_EQ(PairedLoopNumber(n), p) << n;
  EXPECT_TRUE(PanelPairsLoops(10));
  EXPECT_TRUE(PanelPairsLoops(22));
  EXPECT_FALSE(PanelPairsLoops(8));
  EXPECT_FALSE(PanelPairsLoops(17));
}

// The fixture works over the panel-parts test data. Its helpers build loop images, insert loops,
// and read back images, tactics and threshold rows.
class ZoneCard : public testing::PanelPartsTest {
 protected:
  // The helper starts from the zone class's default image and overwrites only the byte at the loop
  // tactic parameter's offset with the given tactic.
  model::Image ZoneImage(int tactic) {
    model::Image image = model::NewClassImage(db(), model::cls::Zone);
    image[static_cast<size_t>(forms::GetParametrOffset(kLoopTacticParametr))] = static_cast<std::uint8_t>(tactic);
    return image;
  }
  // A loop of panel 2 (type 10) on its ЦБ.
  void Loop(int code, int number, int type, int partition, int tactic) {
    // Each loop goes to object 1, panel 2, block 2, with the type in КОД_ТЗ; the image is bound to
    // the single placeholder.
    db().Execute(
        "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ, ДАННЫЕ) "
        "VALUES (" +
            std::to_string(code) + ", 1, 2, 2, " + std::to_string(partition) + ", " + std::to_string(type) + ", " +
            std::to_string(number) + ", ?)",
        {db::Value(ZoneImage(tactic))});
  }
  model::Image Image(int zone) {
    return One("SELECT ДАННЫЕ FROM ЗОНА WHERE КОД_ЗОНЫ=" + std::to_string(zone)).AsBytes();
  }
  // StoredTactic reads the tactic back out of a stored image, so tests can see the tactic written
  // to a partner loop.
  int Tactic(int zone) { return StoredTactic(Image(zone)); }
  // Panel context is set with Zone as the current class, then AddTemperatureSensor opens the card.
  // A false return fails the test, but the form lookup still runs and may give nullptr.
  CFZone* NewSensor(int panel) {
    tree::SetCurrentContext(model::cls::Panel, panel);
    core::Shared().CurrentClassId = model::cls::Zone;
    EXPECT_TRUE(AddTemperatureSensor());
    return ui::FindForm<CFZone>();
  }
  // Returns the five columns of threshold row Num joined by single spaces, such as "263 24 0 0 0",
  // or "none" when no row exists.
  std::string Threshold(int num) {
    db::Recordset rs = db().OpenRecordset("SELECT Val, EventUp, RelayUp, EventDown, RelayDown FROM ПОРОГ WHERE Num=" +
                                          std::to_string(num));
    if (rs.Eof()) return "none";
    std::string out;
    for (int i = 0; i < 5; ++i) out += (i ? " " : "") + rs[i].ToText();
    return out;
  }
};

TEST_F(ZoneCard, ANewTemperatureSensorIsSavedWithBothThresholds) {
  // ЗАПИСЬ is cleared first, so the check after the save shows the save itself set it back to 1.
  Exec("UPDATE ПРИБОР SET ЗАПИСЬ=0 WHERE КОД_ПРИБОРА=2");
  CFZone* card = NewSensor(2);
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(card->TemperatureMode());
  // A new sensor gets number 5, defaults of 0 *C and 20 *C, no events or relays, and a fixed,
  // disabled round-the-clock box.
  EXPECT_EQ(card->LC1->text(), "ЗОНА №5");
  EXPECT_EQ(card->CBS[Value1]->currentText(), "0 *C");
  EXPECT_EQ(card->CBS[Value2]->currentText(), "20 *C");
  for (int list : {EventUp1, EventDown1, EventUp2, EventDown2})
    EXPECT_EQ(card->CBS[static_cast<size_t>(list)]->currentText(), "Не отправлять");
  EXPECT_EQ(card->CBS[RelayUp1]->currentText(), "Нет");
  EXPECT_TRUE(card->CBDayNight->isChecked());
  EXPECT_FALSE(card->CBDayNight->isEnabled());
  EXPECT_TRUE(card->FrameSensor2->isVisibleTo(card));
  EXPECT_FALSE(card->FrameExtention->isVisibleTo(card));
  ASSERT_EQ(card->CBTypeZone->count(), 1);
  EXPECT_EQ(card->CBTypeZone->currentText(), "Температурный датчик");

  // The value lists start at the stored value 218, so index 263-218 picks 263 (-10 *C) and 313-218
  // picks 313 (40 *C). Across these tests, stored values are the temperature plus 273.
  card->CBS_Click(Value1, 263 - 218);  // -10 *C
  card->CBS_Click(Value2, 313 - 218);  // 40 *C
  card->CBS_Click(EventUp1, 2);        // Внимание
  card->CBS_Click(RelayUp2, 2);        // Включение
  card->CBS_Click(EventUp2, 3);        // Критическое значение параметра
  // The labels echo the chosen thresholds, with the first padded on the right and the second on
  // the left.
  EXPECT_EQ(card->L[0]->text(), "-10 *C ");
  EXPECT_EQ(card->L[2]->text(), " 40 *C");
  EXPECT_EQ(card->CBS[EventDown2]->count(), 2);
  card->TBDescription->setPlainText("Серверная");
  Shot("zone_card_sensor");
  ui::ModalScript modal;
  // OK both saves and closes the card; the FindForm check below returns nullptr.
  card->StandartButton_Click(forms::ButtonOK);

  // The sensor row is found by type 5, the only zone of that type in this test.
  const long zone = Long("SELECT КОД_ЗОНЫ FROM ЗОНА WHERE КОД_ТЗ=5");
  ASSERT_NE(zone, 0);
  EXPECT_EQ(Long("SELECT НОМЕР_ЗОНЫ FROM ЗОНА WHERE КОД_ЗОНЫ=" + std::to_string(zone)), 5);
  EXPECT_EQ(Long("SELECT КОД_ПРИБОРА FROM ЗОНА WHERE КОД_ЗОНЫ=" + std::to_string(zone)), 2);
  EXPECT_EQ(Long("SELECT КОД_БЛОКА FROM ЗОНА WHERE КОД_ЗОНЫ=" + std::to_string(zone)), 2);
  EXPECT_EQ(Long("SELECT КОД_РАЗДЕЛА FROM ЗОНА WHERE КОД_ЗОНЫ=" + std::to_string(zone)), 2);
  EXPECT_NE(Long("SELECT КРУГЛОСУТОЧНАЯ FROM ЗОНА WHERE КОД_ЗОНЫ=" + std::to_string(zone)), 0);
  EXPECT_EQ(One("SELECT ХАРАКТЕРИСТИКА FROM ЗОНА WHERE КОД_ЗОНЫ=" + std::to_string(zone)).ToText(), "Серверная");
  // The parameter image is the zone class's full length, all zeros.
  EXPECT_EQ(Image(static_cast<int>(zone)), model::Image(static_cast<size_t>(model::ClassImageSize(db(), 4)), 0));
  // Here that full length is 11 bytes.
  EXPECT_EQ(Image(static_cast<int>(zone)).size(), 11u);
  EXPECT_EQ(Long("SELECT Count(*) FROM ПОРОГ WHERE IDZone=" + std::to_string(zone)), 2);
  // List choices are stored as codes, not indexes: EventUp1 index 2 is stored as 24, EventUp2
  // index 3 as 72, and RelayUp2 index 2 as 2.
  EXPECT_EQ(Threshold(1), "263 24 0 0 0");
  EXPECT_EQ(Threshold(2), "313 72 2 0 0");
  // A new zone writes journal B=1, where the edits of existing zones below write B=3.
  EXPECT_EQ(Long("SELECT Count(*) FROM Journal WHERE B=1 AND D=4 AND C=" + std::to_string(zone)), 1);
  EXPECT_EQ(Long("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=2"), 1);
  EXPECT_EQ(ui::FindForm<CFZone>(), nullptr);

  // It opens again with what was stored.
  core::Shared().CurrentSelection(model::sel::Type, model::cls::Zone) = 5;
  tree::SetCurrentContext(model::cls::Zone, static_cast<std::int32_t>(zone));
  core::Shared().CurrentSelection(model::sel::Type, model::cls::Zone) = 5;
  core::Shared().EditState = model::EditStateKind::StateView;
  forms::SelectCardForm();
  card = dynamic_cast<CFZone*>(forms::LoadSelectedCard());
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->CBS[Value1]->currentText(), "-10 *C");
  EXPECT_EQ(card->CBS[EventUp2]->currentText(), "Критическое значение параметра");
  EXPECT_EQ(card->TBDescription->toPlainText(), "Серверная");
}

TEST_F(ZoneCard, ASecondSensorOrOneWithoutABlockIsRefusedWithNothingSaved) {
  // Zone 11 is panel 2's existing type-5 sensor, loop number 5, which the refusal text names.
  Loop(11, 5, 5, 2, 0);  // the panel's sensor
  CFZone* card = NewSensor(2);
  ASSERT_NE(card, nullptr);
  const long zones = Long("SELECT Count(*) FROM ЗОНА");
  // MessageBoxScript records each message box shown, so the refusal text can be compared.
  ui::MessageBoxScript boxes;
  card->StandartButton_Click(forms::ButtonOK);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "У прибора уже есть температурный датчик (зона №5)!");
  // The refusal leaves the zone, threshold and journal tables untouched, and the card stays open.
  EXPECT_EQ(Long("SELECT Count(*) FROM ЗОНА"), zones);
  EXPECT_EQ(Long("SELECT Count(*) FROM ПОРОГ"), 0);
  EXPECT_EQ(Long("SELECT Count(*) FROM Journal"), 0);
  EXPECT_EQ(ui::FindForm<CFZone>(), card);
  ui::UnloadAllForms();

  card = NewSensor(3);  // panel 3 has no block
  ASSERT_NE(card, nullptr);
  card->StandartButton_Click(forms::ButtonOK);
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[1].text, "У прибора нет ни одного блока: температурный датчик не может быть добавлен.");
  EXPECT_EQ(Long("SELECT Count(*) FROM ЗОНА"), zones);
}

TEST_F(ZoneCard, ThresholdsThatCrossOrLeaveTheScaleAreNeverStored) {
  struct Case {
    int value1, value2;
    bool refused;
  };
  // Values are stored as temperature plus 273. 273/293 pass; equal or reversed values fail; 200 is
  // below 218 (-55 *C) and 400 above 398 (125 *C), so both fail. 218/398, the exact ends, pass.
  for (const Case& c : {Case{273, 293, false}, Case{293, 293, true}, Case{300, 290, true}, Case{200, 293, true},
                        Case{273, 400, true}, Case{218, 398, false}}) {
    TemperatureZone z;
    z.zone = 1;
    z.values[Value1] = c.value1;
    z.values[Value2] = c.value2;
    // An empty string means accepted; every refused case carries the same message.
    const std::string refusal = TemperatureZoneRefusal(z);
    EXPECT_EQ(!refusal.empty(), c.refused) << c.value1 << " " << c.value2;
    if (c.refused) {
      EXPECT_EQ(refusal, "Пороговая температура 1 должна быть ниже пороговой температуры 2 (от -55 *C до 125 *C)!");
    }
  }
}

TEST_F(ZoneCard, ASensorWithoutThresholdRowsGetsThemAtItsSave) {
  // Loop 11 is a type-5 sensor inserted with no ПОРОГ rows.
  Loop(11, 5, 5, 2, 0);
  tree::SetCurrentContext(model::cls::Zone, 11);
  core::Shared().CurrentSelection(model::sel::Type, model::cls::Zone) = 5;
  CFZone* card = Open<CFZone>(model::cls::Zone, 11, model::EditStateKind::StateEdit);
  ASSERT_NE(card, nullptr);
  ASSERT_TRUE(card->TemperatureMode());
  // With no threshold rows, the card shows the defaults, such as 20 *C for the second threshold.
  EXPECT_EQ(card->CBS[Value2]->currentText(), "20 *C");
  ui::ModalScript modal;
  card->StandartButton_Click(forms::ButtonApply);
  // Apply inserts both rows with the default values 273 and 293 and no events or relays.
  EXPECT_EQ(Threshold(1), "273 0 0 0 0");
  EXPECT_EQ(Threshold(2), "293 0 0 0 0");
}

TEST_F(ZoneCard, AnAlarmLoopIsBoundByTheMetadata) {
  // Zone 2 from the fixture data opens in view mode, so its main frame is disabled.
  CFZone* card = Open<CFZone>(model::cls::Zone, 2, model::EditStateKind::StateView);
  ASSERT_NE(card, nullptr);
  EXPECT_FALSE(card->TemperatureMode());
  EXPECT_EQ(card->LC1->text(), "ЗОНА №2");
  EXPECT_EQ(card->CBTypeZone->currentText(), "Пожарная");
  EXPECT_TRUE(card->CBDayNight->isChecked());
  EXPECT_EQ(card->TBDescription->toPlainText(), "Склад ГСМ");
  EXPECT_EQ(card->CBNumR->currentText(), "№1 Периметр");
  EXPECT_GT(card->lvProperty->Count(), 0);
  EXPECT_FALSE(card->FrameMain->isEnabled());
  Shot("zone_card_loop");

  // Edit mode comes first, so the type and partition changes below can be applied.
  forms::ExecuteStandartButton(forms::ButtonEdit);
  Exec(
      "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА, "
      "НАИМЕНОВАНИЕ) VALUES (5, 1, 1, 1, 1, 2, 'Склад')");
  // "Отключена" hides the round-the-clock box and "Охранная" shows it again.
  card->CBTypeZone->setCurrentIndex(card->CBTypeZone->findText("Отключена"));
  card->CBTypeZone_Click();
  EXPECT_FALSE(card->CBDayNight->isVisibleTo(card));
  card->CBTypeZone->setCurrentIndex(card->CBTypeZone->findText("Охранная"));
  card->CBTypeZone_Click();
  EXPECT_TRUE(card->CBDayNight->isVisibleTo(card));
  // The list was filled before partition 5 existed; fill it as a new load would.
  card->CBNumR->addItem("№2 Склад", 5);
  card->CBNumR->setCurrentIndex(card->CBNumR->count() - 1);
  card->CBNumR_Click();
  ui::ModalScript modal;
  // Apply stores type 1 and partition 5 while keeping loop number 2. The card's loaded partition
  // follows the saved one, and one journal row with B=3 is added.
  card->StandartButton_Click(forms::ButtonApply);
  EXPECT_EQ(Long("SELECT КОД_ТЗ FROM ЗОНА WHERE КОД_ЗОНЫ=2"), 1);
  EXPECT_EQ(Long("SELECT КОД_РАЗДЕЛА FROM ЗОНА WHERE КОД_ЗОНЫ=2"), 5);
  EXPECT_EQ(Long("SELECT НОМЕР_ЗОНЫ FROM ЗОНА WHERE КОД_ЗОНЫ=2"), 2);
  EXPECT_EQ(card->LoadedPartition(), 5);
  EXPECT_EQ(Long("SELECT Count(*) FROM Journal WHERE B=3 AND D=4 AND C=2"), 1);
}

// A loop whose type the card changes to "Охранная" keeps its stored loop
// type (parameter 400); a fire tactic of 0 or 1, or the "Нет" of a zone
// switched off, is no loop type a security zone is offered, so the card
// stores nothing (OK and Apply stay disabled, Enter does nothing) until one
// of the two it offers is chosen.
TEST_F(ZoneCard, ALoopMadeASecurityLoopIsNotStoredWithALoopTypeItsImageCannotCarry) {
  // Here, type is the zone's stored КОД_ТЗ and loop is the tactic written into its image.
  struct Case {
    int type, loop;
  };
  for (const Case& c : {Case{2, 0}, Case{2, 1}, Case{4, 0}}) {
    SCOPED_TRACE("type " + std::to_string(c.type) + ", loop type " + std::to_string(c.loop));
    const model::Image stored = ZoneImage(c.loop);
    // Each case rewrites zone 2's type and image before opening the card, so no case sees
    // another's state.
    db().Execute("UPDATE ЗОНА SET КОД_ТЗ=?, ДАННЫЕ=? WHERE КОД_ЗОНЫ=2", {c.type, db::Value(stored)});
    CFZone* card = Open<CFZone>(model::cls::Zone, 2, model::EditStateKind::StateEdit);
    ASSERT_NE(card, nullptr);
    card->CBTypeZone->setCurrentIndex(card->CBTypeZone->findText("Охранная"));
    card->CBTypeZone_Click();
    // After the switch to "Охранная", both OK and Apply are disabled.
    EXPECT_FALSE(forms::StandartButton(card, forms::ButtonOK)->isEnabled());
    EXPECT_FALSE(forms::StandartButton(card, forms::ButtonApply)->isEnabled());
    QTest::keyClick(card->CBTypeZone, Qt::Key_Return);
    // The row is compared byte for byte with what was stored, so nothing at all was written.
    EXPECT_EQ(Long("SELECT КОД_ТЗ FROM ЗОНА WHERE КОД_ЗОНЫ=2"), c.type);
    EXPECT_EQ(Image(2), stored);
    // The card is unloaded, so the next case opens a fresh one.
    ui::UnloadAllForms();
  }
}

TEST_F(ZoneCard, APeltanZoneHasNoPartitionAndNoRoundTheClock) {
  // Panel 4 is of type 17 with block 6; zone 20 is inserted with partition 0 and no image.
  Exec("INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА) VALUES (4, 1, 17, 7)");
  Exec("INSERT INTO БЛОК (КОД_БЛОКА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА) VALUES (6, 1, 4, 17, 1)");
  Exec(
      "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ) VALUES (20, "
      "1, "
      "4, 6, 0, 1, 1)");
  CFZone* card = Open<CFZone>(model::cls::Zone, 20, model::EditStateKind::StateEdit);
  ASSERT_NE(card, nullptr);
  // For this panel the card is 7100 twips tall, with the partition frame and round-the-clock box
  // hidden.
  EXPECT_EQ(card->height(), ui::TwipsToPixels(7100));
  EXPECT_FALSE(card->FramePartition->isVisibleTo(card));
  EXPECT_FALSE(card->CBDayNight->isVisibleTo(card));
  ui::ModalScript modal;
  card->TBDescription->setPlainText("Окно");
  card->StandartButton_Click(forms::ButtonApply);
  EXPECT_EQ(One("SELECT ХАРАКТЕРИСТИКА FROM ЗОНА WHERE КОД_ЗОНЫ=20").ToText(), "Окно");
  // The description is saved while the partition stays 0.
  EXPECT_EQ(Long("SELECT КОД_РАЗДЕЛА FROM ЗОНА WHERE КОД_ЗОНЫ=20"), 0);
}

TEST_F(ZoneCard, APairedLoopBringsItsPartnerAlongInTheSameSave) {
  // Loop 11 (number 5) uses the paired tactic. Its partner, loop 12 (number 6), has type 1, no
  // partition and tactic 0, so the two differ and the save must ask before aligning them.
  Loop(11, 5, 2, 2, kPairedTactic);
  Loop(12, 6, 1, 0, 0);
  const std::string question =
      "Данному ШС выбрана тактика работы в паре с ШС6, что требует уравнивания их параметров: для ШС6 будут "
      "установлены такие же параметры, как для данного ШС, включая тип и принадлежность к разделу.\r\nПродолжить "
      "выполнение?";
  {
    // No: neither loop changes and the card stays open.
    CFZone* card = Open<CFZone>(model::cls::Zone, 11, model::EditStateKind::StateEdit);
    ASSERT_NE(card, nullptr);
    card->TBDescription->setPlainText("Коридор");
    ui::MessageBoxScript boxes;
    boxes.Answer(ui::vbNo);
    card->StandartButton_Click(forms::ButtonOK);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text.toStdString(), question);
    EXPECT_EQ(boxes.Shown()[0].title, "Изменение параметров зоны");
    EXPECT_EQ(Long("SELECT КОД_ТЗ FROM ЗОНА WHERE КОД_ЗОНЫ=12"), 1);
    EXPECT_TRUE(One("SELECT ХАРАКТЕРИСТИКА FROM ЗОНА WHERE КОД_ЗОНЫ=11").IsNull());
    EXPECT_EQ(ui::FindForm<CFZone>(), card);

    // A save refused for an empty partition asks nothing and writes nothing.
    card->CBNumR->setCurrentIndex(-1);
    card->StandartButton_Click(forms::ButtonApply);
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[1].text, "Поля зеленого цвета обязательны для заполнения!");
    EXPECT_EQ(Long("SELECT КОД_ТЗ FROM ЗОНА WHERE КОД_ЗОНЫ=12"), 1);
    ui::UnloadAllForms();
  }
  CFZone* card = Open<CFZone>(model::cls::Zone, 11, model::EditStateKind::StateEdit);
  ASSERT_NE(card, nullptr);
  ui::MessageBoxScript boxes;
  boxes.Answer(ui::vbYes);
  ui::ModalScript modal;
  // Answering Yes gives loop 12 loop 11's type 2, partition 2 and an identical image, including
  // the paired tactic.
  card->StandartButton_Click(forms::ButtonApply);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(Long("SELECT КОД_ТЗ FROM ЗОНА WHERE КОД_ЗОНЫ=12"), 2);
  EXPECT_EQ(Long("SELECT КОД_РАЗДЕЛА FROM ЗОНА WHERE КОД_ЗОНЫ=12"), 2);
  EXPECT_EQ(Image(12), Image(11));
  EXPECT_EQ(Tactic(12), kPairedTactic);
  // Aligned now: the next save asks nothing.
  card->TBDescription->setPlainText("Коридор");
  // The box count stays at 1, so no question was asked for the aligned pair.
  card->StandartButton_Click(forms::ButtonApply);
  EXPECT_EQ(boxes.Shown().size(), 1u);
}

TEST_F(ZoneCard, ASaveThatFailsHalfwayTakesThePartnersChangeBack) {
  Loop(11, 5, 2, 2, kPairedTactic);
  Loop(12, 6, 1, 0, 0);
  CFZone* card = Open<CFZone>(model::cls::Zone, 11, model::EditStateKind::StateEdit);
  ASSERT_NE(card, nullptr);
  card->TBDescription->setPlainText("Коридор");
  Exec("DROP TABLE Journal");  // the journal row, the save's last step, fails
  ui::MessageBoxScript boxes;
  boxes.Answer(ui::vbYes);
  card->StandartButton_Click(forms::ButtonApply);
  // Two boxes appear: the pair question answered Yes, then the system error.
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[1].title, "Ошибка системы");
  // Neither loop keeps any part of the save: loop 11's description stays null, and loop 12 keeps
  // type 1, partition 0 and tactic 0.
  EXPECT_TRUE(One("SELECT ХАРАКТЕРИСТИКА FROM ЗОНА WHERE КОД_ЗОНЫ=11").IsNull());
  EXPECT_EQ(Long("SELECT КОД_ТЗ FROM ЗОНА WHERE КОД_ЗОНЫ=12"), 1);
  EXPECT_EQ(Long("SELECT КОД_РАЗДЕЛА FROM ЗОНА WHERE КОД_ЗОНЫ=12"), 0);
  EXPECT_EQ(Tactic(12), 0);
}

TEST_F(ZoneCard, ALoopLeavingThePairClearsItsPartnersTactic) {
  // Both loops start paired and already aligned, with type 2 and partition 2.
  Loop(11, 5, 2, 2, kPairedTactic);
  Loop(12, 6, 2, 2, kPairedTactic);
  CFZone* card = Open<CFZone>(model::cls::Zone, 11, model::EditStateKind::StateEdit);
  ASSERT_NE(card, nullptr);
  // Switching loop 11 to "Охранная" takes it out of the paired tactic, so Apply asks about the
  // partner instead of aligning it.
  card->CBTypeZone->setCurrentIndex(card->CBTypeZone->findText("Охранная"));
  card->CBTypeZone_Click();
  ui::MessageBoxScript boxes;
  boxes.Answer(ui::vbYes);
  ui::ModalScript modal;
  card->StandartButton_Click(forms::ButtonApply);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text.toStdString(),
            "Данному ШС была установлена тактика работы в паре с ШС6, что требовало уравнивания их параметров. Если Вы "
            "намерены изменить тактику работы данного ШС, то для ШС6 тактика также будет изменена (2ИП).\r\n"
            "Продолжить выполнение?");
  EXPECT_EQ(Long("SELECT КОД_ТЗ FROM ЗОНА WHERE КОД_ЗОНЫ=11"), 1);
  // After Yes, only the partner's tactic is cleared; its type and partition stay as they were,
  // while loop 11 becomes type 1.
  EXPECT_EQ(Tactic(12), 0);
  EXPECT_EQ(Long("SELECT КОД_ТЗ FROM ЗОНА WHERE КОД_ЗОНЫ=12"), 2);
  EXPECT_EQ(Long("SELECT КОД_РАЗДЕЛА FROM ЗОНА WHERE КОД_ЗОНЫ=12"), 2);
}

TEST_F(ZoneCard, NoPairCheckOnOtherPanelsOrWithoutAPartner) {
  // Panel 1 is of type 8: its loops never pair.
  db().Execute("UPDATE ЗОНА SET ДАННЫЕ=? WHERE КОД_ЗОНЫ=2", {db::Value(ZoneImage(kPairedTactic))});
  CFZone* card = Open<CFZone>(model::cls::Zone, 2, model::EditStateKind::StateEdit);
  ASSERT_NE(card, nullptr);
  ui::MessageBoxScript boxes;
  ui::ModalScript modal;
  card->StandartButton_Click(forms::ButtonApply);
  EXPECT_TRUE(boxes.Shown().empty());
  ui::UnloadAllForms();
  // Loop 11 is number 7 and no loop 8 exists, so the save asks nothing and still writes one
  // journal row for zone 11.
  Loop(11, 7, 2, 2, kPairedTactic);  // loop 8 does not exist
  card = Open<CFZone>(model::cls::Zone, 11, model::EditStateKind::StateEdit);
  ASSERT_NE(card, nullptr);
  card->StandartButton_Click(forms::ButtonApply);
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(Long("SELECT Count(*) FROM Journal WHERE C=11"), 1);
}

}  // namespace
}  // namespace vx::editors
