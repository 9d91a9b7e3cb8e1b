// Relays and the partitions they start from, beside 5 and 5,000 other panels
// (fixtures/other_panels.h: eight partitions and five outputs each, every
// output starting from its panel's first partition): the start-up's check of
// a data file it has seen (beside its floor, the one index step that finds
// the highest output code), its first run over every output (beside the bare
// read of every output's parameters), and the release of one partition, which
// re-points the relays that start from it, on a file the check has seen and
// on one it has not (every output read). Each case counts SQLite's steps.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "core/relay_starts.h"
#include "core/shared_state.h"
#include "fixtures/data_files.h"
#include "fixtures/other_panels.h"
#include "fixtures/statement_trace.h"
#include "fixtures/template_cache.h"
#include "library/part_deletes.h"
#include "model/parameter_image.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"

namespace {

using vx::db::Database;
using vx::db::Value;

// A front end linked to a data file holding `others` other panels; the
// check's record written or not.
struct Files {
  std::string data, front;
  Files(int others, bool checked) {
    const std::string prefix =
        vx::fixtures::ProcessFolder() + "/relays-" + std::to_string(others) + (checked ? "-checked-" : "-");
    data = prefix + "Integrity.qdx";
    front = prefix + "LocalBase.qdx";
    vx::fixtures::CopyShipped("Integrity.qdx", data);
    vx::fixtures::CopyShipped("LocalBase.qdx", front);
    Database f = Database::Open(front, false, false, vx::fixtures::ShippedConnect());
    vx::fixtures::LinkDataTables(f, data);
    vx::fixtures::FillOtherPanels(f, 0, others);
    const auto field = *vx::model::FindParametrField(f, vx::model::kRelayStartPartition);
    f.BeginTrans();
    for (int i = 0; i < others; ++i) {
      vx::model::Image image = vx::model::NewClassImage(f, vx::model::cls::Output);
      vx::model::WriteParametrValue(image, field.offset, field.typeValue, field.sizeValue,
                                    vx::fixtures::kOtherRecordCode + i * 8 + 1);
      f.Execute("UPDATE ВЫХОД SET ДАННЫЕ=? WHERE КОД_ПРИБОРА=?", {Value(image), vx::fixtures::kOtherPanelCode + i});
    }
    f.CommitTrans();
    if (checked) {
      Database d = Database::Open(data, false, false, vx::fixtures::ShippedConnect());
      vx::core::PointRelaysAtOwnPartitionsOnce(f, d);
    }
    f.Close();
  }
};

const Files& TheFiles(int others, bool checked) {
  static std::map<std::pair<int, bool>, std::unique_ptr<Files>> files;
  auto& f = files[{others, checked}];
  if (!f) f = std::make_unique<Files>(others, checked);
  return *f;
}

void Others(benchmark::internal::Benchmark* b) { b->ArgName("others")->Arg(5)->Arg(5000); }

// Counts the steps of the timed loop's last run.
template <typename Body>
void Measure(benchmark::State& state, Database& db, Body body) {
  body();
  long long steps = 0;
  for (auto _ : state) {
    vx::fixtures::StatementTrace trace(db);
    body();
    steps = trace.steps;
  }
  state.counters["steps"] = static_cast<double>(steps);
}

void BM_RelayCheckAtAStart(benchmark::State& state) {
  const Files& f = TheFiles(static_cast<int>(state.range(0)), true);
  Database front = Database::Open(f.front, false, false, vx::fixtures::ShippedConnect());
  Database data = Database::Open(f.data, false, false, vx::fixtures::ShippedConnect());
  Measure(state, data, [&] { vx::core::PointRelaysAtOwnPartitionsOnce(front, data); });
}
BENCHMARK(BM_RelayCheckAtAStart)->Apply(Others)->Unit(benchmark::kMicrosecond);

void BM_RelayCheckFloor(benchmark::State& state) {
  const Files& f = TheFiles(static_cast<int>(state.range(0)), true);
  Database data = Database::Open(f.data, false, false, vx::fixtures::ShippedConnect());
  Measure(state, data, [&] { benchmark::DoNotOptimize(data.FirstLong("SELECT Max(КОД_ВЫХОДА) FROM ВЫХОД")); });
}
BENCHMARK(BM_RelayCheckFloor)->Apply(Others)->Unit(benchmark::kMicrosecond);

// The first start's check (the record taken away again after each run,
// outside the timed loop's measure).
void BM_RelayCheckFirstRun(benchmark::State& state) {
  const Files& f = TheFiles(static_cast<int>(state.range(0)), true);
  Database front = Database::Open(f.front, false, false, vx::fixtures::ShippedConnect());
  Database data = Database::Open(f.data, false, false, vx::fixtures::ShippedConnect());
  long long steps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    data.Execute("DELETE * FROM vx_relay_starts");
    state.ResumeTiming();
    vx::fixtures::StatementTrace trace(data);
    vx::core::PointRelaysAtOwnPartitionsOnce(front, data);
    steps = trace.steps;
  }
  state.counters["steps"] = static_cast<double>(steps);
}
BENCHMARK(BM_RelayCheckFirstRun)->Apply(Others)->Unit(benchmark::kMillisecond);

void BM_RelayCheckFirstRunFloor(benchmark::State& state) {
  const Files& f = TheFiles(static_cast<int>(state.range(0)), true);
  Database data = Database::Open(f.data, false, false, vx::fixtures::ShippedConnect());
  Measure(state, data, [&] {
    long bytes = 0;
    data.ForEachRow("SELECT КОД_ВЫХОДА, КОД_ПРИБОРА, ДАННЫЕ FROM ВЫХОД", {}, [&](const vx::db::RowReader& row) {
      bytes += row[2].IsNull() ? 0 : static_cast<long>(row[2].AsBytes().size());
      return true;
    });
    benchmark::DoNotOptimize(bytes);
  });
}
BENCHMARK(BM_RelayCheckFirstRunFloor)->Apply(Others)->Unit(benchmark::kMillisecond);

// The release of other panel 0's first partition, whose relay starts from
// it, undone after each run.
void Release(benchmark::State& state, bool checked) {
  const Files& f = TheFiles(static_cast<int>(state.range(0)), checked);
  auto& s = vx::core::Shared();
  s.LocalBase = Database::Open(f.front, false, false, vx::fixtures::ShippedConnect());
  const Value partition(vx::fixtures::kOtherRecordCode + 1);
  Measure(state, s.LocalBase, [&] {
    s.LocalBase.BeginTrans();
    vx::library::ReleasePartitions("?", partition);
    s.LocalBase.Rollback();
  });
  s.LocalBase.Close();
}

void BM_PartitionReleaseChecked(benchmark::State& state) { Release(state, true); }
BENCHMARK(BM_PartitionReleaseChecked)->Apply(Others)->Unit(benchmark::kMicrosecond);

void BM_PartitionReleaseUnchecked(benchmark::State& state) { Release(state, false); }
BENCHMARK(BM_PartitionReleaseUnchecked)->Apply(Others)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
