// The start-up's work on the data file (open exclusively, version check with
// the reference-schema sync, relinking of every table of the front end,
// close) on a data file of 1,000 sites, 5,000 panels, 100,000 zones and
// 200,000 keys, against a plain copy of the same file: at a start on files
// that are current (every start after the first) and at the first start on
// a data file and front end as shipped (the sync and the links written).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/large_data_file.h"
#include "core/relink.h"
#include "core/upgrade.h"
#include "platform/app/installation.h"
#include "platform/db/database.h"

namespace {

namespace fs = std::filesystem;
using vx::db::Database;

// Made once: the shipped front end and a data file filled with records, and
// the path of the plain copy measured against the start.
struct Files : vx::bench::LargeFiles {
  Files() : LargeFiles("vx_bench_startup", VX_DATA_DIR), copy((dir / "Copy.qdx").string()) {
    fs::copy_file(data, (dir / "New.qdx"), fs::copy_options::overwrite_existing);
    fs::copy_file(front, (dir / "NewFront.qdx"), fs::copy_options::overwrite_existing);
  }
  std::string copy;
};

const Files& TheFiles();

void Start(benchmark::State& state, const std::string& frontPath, const std::string& dataPath) {
  const Files& f = TheFiles();
  Database front = Database::Open(frontPath, false, false, f.connect);
  Database data = Database::Open(dataPath, true, false, f.connect);
  vx::core::DataFile file{data, dataPath, f.connect};
  const auto check = vx::core::CheckSchemaVersion(file);
  if (check.outcome != vx::core::VersionOutcome::Synced) state.SkipWithError("not synced");
  if (!vx::core::RelinkTables(front, f.password, dataPath)) state.SkipWithError("not linked");
  data.Close();
  front.Close();
}

const Files& TheFiles() {
  static const Files files;
  return files;
}

// Every start after the first: the files are current.
void BM_StartOnTheDataFile(benchmark::State& state) {
  const Files& f = TheFiles();
  Start(state, f.front, f.data);  // the first start
  for (auto _ : state) Start(state, f.front, f.data);
}
BENCHMARK(BM_StartOnTheDataFile)->Unit(benchmark::kMillisecond);

// The first start on a data file and a front end as shipped (copied afresh
// outside the measured time).
void BM_FirstStartOnTheDataFile(benchmark::State& state) {
  const Files& f = TheFiles();
  const std::string data = (f.dir / "First.qdx").string(), front = (f.dir / "FirstFront.qdx").string();
  for (auto _ : state) {
    state.PauseTiming();
    fs::copy_file(f.dir / "New.qdx", data, fs::copy_options::overwrite_existing);
    fs::copy_file(f.dir / "NewFront.qdx", front, fs::copy_options::overwrite_existing);
    state.ResumeTiming();
    Start(state, front, data);
  }
}
BENCHMARK(BM_FirstStartOnTheDataFile)->Unit(benchmark::kMillisecond);

// Its two parts on their own.
void BM_VersionCheckAndSync(benchmark::State& state) {
  const Files& f = TheFiles();
  Database data = Database::Open(f.data, true, false, f.connect);
  vx::core::DataFile file{data, f.data, f.connect};
  for (auto _ : state) vx::core::CheckSchemaVersion(file);
}
BENCHMARK(BM_VersionCheckAndSync)->Unit(benchmark::kMillisecond);

void BM_RelinkEveryTable(benchmark::State& state) {
  const Files& f = TheFiles();
  Database front = Database::Open(f.front, false, false, f.connect);
  for (auto _ : state) vx::core::RelinkTables(front, f.password, f.data);
}
BENCHMARK(BM_RelinkEveryTable)->Unit(benchmark::kMillisecond);

// The start-up's copy into DL/Reserv: taken from the open, exclusively held
// data connection through the engine's backup interface.
void BM_OnlineCopyOfTheDataFile(benchmark::State& state) {
  const Files& f = TheFiles();
  Database data = Database::Open(f.data, true, false, f.connect);
  for (auto _ : state) data.CopyTo(f.copy);
}
BENCHMARK(BM_OnlineCopyOfTheDataFile)->Unit(benchmark::kMillisecond);

void BM_PlainCopyOfTheDataFile(benchmark::State& state) {
  const Files& f = TheFiles();
  for (auto _ : state) {
    fs::copy_file(f.data, f.copy, fs::copy_options::overwrite_existing);
  }
}
BENCHMARK(BM_PlainCopyOfTheDataFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
