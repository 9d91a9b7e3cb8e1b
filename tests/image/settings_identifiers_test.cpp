// The settings file of a site whose data file has lived: the counters of
// devices, partitions, functions, scenarios and reactions stand past a byte
// and past two bytes, as they do once enough records have been made, copied
// and deleted. Every panel's file is built for display units of versions 2
// and 3, its copy's too, and each names the same records across its
// sections as the file of the same panel made while the codes were small;
// a file whose codes fit is byte for byte what it always was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fixtures/index_agreement.h"
#include "image/settings_fixture.h"
#include "library/block_creation.h"
#include "library/copy_panel.h"
#include "library/executive_create.h"
#include "model/codes.h"
#include "model/progress.h"
#include "tree/tree_engine.h"

namespace vx::image::testing {
namespace {

namespace cls = model::cls;

// FNV-1a 64 of a file, in hex.
std::string Digest(const Bytes& bytes) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::uint8_t b : bytes) {
    h ^= b;
    h *= 1099511628211ull;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

// A Меркан (type 10) made as the program makes one: its main block, a
// display unit, a loop block and three relay blocks by "Добавить блок",
// eight executive devices on the relay blocks by "Добавить устройство", two
// reaction zones with their first scenarios, zone links and reactions of
// the devices' functions to the scenarios. With `pastLimits` each counter
// first stands where a data file that has made many records has it: the
// devices' codes run 254, 255, 256, 257 and then 65534 to 65537, the
// partitions', functions', scenarios' and reactions' cross 65535.
class RealSiteSettings : public SettingsDbTest {
 protected:
  // Takes the codes of `table` up to `last`, as records made and deleted
  // do.
  void UseCodesUpTo(const std::string& table, const std::string& key, std::int64_t last) {
    Exec("INSERT INTO " + table + " (" + key + ") VALUES (" + S(last) + ")");
    Exec("DELETE FROM " + table + " WHERE " + key + "=" + S(last));
  }

  std::int32_t MakePanel(int number, bool pastLimits) {
    Exec("INSERT INTO ПРИБОР (КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА, ВЕРСИЯ) VALUES (1, 10, " + S(number) + ", 3)");
    const std::int32_t panel = Long("SELECT Max(КОД_ПРИБОРА) FROM ПРИБОР");
    Name("ПРИБОР", "КОД_ПРИБОРА", panel, "Склад");
    tree::SetCurrentContext(cls::Panel, panel);
    EXPECT_TRUE(library::CreateBlock(8, 1, 0));
    EXPECT_TRUE(library::CreateBlock(library::kDisplayUnit, 0, 0));
    EXPECT_TRUE(library::CreateBlock(library::kLoopBlock, 0, 0));
    std::vector<std::int32_t> relays;
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(library::CreateBlock(library::kRelayBlock, 0, 0));
      relays.push_back(static_cast<std::int32_t>(Long("SELECT Max(КОД_БЛОКА) FROM БЛОК")));
    }
    Exec("UPDATE БЛОК SET ХАРАКТЕРИСТИКА='Этаж 2' WHERE КОД_БЛОКА=" + S(relays[1]));

    // Devices: lines 29-31 and 32, 33-34 and 35-36, 37 to 40.
    struct NewDevice {
      int type, relay;
      const char* name;
    };
    const NewDevice devices[] = {{2, 0, "ШКП 1"},   {5, 0, "Нагреватель"}, {3, 1, "Клапан 1"}, {4, 1, "Клапан 2"},
                                 {5, 2, "Тепло 1"}, {5, 2, "Тепло 2"},     {5, 2, "Тепло 3"},  {5, 2, "Тепло 4"}};
    if (pastLimits) {
      UseCodesUpTo("УСТРОЙСТВО", "КОД_УСТРОЙСТВА", 253);
      UseCodesUpTo("ФУНКЦИЯ", "КОД_ФУНКЦИИ", 65530);
    }
    int made = 0;
    for (const NewDevice& d : devices) {
      if (pastLimits && made == 4) UseCodesUpTo("УСТРОЙСТВО", "КОД_УСТРОЙСТВА", 65533);
      const std::int32_t device = library::CreateAppliance(d.type, relays[static_cast<std::size_t>(d.relay)]);
      EXPECT_GT(device, 0) << d.name;
      Name("УСТРОЙСТВО", "КОД_УСТРОЙСТВА", device, d.name, "НАИМЕНОВАНИЕ");
      ++made;
    }
    // The function states' times as of one moment.
    Exec(
        "UPDATE ФУНКЦИЯ SET ВРЕМЯ_СОСТОЯНИЯ=? WHERE КОД_УСТРОЙСТВА IN (SELECT КОД_УСТРОЙСТВА FROM УСТРОЙСТВО WHERE "
        "КОД_ПРИБОРА=" +
            S(panel) + ")",
        {db::Value::Date(45000.5)});

    // Two reaction zones (partitions of type 3) with their scenarios.
    if (pastLimits) {
      UseCodesUpTo("РАЗДЕЛ", "КОД_РАЗДЕЛА", 65534);
      UseCodesUpTo("СИТУАЦИЯ", "КОД_СИТУАЦИИ", 65534);
      UseCodesUpTo("РЕАКЦИЯ", "КОД_РЕАКЦИИ", 65533);
    }
    std::vector<std::int32_t> zones;
    for (int i = 0; i < 2; ++i) {
      zones.push_back(library::CreateReactionZone(3, panel, 0));
      EXPECT_GT(zones.back(), 0);
    }
    // Zones 1 and 2 in the main block's partition, loop zone 25 in the
    // first reaction zone.
    const auto zone = [&](int n) {
      return Long("SELECT КОД_ЗОНЫ FROM ЗОНА WHERE НОМЕР_ЗОНЫ=" + S(n) + " AND КОД_ПРИБОРА=" + S(panel));
    };
    const std::int64_t security =
        Long("SELECT КОД_РАЗДЕЛА FROM РАЗДЕЛ WHERE КОД_ТИПА_РАЗДЕЛА=1 AND КОД_ПРИБОРА=" + S(panel));
    for (int n : {1, 2}) ZoneLink(static_cast<int>(zone(n)), static_cast<int>(security));
    ZoneLink(static_cast<int>(zone(25)), zones[0]);
    // Each scenario switches functions of the devices: the ШКП's first, and
    // the first function of every device of the third relay block.
    for (std::size_t z = 0; z < zones.size(); ++z) {
      const std::int64_t scenario = Long("SELECT Min(КОД_СИТУАЦИИ) FROM СИТУАЦИЯ WHERE КОД_РАЗДЕЛА=" + S(zones[z]));
      for (db::Recordset f = db().OpenRecordset(
               "SELECT Min(КОД_ФУНКЦИИ) FROM ФУНКЦИЯ INNER JOIN УСТРОЙСТВО ON "
               "ФУНКЦИЯ.КОД_УСТРОЙСТВА=УСТРОЙСТВО.КОД_УСТРОЙСТВА WHERE УСТРОЙСТВО.КОД_ПРИБОРА=" +
               S(panel) + " AND (УСТРОЙСТВО.КОД_ТИПА_УСТРОЙСТВА=2 OR УСТРОЙСТВО.КОД_БЛОКА=" + S(relays[2]) +
               ") GROUP BY ФУНКЦИЯ.КОД_УСТРОЙСТВА ORDER BY 1");
           !f.Eof(); f.MoveNext())
        Exec("INSERT INTO РЕАКЦИЯ (КОД_СИТУАЦИИ, КОД_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ, ЗАДЕРЖКА) VALUES (" + S(scenario) +
             ", " + S(f[0].ToInt64()) + ", 3, " + S(10 * static_cast<std::int64_t>(z + 1)) + ")");
    }
    return panel;
  }

  // The panel's file for a display unit of `version`.
  Bytes FileFor(std::int32_t panel, int version) {
    Exec("UPDATE БЛОК SET ВЕРСИЯ=" + S(version) + " WHERE КОД_ТБ=9 AND КОД_ПРИБОРА=" + S(panel));
    return Build(panel);
  }
  // The value of a query of one panel's records (its code in place of #).
  std::int64_t OfPanel(std::string sql, std::int32_t panel) {
    sql.replace(sql.find('#'), 1, S(panel));
    return Long(sql);
  }
  // Each line of a device (section 22) names the section-23 record of the
  // device that holds the line's output in the data file.
  void ExpectLinesNameTheirDevices(std::int32_t panel, const FileReading& file) {
    int lines = 0;
    for (const Section& s : file.sections()) {
      if (s.id != 22 || s.data.at(38) == 0) continue;
      ++lines;
      const Bytes* device = file.Find(23, s.data.at(38));
      ASSERT_NE(device, nullptr) << "line " << U16At(s.data, 0);
      EXPECT_EQ(+device->at(3), Long("SELECT Max(УСТРОЙСТВО.НОМЕР_УСТРОЙСТВА) FROM ВЫХОД INNER JOIN УСТРОЙСТВО ON "
                                     "ВЫХОД.КОД_УСТРОЙСТВА=УСТРОЙСТВО.КОД_УСТРОЙСТВА WHERE ВЫХОД.НОМЕР_ВЫХОДА=" +
                                     S(s.data.at(3)) + " AND ВЫХОД.КОД_ПРИБОРА=" + S(panel)))
          << "line " << U16At(s.data, 0) << " (output " << +s.data.at(3) << ")";
    }
    // Twelve outputs held, each of two output types, each written twice
    // (line types 4 and 5).
    EXPECT_EQ(lines, 12 * 2 * 2);
  }
};

TEST_F(RealSiteSettings, CodesPastAByteAndPastTwoBytesNameTheSameRecordsAsSmallOnes) {
  const std::int32_t small = MakePanel(1, false);
  const std::int32_t large = MakePanel(2, true);
  const std::int32_t copy = library::CopyPanel(large, model::NoProgress());
  ASSERT_GT(copy, 0);
  const std::string devices = "SELECT Max(КОД_УСТРОЙСТВА) FROM УСТРОЙСТВО WHERE КОД_ПРИБОРА=#";
  ASSERT_EQ(OfPanel(devices, small), 8);
  ASSERT_EQ(Long("SELECT Min(КОД_УСТРОЙСТВА) FROM УСТРОЙСТВО WHERE КОД_ПРИБОРА=" + S(large)), 254);
  ASSERT_EQ(OfPanel(devices, large), 65537);
  for (const char* kind :
       {"SELECT Max(КОД_РАЗДЕЛА) FROM РАЗДЕЛ WHERE КОД_ПРИБОРА=#",
        "SELECT Max(КОД_СИТУАЦИИ) FROM СИТУАЦИЯ WHERE КОД_ПРИБОРА=#",
        "SELECT Max(КОД_ФУНКЦИИ) FROM ФУНКЦИЯ WHERE КОД_УСТРОЙСТВА IN (SELECT КОД_УСТРОЙСТВА FROM УСТРОЙСТВО WHERE "
        "КОД_ПРИБОРА=#)",
        "SELECT Max(КОД_РЕАКЦИИ) FROM РЕАКЦИЯ WHERE КОД_СИТУАЦИИ IN (SELECT КОД_СИТУАЦИИ FROM СИТУАЦИЯ WHERE "
        "КОД_ПРИБОРА=#)"}) {
    SCOPED_TRACE(kind);
    EXPECT_LE(OfPanel(kind, small), 65535);
    EXPECT_GT(OfPanel(kind, large), 65535);
    EXPECT_GT(OfPanel(kind, copy), 65535);
  }

  for (int version : {2, 3}) {
    SCOPED_TRACE("a display unit of version " + std::to_string(version));
    const Bytes smallFile = FileFor(small, version);
    FileReading expected(smallFile);
    const std::vector<std::string> shape = expected.Shape();
    for (const std::int32_t panel : {large, copy}) {
      SCOPED_TRACE(panel == copy ? "the copy" : "the panel of large codes");
      Bytes file;
      try {
        file = FileFor(panel, version);
      } catch (const SettingsRefusal& refusal) {
        ADD_FAILURE() << "refused: " << refusal.what();
        continue;
      }
      FileReading reading(file);
      EXPECT_EQ(reading.Ids(), expected.Ids());
      ExpectSameRecords(reading.Shape(), shape);
      if (version == 3) ExpectLinesNameTheirDevices(panel, reading);
      // The fixed image too, but for its keys' check byte (none here).
      EXPECT_EQ(reading.sections().at(1).data, expected.sections().at(1).data);
    }
    if (version == 3) ExpectLinesNameTheirDevices(small, expected);
  }
}

// Recorded from the builder before it gave records identifiers of the file:
// the files of the panel whose codes all fit (the shipped vocabulary of
// device types in sections 11 to 17 and 29).
TEST_F(RealSiteSettings, AFileWhoseCodesFitIsWhatItAlwaysWas) {
  const std::int32_t panel = MakePanel(1, false);
  struct Golden {
    int version;
    std::size_t size;
    const char* fnv;
  };
  for (const Golden& g : {Golden{0, 3059, "9fb11b3e7f025886"}, Golden{2, 3524, "b903be146ae8d356"},
                          Golden{3, 15557, "7c44b366e925363a"}}) {
    const Bytes file = FileFor(panel, g.version);
    EXPECT_EQ(file.size(), g.size) << "version " << g.version;
    EXPECT_EQ(Digest(file), g.fnv) << "version " << g.version;
  }
}

// The copy of a panel with a device whose card says "Не выводить
// сообщение…" gives the source's file.
TEST_F(RealSiteSettings, ACopysFileKeepsTheDevicesIgnorSetting) {
  const std::int32_t panel = MakePanel(1, false);
  Exec("UPDATE УСТРОЙСТВО SET Ignor=1 WHERE НАИМЕНОВАНИЕ IN ('Клапан 2', 'ШКП 1') AND КОД_ПРИБОРА=" + S(panel));
  const std::int32_t copy = library::CopyPanel(panel, model::NoProgress());
  ASSERT_GT(copy, 0);
  EXPECT_EQ(Long("SELECT Count(*) FROM УСТРОЙСТВО WHERE Ignor=1 AND КОД_ПРИБОРА=" + S(copy)), 2);
  const Bytes source = FileFor(panel, 3), copied = FileFor(copy, 3);
  ExpectSameRecords(FileReading(copied).Shape(), FileReading(source).Shape());
  // The copy's codes fit too: but for the header, the function times and
  // the records' codes, the very bytes.
  std::vector<Section> a = SplitSections(source), b = SplitSections(copied);
  ASSERT_EQ(a.size(), b.size());
  int devices = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].id == 23) {
      ++devices;
      EXPECT_EQ(+b[i].data.at(42), +a[i].data.at(42)) << "device " << BytesOf(a[i].data, 15, 40);
    }
  EXPECT_EQ(devices, 8);
  // The copy's devices stand on its blocks, their functions on them.
  EXPECT_EQ(Long("SELECT Count(*) FROM УСТРОЙСТВО WHERE КОД_ПРИБОРА=" + S(copy) +
                 " AND КОД_БЛОКА NOT IN (SELECT КОД_БЛОКА FROM БЛОК WHERE КОД_ПРИБОРА=" + S(copy) + ")"),
            0);
  EXPECT_EQ(Long("SELECT Count(*) FROM ФУНКЦИЯ WHERE КОД_УСТРОЙСТВА NOT IN (SELECT КОД_УСТРОЙСТВА FROM УСТРОЙСТВО)"),
            0);
  EXPECT_EQ(Long("SELECT Count(*) FROM ФУНКЦИЯ WHERE КОД_УСТРОЙСТВА IN (SELECT КОД_УСТРОЙСТВА FROM УСТРОЙСТВО WHERE "
                 "КОД_ПРИБОРА=" +
                 S(copy) + ")"),
            Long("SELECT Count(*) FROM ФУНКЦИЯ WHERE КОД_УСТРОЙСТВА IN (SELECT КОД_УСТРОЙСТВА FROM УСТРОЙСТВО WHERE "
                 "КОД_ПРИБОРА=" +
                 S(panel) + ")"));
  const db::Database data = db::Database::Open(core::Shared().IntegrityPath, false, true, fixtures::ShippedConnect());
  EXPECT_EQ(fixtures::IntegrityCheck(data), "ok");
}

// "Добавить блок" on a Меркан with 56 blocks makes relay block 57 with the
// lines the panel's line table holds (249 and 250), and the panel's image
// and settings file are built.
TEST_F(RealSiteSettings, RelayBlock57HoldsOnlyLinesOfTheTable) {
  Exec("INSERT INTO ПРИБОР (КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА, ВЕРСИЯ) VALUES (1, 10, 1, 3)");
  const std::int32_t panel = Long("SELECT Max(КОД_ПРИБОРА) FROM ПРИБОР");
  tree::SetCurrentContext(cls::Panel, panel);
  ASSERT_TRUE(library::CreateBlock(8, 1, 0));
  ASSERT_TRUE(library::CreateBlock(library::kDisplayUnit, 0, 0));
  for (int n = 1; n <= 56; ++n)
    ASSERT_TRUE(library::CreateBlock(n % 2 ? library::kLoopBlock : library::kRelayBlock, 0, 0)) << n;
  ASSERT_TRUE(library::CreateBlock(library::kRelayBlock, 0, 0));
  const std::int32_t block = Long("SELECT Max(КОД_БЛОКА) FROM БЛОК");
  EXPECT_EQ(Long("SELECT НОМЕР_БЛОКА FROM БЛОК WHERE КОД_БЛОКА=" + S(block)), 57);
  EXPECT_EQ(Long("SELECT Max(НОМЕР_ВЫХОДА) FROM ВЫХОД WHERE КОД_ПРИБОРА=" + S(panel)), 250)
      << "the line table ends at 250";
  EXPECT_EQ(Long("SELECT Count(*) FROM ВЫХОД WHERE КОД_БЛОКА=" + S(block)), 4) << "249 and 250, of two types";
  const library::PanelImageResult image = BuildFixedPanelImage(panel);
  EXPECT_TRUE(image.ok()) << image.error;
  for (int version : {2, 3}) EXPECT_NO_THROW(FileFor(panel, version)) << version;
}

}  // namespace
}  // namespace vx::image::testing
