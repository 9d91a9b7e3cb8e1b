#pragma once
// A site with a panel of every type, each with the zones, outputs,
// partitions and keys its golden image and its round trip need. Panel codes
// equal panel types; a record's code starts with its panel's code.
#include "image/image_fixture.h"

namespace vx::image::testing {

class SiteTest : public ImageDbTest {
 protected:
  void SetUp() override {
    ImageDbTest::SetUp();
    if (HasFatalFailure()) return;
    Velorit16();
    Velorit24();
    VeloritC();
    Merkan();
    Velorit22();
    Olmin();
    Peltan();
  }

  // Type 8: settings, three zones (security, fire round the clock, disabled),
  // four outputs, keys 1 (security), 2 (password, general), 3 (blocked),
  // 5 (two partitions) and 300 (virtual).
  void Velorit16() {
    Panel(8, 8, 0, 0, {{2, 30}, {3, 45}, {4, 3}, {20, 300}, {19, 1234}, {9, 1}, {12, 1}, {14, 1}});
    Partition(801, 8, 1);
    Partition(802, 8, 2);
    Zone(8001, 8, 1, 1, 801, false, {{400, 3}, {401, 2}, {406, 1}, {410, 1}, {407, 5}, {402, 1}});
    Zone(8002, 8, 2, 2, 802, true, {{400, 2}, {410, 2}, {403, 1}});
    Zone(8005, 8, 5, 4, 0, false);
    Output(8101, 8, 1, 1, 1, {{500, 10}, {501, 1}, {505, 1}, {502, 600}});
    Output(8102, 8, 2, 1, 2);
    Output(8103, 8, 3, 1, 3);
    Output(8104, 8, 4, 1, 0);
    Key(8201, 8, 1, 2, "5E0000012345AB01", false, {801}, {{700, 7}, {702, 1}});
    Key(8202, 8, 2, 1, "1234");
    Key(8203, 8, 3, 2, "0100000000000001", true, {801});
    Key(8205, 8, 5, 2, "A1000000000CDE01", false, {801, 802});
    Key(8206, 8, 300, 2, "0200000000000002", false, {801});
  }

  // Type 9: one security zone on its last line, nothing else.
  void Velorit24() {
    Panel(9, 9);
    Zone(9024, 9, 24, 1, 0, false, {{400, 2}});
  }

  // Types 13 to 16; 14 with zones 1 and 5, an output and a key.
  void VeloritC() {
    for (int type : {13, 15, 16}) Panel(type, type);
    Panel(14, 14, 0, 0, {{10, 1}});
    Partition(1401, 14, 1);
    Zone(14001, 14, 1, 1, 1401, false, {{400, 3}, {401, 1}});
    Zone(14005, 14, 5, 2, 0, false, {{400, 1}, {410, 3}});
    Output(14101, 14, 1, 1, 2, {{500, 20}});
    Key(14201, 14, 1, 2, "5E0000012345AB01", false, {1401});
  }

  // Type 10 (version 3): zones on lines 1, 2, 3 (an access line) and 25 (a
  // loop block), a relay on line 29, outputs 1 to 4, keys 1, 7, 30 and 40
  // (blocked).
  void Merkan() {
    Panel(10, 10, 3, 0, {{9, 1}, {10, 1}, {13, 1}});
    Partition(1001, 10, 1);
    Partition(1002, 10, 2);
    Zone(10001, 10, 1, 1, 1001, false, {{400, 3}, {401, 1}, {405, 1}});
    Zone(10002, 10, 2, 2, 1002, true, {{400, 2}, {410, 1}});
    Zone(10003, 10, 3, 3, 1001, true);
    Zone(10025, 10, 25, 1, 0, false, {{400, 2}, {401, 3}, {406, 1}});
    Output(10129, 10, 29, 9, 0, {{525, 5}, {524, 3}, {523, 3}, {522, 1002}});
    const int modes[] = {3, 1, 2, 0};
    for (int k = 1; k <= 4; ++k) Output(10100 + k, 10, k, 1, modes[k - 1]);
    Key(10201, 10, 1, 1, "1234");
    Key(10207, 10, 7, 2, "5E0000012345AB01", false, {1002});
    Key(10230, 10, 30, 3, "00F100000000000A");
    Key(10240, 10, 40, 2, "0300000000000003", true, {1001});
  }

  // Type 22: one fire zone round the clock, outputs 1 to 4 in mode 0.
  void Velorit22() {
    Panel(22, 22);
    Zone(22001, 22, 1, 2, 0, true, {{400, 1}});
    for (int k = 1; k <= 4; ++k) Output(22100 + k, 22, k, 1, 0);
  }

  // Type 11 (version 4, mode 2): zones 1 to 3, relays 1 and 2, a security
  // key and an access key numbered 2000 of an access point with an entry and
  // an exit reader and a card collector.
  void Olmin() {
    Panel(11, 11, 4, 2, {{2, 10}, {3, 20}, {4, 1}, {12, 1}, {9, 1}, {20, 60}, {48, 30}});
    Partition(1101, 11, 1);
    Exec(
        "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА, "
        "CardCollector) VALUES (1102, 1, 11, 0, 2, 5, 1)");
    Exec(
        "INSERT INTO СЧИТЫВАТЕЛЬ (КОД_СЧИТЫВАТЕЛЯ, КОД_ПРИБОРА, КОД_РАЗДЕЛА, НОМЕР, НАПРАВЛЕНИЕ) VALUES (1, 11, 1102, "
        "1, 1)");
    Exec(
        "INSERT INTO СЧИТЫВАТЕЛЬ (КОД_СЧИТЫВАТЕЛЯ, КОД_ПРИБОРА, КОД_РАЗДЕЛА, НОМЕР, НАПРАВЛЕНИЕ) VALUES (2, 11, 1102, "
        "2, 2)");
    Zone(11001, 11, 1, 1, 1101, false, {{400, 3}, {401, 3}, {410, 2}, {407, 10}, {404, 1}});
    Zone(11002, 11, 2, 2, 1101, true, {{400, 0}});
    Zone(11003, 11, 3, 3, 0, false);
    Output(11101, 11, 1, 9, 0, {{500, 5}, {502, 300}, {524, 2}, {525, 7}});
    Output(11102, 11, 2, 9, 1);
    Key(11201, 11, 1, 2, "5E0000012345AB01", false, {1101}, {{700, 3}, {701, 4}, {702, 1}});
    Key(11202, 11, 2000, 3, "1234", false, {1102});
    Exec("UPDATE КЛЮЧИ SET AllowedDirection=2, RunCollector=1 WHERE КОД_КЛЮЧА=11202");
  }

  // Type 17 (mode 1): zones 1 and 8, ППУ outputs 1 and 3.
  void Peltan() {
    Panel(17, 17, 0, 1, {{2, 15}, {44, 1}, {13, 1}});
    Partition(1701, 17, 1);
    Zone(17001, 17, 1, 1, 1701, false, {{400, 3}});
    Zone(17008, 17, 8, 2, 0, false);
    Output(17101, 17, 1, 8, 2, {{500, 4}});
    Output(17103, 17, 3, 8, 0);
  }
};

}  // namespace vx::image::testing
