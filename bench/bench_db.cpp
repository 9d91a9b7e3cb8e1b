// The database layer against the SQLite C API for the two kinds of work the
// program does most: reading a small metadata table level by level (the
// tree metadata, read for every tree level built) and writing many rows in
// one transaction (an import or a panel copy). Both sides use files in a
// temporary folder with the same settings (WAL journal, synchronous=FULL).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/db/value.h"

namespace {

namespace fs = std::filesystem;
using vx::db::Database;
using vx::db::Recordset;
using vx::db::Value;

// A folder of its own under the system's temporary folder, removed at exit.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "vx-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

const TempFolder& Folder() {
  static TempFolder folder;
  return folder;
}

// ---------------------------------------------------------------- raw side

void Check(sqlite3* db, int rc, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

void Exec(sqlite3* db, const std::string& sql) {
  Check(db, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), sql.c_str());
}

// A plain SQLite connection with the settings the layer gives its files.
sqlite3* OpenRaw(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK)
    throw std::runtime_error("cannot open " + path);
  Exec(db, "PRAGMA journal_mode = WAL");
  Exec(db, "PRAGMA synchronous = FULL");
  Exec(db, "PRAGMA foreign_keys = OFF");
  return db;
}

// ------------------------------------------------------------ tree metadata

constexpr int kTreeRows = 40;

// The row i of the tree metadata: ten columns, Long and Text.
struct TreeRow {
  long long treeIndex, classId, parentClass, level, rang, color;
  std::string id, caption, condition, orderBy;
};
TreeRow MakeTreeRow(int i) {
  return {1,
          i + 1,
          i % 5 + 1,
          i / 5,
          40 - i,
          0x00FF00 + i,
          std::string(1, static_cast<char>('A' + i % 26)) + std::to_string(i / 26),
          "Уровень " + std::to_string(i) + " дерева объектов",
          "КОД_ТИПА_РАЗДЕЛА<3 AND КОД_ПРИБОРА=?0200",
          "НОМЕР_РАЗДЕЛА"};
}

const char* const kTreeQuery = "SELECT * FROM ClassesTree WHERE ParentClass=3 ORDER BY ClassId";

Database& LayerTree() {
  static Database db = [] {
    Database d = Database::Create(Folder().File("LocalBase.qdx"));
    d.Execute(
        "CREATE TABLE ClassesTree (TreeIndex Long, ID Text(2), ClassId Long, ParentClass Long, Lvl Long, Rang Long, "
        "Caption Text(100), Condition Text(255), OrderBy Text(100), Color Long, Constraint ClassId Primary key "
        "(ClassId))");
    for (int i = 0; i < kTreeRows; ++i) {
      const TreeRow r = MakeTreeRow(i);
      d.Execute(
          "INSERT INTO ClassesTree (TreeIndex, ID, ClassId, ParentClass, Lvl, Rang, Caption, Condition, OrderBy, "
          "Color) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
          {Value(r.treeIndex), Value(r.id), Value(r.classId), Value(r.parentClass), Value(r.level), Value(r.rang),
           Value(r.caption), Value(r.condition), Value(r.orderBy), Value(r.color)});
    }
    return d;
  }();
  return db;
}

sqlite3* RawTree() {
  static sqlite3* db = [] {
    sqlite3* d = OpenRaw(Folder().File("raw-tree.db"));
    Exec(d,
         "CREATE TABLE ClassesTree (TreeIndex INTEGER, ID TEXT, ClassId INTEGER PRIMARY KEY, ParentClass INTEGER, "
         "Lvl INTEGER, Rang INTEGER, Caption TEXT, Condition TEXT, OrderBy TEXT, Color INTEGER)");
    sqlite3_stmt* ins = nullptr;
    Check(d,
          sqlite3_prepare_v2(d,
                             "INSERT INTO ClassesTree (TreeIndex, ID, ClassId, ParentClass, Lvl, Rang, Caption, "
                             "Condition, OrderBy, Color) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                             -1, &ins, nullptr),
          "prepare");
    for (int i = 0; i < kTreeRows; ++i) {
      const TreeRow r = MakeTreeRow(i);
      sqlite3_bind_int64(ins, 1, r.treeIndex);
      sqlite3_bind_text(ins, 2, r.id.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(ins, 3, r.classId);
      sqlite3_bind_int64(ins, 4, r.parentClass);
      sqlite3_bind_int64(ins, 5, r.level);
      sqlite3_bind_int64(ins, 6, r.rang);
      sqlite3_bind_text(ins, 7, r.caption.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 8, r.condition.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 9, r.orderBy.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(ins, 10, r.color);
      Check(d, sqlite3_step(ins), "insert");
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    return d;
  }();
  return db;
}

// One tree level through the layer: open the row set, read every field of
// every row into plain values.
void BM_TreeLevelLayer(benchmark::State& state) {
  Database& db = LayerTree();
  std::size_t rows = 0;
  for (auto _ : state) {
    Recordset rs = db.OpenRecordset(kTreeQuery);
    const int fields = rs.FieldCount();
    for (; !rs.Eof(); rs.MoveNext()) {
      for (int f = 0; f < fields; ++f) {
        const Value& v = rs[f];
        if (v.kind() == Value::Kind::Text) {
          std::string s = v.ToText();
          benchmark::DoNotOptimize(s);
        } else {
          std::int64_t n = v.IsNull() ? 0 : v.ToInt64();
          benchmark::DoNotOptimize(n);
        }
      }
      ++rows;
    }
  }
  state.counters["rows/level"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TreeLevelLayer)->Unit(benchmark::kMicrosecond);

// The same level straight through the C API: prepared once, bound, stepped,
// every column read into a std::string or an integer.
void BM_TreeLevelRaw(benchmark::State& state) {
  sqlite3* db = RawTree();
  sqlite3_stmt* stmt = nullptr;
  Check(db,
        sqlite3_prepare_v2(db, "SELECT * FROM ClassesTree WHERE ParentClass=? ORDER BY ClassId", -1, &stmt, nullptr),
        "prepare");
  std::size_t rows = 0;
  for (auto _ : state) {
    sqlite3_reset(stmt);
    sqlite3_bind_int64(stmt, 1, 3);
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      for (int c = 0; c < columns; ++c) {
        if (sqlite3_column_type(stmt, c) == SQLITE_TEXT) {
          std::string s(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                        static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)));
          benchmark::DoNotOptimize(s);
        } else {
          std::int64_t n = sqlite3_column_int64(stmt, c);
          benchmark::DoNotOptimize(n);
        }
      }
      ++rows;
    }
  }
  sqlite3_finalize(stmt);
  state.counters["rows/level"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TreeLevelRaw)->Unit(benchmark::kMicrosecond);

// ------------------------------------------------------- bulk insert

constexpr int kInsertRows = 10000;

std::string KeyText(int i) { return "Ключ №" + std::to_string(i); }
std::string OwnerText(int i) { return "Сотрудник " + std::to_string(i % 997); }

// 10,000 rows with bound values in one transaction through the layer.
void BM_InsertLayer(benchmark::State& state) {
  static Database db = [] {
    Database d = Database::Create(Folder().File("Integrity.qdx"));
    d.Execute(
        "CREATE TABLE Bench (ID Counter, A Long, B Long, C Text(50), D Text(50), Constraint ID Primary key (ID))");
    return d;
  }();
  for (auto _ : state) {
    db.BeginTrans();
    for (int i = 0; i < kInsertRows; ++i)
      db.Execute("INSERT INTO Bench (A, B, C, D) VALUES (?, ?, ?, ?)",
                 {Value(i), Value(i * 2), Value(KeyText(i)), Value(OwnerText(i))});
    db.CommitTrans();
    state.PauseTiming();
    db.Execute("DELETE * FROM Bench");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kInsertRows);
}
BENCHMARK(BM_InsertLayer)->Unit(benchmark::kMillisecond);

// The same rows through the C API: BEGIN, one prepared INSERT bound,
// stepped and reset per row, COMMIT.
void BM_InsertRaw(benchmark::State& state) {
  static sqlite3* db = [] {
    sqlite3* d = OpenRaw(Folder().File("raw-insert.db"));
    Exec(d, "CREATE TABLE Bench (ID INTEGER PRIMARY KEY AUTOINCREMENT, A INTEGER, B INTEGER, C TEXT, D TEXT)");
    return d;
  }();
  sqlite3_stmt* ins = nullptr;
  Check(db, sqlite3_prepare_v2(db, "INSERT INTO Bench (A, B, C, D) VALUES (?, ?, ?, ?)", -1, &ins, nullptr), "prepare");
  for (auto _ : state) {
    Exec(db, "BEGIN");
    for (int i = 0; i < kInsertRows; ++i) {
      const std::string c = KeyText(i), d = OwnerText(i);
      sqlite3_bind_int64(ins, 1, i);
      sqlite3_bind_int64(ins, 2, i * 2);
      sqlite3_bind_text(ins, 3, c.data(), static_cast<int>(c.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(ins, 4, d.data(), static_cast<int>(d.size()), SQLITE_TRANSIENT);
      Check(db, sqlite3_step(ins), "insert");
      sqlite3_reset(ins);
    }
    Exec(db, "COMMIT");
    state.PauseTiming();
    Exec(db, "DELETE FROM Bench");
    state.ResumeTiming();
  }
  sqlite3_finalize(ins);
  state.SetItemsProcessed(state.iterations() * kInsertRows);
}
BENCHMARK(BM_InsertRaw)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
