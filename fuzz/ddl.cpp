// The schema changes the layer runs (CREATE and DROP TABLE and INDEX, ALTER
// TABLE with ADD, DROP and ALTER COLUMN and ADD CONSTRAINT) on a fresh copy
// of the scratch database, kept for good. Whatever the statements did, the
// file must then open again, pass SQLite's full check (every index against
// its table), and every table must read: a schema change that fails leaves
// the file as it was, and one that succeeds leaves a sound file.
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/support/scratch_database.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"

using namespace vx;

namespace {

[[noreturn]] void Fault(const std::string& what) {
  std::fprintf(stderr, "ddl: %s\n", what.c_str());
  std::abort();
}

std::string IntegrityCheck(sqlite3* handle) {
  std::string result;
  sqlite3_exec(
      handle, "PRAGMA integrity_check",
      [](void* out, int, char** values, char**) {
        *static_cast<std::string*>(out) += values[0] ? values[0] : "";
        return 0;
      },
      &result, nullptr);
  return result;
}

// A few tables in the style of the shipped schema: Cyrillic names, counter
// keys, texts with their length checks, an index on a Cyrillic column, a
// relation with cascading deletes and a name that needs brackets.
const std::vector<std::string> kSchema = {
    "CREATE TABLE ПРИБОР (КОД_ПРИБОРА Counter, НАИМЕНОВАНИЕ Text(25), ДАТА_ВВОДА Datetime, ВЕРСИЯ Long DEFAULT 0, "
    "Constraint КОД_ПРИБОРА Primary key (КОД_ПРИБОРА))",
    "CREATE TABLE РАЗДЕЛ (КОД_РАЗДЕЛА Counter, КОД_ПРИБОРА Long, Имя Text(10), Флаг Bit NOT NULL DEFAULT False, "
    "Constraint КОД_РАЗДЕЛА Primary key (КОД_РАЗДЕЛА))",
    "CREATE INDEX ИМЯ_РАЗДЕЛА ON РАЗДЕЛ (Имя)",
    "ALTER TABLE РАЗДЕЛ ADD CONSTRAINT ПРИБОРРАЗДЕЛ FOREIGN KEY (КОД_ПРИБОРА) REFERENCES ПРИБОР (КОД_ПРИБОРА) "
    "ON DELETE CASCADE",
    "CREATE TABLE ТИП_СОСТОЯНИЯ (КОД_ТИПА_СОСТОЯНИЯ Counter, НАИМЕНОВАНИЕ Text(25), КОМАНДА Text(25), "
    "Constraint КОД_ТИПА_СОСТОЯНИЯ Primary key (КОД_ТИПА_СОСТОЯНИЯ))",
    "CREATE TABLE [Р-З] (КОД_ЗАПИСИ Counter, КОД_ЗОНЫ Long, КОД_РАЗДЕЛА Long, Constraint КОД_ЗАПИСИ Primary key "
    "(КОД_ЗАПИСИ))",
    "INSERT INTO ПРИБОР (НАИМЕНОВАНИЕ, ДАТА_ВВОДА) VALUES ('Прибор 1', #3/5/2011 12:00:00#)",
    "INSERT INTO РАЗДЕЛ (КОД_ПРИБОРА, Имя) VALUES (1, 'Раздел')",
    "INSERT INTO ТИП_СОСТОЯНИЯ (НАИМЕНОВАНИЕ, КОМАНДА) VALUES ('Норма', 'Включить')",
    "INSERT INTO [Р-З] (КОД_ЗОНЫ, КОД_РАЗДЕЛА) VALUES (1, 1)",
};

std::string g_template;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_template = fuzz::ScratchDatabase::Get().MakeTemplate("ddl.qdx", kSchema);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto statements = fuzz::Statements(data, size, 6);
  if (statements.empty()) return 0;
  const std::string path = fuzz::ScratchDatabase::Get().FreshCopy(g_template);
  {
    db::Database database = db::Database::Open(path);
    fuzz::ScratchDatabase::LimitWork(database);
    for (const std::string& statement : statements) {
      try {
        database.Execute(statement);
      } catch (const db::DbError&) {
      }
    }
    database.Close();
  }
  try {
    db::Database again = db::Database::Open(path);
    const std::string check = IntegrityCheck(again.Handle());
    if (check != "ok") Fault("the file fails its check: " + check);
    for (const db::TableDef& table : again.TableDefs()) {
      db::Recordset rs = again.OpenRecordset("SELECT * FROM [" + table.name + "]");
      while (!rs.Eof()) rs.MoveNext();
    }
    again.Close();
  } catch (const db::DbError& e) {
    Fault("the file no longer opens or reads: " + std::to_string(e.Number()) + " " + e.Description());
  }
  return 0;
}
