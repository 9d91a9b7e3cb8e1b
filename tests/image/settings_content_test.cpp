// The settings file's content: golden files of panels whose display units
// are of version 0, 2 and 3, written record by record, and the values that
// the file's fields cannot carry.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "image/settings_fixture.h"

namespace vx::image::testing {
namespace {

// The end section: length 9, id 255, data 00, sum 264.
const Bytes kEndSection = {0x09, 0x00, 0xFF, 0x00, 0x00, 0x08, 0x01, 0x00, 0x00};

TEST(SettingsFraming, SectionsAreFramedWithLengthIdAndByteSum) {
  Bytes out;
  EXPECT_EQ(FrameSettingsSection(out, {0x01, 0x02}, 3), 10);
  EXPECT_EQ(out, (Bytes{0x0A, 0x00, 0x03, 0x00, 0x01, 0x02, 0x10, 0x00, 0x00, 0x00}));
  EXPECT_EQ(FrameSettingsSection(out, {0x00}, 255), 9);
  EXPECT_EQ(out, kEndSection);
  // A sum past one byte carries into the next.
  const Bytes data(300, 0xFF);
  EXPECT_EQ(FrameSettingsSection(out, data, 2), 308);
  EXPECT_EQ(out, Framed({2, data}));
  EXPECT_THROW(FrameSettingsSection(out, {}, 1), SettingsRefusal);
  EXPECT_THROW(FrameSettingsSection(out, Bytes(32760, 1), 1), SettingsRefusal);
}

class SettingsContentTest : public SettingsDbTest {};

// Display unit of version 0: header, image, names and keys above 255 only.
// Names come from blocks, partitions of type 1, zones, relays and keys; a
// key's owner is "Фамилия И. О", a key without one is ".".
TEST_F(SettingsContentTest, VersionZeroPanelGetsHeaderImageNamesAndHighKeys) {
  Panel(10, 10, 3);
  Name("ПРИБОР", "КОД_ПРИБОРА", 10, "  Склад №1  ");
  Block(1001, 10, 8, 0, 0, "Основной");
  Block(1002, 10, 9, 0, 0);
  Block(1003, 10, 10, 1, 0, "Шлейфы");
  NamedPartition(1101, 10, 1, 1, "Склад");
  NamedPartition(1102, 10, 1, 2, "   ");
  NamedPartition(1103, 10, 1, 3, "Офис");
  NamedPartition(1104, 10, 3, 4, "Оповещение");  // not of type 1: no name
  Zone(10001, 10, 1, 1, 1101, false);
  Name("ЗОНА", "КОД_ЗОНЫ", 10001, "Вход");
  Zone(10002, 10, 2, 2, 0, false);
  FirstOutputs(10);
  Output(10129, 10, 29, 9, 0);
  Name("ВЫХОД", "КОД_ВЫХОДА", 10129, "Клапан");
  Output(10130, 10, 30, 7, 0);
  Name("ВЫХОД", "КОД_ВЫХОДА", 10130, "Не реле");  // a control line, not a relay: no name
  Employee(901, "иВАНОВ", "пётр", "сидорович");
  Employee(902, "Петров", "Иван", "Ильич");
  Key(10201, 10, 1, 2, "5E0000012345AB01", false, {1101});
  Set("КЛЮЧИ", "КОД_КЛЮЧА", 10201, "КОД_ПЕРСОНАЛА=901");
  Key(10202, 10, 2, 1, "1234");
  Key(10255, 10, 255, 2, "0100000000000001", false, {1101});
  Set("КЛЮЧИ", "КОД_КЛЮЧА", 10255, "КОД_ПЕРСОНАЛА=902");
  Key(10256, 10, 256, 2, "4321", false, {1102});
  Set("КЛЮЧИ", "КОД_КЛЮЧА", 10256, "КОД_ПЕРСОНАЛА=902");
  Key(10300, 10, 300, 2, "A1B2C3D4E5F60718", true, {1103, 1101});
  Key(10301, 10, 301, 2, "0200000000000002");

  const Bytes file = Build(10);
  const auto name = [](int kind, int number, const std::string& text) {
    return Section{3, Rec().U8(kind).I16(number).Tail(text).b};
  };
  // clang-format off
  ExpectSections(file, {
      {1, Rec().U8(0).U8(10).Zeros(3).I16(10).I32(10).Tail("Склад №1").b},
      {2, FixedImage(10)},
      name(0, 0, "Основной"),
      name(0, 6, "Шлейфы"),
      name(1, 1, "Склад"),
      name(1, 3, "Офис"),
      name(2, 1, "Вход"),
      name(2, 29, "Клапан"),
      name(3, 1, "Иванов П. С"),
      name(3, 2, "."),
      name(3, 256, "Петров И. И"),
      name(3, 300, "."),
      name(3, 301, "."),
      // Key 256: its PIN as i32, then partition 2. Key 300 (blocked, still
      // listed): the pairs at characters 15, 13 … 3, then partitions 1, 3.
      {4, Rec().I16(1).I32(4321).Zeros(3).U8(2).b},
      {4, Rec().I16(45).Raw({0x18, 0x07, 0xF6, 0xE5, 0xD4, 0xC3, 0xB2}).U8(1).U8(3).b},
      {255, {0}},
  });
  // clang-format on
  ASSERT_GE(file.size(), kEndSection.size());
  EXPECT_EQ(Bytes(file.end() - 9, file.end()), kEndSection);
  EXPECT_EQ(FixedImage(10)[2], 'D');
}

// Display unit of version 2: the notification lists, each with its
// terminator; devices take their delays from their reactions in the
// notification zone of their own number (a deleted zone still counts).
TEST_F(SettingsContentTest, VersionTwoPanelGetsTheNotificationLists) {
  Panel(22, 22);
  Block(2201, 22, 22, 1, 0, "Центральный");
  Block(2202, 22, 9, 0, 2);
  Zone(22001, 22, 1, 2, 0, false, {{400, 1}});
  Name("ЗОНА", "КОД_ЗОНЫ", 22001, "Пожарная 1");
  Zone(22002, 22, 2, 2, 0, false);
  Zone(22003, 22, 3, 1, 0, false);
  FirstOutputs(22, 2201);
  NamedPartition(2211, 22, 3, 1, "Оповещение А");
  NamedPartition(2212, 22, 3, 2);
  NamedPartition(2213, 22, 3, 3, nullptr, true);
  ZoneLink(22001, 2211);
  Device(41, 22, 2201, 1, 1, "Оповещатель 1");
  Device(42, 22, 2201, 1, 3, "Оповещатель 3");
  Function(4101, 41, 1, 1);
  Function(4102, 42, 1, 1);
  Situation(5101, 22, 2211, {}, 1, "Пожар А", 3, 1);
  Situation(5102, 22, 2212, {}, 2, "Пожар Б", 3, 1);
  Situation(5103, 22, 2213, {}, 3, "Пожар В", 3, 1);
  Reaction(6101, 5101, 4101, 3, 15);
  Reaction(6102, 5102, 4102, 3, 0);
  Reaction(6103, 5102, 4101, 3, 20);
  Reaction(6104, 5103, 4102, 3, 7);

  const auto zone = [](int number, std::vector<int> delays) {
    Rec r;
    r.U8(number).U8(number);
    delays.resize(18, 0);
    for (int delay : delays) r.I16(delay);
    return Section{7, r.b};
  };
  // clang-format off
  ExpectSections(Build(22), {
      {1, Rec().U8(2).U8(22).Zeros(3).I16(22).I32(22).b},
      {2, FixedImage(22)},
      {3, Rec().U8(0).I16(0).Tail("Центральный").b},
      {3, Rec().U8(2).I16(1).Tail("Пожарная 1").b},
      // Fire zones with their notification zone, then the terminator.
      {5, {1, 1, 0}},
      {5, {2, 0, 0}},
      {5, {255, 0, 0}},
      // Devices: number, block number, 7, delay; summary (no panel delay);
      // terminator.
      {6, Rec().U8(1).U8(1).U8(7).I16(15).Zeros(2).b},
      {6, Rec().U8(3).U8(1).U8(7).I16(7).Zeros(2).b},
      {6, {254, 0, 0, 1, 0, 0, 0}},
      {6, {255, 0, 0, 0, 0, 0, 0}},
      // Zones not deleted: the delay of each device's reaction by its
      // number, 1 for a delay of 0, the largest delay last.
      zone(1, {15}),
      zone(2, {20, 0, 1}),
      {7, Rec().U8(255).Zeros(37).b},
      {255, {0}},
  });
  // clang-format on
  EXPECT_EQ(FixedImage(22)[2], 'G');

  // A panel delay stands for every device and is the summary's byte 4.
  Set("ПРИБОР", "КОД_ПРИБОРА", 22, "ЗАДЕРЖКА_ОПОВЕЩЕНИЯ=30");
  std::vector<Bytes> devices;
  for (const Section& s : SplitSections(Build(22)))
    if (s.id == 6) devices.push_back(s.data);
  EXPECT_EQ(devices, (std::vector<Bytes>{Rec().U8(1).U8(1).U8(7).I16(30).Zeros(2).b,
                                         Rec().U8(3).U8(1).U8(7).I16(30).Zeros(2).b,
                                         {254, 0, 0, 0, 30, 0, 0},
                                         {255, 0, 0, 0, 0, 0, 0}}));
}

// Display unit of version 3: the reference tables, blocks, partitions,
// lines, devices, links, functions, events, situations and reactions.
class SettingsVersionThreeTest : public SettingsDbTest {
 protected:
  void SetUp() override {
    SettingsDbTest::SetUp();
    if (HasFatalFailure()) return;
    // A small vocabulary of our own in place of the shipped one.
    for (const char* table : {"ТИП_ЗАВИСИМОСТИ", "ТИП_ДЕЙСТВИЯ", "ТИП_СОСТОЯНИЯ", "ТИП_ФУНКЦИИ", "ПРИМЕНЯЕМОСТЬ",
                              "ТИП_УСТРОЙСТВА", "ТИП_РАЗДЕЛА"})
      Exec(std::string("DELETE FROM ") + table);
    Exec("INSERT INTO ТИП_УСТРОЙСТВА (КОД_ТИПА_УСТРОЙСТВА, ТАЙМАУТ, НАИМЕНОВАНИЕ, ЛИМИТ) VALUES (1, 20, 'Дентар', 27)");
    Exec("INSERT INTO ТИП_УСТРОЙСТВА (КОД_ТИПА_УСТРОЙСТВА, ТАЙМАУТ, НАИМЕНОВАНИЕ, ЛИМИТ) VALUES (2, 300, ?, 5)",
         {db::Value("Шкаф управления пожаротуш")});
    Exec(
        "INSERT INTO ТИП_РАЗДЕЛА (КОД_ТИПА_РАЗДЕЛА, НАИМЕНОВАНИЕ, УПРАВЛЕНИЕ, НАИМЕНОВАНИЕ_ПОДСИСТЕМЫ) "
        "VALUES (1, 'Охранно-пожарный', 0, '')");
    Exec(
        "INSERT INTO ТИП_РАЗДЕЛА (КОД_ТИПА_РАЗДЕЛА, НАИМЕНОВАНИЕ, УПРАВЛЕНИЕ, НАИМЕНОВАНИЕ_ПОДСИСТЕМЫ) "
        "VALUES (3, 'Зона оповещения', 1, ' Оповещение ')");
    Exec(
        "INSERT INTO ТИП_ФУНКЦИИ (КОД_ТИПА_ФУНКЦИИ, КОД_ТИПА_УСТРОЙСТВА, НОРМАЛЬНОЕ_СОСТОЯНИЕ, НАИМЕНОВАНИЕ, "
        "УПРАВЛЕНИЕ) VALUES (1, 1, 1, 'Оповещение', 1)");
    Exec(
        "INSERT INTO ТИП_ФУНКЦИИ (КОД_ТИПА_ФУНКЦИИ, КОД_ТИПА_УСТРОЙСТВА, НОРМАЛЬНОЕ_СОСТОЯНИЕ, НАИМЕНОВАНИЕ, "
        "УПРАВЛЕНИЕ) VALUES (2, 2, 2, 'Контроль', 0)");
    Exec("INSERT INTO ПРИМЕНЯЕМОСТЬ (КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_РАЗДЕЛА) VALUES (1, 3)");
    Exec(
        "INSERT INTO ТИП_СОСТОЯНИЯ (КОД_ТИПА_СОСТОЯНИЯ, КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, ВЕРИФИКАЦИЯ, "
        "НАИМЕНОВАНИЕ, КОМАНДА, СТАТУС) VALUES (1, 1, 1, 0, 'Норма', 'STOP', 0)");
    Exec(
        "INSERT INTO ТИП_СОСТОЯНИЯ (КОД_ТИПА_СОСТОЯНИЯ, КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, ВЕРИФИКАЦИЯ, "
        "НАИМЕНОВАНИЕ, КОМАНДА, СТАТУС) VALUES (3, 1, 1, 1, 'Оповещение', ' Включить оповещение всех этажей', 1)");
    Exec(
        "INSERT INTO ТИП_ДЕЙСТВИЯ (КОД_ТИПА_ДЕЙСТВИЯ, КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ, "
        "ЛИНИЯ, СОСТОЯНИЕ, ТИП, ЗАВЕРШЕНИЕ, ЗАДЕРЖКА, ДЛИТЕЛЬНОСТЬ) VALUES (1, 1, 1, 3, 1, 1, 4, True, 0, 600)");
    Exec(
        "INSERT INTO ТИП_ЗАВИСИМОСТИ (КОД_ТИПА_ЗАВИСИМОСТИ, КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, "
        "КОД_ТИПА_СОСТОЯНИЯ, ФУНКЦИЯ, СОСТОЯНИЕ, ТИП, УСЛОВИЕ) VALUES (1, 1, 1, 3, 1, 1, 2, 1)");
    // Events with a code of the family: two of our own.
    Exec("UPDATE СОБЫТИЯ_СИСТЕМЫ SET МЕРКАН=0");
    Exec("INSERT INTO СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ, НАИМЕНОВАНИЕ, МЕРКАН) VALUES (9001, 'Пожар', 12)");
    Exec("INSERT INTO СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ, НАИМЕНОВАНИЕ, МЕРКАН) VALUES (9002, ' Неисправность ', 40)");
    Exec("INSERT INTO СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ, НАИМЕНОВАНИЕ, МЕРКАН) VALUES (9003, 'Без кода', Null)");

    Panel(10, 10, 3);
    Name("ПРИБОР", "КОД_ПРИБОРА", 10, "Склад");
    Block(1001, 10, 8, 0, 0, "Основной");
    Block(1002, 10, 9, 0, 3, "БИУ");
    Block(1003, 10, 10, 1, 0, "Блок шлейфов на первом этаже");
    Block(1004, 10, 12, 2, 0);
    NamedPartition(1101, 10, 1, 1, "Склад");
    NamedPartition(70002, 10, 3, 2, "Оповещение 1 этаж");
    Zone(10001, 10, 1, 1, 1101, false);
    Zone(10002, 10, 2, 2, 0, false);
    Zone(10025, 10, 25, 4, 0, false);
    Set("ЗОНА", "КОД_ЗОНЫ", 10001, "КОД_БЛОКА=1001, ХАРАКТЕРИСТИКА='Вход'");
    Set("ЗОНА", "КОД_ЗОНЫ", 10002, "КОД_БЛОКА=1001, ХАРАКТЕРИСТИКА='Коридор'");
    Set("ЗОНА", "КОД_ЗОНЫ", 10025, "КОД_БЛОКА=1003");
    ZoneLink(10002, 70002);
    ZoneLink(10025, 1101);
    FirstOutputs(10, 1001);
    Output(10129, 10, 29, 7, 0);
    Set("ВЫХОД", "КОД_ВЫХОДА", 10129, "КОД_БЛОКА=1004, КОД_УСТРОЙСТВА=31, ЛОКАЛЬНЫЙ_НОМЕР=1, ХАРАКТЕРИСТИКА='Сирена'");
    Device(31, 10, 1004, 1, 1, "Табло ВЫХОД");
    Device(32, 10, 1003, 2, 2, "Шкаф", 1);
    Function(4001, 31, 1, 1, db::Value::Date(45000.25));
    Function(4002, 32, 2, 2);
    Situation(5001, 10, 70002, db::Value(9001), 1, "Пожар в зоне 1", 3, 1);
    Situation(5002, 10, 1101, db::Value(9003), 2, "Тревога", 1, 0);
    Situation(5003, 10, 70002, {}, 3, "Без реакций", 3, 0);
    Reaction(6001, 5001, 4001, 3, 10);
    Reaction(6002, 5002, 4002, 2, 0);
    // Devices whose block is gone, of this panel and of another (left by a
    // data file from before the relation).
    {
      db::Database data = db::Database::Open(core::Shared().IntegrityPath, false, false, fixtures::ShippedConnect());
      for (const auto& r : data.Relations())
        if (r.foreignTable == "УСТРОЙСТВО" && r.table == "БЛОК") data.DeleteRelation(r.name);
      data.Close();
    }
    Device(39, 10, 99999, 1, 9, "Без блока");
    Device(49, 22, 99998, 1, 9, "Без блока");
  }
  // `count` more devices on the relay block, with codes from 1000.
  static std::vector<std::string> ManyDevices(int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
      out.push_back(
          "INSERT INTO УСТРОЙСТВО (КОД_УСТРОЙСТВА, КОД_БЛОКА, НАИМЕНОВАНИЕ, НОМЕР_УСТРОЙСТВА, КОД_ТИПА_УСТРОЙСТВА, "
          "КОД_ПРИБОРА) VALUES (" +
          std::to_string(1000 + i) + ", 1004, 'Ещё', " + std::to_string(3 + i % 250) + ", 1, 10)");
    return out;
  }
};

TEST_F(SettingsVersionThreeTest, VersionThreePanelGetsEveryListInTheUnitsOrder) {
  const Bytes file = Build(10);
  const auto line = [](int index, int module, int number, const std::string& caption, int device, int local, int type) {
    return Section{
        22,
        Rec().I16(index).U8(module).U8(number).Text25(caption).U8(0).Date(kBuildTime).U8(device).U8(local).U8(type).b};
  };
  // clang-format off
  ExpectSections(file, {
      {1, Rec().U8(3).U8(10).Zeros(3).I16(10).I32(10).Tail("Склад").b},
      {2, FixedImage(10)},
      {3, Rec().U8(0).I16(0).Tail("Основной").b},
      {3, Rec().U8(0).I16(1).Tail("БИУ").b},
      {3, Rec().U8(0).I16(6).Tail("Блок шлейфов на первом этаже").b},
      {3, Rec().U8(1).I16(1).Tail("Склад").b},
      {3, Rec().U8(2).I16(1).Tail("Вход").b},
      {3, Rec().U8(2).I16(2).Tail("Коридор").b},
      // Reference tables.
      {11, Rec().I16(1).Text25("Дентар").I16(20).U8(27).b},
      {11, Rec().I16(2).Text25("Шкаф управления пожаротуш").I16(300).U8(5).b},
      {12, Rec().I16(1).Text25("").b},
      {12, Rec().I16(3).Text25("Оповещение").b},
      {13, Rec().I16(1).I16(1).I16(1).Text25("Оповещение").U8(1).b},
      {13, Rec().I16(2).I16(2).I16(2).Text25("Контроль").U8(0).b},
      {14, Rec().I16(1).I16(3).b},
      {15, Rec().I16(1).I16(1).I16(1).U8(0).Text25("Норма").Text25("STOP").U8(0).U8(0).b},
      {15, Rec().I16(1).I16(1).I16(3).U8(1).Text25("Оповещение").Text25("Включить оповещение всех").U8(1).U8(1).b},
      {16, Rec().I16(1).I16(1).I16(3).I16(1).U8(1).U8(4).U8(1).U8(1).I16(0).I16(600).b},
      {17, Rec().I16(1).I16(1).I16(3).I16(1).I16(1).I16(1).U8(2).U8(1).b},
      // Blocks: module id, kind, number, 3 zeros, 22-byte name (Null: zeros).
      {21, Rec().I16(0).U8(0).U8(0).Zeros(3).Text("Основной", 22).b},
      {21, Rec().I16(1).U8(1).U8(0).Zeros(3).Text("БИУ", 22).b},
      {21, Rec().I16(6).U8(3).U8(1).Zeros(3).Text("Блок шлейфов на первом", 22).b},
      {21, Rec().I16(7).U8(4).U8(2).Zeros(3).Zeros(22).b},
      // Partitions by type and number. A partition key past 16 bits (70002):
      // the partitions are named by their place in key order, 1101 by 1,
      // 70002 by 2, in every section that names them.
      {26, Rec().I16(1).U8(1).I16(1).Text25("Склад").b},
      {26, Rec().I16(2).U8(2).I16(3).Text25("Оповещение 1 этаж").b},
      // Lines: the zones, then the device output twice (types 4 and 5).
      line(1, 0, 1, "Вход", 0, 0, 1),
      line(2, 0, 2, "Коридор", 0, 0, 2),
      line(3, 6, 25, "", 0, 0, 4),
      line(4, 7, 29, "Сирена", 31, 1, 4),
      line(5, 7, 29, "Сирена", 31, 1, 5),
      // Devices by type and number: the partition type of the type's
      // applicability, else of a reaction's situation.
      {23, Rec().I16(31).U8(7).U8(1).I16(1).U8(0).Date(kBuildTime).Text25("Табло ВЫХОД").I16(3).U8(0).b},
      {23, Rec().I16(32).U8(6).U8(2).I16(2).U8(0).Date(kBuildTime).Text25("Шкаф").I16(1).U8(1).b},
      // Partition-zone links: the zone's line index.
      {24, Rec().I16(1).I16(3).b},
      {24, Rec().I16(2).I16(2).b},
      {25, Rec().I16(4001).I16(31).I16(1).I16(1).Date(45000.25).b},
      {25, Rec().I16(4002).I16(32).I16(2).I16(2).Zeros(8).b},
      {29, Rec().U8(12).Text25("Пожар").b},
      {29, Rec().U8(40).Text25("Неисправность").b},
      {28, Rec().I16(2).U8(12).I16(5001).Text25("Пожар в зоне 1").I16(3).I16(1).U8(1).b},
      {28, Rec().I16(1).U8(0).I16(5002).Text25("Тревога").I16(1).I16(2).U8(0).b},
      {28, Rec().I16(2).U8(0).I16(5003).Text25("Без реакций").I16(3).I16(3).U8(0).b},
      {27, Rec().I16(6001).I16(5001).I16(4001).I16(3).I16(10).b},
      {27, Rec().I16(6002).I16(5002).I16(4002).I16(2).I16(0).b},
      {255, {0}},
  });
  // clang-format on
  // The devices without a block are gone, of every panel.
  EXPECT_EQ(Long("SELECT Count(*) FROM УСТРОЙСТВО WHERE КОД_УСТРОЙСТВА IN (39, 49)"), 0);
  EXPECT_EQ(Long("SELECT Count(*) FROM УСТРОЙСТВО"), 2);
}

TEST_F(SettingsVersionThreeTest, TheReferenceSectionsDoNotDependOnThePanel) {
  Panel(22, 22);
  Block(2202, 22, 9, 0, 3);
  FirstOutputs(22);
  const auto vocabulary = [&](int panel) {
    std::vector<Bytes> sections;
    for (const Section& s : SplitSections(Build(panel)))
      if ((s.id >= 11 && s.id <= 17) || s.id == 29) sections.push_back(s.data);
    return sections;
  };
  const std::vector<Bytes> ten = vocabulary(10);
  EXPECT_EQ(ten.size(), 13u);
  EXPECT_EQ(vocabulary(22), ten);
}

// Values the fields cannot carry are refused with a sentence that names
// them; no section is cut or written past its record.
// A key past what its kind's fields hold (a byte for a device, which a
// line names so; two bytes for the others) gives every record of its kind
// its place in key order, wherever the file names it; the other kinds keep
// their keys, and the file names the same records as ever.
TEST_F(SettingsVersionThreeTest, AKeyPastItsFieldsNumbersItsKindInKeyOrder) {
  // The baseline: partition 70002 is past 16 bits.
  const std::map<int, std::set<std::uint32_t>> keys = {
      {23, {31, 32}}, {25, {4001, 4002}}, {26, {1, 2}}, {28, {5001, 5002, 5003}}, {27, {6001, 6002}}};
  struct Case {
    const char* what;
    std::function<void()> change;                        // a record given another key
    std::map<int, std::set<std::uint32_t>> identifiers;  // the sections that differ from the baseline
  };
  // The records that name `from` by `key` in `tables` name `to` instead,
  // and `from` goes (`to` is made first).
  const auto moved = [&](const char* table, const char* key, int from, int to, std::vector<const char*> tables) {
    for (const char* t : tables)
      Exec(std::string("UPDATE ") + t + " SET " + key + "=" + S(to) + " WHERE " + key + "=" + S(from));
    Exec(std::string("DELETE FROM ") + table + " WHERE " + key + "=" + S(from));
  };
  const Case cases[] = {
      {"a device past a byte, on a line",
       [&] {
         Device(300, 10, 1004, 1, 1, "Табло ВЫХОД");
         moved("УСТРОЙСТВО", "КОД_УСТРОЙСТВА", 31, 300, {"ВЫХОД", "ФУНКЦИЯ"});
       },
       {{23, {1, 2}}}},
      {"a device past 16 bits, on no line",
       [&] {
         Device(65537, 10, 1003, 2, 2, "Шкаф", 1);
         moved("УСТРОЙСТВО", "КОД_УСТРОЙСТВА", 32, 65537, {"ФУНКЦИЯ"});
       },
       {{23, {1, 2}}}},
      {"a function past 16 bits",
       [&] {
         Function(70001, 32, 2, 2);
         moved("ФУНКЦИЯ", "КОД_ФУНКЦИИ", 4002, 70001, {"РЕАКЦИЯ"});
       },
       {{25, {1, 2}}}},
      {"a scenario past 16 bits",
       [&] {
         Situation(70003, 10, 70002, db::Value(9001), 1, "Пожар в зоне 1", 3, 1);
         moved("СИТУАЦИЯ", "КОД_СИТУАЦИИ", 5001, 70003, {"РЕАКЦИЯ"});
       },
       {{28, {1, 2, 3}}}},
      {"a reaction past 16 bits",
       [&] {
         Reaction(70004, 5002, 4002, 2, 0);
         moved("РЕАКЦИЯ", "КОД_РЕАКЦИИ", 6002, 70004, {});
       },
       {{27, {1, 2}}}},
      {"partitions that all fit",
       [&] {
         NamedPartition(1102, 10, 3, 2, "Оповещение 1 этаж");
         moved("РАЗДЕЛ", "КОД_РАЗДЕЛА", 70002, 1102, {"[Р-З]", "СИТУАЦИЯ"});
       },
       {{26, {1101, 1102}}}},
  };
  const FileReading baseline(Build(10));
  const std::vector<std::string> shape = baseline.Shape();
  for (const auto& [section, expected] : keys) EXPECT_EQ(baseline.Identifiers(section), expected) << section;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    db().BeginTrans();
    c.change();
    Bytes built;
    try {
      built = Build(10);
    } catch (const SettingsRefusal& refusal) {
      ADD_FAILURE() << "refused: " << refusal.what();
    }
    db().Rollback();
    if (built.empty()) continue;
    const FileReading file(built);
    ExpectSameRecords(file.Shape(), shape);
    for (const auto& [section, baselineIds] : keys) {
      const auto changed = c.identifiers.find(section);
      EXPECT_EQ(file.Identifiers(section), changed == c.identifiers.end() ? baselineIds : changed->second)
          << "section " << section;
    }
  }
}

TEST_F(SettingsVersionThreeTest, ValuesThatDoNotFitTheirFieldsAreRefused) {
  struct Case {
    const char* what;
    std::vector<std::string> statements;
    const char* message;  // nullptr: any refusal
  };
  const Case cases[] = {
      {"a device number above a byte",
       {"UPDATE УСТРОЙСТВО SET НОМЕР_УСТРОЙСТВА=300 WHERE КОД_УСТРОЙСТВА=32"},
       "Раздел 23 файла настроек: значение 300 поля НОМЕР_УСТРОЙСТВА не помещается в байт (допустимо от 0 до 255)."},
      {"more devices than a byte tells apart (a damaged file: a panel numbers its devices 1 to 255)", ManyDevices(254),
       "Файл настроек: прибор называет 256 исполнительных устройств, а поле, которым файл их различает, вмещает не "
       "больше 255."},
      {"a timeout above i16",
       {"UPDATE ТИП_УСТРОЙСТВА SET ТАЙМАУТ=40000 WHERE КОД_ТИПА_УСТРОЙСТВА=1"},
       "Раздел 11 файла настроек: значение 40000 поля ТАЙМАУТ не помещается в два байта (допустимо от -32768 до "
       "32767)."},
      {"a partition number above a byte", {"UPDATE РАЗДЕЛ SET НОМЕР_РАЗДЕЛА=256 WHERE КОД_РАЗДЕЛА=70002"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    db().BeginTrans();
    for (const std::string& sql : c.statements) Exec(sql);
    try {
      Build(10);
      ADD_FAILURE() << "built";
    } catch (const SettingsRefusal& e) {
      if (c.message) {
        EXPECT_EQ(std::string(e.what()), c.message);
      }
    }
    db().Rollback();
  }
  // Undone, the configuration builds again.
  EXPECT_NO_THROW(Build(10));
}

TEST_F(SettingsContentTest, ANotificationDeviceOutsideTheZoneSlotsIsRefused) {
  Panel(22, 22);
  Block(2201, 22, 22, 1);
  Block(2202, 22, 9, 0, 2);
  FirstOutputs(22, 2201);
  NamedPartition(2211, 22, 3, 2);
  Device(41, 22, 2201, 1, 19, "Девятнадцатый");
  Function(4101, 41, 1, 1);
  Situation(5101, 22, 2211, {}, 1, "Пожар", 3, 1);
  Reaction(6101, 5101, 4101, 3, 5);
  try {
    Build(22);
    ADD_FAILURE() << "built";
  } catch (const SettingsRefusal& e) {
    EXPECT_EQ(std::string(e.what()),
              "Раздел 7 файла настроек: устройство оповещения номер 19 зоны оповещения 2 не помещается в запись "
              "(допустимы номера от 1 до 18).");
  }
}

TEST_F(SettingsContentTest, APanelWithoutADisplayUnitOrOfVersionOneGetsNoLaterSections) {
  Panel(22, 22);
  FirstOutputs(22);
  const auto ids = [&] {
    std::vector<int> found;
    for (const Section& s : SplitSections(Build(22))) found.push_back(s.id);
    return found;
  };
  EXPECT_EQ(ids(), (std::vector<int>{1, 2, 255})) << "no display unit";
  Block(2202, 22, 9, 0, 1);
  EXPECT_EQ(ids(), (std::vector<int>{1, 2, 255})) << "version 1";
  // The LCD unit of version -1 is told as the signed byte FF.
  Set("БЛОК", "КОД_БЛОКА", 2202, "ВЕРСИЯ=-1");
  EXPECT_EQ(ids(), (std::vector<int>{1, 2, 255})) << "version -1";
  EXPECT_EQ(SplitSections(Build(22))[0].data, Rec().U8(0xFF).U8(22).Zeros(3).I16(22).I32(22).b);
}

TEST_F(SettingsContentTest, AMissingPanelOrAnImageThatCannotBeBuiltIsRefused) {
  EXPECT_THROW(Build(77), SettingsRefusal);
  Panel(22, 22);  // no outputs 1 to 4: no fixed image
  EXPECT_THROW(Build(22), SettingsRefusal);
}

}  // namespace
}  // namespace vx::image::testing
