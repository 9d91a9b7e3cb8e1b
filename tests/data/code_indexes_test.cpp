// Every column through which the tree, the cards and the cascades find the
// rows of a record (the site, panel, block, partition and owner codes of
// every table that has them) leads an index: in the shipped data file, and
// in a file of every older version after the start-up's schema work.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTemporaryDir>
#include <set>
#include <string>
#include <vector>

#include "core/upgrade.h"
#include "fixtures/data_files.h"
#include "platform/db/database.h"

namespace {

using vx::db::Database;

// The codes of the records that own other rows.
const std::set<std::string> kRecordCodes = {
    "КОД_ОБЪЕКТА",   "КОД_ПРИБОРА",  "КОД_БЛОКА",         "КОД_РАЗДЕЛА", "КОД_УСТРОЙСТВА", "КОД_ЗОНЫ",   "КОД_КЛЮЧА",
    "КОД_ПЕРСОНАЛА", "КОД_РОДИТЕЛЯ", "КОД_ПОДРАЗДЕЛЕНИЯ", "КОД_МОДЕМА",  "КОД_СИТУАЦИИ",   "КОД_ФУНКЦИИ"};

std::vector<std::string> Column(sqlite3* db, const std::string& sql) {
  std::vector<std::string> out;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return out;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    const unsigned char* t = sqlite3_column_text(stmt, 0);
    out.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
  }
  sqlite3_finalize(stmt);
  return out;
}

// "table.column" for every record code that leads no index of its table
// and is not the table's own key.
std::set<std::string> UnindexedCodes(const Database& db) {
  sqlite3* h = db.Handle();
  std::set<std::string> missing;
  for (const std::string& table :
       Column(h,
              "SELECT name FROM main.sqlite_schema WHERE type='table' AND substr(name,1,7)<>'sqlite_' "
              "AND substr(name,1,3)<>'vx_'")) {
    const std::string quoted = "'" + table + "'";
    std::set<std::string> leading;
    for (const std::string& index : Column(h, "SELECT name FROM pragma_index_list(" + quoted + ")")) {
      const auto first = Column(h, "SELECT name FROM pragma_index_info('" + index + "') WHERE seqno=0");
      if (!first.empty()) leading.insert(first.front());
    }
    for (const std::string& column : Column(h, "SELECT name FROM pragma_table_info(" + quoted + ") WHERE pk=0"))
      if (kRecordCodes.count(column) && !leading.count(column)) missing.insert(table + "." + column);
  }
  return missing;
}

TEST(CodeIndexes, EveryRecordCodeLeadsAnIndexInTheShippedFile) {
  Database db = Database::Open(vx::fixtures::ShippedFile("Integrity.qdx"), false, true, vx::fixtures::ShippedConnect());
  EXPECT_EQ(UnindexedCodes(db), std::set<std::string>{});
  // The test would see a missing one: the key tables have many record codes.
  EXPECT_FALSE(Column(db.Handle(), "SELECT name FROM pragma_index_list('КЛЮЧИ')").empty());
}

TEST(CodeIndexes, OlderFilesGetThemFromTheStartUpsSchemaWork) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (int version : {201, 203, 205, 209, 210}) {
    SCOPED_TRACE(version);
    const std::string path = dir.filePath(QString("v%1.qdx").arg(version)).toStdString();
    vx::fixtures::MakeDataFile(path, version);
    Database db = Database::Open(path, true, false, vx::fixtures::ShippedConnect());
    if (version < 210) {
      EXPECT_FALSE(UnindexedCodes(db).empty()) << "an older file lacks them";
    }
    vx::core::DataFile file{db, path, vx::fixtures::ShippedConnect()};
    vx::core::CheckSchemaVersion(file);
    EXPECT_EQ(UnindexedCodes(db), std::set<std::string>{});
    db.Close();
  }
}

// The leading columns of every index of a table ("D,C" for an index on
// (D, C, …) read to two columns).
std::set<std::string> IndexLeads(sqlite3* h, const std::string& table, int columns) {
  std::set<std::string> leads;
  for (const std::string& index : Column(h, "SELECT name FROM pragma_index_list('" + table + "')")) {
    std::string lead;
    for (const std::string& c : Column(h, "SELECT name FROM pragma_index_info('" + index + "') WHERE seqno<" +
                                              std::to_string(columns) + " ORDER BY seqno"))
      lead += (lead.empty() ? "" : ",") + c;
    leads.insert(lead);
  }
  return leads;
}

// A sensor's thresholds are found by its zone, and a component's journal
// rows by its class and code and by its class and path (a panel's log
// names its keys from them): in the shipped file, in a file of every older
// version after the start-up, and in a current file whose last sync was a
// program's that did not make these indexes.
TEST(CodeIndexes, ThresholdsByTheirZoneAndJournalRowsByTheirComponent) {
  const auto indexed = [](const Database& db) {
    return IndexLeads(db.Handle(), "ПОРОГ", 1).count("IDZone") == 1 &&
           IndexLeads(db.Handle(), "Journal", 2).count("D,C") == 1 &&
           IndexLeads(db.Handle(), "Journal", 2).count("D,F") == 1;
  };
  {
    Database shipped =
        Database::Open(vx::fixtures::ShippedFile("Integrity.qdx"), false, true, vx::fixtures::ShippedConnect());
    EXPECT_TRUE(indexed(shipped));
  }
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (int version = 201; version <= 211; ++version) {
    const bool earlierSync = version == 211;  // a file of version 210
    SCOPED_TRACE(earlierSync ? std::string("210 of an earlier sync") : std::to_string(version));
    const std::string path = dir.filePath(QString("v%1.qdx").arg(version)).toStdString();
    vx::fixtures::MakeDataFile(path, earlierSync ? 210 : version);
    Database db = Database::Open(path, true, false, vx::fixtures::ShippedConnect());
    vx::core::DataFile file{db, path, vx::fixtures::ShippedConnect()};
    if (earlierSync) {
      vx::core::CheckSchemaVersion(file);  // its first start
      db.Execute("DROP INDEX IDZone ON ПОРОГ");
      db.Execute("DROP INDEX C ON Journal");
      db.Execute("DROP INDEX F ON Journal");
      db.Execute("UPDATE vx_reference_sync SET fingerprint='an earlier sync'");
    }
    if (version != 210) {
      EXPECT_FALSE(indexed(db)) << "the file lacks them";
    }
    vx::core::CheckSchemaVersion(file);
    EXPECT_TRUE(indexed(db));
    db.Close();
  }
}

}  // namespace
