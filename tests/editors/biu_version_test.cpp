// The display unit's version against its panel: the rules that need no
// query, then the counts of what the panel's configuration holds, in order.
#include <gtest/gtest.h>

#include "editors/biu_version.h"
#include "editors/panel_parts_fixture.h"

namespace vx::editors {
namespace {

const std::string kLcdOnly = "Приборы Меркан версии 2.4 могут работать только с БИУ версий LCD 1.0, LCD 3.0 и выше!";
const std::string kOld =
    "Приборы Меркан версий 2.4 и 3.1 не поддерживают функциональность, заложенную в данной версии БИУ!";

// Fixture on PanelPartsTest, so every test starts from the panel parts database; per the Verdict
// comment, panel 2's configuration is what the device, scenario and command rules count.
class BiuVersion : public testing::PanelPartsTest {
 protected:
  // Panel 2 (type 10) holds sounder 1 on its relay block, notification
  // scenario 4 numbered 1 and operator command 1.
  std::string Verdict(int panelVersion, int biu) {
    // The third argument is the panel whose configuration is counted; this helper always judges
    // against panel 2, while the last check of the next test passes panel 1 and is accepted.
    const BiuVerdict v = JudgeBiuVersion(panelVersion, biu, 2);
    // Folds acceptance and message into one string so a table row can state either, and "ok" is
    // never a refusal text.
    return v.accepted ? "ok" : v.message;
  }
};

// Panel versions 2 and 3 are decided from the two numbers alone, and any other panel version with
// a unit version outside 0 to 2 is accepted here as well.
TEST_F(BiuVersion, VersionsTwoAndThreeAndTheOthersNeedNoQuery) {
  struct Case {
    int panel, biu;
    std::string verdict;
  };
  // Traced rows: panel 2 accepts only unit versions -1 and 0; panel 3 accepts -1 to 1 and refuses
  // 2 and 3; panels 0, 1 and 5 accept. Panel 4 accepts units 3 and -2 even though the fixture's
  // configuration makes units -1 to 2 refuse it in the tests below.
  const Case cases[] = {
      {2, -1, "ok"}, {2, 0, "ok"},  {2, 1, kLcdOnly}, {2, 2, kLcdOnly}, {2, 3, kLcdOnly},
      {3, -1, "ok"}, {3, 0, "ok"},  {3, 1, "ok"},     {3, 2, kOld},     {3, 3, kOld},
      {4, 3, "ok"},  {4, -2, "ok"}, {0, 1, "ok"},     {1, 2, "ok"},     {5, 0, "ok"},
  };
  // The panel and unit versions are streamed into the failure message so a failing row can be
  // found in the table.
  for (const Case& c : cases) EXPECT_EQ(Verdict(c.panel, c.biu), c.verdict) << c.panel << " " << c.biu;
  // Rules 1 and 2 hold without a database at all.
  db().Close();
  // With the database closed these verdicts still come out right, so the version 2 and 3 rules
  // must be settled before any query runs.
  EXPECT_EQ(Verdict(2, 1), kLcdOnly);
  EXPECT_EQ(Verdict(3, 0), "ok");
}

// The refusals come in a fixed order, devices first, then scenarios, then virtual keys, and each
// message carries the count of what it found.
TEST_F(BiuVersion, AnEarlyUnitRefusesDevicesThenScenariosThenVirtualKeys) {
  // Units -1, 0 and 1 share the same device refusal while the fixture's single device is present.
  for (int biu : {-1, 0, 1}) {
    EXPECT_EQ(Verdict(4, biu),
              "БИУ данной версии не поддерживает управление устройствами! Укажите соответствующую версию БИУ (v1.1 и "
              "выше) либо удалите имеющиеся устройства (1 шт.) из конфигурации прибора и повторите попытку.");
  }
  Exec(
      "INSERT INTO УСТРОЙСТВО (КОД_УСТРОЙСТВА, КОД_БЛОКА, НОМЕР_УСТРОЙСТВА, КОД_ТИПА_УСТРОЙСТВА, КОД_ПРИБОРА) "
      "VALUES (2, 4, 2, 3, 2)");
  // A second device on the same block raises the count in the message from 1 to 2.
  EXPECT_NE(Verdict(4, 1).find("(2 шт.)"), std::string::npos);
  Exec("DELETE FROM УСТРОЙСТВО");
  EXPECT_EQ(Verdict(4, 1),
            "БИУ данной версии не поддерживает выполнение сценариев! Укажите соответствующую версию БИУ (v1.1 и выше) "
            "либо удалите все сценарии (1 шт.) из конфигурации прибора и повторите попытку.");
  // Scenarios are counted among partitions of type above 2, since after this delete unit 1 is
  // accepted. The fixture's operator command is still present at that point and is not refused by
  // this rule.
  Exec("DELETE FROM РАЗДЕЛ WHERE КОД_ТИПА_РАЗДЕЛА>2");
  EXPECT_EQ(Verdict(4, 1), "ok");
  // Key number 251 makes this a virtual key: the message counts keys numbered above 250.
  Exec("INSERT INTO КЛЮЧИ (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА) VALUES (1, 2, 2, 251)");
  EXPECT_EQ(Verdict(4, 0),
            "БИУ данной версии не поддерживает виртуальные ключи! Укажите соответствующую версию БИУ (v1.1 и выше) "
            "либо удалите все виртуальные ключи (1 шт., с номером > 250) из конфигурации прибора и повторите попытку.");
  // Another panel's configuration does not count.
  EXPECT_TRUE(JudgeBiuVersion(4, 1, 1).accepted);
}

// Unit version 2 accepts sounders only when each one has a notification scenario of the same
// number, and accepts reactions only to the fire event.
TEST_F(BiuVersion, ASounderUnitNeedsPairedSoundersAndOnlyFireReactions) {
  const std::string pairing =
      "БИУ данной версии поддерживает управление устройствами оповещения Дентар, но при условии, что каждому "
      "устройству соответствует сценарий оповещения с таким же номером! Укажите соответствующую версию БИУ (v1.2 и "
      "выше) либо измените конфигурацию прибора и повторите попытку.";
  const std::string reactions =
      "БИУ данной версии не поддерживает сценарии реакции на события и команды оператора, кроме события <Пожар>! "
      "Укажите соответствующую версию БИУ (v1.2 и выше) либо измените конфигурацию прибора и повторите попытку.";
  // Operator command 1 has no partition: it is still a command the unit cannot run.
  EXPECT_EQ(Verdict(4, 2), reactions);
  // Removing every reaction, the operator command included, leaves the fixture's sounder 1 and
  // scenario 1, which are paired, so the unit accepts.
  Exec("DELETE FROM СИТУАЦИЯ");
  EXPECT_EQ(Verdict(4, 2), "ok");
  Exec(
      "INSERT INTO СИТУАЦИЯ (КОД_РАЗДЕЛА, КОД_СОБЫТИЯ, НОМЕР_СИТУАЦИИ, КОД_ПРИБОРА, КОД_ТИПА_РАЗДЕЛА) VALUES (4, 33, "
      "1, "
      "2, 3)");
  EXPECT_EQ(Verdict(4, 2), "ok");  // a fire reaction
  // Sounder 2 without its scenario; then scenario 3 without its sounder.
  Exec(
      "INSERT INTO УСТРОЙСТВО (КОД_УСТРОЙСТВА, КОД_БЛОКА, НОМЕР_УСТРОЙСТВА, КОД_ТИПА_УСТРОЙСТВА, КОД_ПРИБОРА) "
      "VALUES (2, 4, 2, 1, 2)");
  // Sounder 2 has no scenario numbered 2, so pairing fails.
  EXPECT_EQ(Verdict(4, 2), pairing);
  Exec(
      "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА) VALUES "
      "(5, 1, 2, 2, 3, 2)");
  // Scenario 2 now pairs sounder 2.
  EXPECT_EQ(Verdict(4, 2), "ok");
  Exec(
      "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА) VALUES "
      "(6, 1, 2, 2, 3, 3)");
  // Scenario 3 has no sounder 3, so pairing also fails in this direction.
  EXPECT_EQ(Verdict(4, 2), pairing);
  Exec("DELETE FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=6");
  Exec(
      "INSERT INTO СИТУАЦИЯ (КОД_РАЗДЕЛА, КОД_СОБЫТИЯ, НОМЕР_СИТУАЦИИ, КОД_ПРИБОРА, КОД_ТИПА_РАЗДЕЛА) VALUES (5, 7, 2, "
      "2, "
      "3)");
  EXPECT_EQ(Verdict(4, 2), reactions);
  Exec("DELETE FROM СИТУАЦИЯ WHERE КОД_СОБЫТИЯ=7");
  // Then the other device types and scenario types, ahead of the pairing.
  Exec(
      "INSERT INTO РАЗДЕЛ (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА) VALUES (1, 2, 2, 4, "
      "1)");
  // A partition of type 4 is reported before any pairing question, as an unsupported scenario.
  EXPECT_NE(Verdict(4, 2).find("кроме сценариев оповещения! Укажите соответствующую версию БИУ (v1.2 и выше) либо "
                               "удалите неподдерживаемые этой версией БИУ сценарии (1 шт.)"),
            std::string::npos);
  Exec("INSERT INTO УСТРОЙСТВО (КОД_БЛОКА, НОМЕР_УСТРОЙСТВА, КОД_ТИПА_УСТРОЙСТВА, КОД_ПРИБОРА) VALUES (4, 3, 5, 2)");
  // A device of type 5 is reported ahead of the scenario of type 4 still present.
  EXPECT_EQ(Verdict(4, 2),
            "БИУ данной версии не поддерживает управление другими устройствами, кроме устройств оповещения Дентар! "
            "Укажите соответствующую версию БИУ (v1.2 и выше) либо удалите неподдерживаемые этой версией БИУ "
            "устройства (1 шт.) из конфигурации прибора и повторите попытку.");
  // Unit version 3 accepts the whole mixed configuration.
  EXPECT_TRUE(JudgeBiuVersion(4, 3, 2).accepted);
}

TEST_F(BiuVersion, ARefusalIsShownInItsOwnBox) {
  // The script records boxes instead of showing them, so the test can read what the user would
  // see.
  ui::MessageBoxScript boxes;
  EXPECT_FALSE(CheckBiuVersion(2, 1, 2));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text.toStdString(), kLcdOnly);
  EXPECT_EQ(boxes.Shown()[0].title, "Изменение версии БИУ");
  EXPECT_EQ(boxes.Shown()[0].icon, ui::vbCritical);
  // An accepted version shows no box: the count stays at one.
  EXPECT_TRUE(CheckBiuVersion(2, 0, 2));
  EXPECT_EQ(boxes.Shown().size(), 1u);
}

}  // namespace
}  // namespace vx::editors
