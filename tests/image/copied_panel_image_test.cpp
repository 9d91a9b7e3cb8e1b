// A copied panel programs as its source did, whatever becomes of the source:
// the copy's relays start from the copy's own partitions.
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <filesystem>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/relay_starts.h"
#include "fixtures/configuration.h"
#include "fixtures/every_panel.h"
#include "fixtures/index_agreement.h"
#include "image/image_fixture.h"
#include "image/settings_file.h"
#include "image/settings_fixture.h"
#include "library/block_creation.h"
#include "library/copy_panel.h"
#include "library/panel_regime.h"
#include "library/part_deletes.h"
#include "library/tree_changes.h"
#include "model/progress.h"
#include "model/schedule_layout.h"
#include "tree/tree_engine.h"

namespace vx::image {
namespace {

class CopiedPanelImage : public testing::ImageDbTest {
 public:
  // Panel 10 (type 10): its central block 1 with partitions 1 (number 3)
  // and 2 (number 7) and outputs 1..4; on its relay block 2 relay 25 starts
  // from partition 2 and relay 26 from partition 30 of panel 20.
  void SetUp() override {
    ImageDbTest::SetUp();
    Panel(10, 10, 2);
    Panel(20, 10, 2);
    Exec("INSERT INTO БЛОК (КОД_БЛОКА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА) VALUES (1, 1, 10, 8, 1)");
    Exec("INSERT INTO БЛОК (КОД_БЛОКА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА) VALUES (2, 1, 10, 12, 2)");
    Partition(1, 10, 3);
    Partition(2, 10, 7);
    Partition(30, 20, 5);
    for (int k = 1; k <= 4; ++k) Output(100 + k, 10, k, 1, 0);
    Output(200, 10, 25, 9, 0, {{523, 2}, {522, 2}});
    Output(201, 10, 26, 9, 0, {{523, 0}, {522, 30}});
    Exec("UPDATE РАЗДЕЛ SET КОД_БЛОКА=1 WHERE КОД_ПРИБОРА=10");
    Exec("UPDATE ВЫХОД SET КОД_БЛОКА=1 WHERE КОД_ВЫХОДА<200");
    Exec("UPDATE ВЫХОД SET КОД_БЛОКА=2 WHERE КОД_ВЫХОДА>=200");
  }
};

TEST_F(CopiedPanelImage, TheCopysRelaysStartFromItsOwnPartitionsOnceTheSourceIsGone) {
  const auto source = BuildFixedPanelImage(10);
  ASSERT_TRUE(source.ok()) << source.error;
  ASSERT_EQ(+source.bytes[65], 7 + 128) << "relay 25: partition 7, logic 2";
  ASSERT_EQ(+source.bytes[67], 5) << "relay 26: partition 5 of the other panel";

  const std::int32_t copy = library::CopyPanel(10, model::NoProgress());
  ASSERT_GT(copy, 20);
  for (const char* table : {"ВЫХОД", "РАЗДЕЛ", "БЛОК", "ПРИБОР"})
    Exec(std::string("DELETE FROM ") + table + " WHERE КОД_ПРИБОРА=10");

  const auto copied = BuildFixedPanelImage(copy);
  ASSERT_TRUE(copied.ok()) << copied.error;
  std::vector<std::uint8_t> expected = source.bytes;
  expected[67] = 0;  // a partition of another panel has no copy: none
  expected[527] = copied.bytes[527];
  EXPECT_EQ(copied.bytes, expected);
  EXPECT_EQ(+copied.bytes[65], 7 + 128);
  // The copy names its own partition 7 (not the source's, now gone).
  EXPECT_EQ(One("SELECT Count(*) FROM РАЗДЕЛ WHERE НОМЕР_РАЗДЕЛА=7 AND КОД_ПРИБОРА=" + std::to_string(copy)).ToLong(),
            1);
  // It was never programmed: marked changed, as a new panel is.
  EXPECT_EQ(One("SELECT ЗАПИСЬ FROM ПРИБОР WHERE КОД_ПРИБОРА=" + std::to_string(copy)).ToLong(), 1);
}

// A copy made by an earlier version of the program: its relays still start
// from the partitions the source's relays start from. Pointed at the copy's
// own partitions of the same type and number, by the start-up's check or by
// the delete of the source's partition, the copy's image is what it was
// while the source stood (but for a relay whose partition the copy lacks,
// which starts from none), and stays so when the source's partition is
// renumbered or the source goes.
class EarlierCopy : public CopiedPanelImage {
 public:
  void SetUp() override {
    CopiedPanelImage::SetUp();
    copy_ = library::CopyPanel(10, model::NoProgress());
    field_ = *model::FindParametrField(db(), model::kRelayStartPartition);
    StartFrom(25, 2);
    StartFrom(26, 30);
    const auto built = BuildFixedPanelImage(copy_);
    ASSERT_TRUE(built.ok()) << built.error;
    before_ = built.bytes;
    ASSERT_EQ(+before_[65], 7 + 128) << "relay 25: the source's partition 7";
    ASSERT_EQ(+before_[67], 5) << "relay 26: partition 5 of panel 20";
  }
  void StartFrom(int relay, int partition) {
    const std::string where =
        " WHERE НОМЕР_ВЫХОДА=" + std::to_string(relay) + " AND КОД_ПРИБОРА=" + std::to_string(copy_);
    model::Image image = One("SELECT ДАННЫЕ FROM ВЫХОД" + where).AsBytes();
    model::WriteParametrValue(image, field_.offset, field_.typeValue, field_.sizeValue, partition);
    Exec("UPDATE ВЫХОД SET ДАННЫЕ=?" + where, {db::Value(image)});
  }
  long StartOf(int relay) {
    const model::Image image = One("SELECT ДАННЫЕ FROM ВЫХОД WHERE НОМЕР_ВЫХОДА=" + std::to_string(relay) +
                                   " AND КОД_ПРИБОРА=" + std::to_string(copy_))
                                   .AsBytes();
    return model::ReadParametrValue(image, field_.offset, field_.typeValue, field_.sizeValue)->ToLong();
  }
  // The copy's image as it was while the source stood, but for relay 26,
  // whose partition 5 the copy lacks: byte B of its line then keeps what a
  // zone of the line put there (none: 0).
  void ExpectImageKept() {
    const auto now = BuildFixedPanelImage(copy_);
    ASSERT_TRUE(now.ok()) << now.error;
    std::vector<std::uint8_t> expected = before_;
    expected[67] = 0;
    expected[527] = now.bytes[527];
    EXPECT_EQ(now.bytes, expected);
  }
  std::int32_t OwnPartition7() {
    return One("SELECT КОД_РАЗДЕЛА FROM РАЗДЕЛ WHERE НОМЕР_РАЗДЕЛА=7 AND КОД_ПРИБОРА=" + std::to_string(copy_))
        .ToLong();
  }

  std::int32_t copy_ = 0;
  model::ParametrField field_;
  std::vector<std::uint8_t> before_;
};

TEST_F(EarlierCopy, TheStartUpsCheckKeepsItsImageWhateverBecomesOfTheSource) {
  {
    db::Database data = db::Database::Open(core::Shared().IntegrityPath, false, false, fixtures::ShippedConnect());
    // The copy's two relays, and the source's relay 26 (panel 10 has no
    // partition numbered 5 either).
    EXPECT_EQ(core::PointRelaysAtOwnPartitionsOnce(db(), data).changed, 3);
  }
  EXPECT_EQ(StartOf(25), OwnPartition7());
  EXPECT_EQ(StartOf(26), 0);
  ExpectImageKept();
  Exec("UPDATE РАЗДЕЛ SET НОМЕР_РАЗДЕЛА=9 WHERE КОД_РАЗДЕЛА=2");
  ExpectImageKept();
  for (const char* table : {"ВЫХОД", "РАЗДЕЛ", "БЛОК", "ПРИБОР"})
    Exec(std::string("DELETE FROM ") + table + " WHERE КОД_ПРИБОРА=10");
  ExpectImageKept();
}

TEST_F(EarlierCopy, TheDeleteOfTheSourcesPartitionKeepsItsImage) {
  db().BeginTrans();
  library::ReleasePartitions("?", db::Value(2));
  Exec("DELETE FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=2");
  db().CommitTrans();
  EXPECT_EQ(StartOf(25), OwnPartition7());
  EXPECT_EQ(StartOf(26), 30) << "a partition that stays is left to the start-up's check";
  const auto now = BuildFixedPanelImage(copy_);
  ASSERT_TRUE(now.ok()) << now.error;
  std::vector<std::uint8_t> expected = before_;
  expected[527] = now.bytes[527];
  EXPECT_EQ(now.bytes, expected);
}

// A configured data file with a panel of every type (fixtures/every_panel.h)
// and a front end linked to it.
//
// The Меркан-Л in mode 3 (panel 2: central block 2 with partitions 1 and
// 2, display unit 3, loop block 4 numbered 2, relay block 5 with the ШКП)
// holds besides what a copy must carry whole:
//  - reaction zones 1 and 2 on the central block (2 hidden, УДАЛЕН), each
//    with a scenario whose reaction runs a function of the ШКП;
//  - the loop block's zones 30 and 32, in no partition, fire zones tied to
//    reaction zone 1; its zones 29 and 31, in the central block's partition
//    2, tied to reaction zones 1 and 2; the central block's fire zone 1
//    tied to reaction zone 1;
//  - a hidden second central block and a hidden security partition 3;
//  - relay 35 starting from partition 1 of panel 3 (as an earlier version
//    copied relays; the start-up's check points it at the panel's own
//    partition 1, whose number the image carries all the same).
class CopiesOfEveryPanel : public ::testing::Test {
 protected:
  static constexpr std::int32_t kRichPanel = 2;

  void SetUp() override {
    core::Shared().Reset();
    const std::string folder = fixtures::ProcessFolder();
    const std::string data = folder + "/copies-Integrity.qdx", front = folder + "/copies-LocalBase.qdx";
    fixtures::RemoveDatabaseFiles(data);
    fixtures::MakeConfiguredDataFile(data, 210);
    {
      // The ШКП gets a code a line of the settings file can name (one byte).
      db::Database file = db::Database::Open(data, true, false, fixtures::ShippedConnect());
      file.Execute(
          "INSERT INTO УСТРОЙСТВО (КОД_УСТРОЙСТВА, КОД_БЛОКА, НАИМЕНОВАНИЕ, НОМЕР_УСТРОЙСТВА, КОД_ТИПА_УСТРОЙСТВА, "
          "КОД_ПРИБОРА, УПРАВЛЕНИЕ, ТАЙМАУТ, Ignor) SELECT 9, КОД_БЛОКА, НАИМЕНОВАНИЕ, НОМЕР_УСТРОЙСТВА, "
          "КОД_ТИПА_УСТРОЙСТВА, КОД_ПРИБОРА, УПРАВЛЕНИЕ, ТАЙМАУТ, Ignor FROM УСТРОЙСТВО WHERE КОД_УСТРОЙСТВА=1000");
      file.Execute("UPDATE ФУНКЦИЯ SET КОД_УСТРОЙСТВА=9 WHERE КОД_УСТРОЙСТВА=1000");
      file.Execute("UPDATE ВЫХОД SET КОД_УСТРОЙСТВА=9 WHERE КОД_УСТРОЙСТВА=1000");
      file.Execute("DELETE FROM УСТРОЙСТВО WHERE КОД_УСТРОЙСТВА=1000");
      file.Execute("UPDATE sqlite_sequence SET seq=9 WHERE name='УСТРОЙСТВО'");
      file.Close();
    }
    fixtures::CopyShipped("LocalBase.qdx", front);
    core::Shared().LocalBase = db::Database::Open(front, false, false, fixtures::ShippedConnect());
    fixtures::LinkDataTables(db(), data);
    core::Shared().IntegrityPath = data;
    dumps_ = folder + "/copies-dumps";
    std::filesystem::create_directories(dumps_);
    library::SetImageDumpFolder(dumps_);
    tree::InstallContextServices();
    InstallPanelImageBuilder();

    fixtures::AddEveryPanelType();
    db().BeginTrans();
    Enrich();
    db().CommitTrans();
  }
  void TearDown() override {
    library::SetPanelImageBuilder({});
    library::SetImageDumpFolder({});
    core::Shared().LocalBase.Close();
    core::Shared().Reset();
  }
  db::Database& db() { return core::Shared().LocalBase; }
  std::int32_t Long(const std::string& sql, const std::vector<db::Value>& params = {}) {
    return db().FirstLong(sql, params);
  }

  // What panel 2 holds beyond the others (see the class comment).
  void Enrich() {
    const db::Value site = db::Value(Long("SELECT КОД_ОБЪЕКТА FROM ПРИБОР WHERE КОД_ПРИБОРА=?", {kRichPanel}));
    const std::int32_t central = Long("SELECT КОД_БЛОКА FROM БЛОК WHERE КОД_ТБ=8 AND КОД_ПРИБОРА=?", {kRichPanel});
    const std::int32_t loop = Long("SELECT КОД_БЛОКА FROM БЛОК WHERE КОД_ТБ=10 AND КОД_ПРИБОРА=?", {kRichPanel});
    ASSERT_NE(central, 0);
    ASSERT_NE(loop, 0);
    db().Execute(
        "INSERT INTO БЛОК (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА, ХАРАКТЕРИСТИКА, УДАЛЕН) VALUES (?, ?, 8, 0, "
        "'Старый ЦБ', True)",
        {site, kRichPanel});
    const auto partition = [&](int type, int number, const char* name, bool hidden) {
      db().Execute(
          "INSERT INTO РАЗДЕЛ (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА, НАИМЕНОВАНИЕ, "
          "УДАЛЕН) VALUES (?, ?, ?, ?, ?, ?, ?)",
          {site, kRichPanel, central, type, number, name, db::Value(hidden)});
      return Long("SELECT Max(КОД_РАЗДЕЛА) FROM РАЗДЕЛ");
    };
    const std::int32_t rz1 = partition(3, 1, "Пожаротушение", false);
    const std::int32_t rz2 = partition(3, 2, "Старая зона", true);
    partition(1, 3, "Архив", true);
    // A scenario of each reaction zone running a function of the ШКП.
    const std::int32_t function = Long(
        "SELECT Min(КОД_ФУНКЦИИ) FROM ФУНКЦИЯ WHERE КОД_УСТРОЙСТВА IN (SELECT КОД_УСТРОЙСТВА FROM УСТРОЙСТВО WHERE "
        "КОД_ПРИБОРА=?)",
        {kRichPanel});
    ASSERT_NE(function, 0);
    int number = 0;
    for (const std::int32_t rz : {rz1, rz2}) {
      db().Execute(
          "INSERT INTO СИТУАЦИЯ (КОД_РАЗДЕЛА, КОД_СОБЫТИЯ, НОМЕР_СИТУАЦИИ, НАИМЕНОВАНИЕ, КОД_ПРИБОРА, "
          "КОД_ТИПА_РАЗДЕЛА, УПРАВЛЕНИЕ) VALUES (?, 33, ?, 'ПОЖАР', ?, 3, 1)",
          {rz, ++number, kRichPanel});
      db().Execute(
          "INSERT INTO РЕАКЦИЯ (КОД_СИТУАЦИИ, КОД_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ, ЗАДЕРЖКА) VALUES ((SELECT "
          "Max(КОД_СИТУАЦИИ) FROM СИТУАЦИЯ), ?, 5, ?)",
          {function, 10 * number});
    }
    // The ties of zones to the reaction zones.
    const auto zone = [&](int number) {
      return Long("SELECT КОД_ЗОНЫ FROM ЗОНА WHERE НОМЕР_ЗОНЫ=? AND КОД_ПРИБОРА=?", {number, kRichPanel});
    };
    db().Execute(
        "UPDATE ЗОНА SET КОД_ТЗ=2, КРУГЛОСУТОЧНАЯ=True WHERE КОД_БЛОКА=? AND (КОД_РАЗДЕЛА=0 OR КОД_РАЗДЕЛА IS NULL)",
        {loop});
    ASSERT_EQ(
        Long("SELECT Count(*) FROM ЗОНА WHERE КОД_БЛОКА=? AND КОД_БЛОКА<>0 AND КОД_ТЗ=2 AND КОД_РАЗДЕЛА=0", {loop}), 2)
        << "zones 30 and 32 in no partition";
    ASSERT_EQ(Long("SELECT Count(*) FROM ЗОНА Z INNER JOIN РАЗДЕЛ R ON Z.КОД_РАЗДЕЛА=R.КОД_РАЗДЕЛА WHERE "
                   "Z.КОД_БЛОКА=? AND R.КОД_БЛОКА=?",
                   {loop, central}),
              2)
        << "zones 29 and 31 in a partition of the central block";
    for (const auto& [number, rz] :
         std::vector<std::pair<int, std::int32_t>>{{30, rz1}, {32, rz1}, {29, rz1}, {31, rz2}, {1, rz1}}) {
      ASSERT_NE(zone(number), 0) << number;
      db().Execute("INSERT INTO [Р-З] (КОД_ЗОНЫ, КОД_РАЗДЕЛА) VALUES (?, ?)", {zone(number), rz});
    }
    // Relay 35 starts from panel 3's partition 1.
    const auto field = model::FindParametrField(db(), model::kRelayStartPartition);
    ASSERT_TRUE(field.has_value());
    const std::int32_t foreign =
        Long("SELECT КОД_РАЗДЕЛА FROM РАЗДЕЛ WHERE КОД_ТИПА_РАЗДЕЛА=1 AND НОМЕР_РАЗДЕЛА=1 AND КОД_ПРИБОРА=3");
    ASSERT_NE(foreign, 0);
    const std::string relay = " FROM ВЫХОД WHERE КОД_ТИПА_ВЫХОДА=9 AND НОМЕР_ВЫХОДА=35 AND КОД_ПРИБОРА=?";
    db::Recordset r = db().OpenRecordset("SELECT КОД_ВЫХОДА, ДАННЫЕ" + relay, {kRichPanel});
    ASSERT_FALSE(r.Eof());
    model::Image image = r[1].AsBytes();
    model::WriteParametrValue(image, field->offset, field->typeValue, field->sizeValue, foreign);
    db().Execute("UPDATE ВЫХОД SET ДАННЫЕ=? WHERE КОД_ВЫХОДА=?", {db::Value(image), r[0]});
  }

  // Every image command of a panel type but the single key's (46), by its
  // ExportCommand row.
  std::vector<std::int32_t> Commands(int type) {
    std::vector<std::int32_t> out;
    for (db::Recordset c = db().OpenRecordset(
             "SELECT CommandID FROM ExportCommand WHERE CommandID<>46 AND ArrayID=(SELECT ArrayID FROM ТИП_ПРИБОРА "
             "WHERE КОД_ТП=?) ORDER BY CommandID",
             {type});
         !c.Eof(); c.MoveNext())
      out.push_back(c[0].ToLong());
    return out;
  }

  // Where a copy's image differs from its source's by design, the copy
  // having no keys: the key table and the check byte over it (bytes 143 on
  // of the configuration images of types 8, 9 and 13 to 16, 527 on of the
  // fixed image of type 10).
  static std::size_t KeyBytesFrom(std::int32_t command) {
    switch (command) {
      case 3:
      case 6: return 143;
      case 4: return 527;
      default: return std::numeric_limits<std::size_t>::max();
    }
  }

  // What a record code of the settings file names, told by what the row
  // holds (a copy's rows have codes of their own). The codes here are
  // below 65536, so the low 16 bits the file keeps are the code.
  std::string Named(const std::string& sql, std::int64_t code) {
    if (code == 0) return "-";
    db::Recordset rs = db().OpenRecordset(sql, {db::Value(static_cast<long long>(code))});
    if (rs.Eof()) return "?";
    std::string out;
    for (int i = 0; i < rs.FieldCount(); ++i) out += (i ? "/" : "") + rs[i].ToText();
    return out;
  }
  std::string PartitionName(std::int64_t code) {
    return "раздел " + Named(
                           "SELECT R.КОД_ТИПА_РАЗДЕЛА, R.НОМЕР_РАЗДЕЛА, R.НАИМЕНОВАНИЕ, R.УДАЛЕН, B.КОД_ТБ, "
                           "B.НОМЕР_БЛОКА, B.УДАЛЕН FROM РАЗДЕЛ R LEFT JOIN БЛОК B ON R.КОД_БЛОКА=B.КОД_БЛОКА WHERE "
                           "R.КОД_РАЗДЕЛА=?",
                           code);
  }
  std::string DeviceName(std::int64_t code) {
    return "устройство " + Named(
                               "SELECT D.НОМЕР_УСТРОЙСТВА, D.КОД_ТИПА_УСТРОЙСТВА, B.КОД_ТБ, B.НОМЕР_БЛОКА FROM "
                               "УСТРОЙСТВО D LEFT JOIN БЛОК B ON D.КОД_БЛОКА=B.КОД_БЛОКА WHERE D.КОД_УСТРОЙСТВА=?",
                               code);
  }
  std::string FunctionName(std::int64_t code) {
    const std::int64_t device = Long("SELECT Nz(Max(КОД_УСТРОЙСТВА),0) FROM ФУНКЦИЯ WHERE КОД_ФУНКЦИИ=?",
                                     {db::Value(static_cast<long long>(code))});
    return "функция " + Named("SELECT КОД_ТИПА_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ FROM ФУНКЦИЯ WHERE КОД_ФУНКЦИИ=?", code) +
           " " + DeviceName(device);
  }
  std::string SituationName(std::int64_t code) {
    const std::int64_t partition = Long("SELECT Nz(Max(КОД_РАЗДЕЛА),0) FROM СИТУАЦИЯ WHERE КОД_СИТУАЦИИ=?",
                                        {db::Value(static_cast<long long>(code))});
    return "сценарий " +
           Named("SELECT НОМЕР_СИТУАЦИИ, КОД_СОБЫТИЯ, НАИМЕНОВАНИЕ FROM СИТУАЦИЯ WHERE КОД_СИТУАЦИИ=?", code) + " " +
           PartitionName(partition);
  }
  std::string ReactionName(std::int64_t code) {
    const db::Value c(static_cast<long long>(code));
    return "реакция " + Named("SELECT КОД_ТИПА_СОСТОЯНИЯ, ЗАДЕРЖКА FROM РЕАКЦИЯ WHERE КОД_РЕАКЦИИ=?", code) + " " +
           SituationName(Long("SELECT Nz(Max(КОД_СИТУАЦИИ),0) FROM РЕАКЦИЯ WHERE КОД_РЕАКЦИИ=?", {c})) + " " +
           FunctionName(Long("SELECT Nz(Max(КОД_ФУНКЦИИ),0) FROM РЕАКЦИЯ WHERE КОД_РЕАКЦИИ=?", {c}));
  }

  // A settings file with each record's codes replaced by what they name,
  // and the fields a copy fills by design left out: the header's panel
  // number and code, a function's state time (the time of the copy). The
  // records of a section are sorted: a copy makes its rows in an order of
  // its own, and where the file orders its records by code the order
  // differs with the codes.
  struct SettingsShape {
    std::vector<int> ids;
    std::vector<std::string> records;
    std::string refusal;
    bool operator==(const SettingsShape&) const = default;
  };
  SettingsShape Shape(const std::vector<std::uint8_t>& file) {
    enum Kind { Partition, Device, DeviceByte, Function, Situation, Reaction, Left };
    struct Field {
      std::size_t at, width;
      Kind kind;
    };
    static const std::map<int, std::vector<Field>> kFields = {
        {1, {{5, 6, Left}}},
        {22, {{38, 1, DeviceByte}}},
        {23, {{0, 2, Device}}},
        {24, {{0, 2, Partition}}},
        {25, {{0, 2, Function}, {2, 2, Device}, {8, 8, Left}}},
        {26, {{0, 2, Partition}}},
        {27, {{0, 2, Reaction}, {2, 2, Situation}, {4, 2, Function}}},
        {28, {{0, 2, Partition}, {3, 2, Situation}}},
    };
    SettingsShape shape;
    for (const testing::Section& s : testing::SplitSections(file)) {
      shape.ids.push_back(s.id);
      std::string record = std::to_string(s.id) + ":";
      const auto fields = kFields.find(s.id);
      for (std::size_t i = 0; i < s.data.size();) {
        const Field* field = nullptr;
        if (fields != kFields.end())
          for (const Field& f : fields->second)
            if (f.at == i && f.at + f.width <= s.data.size()) field = &f;
        if (!field) {
          record += " " + std::to_string(s.data[i]);
          ++i;
          continue;
        }
        std::int64_t code = 0;
        for (std::size_t k = 0; k < field->width; ++k) code |= static_cast<std::int64_t>(s.data[i + k]) << (8 * k);
        switch (field->kind) {
          case Partition: record += " [" + PartitionName(code) + "]"; break;
          case Device:
          case DeviceByte: record += " [" + DeviceName(code) + "]"; break;
          case Function: record += " [" + FunctionName(code) + "]"; break;
          case Situation: record += " [" + SituationName(code) + "]"; break;
          case Reaction: record += " [" + ReactionName(code) + "]"; break;
          case Left: record += " […]"; break;
        }
        i += field->width;
      }
      shape.records.push_back(record);
    }
    std::sort(shape.records.begin(), shape.records.end());
    return shape;
  }

  // What a panel gives as it stands (or without its keys, or once one of
  // its blocks is deleted as the block's delete deletes it): every image
  // command, and the settings file for each version of a display unit
  // (with none, as it is). Nothing of it is kept.
  struct PanelOutput {
    std::map<std::int32_t, library::PanelImageResult> images;
    std::map<int, SettingsShape> settings;
  };
  PanelOutput WhatItGives(std::int32_t panel, const std::vector<std::int32_t>& commands, bool withoutKeys,
                          std::int32_t deletedBlock = 0) {
    PanelOutput out;
    db().BeginTrans();
    if (withoutKeys) {
      db().Execute("DELETE FROM [Р-К] WHERE КОД_КЛЮЧА IN (SELECT КОД_КЛЮЧА FROM КЛЮЧИ WHERE КОД_ПРИБОРА=?)", {panel});
      db().Execute("DELETE FROM КЛЮЧИ WHERE КОД_ПРИБОРА=?", {panel});
    }
    if (deletedBlock != 0) {
      library::TreeChanges changes;
      library::DeleteBlockParts(deletedBlock, changes);
      db().Execute("DELETE FROM БЛОК WHERE КОД_БЛОКА=?", {deletedBlock});
    }
    for (std::int32_t c : commands) out.images[c] = BuildImage(c, {panel, 0});
    const bool unit = Long("SELECT Count(*) FROM БЛОК WHERE КОД_ТБ=9 AND КОД_ПРИБОРА=?", {panel}) > 0;
    for (int version : unit ? std::vector<int>{2, 3} : std::vector<int>{0}) {
      if (unit) db().Execute("UPDATE БЛОК SET ВЕРСИЯ=? WHERE КОД_ТБ=9 AND КОД_ПРИБОРА=?", {version, panel});
      try {
        out.settings[version] = Shape(BuildSettingsContent(panel, [] { return testing::kBuildTime; }));
      } catch (const SettingsRefusal& refusal) {
        // The refusal names the panel by its code.
        out.settings[version].refusal =
            QString::fromUtf8(refusal.what()).replace(QStringLiteral("(код %1)").arg(panel), "(код …)").toStdString();
      }
    }
    db().Rollback();
    return out;
  }

  // Where two images differ: their lengths, or the first few bytes that do.
  static std::string Differences(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size()) return "lengths " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    std::string out;
    int shown = 0;
    for (std::size_t i = 0; i < a.size() && shown < 8; ++i)
      if (a[i] != b[i]) {
        out += "byte " + std::to_string(i) + ": " + std::to_string(a[i]) + " for " + std::to_string(b[i]) + "; ";
        ++shown;
      }
    return out;
  }
  static std::string Cut(const std::string& record) {
    return record.size() <= 300 ? record : record.substr(0, 300) + " …";
  }

  // Where a copy's image differs from its source's by design, the copy
  // having no identifier: the identifier a type-11 panel is sent with its
  // settings (bytes 18 to 21 of command 44), which the copy's image holds
  // as 0. Set to the source's, for comparing the rest.
  static std::vector<std::uint8_t> TakeIdentifier(std::int32_t command, std::vector<std::uint8_t> copied,
                                                  const std::vector<std::uint8_t>& source) {
    if (command != 5044 || copied.size() < 22 || source.size() < 22) return copied;
    for (std::size_t i = 18; i < 22; ++i) {
      EXPECT_EQ(copied[i], 0) << "a copy has no identifier";
      copied[i] = source[i];
    }
    return copied;
  }

  // The copy gives what its source gives without its keys.
  static void ExpectAlike(const PanelOutput& copy, const PanelOutput& source) {
    for (const auto& [command, image] : source.images) {
      SCOPED_TRACE("command " + std::to_string(command));
      const library::PanelImageResult& copied = copy.images.at(command);
      EXPECT_EQ(copied.error, image.error);
      EXPECT_EQ(Differences(TakeIdentifier(command, copied.bytes, image.bytes), image.bytes), "");
    }
    for (const auto& [version, shape] : source.settings) {
      SCOPED_TRACE("the settings file for a display unit of version " + std::to_string(version));
      const SettingsShape& copied = copy.settings.at(version);
      EXPECT_EQ(copied.refusal, shape.refusal);
      EXPECT_EQ(copied.ids, shape.ids);
      std::vector<std::string> missing, extra;
      std::set_difference(shape.records.begin(), shape.records.end(), copied.records.begin(), copied.records.end(),
                          std::back_inserter(missing));
      std::set_difference(copied.records.begin(), copied.records.end(), shape.records.begin(), shape.records.end(),
                          std::back_inserter(extra));
      for (const std::string& r : missing) ADD_FAILURE() << "the copy lacks the record " << Cut(r);
      for (const std::string& r : extra) ADD_FAILURE() << "the copy has a record the source lacks: " << Cut(r);
    }
  }

  std::string dumps_;
};

TEST_F(CopiesOfEveryPanel, BuildEveryImageAndSettingsFileOfTheirSourceButTheKeys) {
  struct Source {
    std::int32_t panel;
    int type, mode;
  };
  std::vector<Source> sources;
  for (db::Recordset p = db().OpenRecordset("SELECT КОД_ПРИБОРА, КОД_ТП, РЕЖИМ FROM ПРИБОР ORDER BY КОД_ПРИБОРА");
       !p.Eof(); p.MoveNext())
    sources.push_back({p[0].ToLong(), p[1].ToLong(), p[2].IsNull() ? 0 : p[2].ToLong()});
  std::set<std::pair<int, int>> kinds;
  for (const Source& s : sources) kinds.insert({s.type, s.type == 11 ? s.mode : 0});
  ASSERT_EQ(kinds, (std::set<std::pair<int, int>>{{8, 0},
                                                  {9, 0},
                                                  {10, 0},
                                                  {11, 0},
                                                  {11, 1},
                                                  {11, 2},
                                                  {11, 3},
                                                  {11, 4},
                                                  {11, 5},
                                                  {13, 0},
                                                  {14, 0},
                                                  {15, 0},
                                                  {16, 0},
                                                  {17, 0}}))
      << "a panel of every type, type 11 in every mode";

  for (const Source& s : sources) {
    SCOPED_TRACE("panel " + std::to_string(s.panel) + " of type " + std::to_string(s.type) + ", mode " +
                 std::to_string(s.mode));
    const std::int32_t copy = library::CopyPanel(s.panel, model::NoProgress());
    ASSERT_GT(copy, 0);
    const std::vector<std::int32_t> commands = Commands(s.type);
    ASSERT_FALSE(commands.empty());
    // The source's images as they are and what it gives without its keys.
    const PanelOutput source = WhatItGives(s.panel, commands, false), keyless = WhatItGives(s.panel, commands, true);
    const PanelOutput copied = WhatItGives(copy, commands, false);
    ExpectAlike(copied, keyless);
    const bool hasKeys = Long("SELECT Count(*) FROM КЛЮЧИ WHERE КОД_ПРИБОРА=?", {s.panel}) > 0;
    for (std::int32_t c : commands) {
      SCOPED_TRACE("command " + std::to_string(c));
      const library::PanelImageResult& with = source.images.at(c);
      const library::PanelImageResult& without = copied.images.at(c);
      ASSERT_TRUE(with.ok()) << with.error;
      ASSERT_TRUE(without.ok()) << without.error;
      ASSERT_EQ(without.bytes.size(), with.bytes.size());
      const std::vector<std::uint8_t> bytes = TakeIdentifier(c, without.bytes, with.bytes);
      std::vector<std::size_t> differ;
      for (std::size_t i = 0; i < with.bytes.size(); ++i)
        if (bytes[i] != with.bytes[i]) differ.push_back(i);
      EXPECT_TRUE(differ.empty() || differ.front() >= KeyBytesFrom(c)) << "byte " << differ.front();
      if (hasKeys && KeyBytesFrom(c) < with.bytes.size()) {
        EXPECT_FALSE(differ.empty()) << "the keys stay behind";
      }
    }
    // Not in the images: the copy's schedule is the empty one of a new
    // panel, its identifier none, its keys none.
    db::Recordset row = db().OpenRecordset("SELECT РАСПИСАНИЕ, ИДЕНТИФИКАТОР FROM ПРИБОР WHERE КОД_ПРИБОРА=?", {copy});
    EXPECT_EQ(row[0], s.type == model::kSchedulePanelType ? db::Value(model::EmptyScheduleImage()) : db::Value());
    EXPECT_EQ(row[1].IsNull() ? 0 : row[1].ToLong(), 0);
    EXPECT_EQ(Long("SELECT Count(*) FROM КЛЮЧИ WHERE КОД_ПРИБОРА=?", {copy}), 0);

    // A block's delete takes from the copy what it takes from the source,
    // and a block that goes only with its panel does so in both.
    std::vector<std::pair<std::int32_t, std::int32_t>> blocks;  // the source's and the copy's
    const std::string order = " FROM БЛОК WHERE КОД_ПРИБОРА=? ORDER BY КОД_ТБ, НОМЕР_БЛОКА, КОД_БЛОКА";
    std::vector<std::string> sourceKinds, copyKinds;
    std::vector<std::int32_t> copyBlocks;
    for (db::Recordset b = db().OpenRecordset("SELECT КОД_БЛОКА, КОД_ТБ, НОМЕР_БЛОКА" + order, {s.panel}); !b.Eof();
         b.MoveNext()) {
      blocks.emplace_back(b[0].ToLong(), 0);
      sourceKinds.push_back(b[1].ToText() + "/" + b[2].ToText());
    }
    for (db::Recordset b = db().OpenRecordset("SELECT КОД_БЛОКА, КОД_ТБ, НОМЕР_БЛОКА" + order, {copy}); !b.Eof();
         b.MoveNext()) {
      copyBlocks.push_back(b[0].ToLong());
      copyKinds.push_back(b[1].ToText() + "/" + b[2].ToText());
    }
    ASSERT_EQ(copyKinds, sourceKinds);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      const auto [from, to] = std::pair{blocks[i].first, copyBlocks[i]};
      SCOPED_TRACE("the delete of block " + sourceKinds[i]);
      const bool mandatory = library::IsMandatoryBlock(from);
      EXPECT_EQ(library::IsMandatoryBlock(to), mandatory);
      if (mandatory) continue;
      ExpectAlike(WhatItGives(copy, commands, false, to), WhatItGives(s.panel, commands, true, from));
    }
  }
  // The start-up's check finds nothing to point again in the copies: only
  // the source's relay that starts from another panel's partition.
  {
    db::Database data = db::Database::Open(core::Shared().IntegrityPath, false, false, fixtures::ShippedConnect());
    EXPECT_EQ(core::PointRelaysAtOwnPartitionsOnce(db(), data).changed, 1);
  }
  const db::Database data = db::Database::Open(core::Shared().IntegrityPath, false, true, fixtures::ShippedConnect());
  EXPECT_EQ(fixtures::IntegrityCheck(data), "ok");
  fixtures::ExpectIndexesAgreeWithTables(data);
}

}  // namespace
}  // namespace vx::image
