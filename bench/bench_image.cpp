// The panel image builder on full panels of every type it serves (every
// zone, output and key slot of the image filled: tests/image/full_panels.h,
// every record with its packed parameters),
// each beside its floor, the bare SQL reads of what that image carries,
// through the same database layer in the same run:
//   - BM_RuleImage/type/command: an image or request body laid out by the
//     rules (types 8 and 9 with 128 keys, 13 to 16 with 64, the request
//     bodies of types 11 and 17 and the programmer image of type 17; 7001,
//     a body of numbers alone, is what any build costs before its sources);
//     BM_RuleFloor/type/command reads the panel, its zones with their
//     partitions, its outputs, its keys with their partitions (as far as the
//     image carries them) in one query each and decodes their parameters;
//   - BM_FixedImage/type: the fixed image of types 10 and 22 (250 lines, 250
//     keys), beside BM_FixedFloor/type;
//   - BM_FixedImageAmongOthers/type and BM_FixedFloorAmongOthers/type: the
//     same on a file that holds, beside the full panels of types 10 and 22,
//     5,000 other panels (tests/fixtures/other_panels.h: 40,000 partitions,
//     120,000 zones, 25,000 outputs, 20,000 keys on 1,000 sites): a build
//     reads its own panel's records, whatever else the file holds;
//   - BM_RuleStatements/type/command and BM_FixedStatements/type: the
//     statements the build of that image runs, recorded from one build and
//     run again bare through SQLite (each prepared once, every row stepped
//     and its columns read): what any builder that keeps the rules' own
//     statements must spend, whatever it does around them;
//   - BM_Type11KeyBodies: the single-key bodies of a type-11 panel of 2,000
//     keys (what programming that panel over its port builds), beside
//     BM_Type11KeyBareReads, each key's row, its partition and its packed
//     parameters read with bound statements.
//
// Instruction counts: run under callgrind with collection off,
//   valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file=cg.out
//       bench/bench_image --benchmark_min_time=0.01
// Each benchmark collects its timed loop alone (one warm-up build before it
// is not counted) and dumps it as "<name> <iterations>": the instructions of
// one iteration are the dump's summary divided by the iterations,
//   grep -h -e "^desc: Trigger" -e "^summary" cg.out.*
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

#include "bench/callgrind_loop.h"
#include "bench/shipped_files.h"
#include "core/shared_state.h"
#include "fixtures/data_files.h"
#include "fixtures/other_panels.h"
#include "fixtures/template_cache.h"
#include "image/full_panels.h"
#include "image/panel_image.h"
#include "model/parameter_image.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "tree/context_services.h"

namespace {

using vx::db::Database;
using vx::db::Recordset;
using vx::db::Value;
using vx::image::testing::FullPanelCode;
using vx::image::testing::FullPanelWriter;

constexpr int kType11Keys = 2000;
constexpr int kOtherPanels = 5000;

// The files the benchmarks build on: the full panels of every type alone,
// or the full panels of types 10 and 22 among many other panels.
enum class DataFile { FullPanels, AmongOthers };

// The shipped front end linked to the data file asked for, made the first
// time it is asked for; the other file's connection is closed meanwhile.
void Prepare(DataFile file = DataFile::FullPanels) {
  static std::optional<DataFile> open;
  static bool made[2] = {false, false};
  if (open == file) return;
  open = file;
  const bool others = file == DataFile::AmongOthers;
  const std::string folder = vx::fixtures::ProcessFolder();
  const std::string prefix = folder + (others ? "/bench-others-" : "/bench-");
  auto& s = vx::core::Shared();
  bool& fill = made[others ? 1 : 0];
  vx::bench::OpenShippedFiles(prefix + "Integrity.qdx", prefix + "LocalBase.qdx", !fill);
  vx::tree::InstallContextServices();
  if (fill) return;
  fill = true;
  FullPanelWriter writer(s.LocalBase);
  writer.WithoutParametersEvery(0);
  if (others) {
    for (int type : {10, 22}) writer.Write(FullPanelWriter::ShapeOf(type));
    vx::fixtures::FillOtherPanels(s.LocalBase, 0, kOtherPanels);
  } else {
    for (int type : {8, 9, 10, 11, 13, 14, 15, 16, 17, 22}) writer.Write(FullPanelWriter::ShapeOf(type, kType11Keys));
  }
}

// Runs `body` once untimed, then the timed loop, on the data file asked for;
// under callgrind the loop alone is collected and dumped under the
// benchmark's name.
template <typename Body>
void Measure(benchmark::State& state, const std::string& name, Body body, DataFile file = DataFile::FullPanels) {
  Prepare(file);
  body();
  vx::bench::CollectedLoop(state, name, body);
}

void Build(benchmark::State& state, int command, int panel, int key = 0) {
  auto r = vx::image::BuildImage(command, {panel, key});
  if (!r.ok()) state.SkipWithError(r.error.c_str());
  benchmark::DoNotOptimize(r.bytes.data());
}

// The places of a class's parameters, to decode them as an image needs them.
struct Field {
  int offset, type, size;
};

std::vector<Field> Fields(std::initializer_list<int> ids) {
  std::vector<Field> fields;
  for (int id : ids) {
    const auto f = vx::model::FindParametrField(vx::core::Shared().LocalBase, id);
    if (f) fields.push_back({f->offset, f->typeValue, f->sizeValue});
  }
  return fields;
}

void Decode(const Value& blob, const std::vector<Field>& fields) {
  if (blob.kind() != Value::Kind::Binary) return;
  const auto& bytes = blob.AsBytes();
  for (const Field& f : fields) benchmark::DoNotOptimize(vx::model::ReadParametrValue(bytes, f.offset, f.type, f.size));
}

// The bare reads of what an image carries: each table of the panel in one
// query, the packed parameters decoded.
class Floor {
 public:
  Floor()
      : panelFields_(Fields({2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 17, 19, 20, 21, 44, 48})),
        zoneFields_(Fields({400, 401, 402, 403, 404, 405, 406, 407, 408, 409, 410})),
        outputFields_(Fields({500, 501, 502, 503, 505, 506, 507, 508, 510, 522, 523, 524, 525})),
        keyFields_(Fields({700, 701, 702, 703})) {}

  void Panel(int panel) {
    Recordset p = db().OpenRecordset("SELECT * FROM ПРИБОР WHERE КОД_ПРИБОРА=?", {panel});
    Decode(p["ДАННЫЕ"], panelFields_);
  }
  void Zones(int panel) {
    Recordset z = db().OpenRecordset(
        "SELECT ЗОНА.*, РАЗДЕЛ.НОМЕР_РАЗДЕЛА FROM ЗОНА LEFT JOIN РАЗДЕЛ ON РАЗДЕЛ.КОД_РАЗДЕЛА=ЗОНА.КОД_РАЗДЕЛА WHERE "
        "ЗОНА.КОД_ПРИБОРА=? ORDER BY НОМЕР_ЗОНЫ",
        {panel});
    for (; !z.Eof(); z.MoveNext()) Decode(z["ДАННЫЕ"], zoneFields_);
  }
  void Outputs(int panel) {
    Recordset o = db().OpenRecordset("SELECT * FROM ВЫХОД WHERE КОД_ПРИБОРА=? ORDER BY НОМЕР_ВЫХОДА", {panel});
    for (; !o.Eof(); o.MoveNext()) Decode(o["ДАННЫЕ"], outputFields_);
  }
  void Partitions(int panel) {
    Recordset p = db().OpenRecordset("SELECT * FROM РАЗДЕЛ WHERE КОД_ПРИБОРА=?", {panel});
    for (; !p.Eof(); p.MoveNext()) benchmark::DoNotOptimize(p["НОМЕР_РАЗДЕЛА"]);
  }
  void Keys(int panel) {
    Recordset k = db().OpenRecordset("SELECT * FROM КЛЮЧИ WHERE КОД_ПРИБОРА=? ORDER BY НОМЕР_КЛЮЧА", {panel});
    for (; !k.Eof(); k.MoveNext()) {
      benchmark::DoNotOptimize(k["ИДЕНТИФИКАТОР"]);
      Decode(k["ДАННЫЕ"], keyFields_);
    }
    Recordset links = db().OpenRecordset(
        "SELECT [Р-К].КОД_КЛЮЧА, РАЗДЕЛ.НОМЕР_РАЗДЕЛА, РАЗДЕЛ.КОД_РАЗДЕЛА FROM ([Р-К] INNER JOIN РАЗДЕЛ ON "
        "РАЗДЕЛ.КОД_РАЗДЕЛА=[Р-К].КОД_РАЗДЕЛА) INNER JOIN КЛЮЧИ ON КЛЮЧИ.КОД_КЛЮЧА=[Р-К].КОД_КЛЮЧА WHERE "
        "КЛЮЧИ.КОД_ПРИБОРА=?",
        {panel});
    for (; !links.Eof(); links.MoveNext()) benchmark::DoNotOptimize(links[1]);
  }

  // What the image of `command` of a panel of `type` carries.
  void Of(int type, int command) {
    const int panel = FullPanelCode(type);
    switch (command) {
      case 7001: return;  // numbers alone: the build's own cost
      case 5044: Panel(panel); return;
      case 5119: Zones(panel); return;
      case 5054:
      case 7008: Outputs(panel); return;
      case 7002:
      case 7009:
        Panel(panel);
        Zones(panel);
        return;
      default:  // the images of commands 3, 4 and 6
        Panel(panel);
        Zones(panel);
        Outputs(panel);
        if (type == 10 || type == 22) Partitions(panel);
        Keys(panel);
        return;
    }
  }

 private:
  static Database& db() { return vx::core::Shared().LocalBase; }
  std::vector<Field> panelFields_, zoneFields_, outputFields_, keyFields_;
};

// The statements of one build, as SQLite ran them (their markers' values
// written in), prepared again and run bare.
class Replay {
 public:
  template <typename Build>
  explicit Replay(Build build) : db_(vx::core::Shared().LocalBase.Handle()) {
    sqlite3_trace_v2(db_, SQLITE_TRACE_PROFILE, &Replay::Recorded, this);
    build();
    sqlite3_trace_v2(db_, 0, nullptr, nullptr);
    for (const std::string& sql : texts_) {
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) statements_.push_back(stmt);
    }
  }
  ~Replay() {
    for (sqlite3_stmt* stmt : statements_) sqlite3_finalize(stmt);
  }
  Replay(const Replay&) = delete;
  Replay& operator=(const Replay&) = delete;

  void Run() {
    for (sqlite3_stmt* stmt : statements_) {
      while (sqlite3_step(stmt) == SQLITE_ROW)
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) benchmark::DoNotOptimize(sqlite3_column_value(stmt, i));
      sqlite3_reset(stmt);
    }
  }

 private:
  static int Recorded(unsigned, void* self, void* stmt, void*) {
    if (char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt))) {
      static_cast<Replay*>(self)->texts_.emplace_back(sql);
      sqlite3_free(sql);
    }
    return 0;
  }

  sqlite3* db_;
  std::vector<std::string> texts_;
  std::vector<sqlite3_stmt*> statements_;
};

void RuleArguments(benchmark::internal::Benchmark* b) {
  for (auto [type, command] : {std::pair{8, 3},
                               {9, 3},
                               {13, 6},
                               {14, 6},
                               {15, 6},
                               {16, 6},
                               {17, 7009},
                               {17, 7001},
                               {17, 7002},
                               {17, 7008},
                               {11, 5044},
                               {11, 5119},
                               {11, 5054}})
    b->Args({type, command});
  b->Unit(benchmark::kMicrosecond);
}

void BM_RuleImage(benchmark::State& state) {
  const int type = static_cast<int>(state.range(0));
  const int command = static_cast<int>(state.range(1));
  Measure(state, "BM_RuleImage/" + std::to_string(type) + "/" + std::to_string(command),
          [&] { Build(state, command, FullPanelCode(type)); });
}
BENCHMARK(BM_RuleImage)->Apply(RuleArguments);

void BM_RuleFloor(benchmark::State& state) {
  Prepare();
  Floor floor;
  const int type = static_cast<int>(state.range(0));
  const int command = static_cast<int>(state.range(1));
  Measure(state, "BM_RuleFloor/" + std::to_string(type) + "/" + std::to_string(command),
          [&] { floor.Of(type, command); });
}
BENCHMARK(BM_RuleFloor)->Apply(RuleArguments);

void BM_RuleStatements(benchmark::State& state) {
  Prepare();
  const int type = static_cast<int>(state.range(0));
  const int command = static_cast<int>(state.range(1));
  Build(state, command, FullPanelCode(type));  // rules read and statements prepared
  Replay replay([&] { Build(state, command, FullPanelCode(type)); });
  Measure(state, "BM_RuleStatements/" + std::to_string(type) + "/" + std::to_string(command), [&] { replay.Run(); });
}
BENCHMARK(BM_RuleStatements)->Apply(RuleArguments);

void BM_FixedImage(benchmark::State& state) {
  const int type = static_cast<int>(state.range(0));
  Measure(state, "BM_FixedImage/" + std::to_string(type), [&] { Build(state, 4, FullPanelCode(type)); });
}
BENCHMARK(BM_FixedImage)->Arg(10)->Arg(22)->Unit(benchmark::kMicrosecond);

void BM_FixedFloor(benchmark::State& state) {
  Prepare();
  Floor floor;
  const int type = static_cast<int>(state.range(0));
  Measure(state, "BM_FixedFloor/" + std::to_string(type), [&] { floor.Of(type, 4); });
}
BENCHMARK(BM_FixedFloor)->Arg(10)->Arg(22)->Unit(benchmark::kMicrosecond);

void BM_FixedImageAmongOthers(benchmark::State& state) {
  const int type = static_cast<int>(state.range(0));
  Measure(
      state, "BM_FixedImageAmongOthers/" + std::to_string(type), [&] { Build(state, 4, FullPanelCode(type)); },
      DataFile::AmongOthers);
}
BENCHMARK(BM_FixedImageAmongOthers)->Arg(10)->Arg(22)->Unit(benchmark::kMicrosecond);

void BM_FixedFloorAmongOthers(benchmark::State& state) {
  Prepare(DataFile::AmongOthers);
  Floor floor;
  const int type = static_cast<int>(state.range(0));
  Measure(
      state, "BM_FixedFloorAmongOthers/" + std::to_string(type), [&] { floor.Of(type, 4); }, DataFile::AmongOthers);
}
BENCHMARK(BM_FixedFloorAmongOthers)->Arg(10)->Arg(22)->Unit(benchmark::kMicrosecond);

void BM_FixedStatements(benchmark::State& state) {
  Prepare();
  const int type = static_cast<int>(state.range(0));
  Build(state, 4, FullPanelCode(type));
  Replay replay([&] { Build(state, 4, FullPanelCode(type)); });
  Measure(state, "BM_FixedStatements/" + std::to_string(type), [&] { replay.Run(); });
}
BENCHMARK(BM_FixedStatements)->Arg(10)->Arg(22)->Unit(benchmark::kMicrosecond);

void BM_Type11KeyBodies(benchmark::State& state) {
  const int panel = FullPanelCode(11);
  Measure(state, "BM_Type11KeyBodies", [&] {
    for (int k = 1; k <= kType11Keys; ++k) Build(state, 46, panel, panel * 10000 + k);
  });
}
BENCHMARK(BM_Type11KeyBodies)->Unit(benchmark::kMillisecond);

void BM_Type11KeyBareReads(benchmark::State& state) {
  Prepare();
  const int panel = FullPanelCode(11);
  Database& db = vx::core::Shared().LocalBase;
  const std::vector<Field> fields = Fields({700, 701, 702, 703});
  Measure(state, "BM_Type11KeyBareReads", [&] {
    for (int k = 1; k <= kType11Keys; ++k) {
      const int code = panel * 10000 + k;
      Recordset key = db.OpenRecordset(
          "SELECT КЛЮЧИ.*, ПРИБОР.ВЕРСИЯ FROM КЛЮЧИ inner join ПРИБОР on ПРИБОР.КОД_ПРИБОРА=КЛЮЧИ.КОД_ПРИБОРА WHERE "
          "КЛЮЧИ.КОД_КЛЮЧА=?",
          {code});
      Recordset partition = db.OpenRecordset(
          "SELECT Min(РАЗДЕЛ.НОМЕР_РАЗДЕЛА) FROM РАЗДЕЛ WHERE РАЗДЕЛ.КОД_РАЗДЕЛА IN (SELECT КОД_РАЗДЕЛА FROM [Р-К] "
          "WHERE КОД_КЛЮЧА=?)",
          {code});
      Decode(key["ДАННЫЕ"], fields);
      benchmark::DoNotOptimize(partition[0]);
    }
  });
}
BENCHMARK(BM_Type11KeyBareReads)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
