// Data files of the schema versions 201 to 209: each is what the upgrade
// chain starts from, so the chain's own statements for its version take it to
// the shipped schema and reference rows of version 210.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixtures/data_files.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"

namespace {

using vx::db::Database;

// The statements of the upgrade chain, by their ids; "U08", "U12", "U30" and
// "U31" are the chain's procedures (see Apply).
const std::map<std::string, std::string> kChain = {
    {"U01", "ALTER TABLE ПРИБОР ADD COLUMN ЗАДЕРЖКА_ОПОВЕЩЕНИЯ LONG"},
    {"U02", "UPDATE ТИП_БЛОКА SET НАИМЕНОВАНИЕ='БР' WHERE КОД_ТБ=12;"},
    {"U03", "INSERT INTO ТИП_ВЫХОДА (КОД_ТИПА_ВЫХОДА,НАИМЕНОВАНИЕ) VALUES(9,'Реле')"},
    {"U04", "CREATE TABLE [Р-К] (КОД_РАЗДЕЛА LONG, КОД_КЛЮЧА LONG)"},
    {"U05", "ALTER TABLE БЛОК ADD COLUMN ХАРАКТЕРИСТИКА TEXT(255)"},
    {"U06", "ALTER TABLE ВЫХОД ADD COLUMN КОД_РАЗДЕЛА LONG"},
    {"U07", "UPDATE ВЫХОД SET КОД_РАЗДЕЛА=0"},
    {"U09", "UPDATE КЛЮЧИ SET КОД_РАЗДЕЛА=0"},
    {"U10", "UPDATE РАЗДЕЛ SET РОДИТЕЛЬ=0"},
    {"U11", "DELETE * FROM РАЗДЕЛ WHERE НОМЕР_РАЗДЕЛА = 0 And КОД_ТИПА_РАЗДЕЛА = 2"},
    {"U13", "ALTER TABLE РАЗДЕЛ DROP COLUMN РОДИТЕЛЬ"},
    {"U14", "DROP INDEX КОД_РАЗДЕЛА ON КЛЮЧИ"},
    {"U15", "ALTER TABLE КЛЮЧИ DROP COLUMN КОД_РАЗДЕЛА"},
    {"U16",
     "CREATE TABLE ПОРОГ (IDThreshold COUNTER, IDZone LONG, Num LONG, Val LONG, RelayUp LONG, EventUp LONG, RelayDown "
     "LONG, EventDown LONG)"},
    {"U17", "ALTER TABLE ПРИБОР ADD COLUMN ВЕРСИЯ LONG"},
    {"U18", "ALTER TABLE ВЫХОД ADD COLUMN ХАРАКТЕРИСТИКА_ЛК TEXT(25)"},
    {"U19", "ALTER TABLE ВЫХОД ADD COLUMN КОД_УСТРОЙСТВА LONG"},
    {"U20", "ALTER TABLE ВЫХОД ADD COLUMN ЛОКАЛЬНЫЙ_НОМЕР LONG"},
    {"U21", "UPDATE ПРИБОР SET ВЕРСИЯ=0"},
    {"U22", "UPDATE ПРИБОР SET ВЕРСИЯ=1 where КОД_ТП=11"},
    {"U23", "UPDATE ПРИБОР SET ВЕРСИЯ=3, РЕЖИМ=0 where КОД_ТП=10 and РЕЖИМ=3"},
    {"U24", "UPDATE ПРИБОР SET ВЕРСИЯ=2, РЕЖИМ=0 where КОД_ТП=10 and РЕЖИМ<>3"},
    {"U25", "ALTER TABLE БЛОК ADD COLUMN ВЕРСИЯ LONG"},
    {"U26", "UPDATE БЛОК SET ВЕРСИЯ=0"},
    {"U27",
     "UPDATE БЛОК SET ВЕРСИЯ=0 WHERE КОД_ТБ=9 and КОД_ПРИБОРА in(Select КОД_ПРИБОРА from ПРИБОР where ВЕРСИЯ=2)"},
    {"U28",
     "UPDATE БЛОК SET ВЕРСИЯ=1 WHERE КОД_ТБ=9 and КОД_ПРИБОРА in(Select КОД_ПРИБОРА from ПРИБОР where ВЕРСИЯ=3)"},
    {"U29", "UPDATE ПРИБОР SET ЗАДЕРЖКА_ОПОВЕЩЕНИЯ=0"},
    {"U32",
     "Insert Into СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ,ClassID,НАИМЕНОВАНИЕ,ТРЕВОГА,ВЕЛОРИТ,МЕРКАН,ОЛЬМИН,ПЕЛЬТАН) "
     "values(70,5,'Включение реле',False,0,72,48,0)"},
    {"U33",
     "Insert Into СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ,ClassID,НАИМЕНОВАНИЕ,ТРЕВОГА,ВЕЛОРИТ,МЕРКАН,ОЛЬМИН,ПЕЛЬТАН) "
     "values(71,5,'Выключение реле',False,0,73,49,0)"},
    {"U34",
     "Insert Into СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ,ClassID,НАИМЕНОВАНИЕ,ТРЕВОГА,ВЕЛОРИТ,МЕРКАН,ОЛЬМИН,ПЕЛЬТАН) "
     "values(72,5,'Критическое значение параметра',True,0,0,23,0)"},
    {"U35",
     "Insert Into СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ,ClassID,НАИМЕНОВАНИЕ,ТРЕВОГА,ВЕЛОРИТ,МЕРКАН,ОЛЬМИН,ПЕЛЬТАН) "
     "values(73,5,'Параметр норма',False,0,0,23,0)"},
    {"U36",
     "Insert Into СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ,ClassID,НАИМЕНОВАНИЕ,ТРЕВОГА,ВЕЛОРИТ,МЕРКАН,ОЛЬМИН,ПЕЛЬТАН) "
     "values(48,2,'Неизвестный ключ',False,0,0,76,0)"},
    {"U37", "UPDATE PcnDB SET dbVer = 210"},
    {"U38", "ALTER TABLE РАЗДЕЛ ADD COLUMN CardCollector BYTE "},
    {"U39", "UPDATE РАЗДЕЛ SET CardCollector=0"},
    {"U40", "ALTER TABLE КЛЮЧИ ADD COLUMN AllowedDirection BYTE, RunCollector BYTE "},
    {"U41", "UPDATE КЛЮЧИ SET AllowedDirection=0, RunCollector=0"},
};

std::vector<std::string> Ids(int from, int to) {
  std::vector<std::string> ids;
  for (int i = from; i <= to; ++i) ids.push_back((i < 10 ? "U0" : "U") + std::to_string(i));
  return ids;
}

// The sequence of each starting version, its common tail included; a file
// at 210 only gets the reference-schema sync.
std::vector<std::string> Sequence(int version) {
  if (version == 210) return {"U31"};
  std::vector<std::string> s;
  if (version <= 202) s = Ids(1, 37);
  else if (version == 203)
    s = {"U16", "U17", "U01", "U18", "U19", "U20", "U21", "U22", "U23", "U24", "U25", "U26",
         "U27", "U28", "U30", "U32", "U33", "U34", "U35", "U36", "U29", "U31", "U37"};
  else if (version == 204)
    s = {"U18", "U19", "U20", "U25", "U26", "U27", "U28", "U01", "U29", "U36", "U31", "U37"};
  else if (version <= 207) s = {"U36", "U31", "U37"};
  else s = {"U31", "U37"};
  for (const auto& id : Ids(38, 41)) s.push_back(id);
  return s;
}

// Runs the sequence of `version` on a data file that holds no configuration
// records: the moves of keys and panel images (U08, U30) then have no row to
// move, and the reference-schema sync (U31) finds its tables, relations and
// factory rows in place.
void Upgrade(Database& db, const std::string& path, int version) {
  for (const auto& id : Sequence(version)) {
    SCOPED_TRACE(id);
    if (id == "U08" || id == "U30" || id == "U31") continue;
    if (id == "U12") {
      db.DeleteRelation("РАЗДЕЛКЛЮЧИ");
      db.Close();
      db = Database::Open(path, true, false, vx::fixtures::ShippedConnect());
      continue;
    }
    db.Execute(kChain.at(id));
  }
}

// Tables with their columns (name, type, width), in name order.
std::map<std::string, std::set<std::string>> Schema(const Database& db) {
  std::map<std::string, std::set<std::string>> out;
  for (const auto& t : db.TableDefs()) {
    auto& cols = out[t.name];
    for (const auto& f : t.fields)
      cols.insert(f.name + " " + std::to_string(static_cast<int>(f.type)) + " " + std::to_string(f.size) +
                  (f.autoIncrement ? " counter" : ""));
  }
  return out;
}

std::vector<std::string> Rows(Database& db, const std::string& sql) {
  std::vector<std::string> out;
  for (auto rs = db.OpenRecordset(sql); !rs.Eof(); rs.MoveNext()) {
    std::string row;
    for (int i = 0; i < rs.FieldCount(); ++i) row += (rs[i].IsNull() ? std::string("Null") : rs[i].ToText()) + "|";
    out.push_back(row);
  }
  return out;
}

std::set<std::string> RelationNames(const Database& db) {
  std::set<std::string> out;
  for (const auto& r : db.Relations()) out.insert(r.name);
  return out;
}

const char* kReferenceQueries[] = {
    "SELECT * FROM ТИП_БЛОКА ORDER BY КОД_ТБ",         "SELECT * FROM ТИП_ВЫХОДА ORDER BY КОД_ТИПА_ВЫХОДА",
    "SELECT * FROM СОБЫТИЯ_СИСТЕМЫ ORDER BY КОД_СОБЫТИЯ", "SELECT * FROM ТИП_ПРИБОРА ORDER BY КОД_ТП",
    "SELECT * FROM [Б-В] ORDER BY КОД_ТБ, КОД_ТИПА_ВЫХОДА", "SELECT dbver, Convert FROM PCNDB",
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
  Database shipped = Database::Open(vx::fixtures::ShippedFile("Integrity.qdx"), false, true,
                                    vx::fixtures::ShippedConnect());
  if (version < 210) {
    EXPECT_NE(Schema(db), Schema(shipped)) << "nothing for the chain to do";
  }
  Upgrade(db, path, version);
  EXPECT_EQ(Schema(db), Schema(shipped));
  EXPECT_EQ(RelationNames(db), RelationNames(shipped));
  for (const char* sql : kReferenceQueries) EXPECT_EQ(Rows(db, sql), Rows(shipped, sql)) << sql;
}

INSTANTIATE_TEST_SUITE_P(Versions, OlderDataFiles, ::testing::Range(201, 211));

TEST(OlderDataFile, OfVersion201HasTheKeysPartitionColumnItsIndexAndRelation) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("Integrity.qdx").toStdString();
  vx::fixtures::MakeDataFile(path, 201);
  Database db = Database::Open(path, true, false, vx::fixtures::ShippedConnect());
  ASSERT_EQ(RelationNames(db).count("РАЗДЕЛКЛЮЧИ"), 1u);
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
  for (int v : {200, 211}) EXPECT_THROW(vx::fixtures::MakeDataFile(dir.filePath("x.qdx").toStdString(), v),
                                       std::invalid_argument)
      << v;
}

}  // namespace
