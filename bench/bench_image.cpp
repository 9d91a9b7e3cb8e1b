// The panel image builder beside the bare SQL reads its images need:
//   - the bodies of command 46 for every key of a type-11 panel of 2,000
//     keys (what programming that panel over its port builds), against
//     reading each key's row, its partition and its packed parameters;
//   - the image of command 3 of a type-8 panel of 128 zones, against one
//     query of the zones with their partitions, one of the outputs, one of
//     the panel, and decoding their packed parameters; and against as many
//     bound point reads as the rules run statements (the rules' own floor).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "fixtures/data_files.h"
#include "fixtures/template_cache.h"
#include "image/panel_image.h"
#include "model/parameter_image.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "tree/context_services.h"

namespace {

using vx::db::Database;
using vx::db::Recordset;
using vx::db::Value;

constexpr int kKeys = 2000;
constexpr int kZones = 128;

struct Field {
  int offset, type, size;
};

Field FieldOf(Database& db, int parametr) {
  Recordset p =
      db.OpenRecordset("SELECT TypeValue, SizeValue FROM Parametr WHERE ParametrID=" + std::to_string(parametr));
  return {vx::model::GetParametrOffset(db, parametr), p[0].ToLong(), p[1].ToLong()};
}

Value Blob(Database& db, int classId, std::vector<std::pair<int, int>> values) {
  vx::model::Image image = vx::model::NewClassImage(db, classId);
  for (const auto& [id, v] : values) {
    const Field f = FieldOf(db, id);
    vx::model::WriteParametrValue(image, f.offset, f.type, f.size, Value(v));
  }
  return Value(image);
}

// The shipped front end linked to a data file holding the two panels.
void Prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  const std::string folder = vx::fixtures::ProcessFolder();
  const std::string data = folder + "/bench-Integrity.qdx";
  const std::string front = folder + "/bench-LocalBase.qdx";
  vx::fixtures::CopyShipped("Integrity.qdx", data);
  vx::fixtures::CopyShipped("LocalBase.qdx", front);
  auto& s = vx::core::Shared();
  s.LocalBase = Database::Open(front, false, false, vx::fixtures::ShippedConnect());
  vx::fixtures::LinkDataTables(s.LocalBase, data);
  s.IntegrityPath = data;
  vx::tree::InstallContextServices();
  Database& db = s.LocalBase;
  db.BeginTrans();
  db.Execute("INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА, ВЕРСИЯ) VALUES (11, 1, 11, 1, 4)");
  db.Execute("INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ПРИБОРА, НОМЕР_РАЗДЕЛА) VALUES (1101, 11, 1)");
  const Value key = Blob(db, 7, {{700, 3}, {701, 4}, {702, 1}});
  for (int n = 1; n <= kKeys; ++n) {
    db.Execute(
        "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА, ИДЕНТИФИКАТОР, ДАННЫЕ) VALUES (" +
            std::to_string(n) + ", 11, 2, " + std::to_string(n) + ", '5E0000012345AB01', ?)",
        {key});
    db.Execute("INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (1101, " + std::to_string(n) + ")");
  }
  db.Execute("INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА, ДАННЫЕ) VALUES (8, 1, 8, 2, ?)",
             {Blob(db, 2, {{2, 30}, {9, 1}})});
  db.Execute("INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ПРИБОРА, НОМЕР_РАЗДЕЛА) VALUES (801, 8, 1)");
  const Value zone = Blob(db, 4, {{400, 3}, {401, 2}, {406, 1}, {410, 1}, {407, 5}, {402, 1}});
  for (int n = 1; n <= kZones; ++n)
    db.Execute("INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ПРИБОРА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ, ДАННЫЕ) VALUES (" +
                   std::to_string(10000 + n) + ", 8, 801, 1, " + std::to_string(n) + ", ?)",
               {zone});
  const Value output = Blob(db, 5, {{500, 10}, {502, 600}});
  for (int k = 1; k <= 4; ++k)
    db.Execute(
        "INSERT INTO ВЫХОД (КОД_ВЫХОДА, КОД_ПРИБОРА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА, КОД_РЕЖИМА, ДАННЫЕ) VALUES (" +
            std::to_string(800 + k) + ", 8, 1, " + std::to_string(k) + ", 1, ?)",
        {output});
  db.CommitTrans();
}

void BM_Type11KeyBodies(benchmark::State& state) {
  Prepare();
  for (auto _ : state) {
    for (int k = 1; k <= kKeys; ++k) {
      auto r = vx::image::BuildImage(46, {11, k});
      if (!r.ok()) state.SkipWithError(r.error.c_str());
      benchmark::DoNotOptimize(r.bytes.data());
    }
  }
}
BENCHMARK(BM_Type11KeyBodies)->Unit(benchmark::kMillisecond);

void BM_Type11KeyBareReads(benchmark::State& state) {
  Prepare();
  Database& db = vx::core::Shared().LocalBase;
  const Field fields[] = {FieldOf(db, 700), FieldOf(db, 701), FieldOf(db, 702)};
  for (auto _ : state) {
    for (int k = 1; k <= kKeys; ++k) {
      Recordset key = db.OpenRecordset(
          "SELECT КЛЮЧИ.*, ПРИБОР.ВЕРСИЯ FROM КЛЮЧИ inner join ПРИБОР on ПРИБОР.КОД_ПРИБОРА=КЛЮЧИ.КОД_ПРИБОРА WHERE "
          "КЛЮЧИ.КОД_КЛЮЧА=?",
          {k});
      Recordset partition = db.OpenRecordset(
          "SELECT Min(РАЗДЕЛ.НОМЕР_РАЗДЕЛА) FROM РАЗДЕЛ WHERE РАЗДЕЛ.КОД_РАЗДЕЛА IN (SELECT КОД_РАЗДЕЛА FROM [Р-К] "
          "WHERE КОД_КЛЮЧА=?)",
          {k});
      for (const Field& f : fields)
        benchmark::DoNotOptimize(vx::model::ReadParametrValue(key["ДАННЫЕ"].AsBytes(), f.offset, f.type, f.size));
      benchmark::DoNotOptimize(partition[0]);
    }
  }
}
BENCHMARK(BM_Type11KeyBareReads)->Unit(benchmark::kMillisecond);

void BM_Type8Image(benchmark::State& state) {
  Prepare();
  for (auto _ : state) {
    auto r = vx::image::BuildImage(3, {8, 0});
    if (!r.ok()) state.SkipWithError(r.error.c_str());
    benchmark::DoNotOptimize(r.bytes.data());
  }
}
BENCHMARK(BM_Type8Image)->Unit(benchmark::kMillisecond);

void BM_Type8BareReads(benchmark::State& state) {
  Prepare();
  Database& db = vx::core::Shared().LocalBase;
  std::vector<Field> zoneFields, outputFields, panelFields;
  for (int p : {400, 401, 405, 406, 410, 407, 402, 403, 404, 408, 409}) zoneFields.push_back(FieldOf(db, p));
  for (int p : {500, 501, 502, 503, 505, 506, 507, 508, 510}) outputFields.push_back(FieldOf(db, p));
  for (int p : {2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 17, 19, 20, 21}) panelFields.push_back(FieldOf(db, p));
  const auto decode = [](const Recordset& rs, const std::vector<Field>& fields) {
    const Value& blob = rs["ДАННЫЕ"];
    if (blob.IsNull()) return;
    for (const Field& f : fields)
      benchmark::DoNotOptimize(vx::model::ReadParametrValue(blob.AsBytes(), f.offset, f.type, f.size));
  };
  for (auto _ : state) {
    Recordset panel = db.OpenRecordset("SELECT * FROM ПРИБОР WHERE КОД_ПРИБОРА=8");
    decode(panel, panelFields);
    Recordset zones = db.OpenRecordset(
        "SELECT ЗОНА.*, РАЗДЕЛ.НОМЕР_РАЗДЕЛА FROM ЗОНА LEFT JOIN РАЗДЕЛ ON РАЗДЕЛ.КОД_РАЗДЕЛА=ЗОНА.КОД_РАЗДЕЛА WHERE "
        "ЗОНА.КОД_ПРИБОРА=8 ORDER BY НОМЕР_ЗОНЫ");
    for (; !zones.Eof(); zones.MoveNext()) decode(zones, zoneFields);
    Recordset outputs = db.OpenRecordset("SELECT * FROM ВЫХОД WHERE КОД_ПРИБОРА=8 ORDER BY НОМЕР_ВЫХОДА");
    for (; !outputs.Eof(); outputs.MoveNext()) decode(outputs, outputFields);
    Recordset keys = db.OpenRecordset("SELECT * FROM КЛЮЧИ WHERE КОД_ПРИБОРА=8 ORDER BY НОМЕР_КЛЮЧА");
    for (; !keys.Eof(); keys.MoveNext()) benchmark::DoNotOptimize(keys["ИДЕНТИФИКАТОР"]);
  }
}
BENCHMARK(BM_Type8BareReads)->Unit(benchmark::kMillisecond);

// The floor of the rules themselves: the type-8 rules read each zone's and
// output's values with statements of their own, 1,052 of them for this
// panel (the record's row, its partition, its parameters, the check
// ranges). As many bound point reads of a zone's row through the layer,
// each statement prepared once.
constexpr int kType8RuleStatements = 1052;

void BM_Type8RuleStatements(benchmark::State& state) {
  Prepare();
  Database& db = vx::core::Shared().LocalBase;
  for (auto _ : state) {
    for (int i = 0; i < kType8RuleStatements; ++i) {
      Recordset zone =
          db.OpenRecordset("SELECT ДАННЫЕ FROM ЗОНА WHERE КОД_ПРИБОРА=8 AND НОМЕР_ЗОНЫ=?", {i % kZones + 1});
      benchmark::DoNotOptimize(zone[0]);
    }
  }
}
BENCHMARK(BM_Type8RuleStatements)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
