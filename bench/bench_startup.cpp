// The start-up's work on the data file (open exclusively, version check with
// the reference-schema sync, relinking of every table of the front end, the
// loop-type conversion, close) on a data file of 1,000 sites, 5,000 panels,
// 100,000 zones and 200,000 keys (scale:1) and on one ten times as large
// (scale:10), against a plain copy of the same file: at a start on files
// that are current (every start after the first) and at the first start on
// a data file and front end as shipped (the sync and the links written).
// The loop-type conversion also on its own: as the start-up runs it (only
// the zones the file gained since its record) beside the reading of every
// security zone with its image that each start used to make. SQLite's own
// checks of the file: the integrity check the start-up's copy passes in its
// thread before it takes its place, and the quick check a file the start-up
// is about to upgrade or sync passes first.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/large_data_file.h"
#include "core/loop_types.h"
#include "core/relink.h"
#include "core/upgrade.h"
#include "platform/app/installation.h"
#include "platform/db/database.h"
#include "platform/db/jet_functions.h"
#include "platform/db/recordset.h"

namespace {

namespace fs = std::filesystem;
using vx::db::Database;

// Made once per scale: the shipped front end and a data file filled with
// records, and the path of the plain copy measured against the start.
struct Files : vx::bench::LargeFiles {
  explicit Files(int scale)
      : LargeFiles("vx_bench_startup_x" + std::to_string(scale), VX_DATA_DIR, scale),
        copy((dir / "Copy.qdx").string()) {
    fs::copy_file(data, (dir / "New.qdx"), fs::copy_options::overwrite_existing);
    fs::copy_file(front, (dir / "NewFront.qdx"), fs::copy_options::overwrite_existing);
  }
  std::string copy;
};

const Files& TheFiles(const benchmark::State& state) {
  static std::map<int, std::unique_ptr<Files>> files;
  const int scale = static_cast<int>(state.range(0));
  auto& f = files[scale];
  if (!f) f = std::make_unique<Files>(scale);
  return *f;
}

void Start(benchmark::State& state, const std::string& frontPath, const std::string& dataPath) {
  const Files& f = TheFiles(state);
  Database front = Database::Open(frontPath, false, false, f.connect);
  Database data = Database::Open(dataPath, true, false, f.connect);
  vx::core::DataFile file{data, dataPath, f.connect};
  const auto check = vx::core::CheckSchemaVersion(file);
  if (check.outcome != vx::core::VersionOutcome::Synced) state.SkipWithError("not synced");
  if (!vx::core::RelinkTables(front, f.password, dataPath)) state.SkipWithError("not linked");
  vx::core::UpgradeSecurityLoopTypesOnce(front, data);
  data.Close();
  front.Close();
}

void Scales(benchmark::internal::Benchmark* b) { b->ArgName("scale")->Arg(1)->Arg(10); }

// Every start after the first: the files are current.
void BM_StartOnTheDataFile(benchmark::State& state) {
  const Files& f = TheFiles(state);
  Start(state, f.front, f.data);  // the first start
  for (auto _ : state) Start(state, f.front, f.data);
}
BENCHMARK(BM_StartOnTheDataFile)->Apply(Scales)->Unit(benchmark::kMillisecond);

// The first start on a data file and a front end as shipped (copied afresh
// outside the measured time).
void BM_FirstStartOnTheDataFile(benchmark::State& state) {
  const Files& f = TheFiles(state);
  const std::string data = (f.dir / "First.qdx").string(), front = (f.dir / "FirstFront.qdx").string();
  for (auto _ : state) {
    state.PauseTiming();
    fs::copy_file(f.dir / "New.qdx", data, fs::copy_options::overwrite_existing);
    fs::copy_file(f.dir / "NewFront.qdx", front, fs::copy_options::overwrite_existing);
    state.ResumeTiming();
    Start(state, front, data);
  }
}
BENCHMARK(BM_FirstStartOnTheDataFile)->Apply(Scales)->Unit(benchmark::kMillisecond);

// Its parts on their own.
void BM_VersionCheckAndSync(benchmark::State& state) {
  const Files& f = TheFiles(state);
  Database data = Database::Open(f.data, true, false, f.connect);
  vx::core::DataFile file{data, f.data, f.connect};
  for (auto _ : state) vx::core::CheckSchemaVersion(file);
}
BENCHMARK(BM_VersionCheckAndSync)->Apply(Scales)->Unit(benchmark::kMillisecond);

void BM_RelinkEveryTable(benchmark::State& state) {
  const Files& f = TheFiles(state);
  Database front = Database::Open(f.front, false, false, f.connect);
  for (auto _ : state) vx::core::RelinkTables(front, f.password, f.data);
}
BENCHMARK(BM_RelinkEveryTable)->Apply(Scales)->Unit(benchmark::kMillisecond);

// The loop-type conversion as each start runs it, on a file it has seen.
void BM_LoopTypesAtAStart(benchmark::State& state) {
  const Files& f = TheFiles(state);
  Database front = Database::Open(f.front, false, false, f.connect);
  vx::core::RelinkTables(front, f.password, f.data);
  Database data = Database::Open(f.data, true, false, f.connect);
  vx::core::UpgradeSecurityLoopTypesOnce(front, data);
  for (auto _ : state) vx::core::UpgradeSecurityLoopTypesOnce(front, data);
}
BENCHMARK(BM_LoopTypesAtAStart)->Apply(Scales)->Unit(benchmark::kMillisecond);

// What each start used to do: open every security zone with its image at
// once, through the front end's link, and look at each.
void BM_LoopTypesAsEachStartRanThem(benchmark::State& state) {
  const Files& f = TheFiles(state);
  Database front = Database::Open(f.front, false, false, f.connect);
  vx::core::RelinkTables(front, f.password, f.data);
  for (auto _ : state) {
    long images = 0;
    for (vx::db::Recordset z = front.OpenRecordset("SELECT КОД_ЗОНЫ, ДАННЫЕ FROM ЗОНА WHERE КОД_ТЗ=1"); !z.Eof();
         z.MoveNext())
      if (!z[1].IsNull()) ++images;
    benchmark::DoNotOptimize(images);
  }
}
BENCHMARK(BM_LoopTypesAsEachStartRanThem)->Apply(Scales)->Unit(benchmark::kMillisecond);

// The start-up's copy into DL/Reserv: taken from the open, exclusively held
// data connection through the engine's backup interface.
void BM_OnlineCopyOfTheDataFile(benchmark::State& state) {
  const Files& f = TheFiles(state);
  Database data = Database::Open(f.data, true, false, f.connect);
  for (auto _ : state) data.CopyTo(f.copy);
}
BENCHMARK(BM_OnlineCopyOfTheDataFile)->Apply(Scales)->Unit(benchmark::kMillisecond);

void BM_PlainCopyOfTheDataFile(benchmark::State& state) {
  const Files& f = TheFiles(state);
  for (auto _ : state) {
    fs::copy_file(f.data, f.copy, fs::copy_options::overwrite_existing);
  }
}
BENCHMARK(BM_PlainCopyOfTheDataFile)->Apply(Scales)->Unit(benchmark::kMillisecond);

}  // namespace

// SQLite's own checks of a copy of the data file, on a connection of their
// own with the layer's functions and collation (as the copy's thread makes
// it).
void Check(benchmark::State& state, const char* pragma) {
  const Files& f = TheFiles(state);
  fs::copy_file(f.data, f.copy, fs::copy_options::overwrite_existing);
  for (auto _ : state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(f.copy.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    vx::db::RegisterJetFunctions(db);
    std::string verdict;
    sqlite3_exec(
        db, pragma,
        [](void* out, int, char** values, char**) {
          *static_cast<std::string*>(out) += values[0] ? values[0] : "";
          return 0;
        },
        &verdict, nullptr);
    sqlite3_close(db);
    if (verdict != "ok") state.SkipWithError(verdict.c_str());
  }
}
void BM_IntegrityCheckOfTheCopy(benchmark::State& state) { Check(state, "PRAGMA integrity_check"); }
BENCHMARK(BM_IntegrityCheckOfTheCopy)->Apply(Scales)->Unit(benchmark::kMillisecond);
void BM_QuickCheckOfTheCopy(benchmark::State& state) { Check(state, "PRAGMA quick_check"); }
BENCHMARK(BM_QuickCheckOfTheCopy)->Apply(Scales)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
