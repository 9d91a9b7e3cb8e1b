// The version check and the upgrade chain: every data file of versions 201
// to 209 ends as a fresh file of version 210 (tables, columns, relations,
// reference rows), with the user's rows moved as the chain moves them; a
// file at 210 is only synced; other versions are refused unchanged.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <map>
#include <string>
#include <tuple>

#include "core/upgrade.h"
#include "fixtures/configuration.h"
#include "fixtures/data_files.h"
#include "fixtures/data_snapshot.h"
#include "fixtures/index_agreement.h"
#include "fixtures/template_cache.h"
#include "platform/db/error.h"

namespace vx::core {
namespace {

using testing::AllRows;
using testing::Defaults;
using testing::ReferenceQueries;
using testing::Relations;
using testing::Rows;
using testing::Schema;
using vx::db::Bytes;
using vx::db::Database;

class DataFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  std::string Path(const std::string& name) const { return dir_.filePath(QString::fromStdString(name)).toStdString(); }
  Database Open(const std::string& path) { return Database::Open(path, true, false, vx::fixtures::ShippedConnect()); }
  VersionCheck Check(Database& db, const std::string& path) {
    DataFile file{db, path, vx::fixtures::ShippedConnect()};
    return CheckSchemaVersion(file);
  }
  // A fresh file of version 210 after its own start (made once per process
  // and copied).
  Database Fresh() {
    const std::string path = Path("fresh.qdx");
    vx::fixtures::CopyBuilt("fresh data file after its start", path, [&](const std::string& file) {
      vx::fixtures::MakeDataFile(file, 210);
      Database db = Open(file);
      Check(db, file);
      db.Close();
    });
    return Open(path);
  }
  QTemporaryDir dir_;
};

// Start version × whether the file already has what the sync makes.
class EveryStartVersion : public DataFileTest, public ::testing::WithParamInterface<std::tuple<int, bool>> {};

TEST_P(EveryStartVersion, EndsAsAFreshFileOfVersion210) {
  const auto [version, referenceModel] = GetParam();
  const std::string path = Path("Integrity.qdx");
  vx::fixtures::MakeDataFile(path, version, {.referenceModel = referenceModel});
  Database db = Open(path);
  const VersionCheck check = Check(db, path);
  EXPECT_EQ(check.outcome, version == 210 ? VersionOutcome::Synced : VersionOutcome::Upgraded);
  EXPECT_EQ(check.version, version);
  Database fresh = Fresh();
  EXPECT_EQ(Schema(db), Schema(fresh));
  EXPECT_EQ(Relations(db), Relations(fresh));
  EXPECT_EQ(Defaults(db), Defaults(fresh));
  EXPECT_EQ(AllRows(db), AllRows(fresh));
  // A second start changes nothing.
  const auto before = AllRows(db);
  EXPECT_EQ(Check(db, path).outcome, VersionOutcome::Synced);
  EXPECT_EQ(AllRows(db), before);
  EXPECT_EQ(Schema(db), Schema(fresh));
  EXPECT_EQ(Relations(db), Relations(fresh));
}

INSTANTIATE_TEST_SUITE_P(Versions, EveryStartVersion,
                         ::testing::Combine(::testing::Range(201, 211), ::testing::Bool()));

// Every version the chain upgrades, on a file that holds a configuration:
// the file is whole after the chain (SQLite's full check, every index read
// against its table), the configuration is all there, and what the rows
// read in the columns the chain adds is what its steps give them: Null
// where no step writes a value into the rows that were there before the
// column (ВЫХОД.ХАРАКТЕРИСТИКА_ЛК, КОД_УСТРОЙСТВА, ЛОКАЛЬНЫЙ_НОМЕР before
// 205), the value a step writes otherwise; rows added afterwards get the
// defaults of a fresh file.
class ConfiguredStartVersion : public DataFileTest, public ::testing::WithParamInterface<int> {
 protected:
  long Count(Database& db, const std::string& sql, const std::vector<vx::db::Value>& values = {}) {
    return db.OpenRecordset(sql, values)[0].ToLong();
  }
  // A count read from the table alone, past every index (raw SQLite).
  long CountFromTable(Database& db, const std::string& table, const std::string& condition) {
    const auto rows = vx::fixtures::index_agreement::SortedRows(
        db.Handle(), "SELECT count(*) FROM main.\"" + table + "\" NOT INDEXED WHERE " + condition);
    EXPECT_EQ(rows.size(), 1u);
    return rows.empty() || rows[0].rfind("i:", 0) != 0 ? -1 : std::stol(rows[0].substr(2));
  }
};

TEST_P(ConfiguredStartVersion, LeavesTheFileWholeAndTheConfigurationAsTheStepsGiveIt) {
  const int version = GetParam();
  const std::string path = Path("Integrity.qdx");
  vx::fixtures::MakeConfiguredDataFile(path, version);
  Database db = Open(path);
  const std::vector<std::string> tables = {"ОБЪЕКТ", "ПОДРАЗДЕЛЕНИЕ", "ПЕРСОНАЛ",    "ПРИБОР", "БЛОК", "ВЫХОД",
                                           "ЗОНА",   "КЛЮЧИ",         "СЧИТЫВАТЕЛЬ", "МОДЕМ",  "КАНАЛ"};
  std::map<std::string, long> before;
  for (const auto& t : tables) before[t] = Count(db, "SELECT Count(*) FROM " + t);
  const long partitions = Count(db, "SELECT Count(*) FROM РАЗДЕЛ");
  ASSERT_GT(before["ВЫХОД"], 20);

  ASSERT_EQ(Check(db, path).outcome, VersionOutcome::Upgraded);

  EXPECT_EQ(vx::fixtures::IntegrityCheck(db), "ok");
  vx::fixtures::ExpectIndexesAgreeWithTables(db);
  for (const auto& t : tables) EXPECT_EQ(Count(db, "SELECT Count(*) FROM " + t), before[t]) << t;
  // Up to 202 the group of access points goes (U11); its keys open the
  // access points themselves (U08), as the keys of later versions do.
  EXPECT_EQ(Count(db, "SELECT Count(*) FROM РАЗДЕЛ"), version <= 202 ? partitions - 1 : partitions);
  EXPECT_EQ(Rows(db, "SELECT КОД_КЛЮЧА, КОД_РАЗДЕЛА FROM [Р-К] ORDER BY КОД_КЛЮЧА, КОД_РАЗДЕЛА"),
            (std::vector<std::string>{"1|2|", "2|3|", "3|5|", "3|6|", "4|5|"}));
  EXPECT_EQ(Count(db, "SELECT Count(*) FROM ПОРОГ"), version >= 204 ? 2 : 0);
  EXPECT_EQ(Rows(db, "SELECT КОД_ПРИБОРА, ВЕРСИЯ, ЗАДЕРЖКА_ОПОВЕЩЕНИЯ, Len(ДАННЫЕ) FROM ПРИБОР ORDER BY КОД_ПРИБОРА"),
            (std::vector<std::string>{"1|0|0|34|", "2|3|0|34|", "3|2|0|34|", "4|1|0|34|", "5|0|0|34|"}));
  EXPECT_EQ(Rows(db, "SELECT КОД_БЛОКА FROM БЛОК WHERE ВЕРСИЯ<>0 OR ВЕРСИЯ Is Null"), std::vector<std::string>{"3|"});

  // The outputs: КОД_РАЗДЕЛА 0 (U07, or as stored); the columns of U18 to
  // U20 Null in the rows that were there before them.
  const bool devicesBefore = version >= 205;
  const long outputs = before["ВЫХОД"];
  EXPECT_EQ(Count(db, "SELECT Count(*) FROM ВЫХОД WHERE КОД_РАЗДЕЛА=0"), outputs);
  EXPECT_EQ(Count(db, "SELECT Count(*) FROM ВЫХОД WHERE КОД_УСТРОЙСТВА Is Null"), devicesBefore ? 0 : outputs);
  EXPECT_EQ(Count(db, "SELECT Count(*) FROM ВЫХОД WHERE ЛОКАЛЬНЫЙ_НОМЕР Is Null"), devicesBefore ? 0 : outputs);
  EXPECT_EQ(Count(db, "SELECT Count(*) FROM ВЫХОД WHERE КОД_УСТРОЙСТВА=1000"), devicesBefore ? 2 : 0);
  // The free outputs of each block as the device-type list counts them:
  // through the index, as the rows read.
  const std::string freeOutputs = "SELECT Count(*) FROM ВЫХОД WHERE КОД_УСТРОЙСТВА=0 AND КОД_БЛОКА=?";
  for (int block = 1; block <= 10; ++block) {
    SCOPED_TRACE("block " + std::to_string(block));
    EXPECT_EQ(Count(db, freeOutputs, {block}),
              CountFromTable(db, "ВЫХОД", "КОД_УСТРОЙСТВА=0 AND КОД_БЛОКА=" + std::to_string(block)));
  }
  // Rows added now get the defaults of a fresh file, and are found.
  db.Execute(
      "INSERT INTO ВЫХОД (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА) "
      "VALUES (1, 2, 2, 1, 5)");
  EXPECT_EQ(Rows(db,
                 "SELECT КОД_РАЗДЕЛА, КОД_УСТРОЙСТВА, ЛОКАЛЬНЫЙ_НОМЕР FROM ВЫХОД WHERE КОД_БЛОКА=2 AND "
                 "НОМЕР_ВЫХОДА=5"),
            std::vector<std::string>{"0|0|0|"});
  EXPECT_EQ(Count(db, freeOutputs, {2}), devicesBefore ? 5 : 1);

  // No row names one that is gone.
  for (const char* orphans : {
           "SELECT Count(*) FROM [Р-К] WHERE КОД_РАЗДЕЛА NOT IN (SELECT КОД_РАЗДЕЛА FROM РАЗДЕЛ) "
           "OR КОД_КЛЮЧА NOT IN (SELECT КОД_КЛЮЧА FROM КЛЮЧИ)",
           "SELECT Count(*) FROM ЗОНА WHERE КОД_РАЗДЕЛА<>0 AND КОД_РАЗДЕЛА NOT IN (SELECT КОД_РАЗДЕЛА FROM РАЗДЕЛ)",
           "SELECT Count(*) FROM СЧИТЫВАТЕЛЬ WHERE КОД_РАЗДЕЛА NOT IN (SELECT КОД_РАЗДЕЛА FROM РАЗДЕЛ)",
           "SELECT Count(*) FROM ВЫХОД WHERE КОД_БЛОКА NOT IN (SELECT КОД_БЛОКА FROM БЛОК)",
           "SELECT Count(*) FROM ВЫХОД WHERE КОД_УСТРОЙСТВА<>0 AND КОД_УСТРОЙСТВА NOT IN "
           "(SELECT КОД_УСТРОЙСТВА FROM УСТРОЙСТВО)",
           "SELECT Count(*) FROM УСТРОЙСТВО WHERE КОД_БЛОКА NOT IN (SELECT КОД_БЛОКА FROM БЛОК)",
           "SELECT Count(*) FROM ФУНКЦИЯ WHERE КОД_УСТРОЙСТВА NOT IN (SELECT КОД_УСТРОЙСТВА FROM УСТРОЙСТВО)",
           "SELECT Count(*) FROM ПОРОГ WHERE IDZone NOT IN (SELECT КОД_ЗОНЫ FROM ЗОНА)",
           "SELECT Count(*) FROM БЛОК WHERE КОД_ПРИБОРА NOT IN (SELECT КОД_ПРИБОРА FROM ПРИБОР)",
       })
    EXPECT_EQ(Count(db, orphans), 0) << orphans;

  // The next start only syncs, and the file stays whole.
  const auto rows = AllRows(db);
  EXPECT_EQ(Check(db, path).outcome, VersionOutcome::Synced);
  EXPECT_EQ(AllRows(db), rows);
  EXPECT_EQ(vx::fixtures::IntegrityCheck(db), "ok");
  vx::fixtures::ExpectIndexesAgreeWithTables(db);
}

INSTANTIATE_TEST_SUITE_P(Versions, ConfiguredStartVersion, ::testing::Range(201, 210));

TEST(UpgradeSequence, IsGivenForVersions201To209Only) {
  for (int v : {0, 200, 210, 211, -1}) EXPECT_TRUE(UpgradeSequence(v).empty()) << v;
  for (int v = 201; v <= 209; ++v) {
    const auto s = UpgradeSequence(v);
    ASSERT_GE(s.size(), 5u) << v;
    // Every sequence sets the version and syncs, then runs the common tail.
    EXPECT_EQ(std::vector<std::string>(s.end() - 4, s.end()), (std::vector<std::string>{"U38", "U39", "U40", "U41"}));
    EXPECT_NE(std::find(s.begin(), s.end(), "U37"), s.end()) << v;
    EXPECT_NE(std::find(s.begin(), s.end(), "U31"), s.end()) << v;
  }
}

// The user's rows of a version-201 file: keys of a group partition, of a plain
// partition, of a partition that is gone and of none; panels whose parameter
// image is 29 bytes, shorter, or Null; Меркан panels in both modes.
TEST_F(DataFileTest, Version201KeepsTheUsersRowsAsTheChainMovesThem) {
  const std::string path = Path("Integrity.qdx");
  vx::fixtures::MakeDataFile(path, 201);
  Database db = Open(path);
  for (const char* sql : {
           "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, НОМЕР_РАЗДЕЛА, КОД_ТИПА_РАЗДЕЛА, РОДИТЕЛЬ) VALUES (5, 0, 2, 0)",
           "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, НОМЕР_РАЗДЕЛА, КОД_ТИПА_РАЗДЕЛА, РОДИТЕЛЬ) VALUES (6, 1, 2, 5)",
           "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, НОМЕР_РАЗДЕЛА, КОД_ТИПА_РАЗДЕЛА, РОДИТЕЛЬ) VALUES (7, 2, 2, 5)",
           "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, НОМЕР_РАЗДЕЛА, КОД_ТИПА_РАЗДЕЛА, РОДИТЕЛЬ) VALUES (8, 1, 1, 0)",
           "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, НОМЕР_РАЗДЕЛА, КОД_ТИПА_РАЗДЕЛА, РОДИТЕЛЬ) VALUES (9, 3, 2, 0)",
           "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_РАЗДЕЛА, НОМЕР_КЛЮЧА) VALUES (1, 5, 1)",
           "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_РАЗДЕЛА, НОМЕР_КЛЮЧА) VALUES (2, 8, 2)",
           "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_РАЗДЕЛА, НОМЕР_КЛЮЧА) VALUES (3, 77, 3)",
           "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_РАЗДЕЛА, НОМЕР_КЛЮЧА) VALUES (4, Null, 4)",
           "INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ТП, РЕЖИМ) VALUES (1, 10, 3)",
           "INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ТП, РЕЖИМ) VALUES (2, 10, 1)",
           "INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ТП, РЕЖИМ) VALUES (3, 11, 0)",
           "INSERT INTO БЛОК (КОД_БЛОКА, КОД_ПРИБОРА, КОД_ТБ) VALUES (1, 1, 9)",
           "INSERT INTO БЛОК (КОД_БЛОКА, КОД_ПРИБОРА, КОД_ТБ) VALUES (2, 2, 9)",
       })
    db.Execute(sql);
  Bytes image29;
  for (int i = 1; i <= 29; ++i) image29.push_back(static_cast<std::uint8_t>(i));
  db.Execute("UPDATE ПРИБОР SET ДАННЫЕ=? WHERE КОД_ПРИБОРА=1", {image29});
  db.Execute("UPDATE ПРИБОР SET ДАННЫЕ=? WHERE КОД_ПРИБОРА=2", {Bytes{7, 8, 9}});

  ASSERT_EQ(Check(db, path).outcome, VersionOutcome::Upgraded);

  // U08: the group's access points instead of the group; nothing for a gone
  // or missing partition; the group partition itself is gone (U11).
  EXPECT_EQ(Rows(db, "SELECT КОД_КЛЮЧА, КОД_РАЗДЕЛА FROM [Р-К] ORDER BY КОД_КЛЮЧА, КОД_РАЗДЕЛА"),
            (std::vector<std::string>{"1|6|", "1|7|", "2|8|"}));
  EXPECT_EQ(Rows(db, "SELECT КОД_РАЗДЕЛА FROM РАЗДЕЛ ORDER BY КОД_РАЗДЕЛА"),
            (std::vector<std::string>{"6|", "7|", "8|", "9|"}));
  EXPECT_EQ(Rows(db, "SELECT Count(*) FROM КЛЮЧИ"), std::vector<std::string>{"4|"});
  // U30: 34 bytes, the first 29 kept; a shorter image padded; Null stays.
  Bytes wide = image29;
  wide.resize(34, 0);
  EXPECT_EQ(db.OpenRecordset("SELECT ДАННЫЕ FROM ПРИБОР WHERE КОД_ПРИБОРА=1")[0].AsBytes(), wide);
  Bytes shortWide{7, 8, 9};
  shortWide.resize(34, 0);
  EXPECT_EQ(db.OpenRecordset("SELECT ДАННЫЕ FROM ПРИБОР WHERE КОД_ПРИБОРА=2")[0].AsBytes(), shortWide);
  EXPECT_TRUE(db.OpenRecordset("SELECT ДАННЫЕ FROM ПРИБОР WHERE КОД_ПРИБОРА=3")[0].IsNull());
  // U21 to U28: versions from type and mode, the mode of type 10 reset; the
  // display unit takes its panel's version.
  EXPECT_EQ(Rows(db, "SELECT КОД_ПРИБОРА, ВЕРСИЯ, РЕЖИМ, ЗАДЕРЖКА_ОПОВЕЩЕНИЯ FROM ПРИБОР ORDER BY КОД_ПРИБОРА"),
            (std::vector<std::string>{"1|3|0|0|", "2|2|0|0|", "3|1|0|0|"}));
  EXPECT_EQ(Rows(db, "SELECT КОД_БЛОКА, ВЕРСИЯ FROM БЛОК ORDER BY КОД_БЛОКА"),
            (std::vector<std::string>{"1|1|", "2|0|"}));
  // The shape is that of a fresh file all the same.
  Database fresh = Fresh();
  EXPECT_EQ(Schema(db), Schema(fresh));
  EXPECT_EQ(Relations(db), Relations(fresh));
  for (const auto& sql : ReferenceQueries()) EXPECT_EQ(Rows(db, sql), Rows(fresh, sql)) << sql;
}

TEST_F(DataFileTest, Version203WidensThePanelImagesThroughTheDataFile) {
  const std::string path = Path("Integrity.qdx");
  vx::fixtures::MakeDataFile(path, 203);
  Database db = Open(path);
  Bytes image(29, 0xAB);
  db.Execute("INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ТП, ДАННЫЕ) VALUES (1, 8, ?)", {image});
  ASSERT_EQ(Check(db, path).outcome, VersionOutcome::Upgraded);
  image.resize(34, 0);
  EXPECT_EQ(db.OpenRecordset("SELECT ДАННЫЕ FROM ПРИБОР")[0].AsBytes(), image);
}

// What the check reads: the first row of PCNDB; Null as 210; no table
// named exactly "PCNDB" means no check at all.
TEST_F(DataFileTest, TheVersionRowDecidesWhatRuns) {
  struct Case {
    const char* name;
    int fixture;
    std::vector<std::string> prepare;
    VersionOutcome outcome;
    std::optional<int> version;
  };
  const std::vector<Case> cases = {
      {"Null counts as 210", 210, {"UPDATE PCNDB SET dbver=Null"}, VersionOutcome::Synced, 210},
      {"the first of several rows",
       208,
       {"INSERT INTO PCNDB (dbver, Convert) VALUES (201, False)"},
       VersionOutcome::Upgraded,
       208},
      {"below the chain", 210, {"UPDATE PCNDB SET dbver=200"}, VersionOutcome::WrongVersion, 200},
      {"above the current", 210, {"UPDATE PCNDB SET dbver=211"}, VersionOutcome::WrongVersion, 211},
      {"no table named exactly PCNDB",
       210,
       {"DROP TABLE PCNDB", "CREATE TABLE PcnDb (dbver Long, Convert Bit)",
        "INSERT INTO PcnDb (dbver, Convert) VALUES (200, False)"},
       VersionOutcome::NoVersionTable,
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(std::string("v") + std::to_string(&c - cases.data()) + ".qdx");
    vx::fixtures::MakeDataFile(path, c.fixture, {.referenceModel = false});
    Database db = Open(path);
    for (const auto& sql : c.prepare) db.Execute(sql);
    const auto before = AllRows(db);
    const auto schemaBefore = Schema(db);
    const VersionCheck check = Check(db, path);
    EXPECT_EQ(check.outcome, c.outcome);
    EXPECT_EQ(check.version, c.version);
    if (c.outcome == VersionOutcome::WrongVersion || c.outcome == VersionOutcome::NoVersionTable) {
      EXPECT_EQ(AllRows(db), before) << "changed without a valid version";
      EXPECT_EQ(Schema(db), schemaBefore);
    } else {
      EXPECT_EQ(Schema(db).count("ТИП_УСТРОЙСТВА"), 1u) << "not synced";
    }
    if (c.outcome == VersionOutcome::Upgraded) {  // U37 sets every row
      EXPECT_EQ(Rows(db, "SELECT DISTINCT dbver FROM PCNDB"), std::vector<std::string>{"210|"});
    }
  }
}

TEST_F(DataFileTest, AHalfUpgradedFileFailsAtTheFirstStepWhoseEffectExists) {
  const std::string path = Path("Integrity.qdx");
  vx::fixtures::MakeDataFile(path, 204);
  Database db = Open(path);
  db.Execute(std::string(UpgradeStatement("U18")));
  DataFile file{db, path, vx::fixtures::ShippedConnect()};
  std::vector<int> failures;
  auto guard = [&](const std::function<void()>& step) {
    try {
      step();
      return true;
    } catch (const vx::db::DbError& e) {
      failures.push_back(e.Number());
      return false;
    }
  };
  EXPECT_EQ(CheckSchemaVersion(file, guard).outcome, VersionOutcome::Ended);
  EXPECT_EQ(failures, std::vector<int>{vx::db::err::FieldExists});
  EXPECT_EQ(ReadSchemaVersion(db), 204) << "the version records no half-made upgrade";
}

TEST_F(DataFileTest, AVersionTableWithoutRowsCannotBeRead) {
  const std::string path = Path("Integrity.qdx");
  vx::fixtures::MakeDataFile(path, 210);
  Database db = Open(path);
  db.Execute("DELETE * FROM PCNDB");
  EXPECT_THROW(ReadSchemaVersion(db), vx::db::DbError);
}

}  // namespace
}  // namespace vx::core
