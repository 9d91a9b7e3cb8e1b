// The import of a version-1.0.2 database (core/legacy_import.cpp): an old
// file whose tables hold rows of any value kind, imported into a scratch
// data file (the shipped schema and metadata, parameters included).
//
// The data file is opened once and each input's import runs inside a
// transaction of the target's own that is rolled back after it, so that
// every input meets the same data without a copy of the file, an opening
// and a digest of it per input (a copy per input held the target at about
// 30 inputs a second). The import's own transaction is then a level within
// it: its commit and its failures are the layer's and do not depend on the
// input (the failing-write tests of tests/core cover them).
//
// The input is a run of rows: a byte picks the old table, then each of its
// columns takes a kind byte and the bytes of its value: Null, a small code
// (1 to 4, so that rows find each other), a small number, a 32- or 64-bit
// integer, a double of any bits (NaN and infinities too), a text of any
// bytes (not always UTF-8) or a blob. The rows go into the old file past
// the database layer, as another program may have written them.
//  - The import succeeds or refuses with a DbError, nothing else.
//  - A refused import leaves the data file as it was (every page of it, as
//    before the first input) and no level of its transaction open.
//  - After an import the data file passes integrity_check.
// VX_FUZZ_VERBOSE=1 in the environment prints why each refused input was
// refused.
#include <sqlite3.h>

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "core/legacy_import.h"
#include "fuzz/support/scratch_database.h"
#include "platform/db/error.h"

using namespace vx;

namespace {

constexpr int kMaxRows = 48;
constexpr int kMaxBytes = 64;

[[noreturn]] void Fault(const std::string& what) {
  std::fprintf(stderr, "legacy_import: %s\n", what.c_str());
  std::abort();
}

// The old file's tables that the import reads, as the old release made them.
struct OldTable {
  const char* name;
  std::vector<const char*> columns;
  const char* types;  // one letter a column: L Long, M Memo, B Bit, D Datetime
};
const std::vector<OldTable> kTables = {
    {"ОБЪЕКТ", {"КОД_ОБЪЕКТА", "НОМЕР_ОБЪЕКТА", "ХАРАКТЕРИСТИКА", "НАИМЕНОВАНИЕ", "АДРЕС"}, "LLMMM"},
    {"ПЕРСОНАЛ",
     {"КОД_ПЕРСОНАЛА", "КОД_ОБЪЕКТА", "ФАМИЛИЯ", "ИМЯ", "ОТЧЕСТВО", "АДРЕС", "ТЕЛЕФОН", "ДОЛЖНОСТЬ"},
     "LLMMMMMM"},
    {"ПРИБОР",
     {"КОД_ПРИБОРА", "КОД_ОБЪЕКТА", "КОД_ТП", "ХАРАКТЕРИСТИКА", "ВРЕМЯ_ПРОГРАММИРОВАНИЯ", "НОМЕР_ПРИБОРА"},
     "LLLMDL"},
    {"БЛОК", {"КОД_БЛОКА", "КОД_ПРИБОРА", "КОД_ТБ", "НОМЕР_БЛОКА"}, "LLLL"},
    {"ПЦН", {"КОД_ПЦН", "КОД_БЛОКА", "КОД_РЕЖИМА", "НОМЕР_ПЦН", "НАИМЕНОВАНИЕ", "ХАРАКТЕРИСТИКА"}, "LLLLMM"},
    {"РАЗДЕЛ", {"КОД_РАЗДЕЛА", "КОД_БЛОКА", "НОМЕР_РАЗДЕЛА", "НАИМЕНОВАНИЕ"}, "LLLM"},
    {"ЗОНА",
     {"КОД_ЗОНЫ", "КОД_РАЗДЕЛА", "КОД_ПРИБОРА", "КОД_ТЗ", "НОМЕР_ЗОНЫ", "ХАРАКТЕРИСТИКА", "КРУГЛОСУТОЧНАЯ", "КОД_ПЦН"},
     "LLLLLMBL"},
    {"КЛЮЧ",
     {"КОД_КЛЮЧА", "КОД_РАЗДЕЛА", "КОД_ПРИБОРА", "КОД_ПЕРСОНАЛА", "КОД_ТК", "НОМЕР_КЛЮЧА", "ХАРАКТЕРИСТИКА",
      "ИДЕНТИФИКАТОР"},
     "LLLLLLMM"},
    {"ПРИБОР_ВЕЛОРИТ16",
     {"КОД_ПРИБОРА", "ОПВ_ПЦН4", "НЕИСП_ПЦН4", "СИРЕНА_ВЫКЛ", "ЗВУК_СИРЕНА", "АВТОВОЗВРАТ", "ВНИМАНИЕ",
      "ЗВУК_ПОСТ_СНЯТ"},
     "LLLLLLLL"},
    {"ПРИБОР_ВЕЛОРИТ24",
     {"КОД_ПРИБОРА", "ОПВ_ПЦН4", "НЕИСП_ПЦН4", "СИРЕНА_ВЫКЛ", "ЗВУК_СИРЕНА", "АВТОВОЗВРАТ", "ВНИМАНИЕ",
      "ЗВУК_ПОСТ_СНЯТ"},
     "LLLLLLLL"},
    {"ПРИБОР_МЕРКАН",
     {"КОД_ПРИБОРА", "ОПВ_ПЦН4", "НЕИСП_ПЦН4", "СИРЕНА_ВЫКЛ", "ЗВУК_СИРЕНА", "АВТОВОЗВРАТ", "ВНИМАНИЕ",
      "ЗВУК_ПОСТ_СНЯТ"},
     "LLLLLLLL"},
    {"ЗОНА_ВЕЛОРИТ16", {"КОД_ЗОНЫ", "ТИП_ШС", "ТАКТИКА", "ТИХ_ТРЕВОГА", "ЗАДЕРЖКА"}, "LLLLL"},
    {"ЗОНА_ВЕЛОРИТ24", {"КОД_ЗОНЫ", "ТИП_ШС", "ТАКТИКА", "ТИХ_ТРЕВОГА", "ЗАДЕРЖКА"}, "LLLLL"},
    {"ЗОНА_МЕРКАН", {"КОД_ЗОНЫ", "ТИП_ШС", "ТАКТИКА", "ТИХ_ТРЕВОГА", "ЗАДЕРЖКА"}, "LLLLL"},
};

std::vector<std::string> OldSchema() {
  std::vector<std::string> sql = {"CREATE TABLE w02jkv5Q (Ver Long)", "INSERT INTO w02jkv5Q (Ver) VALUES (102)"};
  for (const OldTable& t : kTables) {
    std::string create = std::string("CREATE TABLE ") + t.name + " (";
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
      if (i) create += ", ";
      create += t.columns[i];
      switch (t.types[i]) {
        case 'M': create += " Memo"; break;
        case 'B': create += " Bit"; break;
        case 'D': create += " Datetime"; break;
        default: create += " Long"; break;
      }
    }
    sql.push_back(create + ")");
  }
  for (const char* index : {"CREATE INDEX ЗОНА_РАЗДЕЛ ON ЗОНА (КОД_РАЗДЕЛА)",
                            "CREATE INDEX КЛЮЧ_РАЗДЕЛ ON КЛЮЧ (КОД_РАЗДЕЛА)", "CREATE INDEX ПЦН_КОД ON ПЦН (КОД_ПЦН)"})
    sql.push_back(index);
  return sql;
}

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return size_ == 0; }
  std::uint64_t Take(std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(Byte()) << (8 * i);
    return v;
  }
  std::string Bytes() {
    const std::size_t n = std::min<std::size_t>(Byte() % kMaxBytes, size_);
    std::string s(reinterpret_cast<const char*>(data_), n);
    data_ += n;
    size_ -= n;
    return s;
  }

 private:
  std::uint8_t Byte() {
    if (size_ == 0) return 0;
    --size_;
    return *data_++;
  }
  const std::uint8_t* data_;
  std::size_t size_;
};

void Check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) Fault(std::string(what) + ": " + sqlite3_errmsg(db));
}

// The old file's rows, written straight through the engine, in one
// transaction.
void WriteOldRows(sqlite3* db, Input& in) {
  Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
  for (const OldTable& t : kTables)
    Check(sqlite3_exec(db, (std::string("DELETE FROM ") + t.name).c_str(), nullptr, nullptr, nullptr), db, "delete");
  for (int row = 0; row < kMaxRows && !in.Empty(); ++row) {
    const OldTable& t = kTables[in.Take(1) % kTables.size()];
    std::string sql = std::string("INSERT INTO ") + t.name + " VALUES (";
    for (std::size_t i = 0; i < t.columns.size(); ++i) sql += i ? ",?" : "?";
    sql += ")";
    sqlite3_stmt* insert = nullptr;
    Check(sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr), db, "prepare");
    for (int i = 1; i <= static_cast<int>(t.columns.size()); ++i) {
      switch (in.Take(1) % 8) {
        case 0: sqlite3_bind_null(insert, i); break;
        case 1: sqlite3_bind_int(insert, i, 1 + static_cast<int>(in.Take(1) % 4)); break;
        case 2: sqlite3_bind_int(insert, i, static_cast<std::int8_t>(in.Take(1))); break;
        case 3: sqlite3_bind_int(insert, i, static_cast<std::int32_t>(in.Take(4))); break;
        case 4: sqlite3_bind_int64(insert, i, static_cast<std::int64_t>(in.Take(8))); break;
        case 5: {
          const std::uint64_t bits = in.Take(8);
          double d;
          std::memcpy(&d, &bits, sizeof d);
          sqlite3_bind_double(insert, i, d);
          break;
        }
        case 6: {
          const std::string s = in.Bytes();
          sqlite3_bind_text(insert, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
          break;
        }
        default: {
          const std::string s = in.Bytes();
          sqlite3_bind_blob(insert, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
          break;
        }
      }
    }
    Check(sqlite3_step(insert), db, "insert");
    sqlite3_finalize(insert);
  }
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
}

// Every page of the data file as the connection sees it, its transaction's
// changes included: a transaction rolled back (a savepoint too) puts each
// page back as it was, byte for byte, so the rows, the schema and whatever
// else the file holds are compared at once, without a statement per table.
// The header's change counters are left out: every commit moves them, even
// one of a transaction rolled back to nothing (each input's own).
QByteArray Pages(sqlite3* db) {
  sqlite3_int64 size = 0;
  unsigned char* image = sqlite3_serialize(db, "main", &size, 0);
  if (!image) Fault(std::string("cannot read the data file's pages: ") + sqlite3_errmsg(db));
  if (size >= 100) {
    std::memset(image + 24, 0, 4);  // the file change counter
    std::memset(image + 92, 0, 4);  // the change the schema version is valid for
  }
  QByteArray pages(reinterpret_cast<const char*>(image), static_cast<qsizetype>(size));
  sqlite3_free(image);
  return pages;
}

std::string IntegrityCheck(sqlite3* db) {
  sqlite3_stmt* check = nullptr;
  Check(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), db, "integrity_check");
  std::string result;
  while (sqlite3_step(check) == SQLITE_ROW) {
    const auto* line = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
    result += line ? line : "";
  }
  sqlite3_finalize(check);
  return result;
}

// VX_FUZZ_VERBOSE=1 says why an import was refused (to check the seeds).
const bool g_verbose = std::getenv("VX_FUZZ_VERBOSE") != nullptr;
db::Database g_legacy;
// The data file, open for the whole run, and its pages as every input
// finds them.
db::Database g_data;
QByteArray g_dataPages;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::ScratchDatabase& scratch = fuzz::ScratchDatabase::Get();
  const std::string data = scratch.MakeTemplateFromScripts("legacy_import_data.qdx", {"parameters.sql"});
  const std::string legacy = scratch.MakeTemplate("legacy_import_old.qdx", OldSchema());
  try {
    g_legacy = db::Database::Open(legacy);
    g_data = db::Database::Open(data);
  } catch (const db::DbError& e) {
    Fault("cannot open the old file or the data file: " + e.Description());
  }
  g_dataPages = Pages(g_data.Handle());
  fuzz::ScratchDatabase::LimitWork(g_legacy);
  // Another program's file keeps no triggers of ours on its Bit columns.
  sqlite3* db = g_legacy.Handle();
  std::vector<std::string> triggers;
  sqlite3_stmt* list = nullptr;
  Check(sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='trigger'", -1, &list, nullptr), db,
        "triggers");
  while (sqlite3_step(list) == SQLITE_ROW)
    triggers.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
  sqlite3_finalize(list);
  for (const std::string& t : triggers)
    Check(sqlite3_exec(db, ("DROP TRIGGER \"" + t + "\"").c_str(), nullptr, nullptr, nullptr), db, "drop trigger");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ScratchDatabase::NewInput();
  Input in(data, size);
  WriteOldRows(g_legacy.Handle(), in);

  db::Database& local = g_data;
  try {
    local.BeginTrans();
  } catch (const db::DbError& e) {
    Fault("cannot begin the input's transaction: " + e.Description());
  }

  bool refused = false;
  try {
    if (!core::ImportLegacyDatabase(g_legacy, local)) Fault("the import returned false");
  } catch (const db::DbError& e) {
    refused = true;
    if (g_verbose) std::fprintf(stderr, "legacy_import: refused: %s\n", e.Description().c_str());
  } catch (const std::exception& e) {
    Fault(std::string("the import raised ") + e.what());
  }
  if (g_legacy.InTransaction() || !sqlite3_get_autocommit(g_legacy.Handle()))
    Fault("the old file's read transaction stayed open");
  if (refused) {
    if (Pages(local.Handle()) != g_dataPages) Fault("a refused import changed the data file");
  } else {
    const std::string check = IntegrityCheck(local.Handle());
    if (check != "ok") Fault("integrity_check after the import: " + check);
  }
  // The input's transaction undone: the import left no level of its own.
  try {
    local.Rollback();
  } catch (const db::DbError& e) {
    Fault("cannot roll the input back: " + e.Description());
  }
  if (local.InTransaction())
    Fault(refused ? "a refused import left its transaction open" : "the import left a level open");
  return 0;
}
