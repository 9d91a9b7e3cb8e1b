// Data files of the schema versions 201 to 209: each is what the upgrade
// chain starts from, so the chain's own statements for its version take it to
// the shipped schema and reference rows of version 210.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/upgrade.h"
#include "fixtures/data_files.h"
#include "fixtures/data_snapshot.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"

namespace {

using vx::core::testing::Defaults;
using vx::core::testing::Relations;
using vx::core::testing::Rows;
using vx::core::testing::Schema;
using vx::db::Database;

// Runs the upgrade chain's sequence of `version` on a data file that holds
// no configuration records: the moves of keys and panel images (U08, U30)
// then have no row to move, and the reference-schema sync (U31) finds its
// tables, relations and factory rows in place, so the chain's own statements
// alone must bring the file to the shipped schema.
void Upgrade(Database& db, const std::string& path, int version) {
  vx::core::DataFile file{db, path, vx::fixtures::ShippedConnect()};
  for (const auto& id : vx::core::UpgradeSequence(version)) {
    SCOPED_TRACE(id);
    if (id == "U08" || id == "U30" || id == "U31") continue;
    vx::core::RunUpgradeStep(file, id);
  }
  if (version != 210) vx::core::RestoreShippedDefaults(db);  // what the check runs after the chain
}

const char* kReferenceQueries[] = {
    "SELECT * FROM ТИП_БЛОКА ORDER BY КОД_ТБ",
    "SELECT * FROM ТИП_ВЫХОДА ORDER BY КОД_ТИПА_ВЫХОДА",
    "SELECT * FROM СОБЫТИЯ_СИСТЕМЫ ORDER BY КОД_СОБЫТИЯ",
    "SELECT * FROM ТИП_ПРИБОРА ORDER BY КОД_ТП",
    "SELECT * FROM [Б-В] ORDER BY КОД_ТБ, КОД_ТИПА_ВЫХОДА",
    "SELECT dbver, Convert FROM PCNDB",
};

class OlderDataFiles : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  std::string Path(const std::string& name) const { return dir_.filePath(QString::fromStdString(name)).toStdString(); }
  QTemporaryDir dir_;
};

TEST_P(OlderDataFiles, CarryTheirVersionAndTheChainBringsThemToTheShippedFile) {
  const int version = GetParam();
  const std::string path = Path("Integrity.qdx");
  vx::fixtures::MakeDataFile(path, version);
  Database db = Database::Open(path, true, false, vx::fixtures::ShippedConnect());
  {
    auto rs = db.OpenRecordset("SELECT * FROM PcnDb");
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs["dbver"].ToLong(), version);
  }
  Database shipped =
      Database::Open(vx::fixtures::ShippedFile("Integrity.qdx"), false, true, vx::fixtures::ShippedConnect());
  if (version < 210) {
    EXPECT_NE(Schema(db), Schema(shipped)) << "nothing for the chain to do";
  }
  Upgrade(db, path, version);
  EXPECT_EQ(Schema(db), Schema(shipped));
  EXPECT_EQ(Defaults(db), Defaults(shipped));
  EXPECT_EQ(Relations(db), Relations(shipped));
  for (const char* sql : kReferenceQueries) EXPECT_EQ(Rows(db, sql), Rows(shipped, sql)) << sql;
}

INSTANTIATE_TEST_SUITE_P(Versions, OlderDataFiles, ::testing::Range(201, 211));

TEST(OlderDataFile, OfVersion201HasTheKeysPartitionColumnItsIndexAndRelation) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("Integrity.qdx").toStdString();
  vx::fixtures::MakeDataFile(path, 201);
  Database db = Database::Open(path, true, false, vx::fixtures::ShippedConnect());
  const auto relations = db.Relations();
  EXPECT_EQ(std::count_if(relations.begin(), relations.end(),
                          [](const vx::db::Relation& r) { return r.name == "РАЗДЕЛКЛЮЧИ"; }),
            1);
  // A key may name a group partition, a partition that is gone, or none.
  db.Execute("INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, НОМЕР_РАЗДЕЛА, КОД_ТИПА_РАЗДЕЛА, РОДИТЕЛЬ) VALUES (5, 0, 2, 0)");
  db.Execute("INSERT INTO КЛЮЧИ (КОД_РАЗДЕЛА, НОМЕР_КЛЮЧА) VALUES (5, 1)");
  db.Execute("INSERT INTO КЛЮЧИ (КОД_РАЗДЕЛА, НОМЕР_КЛЮЧА) VALUES (77, 2)");
  db.Execute("INSERT INTO КЛЮЧИ (КОД_РАЗДЕЛА, НОМЕР_КЛЮЧА) VALUES (0, 3)");
  EXPECT_EQ(db.OpenRecordset("SELECT * FROM КЛЮЧИ").RecordCount(), 3);
  EXPECT_EQ(db.OpenRecordset("SELECT НАИМЕНОВАНИЕ FROM ТИП_БЛОКА WHERE КОД_ТБ=12")[0].ToText(), "ЛМТ4");
}

TEST(OlderDataFile, WithoutTheReferenceModelLacksWhatTheSyncMakes) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("Integrity.qdx").toStdString();
  vx::fixtures::MakeDataFile(path, 209, {.referenceModel = false});
  Database db = Database::Open(path, true, false, vx::fixtures::ShippedConnect());
  EXPECT_TRUE(db.Relations().empty());
  auto schema = Schema(db);
  for (const char* t : {"ПРИМЕНЯЕМОСТЬ", "ТИП_УСТРОЙСТВА", "ТИП_ФУНКЦИИ", "ТИП_СОСТОЯНИЯ", "ТИП_ДЕЙСТВИЯ",
                        "ТИП_ЗАВИСИМОСТИ", "УСТРОЙСТВО", "ФУНКЦИЯ", "СИТУАЦИЯ", "РЕАКЦИЯ", "Р-З"})
    EXPECT_EQ(schema.count(t), 0u) << t;
  ASSERT_EQ(schema.count("ТИП_РАЗДЕЛА"), 1u);
  EXPECT_EQ(schema["ТИП_РАЗДЕЛА"].size(), 2u);
  EXPECT_TRUE(db.OpenRecordset("SELECT * FROM ТИП_ПРИБОРА WHERE КОД_ТП=22").Eof());
  // The delete that opens the sync still has БЛОК to run against, and blocks
  // can be deleted without a relation's leftovers.
  db.Execute("INSERT INTO БЛОК (КОД_ТБ) VALUES (8)");
  EXPECT_NO_THROW(db.Execute("DELETE * FROM БЛОК"));
}

TEST(OlderDataFile, ExistsOnlyForTheVersionsOfTheChain) {
  QTemporaryDir dir;
  for (int v : {200, 211})
    EXPECT_THROW(vx::fixtures::MakeDataFile(dir.filePath("x.qdx").toStdString(), v), std::invalid_argument) << v;
}

}  // namespace
