// The executive-device card: its description (golden RTF, names escaped,
// the control sentences), the line strip, the time-out range, the save
// (journal, no panel mark).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "editors/appliance_description.h"
#include "editors/cfappliance.h"
#include "panel_parts_fixture.h"
#include "platform/ui/rich_text_view.h"
#include "platform/ui/tree_view.h"

namespace vx::editors {
namespace {

namespace sel = model::sel;
namespace cls = model::cls;
using model::EditStateKind;

// Every description starts with this header. In its colour table the first slot is empty (\cf0 is
// the default colour), and \cf1 to \cf4 name the four colours in order, so \cf4 is the grey
// 100,100,100 checked on the card later.
constexpr char kHead[] =
    "{\\rtf1 {\\colortbl;\\red150\\green50\\blue50;\\red50\\green150\\blue50;\\red50\\green50\\blue150;"
    "\\red100\\green100\\blue100;}\\cf0 ";

// Permission bit 1 names the display unit and ПЦН together, and bit 2 names ПЦН alone. With both
// bits set the sentence follows bit 1, and 0 gives automatic-only or the indicator wording.
TEST(ApplianceDescription, ControlSentencesForEveryPermissionAndAutomaticFlag) {
  struct Case {
    int control, automatic;
    const char* lead;
    const char* tail;
  };
  const Case cases[] = {
      {1, 1, "Управление функцией \\cf3",
       "\\cf0  осуществляется либо в ручном режиме с ПЦН или БИУ, либо автоматически при выполнении сценария. "},
      {0, 1, "Управление функцией \\cf3", "\\cf0  осуществляется только автоматически при запуске сценария. "},
      {1, 0, "Управление функцией \\cf3", "\\cf0  осуществляется только в ручном режиме с ПЦН или БИУ. "},
      {0, 0, "Функция \\cf3", "\\cf0  является индикатором, управлять ее состоянием невозможно. "},
      // Both bits: as the display unit's bit alone.
      {3, 1, "Управление функцией \\cf3",
       "\\cf0  осуществляется либо в ручном режиме с ПЦН или БИУ, либо автоматически при выполнении сценария. "},
      {3, 0, "Управление функцией \\cf3", "\\cf0  осуществляется только в ручном режиме с ПЦН или БИУ. "},
      // The ПЦН bit alone: the display unit is not named.
      {2, 1, "Управление функцией \\cf3",
       "\\cf0  осуществляется либо в ручном режиме с ПЦН, либо автоматически при выполнении сценария. "},
      {2, 0, "Управление функцией \\cf3", "\\cf0  осуществляется только в ручном режиме с ПЦН. "},
  };
  for (const Case& c : cases) {
    // The function's name is written between lead and tail, in colour 3.
    const ControlSentence s = ControlSentenceFor(c.control, c.automatic);
    EXPECT_EQ(s.lead, c.lead) << c.control << "/" << c.automatic;
    EXPECT_EQ(s.tail, c.tail) << c.control << "/" << c.automatic;
  }
}

TEST(ApplianceDescription, GoldenTextOfAnIndicatorWithEscapedNamesAndAControlLineNotice) {
  ApplianceFunction f;
  // Braces and a backslash in the name must come out escaped as \{ \} \\; the golden text also
  // shows the name's first letter lowercased.
  f.name = "Конт{роль}\\";
  f.outputOffset = 4;
  f.normalState = 11;
  // Against outputOffset 4 the golden text reads these states this way: {5,2,1} gives control line
  // №6 triggered, {4,1,0} gives relay №5 off, and {5,1,9} gives control line №5 with no wording.
  // So the first field picks line or relay, the second plus the offset is the number, and the
  // third picks the word.
  f.states = {{10, "Откр{ыт}", 1, false, ConfirmingAction{5, 2, 1}},
              {11, "Норма\\par", 0, true, std::nullopt},
              {12, "Авария", 2, false, ConfirmingAction{4, 1, 0}},
              {13, "Иное", 7, false, ConfirmingAction{5, 1, 9}}};
  // The states are numbered from 1 in stored order, and the count in the sentence is the number of
  // states.
  EXPECT_EQ(ApplianceDescriptionRtf(f),
            std::string(kHead) +
                "Функция \\cf3конт\\{роль\\}\\\\\\cf0  является индикатором, управлять ее состоянием невозможно. "
                "Для функции определены \\cf3 4 \\cf0 возможных состояния:"
                "\\par 1.  {\\cf2 Откр\\{ыт\\}}. Переход устройства в данное состояние не может быть инициирован"
                " и фиксируется в момент поступления извещения {\\cf3 линия контроля №6 сработала}."
                "\\par 2.  {\\cf4 Норма\\\\par} (по умолчанию). Переход устройства в данное состояние может быть "
                "инициирован с помощью команд управления устройством"
                " и фиксируется только в момент изменения состояния других функций."
                "\\par 3.  {\\cf1 Авария}. Переход устройства в данное состояние не может быть инициирован"
                " и фиксируется в момент поступления извещения {\\cf3 реле №5 выключено}."
                "\\par 4.  {Иное}. Переход устройства в данное состояние не может быть инициирован"
                " и фиксируется в момент поступления извещения {\\cf3 линия контроля №5 }."
                " \\cf0.}");
  // The reader of the card renders it whole: the braces of the names are text.
  ui::RichTextView view;
  // Rendering the text back shows the escapes round-trip: each name is read as plain text, not as
  // RTF control words.
  view.SetTextRTF(QString::fromStdString(ApplianceDescriptionRtf(f)));
  EXPECT_TRUE(view.Text().contains("Откр{ыт}"));
  EXPECT_TRUE(view.Text().contains("Норма\\par"));
  EXPECT_TRUE(view.Text().contains("конт{роль}\\"));

  // Without states even the control sentence is dropped, leaving only the header and the closing.
  f.states.clear();
  EXPECT_EQ(ApplianceDescriptionRtf(f), std::string(kHead) + " \\cf0.}") << "no states: header and tail only";
}

TEST(ApplianceDescription, TimeoutTextAndRange) {
  const std::pair<int, const char*> texts[] = {{0, "Не задан"}, {-3, "Не задан"}, {1, "1"}, {120, "120"}};
  // Any value of zero or below reads as not set.
  for (const auto& [value, text] : texts) EXPECT_EQ(TimeoutText(value), text);
  struct Case {
    int type, value, current, max;
  };
  const Case cases[] = {
      {60, 30, 3599, 60}, {60, 60, 3599, 60}, {60, 90, 3599, 3599}, {0, 30, 3599, 3599}, {120, 0, 60, 120}};
  for (const Case& c : cases) EXPECT_EQ(TimeoutMaximum(c.type, c.value, c.current), c.max) << c.type << "/" << c.value;
}

// Device 1 (factory type 1, "Дентар") on relay block 4 of panel 2, on the
// block's outputs 3 and 4 (a relay and a control-line row per number), with
// its three function instances.
class ApplianceCard : public testing::PanelPartsTest {
 protected:
  void SetUp() override {
    PanelPartsTest::SetUp();
    // Stops if the base fixture failed fatally, so no inserts run against a broken database.
    if (HasFatalFailure()) return;
    core::Shared().ReminderSetting = true;
    RelayBlockOfPanel2(3);
    // Three function instances of device 1; the third is stored without a state type.
    Exec("INSERT INTO ФУНКЦИЯ (КОД_ФУНКЦИИ, КОД_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ) VALUES (1, 1, 1, 1)");
    Exec("INSERT INTO ФУНКЦИЯ (КОД_ФУНКЦИИ, КОД_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ) VALUES (2, 1, 2, 6)");
    Exec("INSERT INTO ФУНКЦИЯ (КОД_ФУНКЦИИ, КОД_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ) VALUES (3, 1, 3)");
    // The tree is refreshed so that the device's node exists before a card is opened; the last
    // test looks that node up.
    tree::RefreshTree(tree::RefreshKind::Insert, 0, 0, 1, 0, false);
  }
};

TEST_F(ApplianceCard, TheFactoryWarningSounderReadsAsItsGoldenDescription) {
  const ApplianceFunction f = ReadApplianceFunction(db(), 1, 1, "Оповещение");
  // An offset of 2 is why the golden text names relays №4 and №5.
  EXPECT_EQ(f.outputOffset, 2);
  EXPECT_EQ(ApplianceDescriptionRtf(f),
            std::string(kHead) +
                "Управление функцией \\cf3оповещение\\cf0  осуществляется либо в ручном режиме с ПЦН или БИУ, либо "
                "автоматически при выполнении сценария. Для функции определены \\cf3 3 \\cf0 возможных состояния:"
                "\\par 1.  {\\cf4 Отключено} (по умолчанию). Переход устройства в данное состояние может быть "
                "инициирован с помощью команд управления устройством и фиксируется в момент поступления извещения "
                "{\\cf3 реле №4 выключено}."
                "\\par 2.  {\\cf2 Включено первоочередное}. Переход устройства в данное состояние может быть "
                "инициирован с помощью команд управления устройством и фиксируется в момент поступления извещения "
                "{\\cf3 реле №4 включено}."
                "\\par 3.  {\\cf2 Включено}. Переход устройства в данное состояние может быть инициирован с помощью "
                "команд управления устройством и фиксируется в момент поступления извещения {\\cf3 реле №5 включено}."
                " \\cf0.}");
}

// The strip has eight fixed places, four relays then four control lines (ЛК), captioned by output
// number.
TEST_F(ApplianceCard, TheStripTakesOnePlacePerOutputNumberAndLightsTheTypesLines) {
  // Type 1 acts on relay lines 1 to 3 and control line 1.
  const std::array<LinePlace, 8> strip = ReadLineStrip(db(), 4, 1);
  const char* captions[8] = {"Реле 1", "Реле 2", "Реле 3", "Реле 4", "ЛК 1", "ЛК 2", "ЛК 3", "ЛК 4"};
  const bool lit[8] = {true, true, true, false, true, false, false, false};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(strip[i].caption, captions[i]) << i;
    EXPECT_EQ(strip[i].lit, lit[i]) << i;
  }
  // A block with two output numbers (and a fifth number would have no
  // place): the places past them stay empty and unlit.
  Exec("DELETE * FROM ВЫХОД WHERE КОД_БЛОКА=4 AND НОМЕР_ВЫХОДА>2");
  const std::array<LinePlace, 8> small = ReadLineStrip(db(), 4, 1);
  for (int i : {2, 3, 6, 7}) {
    EXPECT_EQ(small[i].caption, "") << i;
    EXPECT_FALSE(small[i].lit) << i;
  }
  EXPECT_EQ(small[5].caption, "ЛК 2");
}

TEST_F(ApplianceCard, ANullPermissionChoosesTheFirstItemAndTheNameBoxHoldsWhatItsColumnHolds) {
  Exec("UPDATE УСТРОЙСТВО SET УПРАВЛЕНИЕ=Null WHERE КОД_УСТРОЙСТВА=1");
  auto* card = Open<CFAppliance>(cls::ExecutiveDevice, 1, EditStateKind::StateEdit);
  ASSERT_NE(card, nullptr);
  ASSERT_GT(card->CBAllow->count(), 0);
  // A Null permission falls back to index 0 rather than leaving the box empty.
  EXPECT_EQ(card->CBAllow->currentIndex(), 0) << "nothing stored: the first item";
  card->TBName->clear();
  // Forty characters are typed and twenty-five are kept, the width of the name column.
  QTest::keyClicks(card->TBName, QString(40, QChar(u'z')));
  EXPECT_EQ(card->TBName->text(), QString(25, QChar(u'z'))) << "УСТРОЙСТВО.НАИМЕНОВАНИЕ holds 25";
}

TEST_F(ApplianceCard,
       ViewShowsFunctionsDescriptionAndStripEditCapsTheTimeoutApplyJournalsAndMarksOnlyAPanelOfferedTheSettingsFile) {
  // Time-out 15, permission 1 and Ignor 0 give the card known values to show.
  Exec("UPDATE УСТРОЙСТВО SET ТАЙМАУТ=15, УПРАВЛЕНИЕ=1, Ignor=0 WHERE КОД_УСТРОЙСТВА=1");
  auto* card = Open<CFAppliance>(cls::ExecutiveDevice, 1, EditStateKind::StateView);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->LC1->text(), "УСТРОЙСТВО №1");
  EXPECT_EQ(card->LC2->text(), "Дентар");
  // In view state the main frame is disabled, so nothing can be edited.
  EXPECT_FALSE(card->FrMain->isEnabled());
  EXPECT_EQ(card->TBName->text(), "Сирена");
  EXPECT_EQ(card->CBAllow->currentText(), "Управление разрешено");
  EXPECT_EQ(card->TBTimeout->text(), "15");
  // Traced through TimeoutMaximum: the type's time-out is 20, and the stored 15 does not exceed
  // it, so the spin box's maximum is 20.
  EXPECT_EQ(card->UDTimeout->maximum(), 20) << "the type's time-out";
  ASSERT_EQ(card->LV->Count(), 3);
  const std::vector<std::pair<QString, QString>> rows = {
      {"Оповещение", "Да"}, {"Состояние", "Нет"}, {"Трансляция", "Да"}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(card->LV->Item(i)->Text(), rows[i].first);
    EXPECT_EQ(card->LV->Item(i)->SubItem(3), rows[i].second);
  }
  EXPECT_EQ(card->LV->Item(0)->SubItem(1), "Отключено");
  // The grey here is the \cf4 entry of kHead, the colour the golden text gives "Отключено".
  EXPECT_EQ(card->LV->Item(0)->SubItemForeColor(1), QColor(100, 100, 100));
  EXPECT_EQ(card->LV->Item(1)->SubItem(1), "") << "no current state";
  EXPECT_EQ(card->RTB->TextRTF().toStdString(),
            ApplianceDescriptionRtf(ReadApplianceFunction(db(), 1, 1, "Оповещение")));
  EXPECT_EQ(card->FrameLine->title(), "Линии блока №3, задействованные в устройстве");
  EXPECT_EQ(card->L(1)->text(), "Реле 1");
  EXPECT_EQ(card->L(8)->text(), "ЛК 4");
  // Labels are numbered from 1, so L(5) is the first control line, which the strip test shows lit
  // (white), and L(6) is unlit.
  EXPECT_EQ(card->L(5)->palette().color(QPalette::Window), QColor(255, 255, 255));
  EXPECT_NE(card->L(6)->palette().color(QPalette::Window), QColor(255, 255, 255));
  // Clicking the third function redraws the description for it; its wording matches permission 2
  // without automatic control in the sentence table.
  card->LV_ItemClick(card->LV->Item(2));
  EXPECT_TRUE(card->RTB->TextRTF().contains("только в ручном режиме с ПЦН. "));
  Shot("cfappliance_view");

  card->StandartButton_Click(forms::ButtonEdit);
  EXPECT_TRUE(card->FrMain->isEnabled());
  card->UDTimeout->setValue(25);
  // The spin box clamps to the maximum found on opening.
  EXPECT_EQ(card->UDTimeout->value(), 20) << "capped at the type's maximum";
  card->UDTimeout->setValue(0);
  // Zero is shown as not set, the same text TimeoutText gives.
  EXPECT_EQ(card->TBTimeout->text(), "Не задан");
  // The braces and backslash must be saved verbatim; escaping belongs only to the RTF description.
  card->TBName->setText("Сирена {\\}");
  card->Cignore->setChecked(true);
  // Required fields are re-evaluated so that Apply becomes enabled.
  forms::CheckRequiredFields();
  Shot("cfappliance_edit");
  ASSERT_TRUE(card->StandartButton(forms::ButtonApply)->isEnabled());
  card->StandartButton_Click(forms::ButtonApply);
  EXPECT_EQ(One("SELECT НАИМЕНОВАНИЕ FROM УСТРОЙСТВО WHERE КОД_УСТРОЙСТВА=1").ToText(), "Сирена {\\}");
  EXPECT_EQ(Long("SELECT ТАЙМАУТ FROM УСТРОЙСТВО WHERE КОД_УСТРОЙСТВА=1"), 0);
  EXPECT_EQ(Long("SELECT Ignor FROM УСТРОЙСТВО WHERE КОД_УСТРОЙСТВА=1"), 1);
  EXPECT_EQ(Long("SELECT КОД_БЛОКА FROM УСТРОЙСТВО WHERE КОД_УСТРОЙСТВА=1"), 4);
  // The save writes exactly one journal row with these codes.
  EXPECT_EQ(Long("SELECT Count(*) FROM Journal WHERE B=3 AND D=24 AND C=1"), 1);
  // Before version 3 the panel's ЗАПИСЬ mark and PanelChanged stay untouched, and the card remains
  // in edit state after Apply.
  EXPECT_EQ(Long("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=2"), 0)
      << "a device's save marks no panel that is not offered the settings file";
  EXPECT_FALSE(core::Shared().PanelChanged);
  EXPECT_EQ(core::Shared().EditState, EditStateKind::StateEdit);
  // The device's tree node survives the save.
  EXPECT_NE(tree().Node("N20000001000000200000040000001"), nullptr);

  // From version 3 the panel is offered the settings file, which carries the
  // device's name: the save marks it.
  Exec("UPDATE ПРИБОР SET ВЕРСИЯ=3 WHERE КОД_ПРИБОРА=2");
  card->TBName->setText("Сирена 2");
  forms::CheckRequiredFields();
  card->StandartButton_Click(forms::ButtonApply);
  EXPECT_EQ(One("SELECT НАИМЕНОВАНИЕ FROM УСТРОЙСТВО WHERE КОД_УСТРОЙСТВА=1").ToText(), "Сирена 2");
  // The second save sets ЗАПИСЬ to 1 and stamps the change time.
  EXPECT_EQ(Long("SELECT Count(*) FROM ПРИБОР WHERE КОД_ПРИБОРА=2 AND ЗАПИСЬ=1 AND ВРЕМЯ_ИЗМЕНЕНИЯ Is Not Null"), 1);
}

}  // namespace
}  // namespace vx::editors
