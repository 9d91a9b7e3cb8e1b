// The import of a version-1.0.2 database with 100,000 zones and keys (100
// panels of 500 zones and 500 keys), against the same zone, key and
// partition-link rows inserted directly through the front end in one
// transaction. The counter "ratio" of the import is its time over the
// direct insertion's (run both: the direct run records its time).
//
// Each runs twice: with the connection's temporary structures in memory, as
// the database layer opens every connection (temp:1), and in temporary
// files, as SQLite keeps them by default (temp:0): a table with triggers or
// CHECK constraints journals every statement's pages into a temporary
// statement journal.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/legacy_import.h"
#include "fixtures/data_files.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "tests/core/legacy_fixture.h"

namespace {

namespace fs = std::filesystem;
using vx::db::Database;
using vx::db::Value;

constexpr int kPanels = 100;
constexpr int kPerPanel = 500;  // zones, and as many keys

const fs::path& Dir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("vx_bench_import_" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

void Put(Database& db, const std::string& sql, const std::vector<Value>& v) { db.Execute(sql, v); }

// The old file, made once.
std::string LegacyFile() {
  static const std::string path = [] {
    const std::string p = (Dir() / "Local.qdx").string();
    Database db = Database::Create(p, vx::fixtures::ShippedConnect());
    vx::core::testing::MakeLegacyTables(db);
    for (const char* sql : {"CREATE INDEX БЛОК_ПРИБОР ON БЛОК (КОД_ПРИБОРА)",
                            "INSERT INTO ОБЪЕКТ (КОД_ОБЪЕКТА, НАИМЕНОВАНИЕ) VALUES (1, 'Объект')"})
      db.Execute(sql);
    db.BeginTrans();
    int zone = 0;
    for (int p = 1; p <= kPanels; ++p) {
      Put(db, "INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА) VALUES (?,1,1,?)", {p, p});
      Put(db, "INSERT INTO ПРИБОР_ВЕЛОРИТ16 VALUES (?,0,0,0,0,0,0,0)", {p});
      Put(db, "INSERT INTO БЛОК (КОД_БЛОКА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА) VALUES (?,?,2,1)", {p, p});
      Put(db, "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_БЛОКА, НОМЕР_РАЗДЕЛА, НАИМЕНОВАНИЕ) VALUES (?,?,1,'Раздел')",
          {p, p});
      for (int i = 1; i <= kPerPanel; ++i) {
        ++zone;
        Put(db, "INSERT INTO ЗОНА VALUES (?,?,?,1,?,'Зона',False,0)", {zone, p, p, i});
        Put(db, "INSERT INTO ЗОНА_ВЕЛОРИТ16 VALUES (?,1,2,0,30)", {zone});
        Put(db, "INSERT INTO КЛЮЧ VALUES (?,?,?,0,2,?,'Ключ','000000000001')", {zone, p, p, i});
      }
    }
    db.CommitTrans();
    return p;
  }();
  return path;
}

// A fresh front end linked to a fresh data file.
Database FreshFront() {
  const std::string data = (Dir() / "Integrity.qdx").string(), front = (Dir() / "LocalBase.qdx").string();
  for (const char* ext : {"", "-wal", "-shm"}) {
    fs::remove(data + ext);
    fs::remove(front + ext);
  }
  vx::fixtures::CopyShipped("Integrity.qdx", data);
  vx::fixtures::CopyShipped("LocalBase.qdx", front);
  Database db = Database::Open(front, false, false, vx::fixtures::ShippedConnect());
  vx::fixtures::LinkDataTables(db, data);
  return db;
}

// Temporary structures in files (SQLite's default) unless `inMemory`.
void TempStore(Database& db, bool inMemory) {
  if (!inMemory) sqlite3_exec(db.Handle(), "PRAGMA temp_store = FILE", nullptr, nullptr, nullptr);
}

double g_direct[2] = {0, 0};  // seconds of the direct insertion, by temp store

void BM_DirectInsert(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Database front = FreshFront();
    TempStore(front, state.range(0) != 0);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const vx::db::Bytes zoneImage(11, 0), keyImage(2, 0);
    front.BeginTrans();
    int key = 0;
    for (int p = 1; p <= kPanels; ++p) {
      for (int i = 1; i <= kPerPanel; ++i) {
        front.Execute(
            "INSERT INTO ЗОНА (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ, ХАРАКТЕРИСТИКА, "
            "КРУГЛОСУТОЧНАЯ, ДАННЫЕ) VALUES (1,?,?,?,1,?,'Зона',False,?)",
            {p, p, p, i, Value(zoneImage)});
        front.Execute(
            "INSERT INTO КЛЮЧИ (КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА, ХАРАКТЕРИСТИКА, ИДЕНТИФИКАТОР, "
            "ДАННЫЕ) VALUES (1,?,2,?,'Ключ','000000000001',?)",
            {p, i, Value(keyImage)});
        front.Execute("INSERT INTO [Р-К](КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES(?,?)", {p, ++key});
      }
    }
    front.CommitTrans();
    g_direct[state.range(0) != 0] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["rows"] = 2.0 * kPanels * kPerPanel;
}

void BM_LegacyImport(benchmark::State& state) {
  const std::string path = LegacyFile();
  for (auto _ : state) {
    state.PauseTiming();
    Database front = FreshFront();
    Database legacy = Database::Open(path, false, true, vx::fixtures::ShippedConnect());
    TempStore(front, state.range(0) != 0);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    vx::core::ImportLegacyDatabase(legacy, front);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (const double direct = g_direct[state.range(0) != 0]; direct > 0) state.counters["ratio"] = seconds / direct;
  }
  state.counters["rows"] = 2.0 * kPanels * kPerPanel;
}

BENCHMARK(BM_DirectInsert)->ArgName("temp")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_LegacyImport)->ArgName("temp")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(Dir(), ec);
  return 0;
}
