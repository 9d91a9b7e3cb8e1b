// Two searches of the program on a grown data file, beside their floors:
//   - the journal window's period search (the query the journal builds for
//     one period of 1,000 rows) in journals of 20,000 and 200,000 rows, with
//     and without the index on the journal's date, against reading the same
//     1,000 rows by their keys;
//   - the exit check's query of the panels waiting for programming among
//     5,000 panels (500 of them marked), against one scan of the panels.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <string>

#include "core/shared_state.h"
#include "fixtures/data_files.h"
#include "fixtures/template_cache.h"
#include "journals/report_query.h"
#include "platform/db/database.h"
#include "platform/db/ole_date.h"
#include "platform/db/recordset.h"
#include "shell/exit_check.h"

namespace {

using vx::db::Database;
using vx::db::Recordset;

constexpr int kPeriodRows = 1000;
constexpr int kPanels = 5000;

// A front end linked to a copy of the shipped data file whose journal holds
// `rows` rows, one in the middle of each minute; the period is minutes
// 1,000 to 2,000, rows 1,000 to 1,999.
struct Journal {
  std::string data;
  Database front;
  int rows;
  explicit Journal(int rows) : rows(rows) {
    const std::string folder = vx::fixtures::ProcessFolder();
    data = folder + "/journal-" + std::to_string(rows) + ".qdx";
    vx::fixtures::CopyShipped("Integrity.qdx", data);
    vx::fixtures::CopyShipped("LocalBase.qdx", folder + "/front-" + std::to_string(rows) + ".qdx");
    front = Database::Open(folder + "/front-" + std::to_string(rows) + ".qdx", false, false,
                           vx::fixtures::ShippedConnect());
    vx::fixtures::LinkDataTables(front, data);
    front.BeginTrans();
    const double start = 46000.0;  // a day of 2025
    for (int i = 1; i <= rows; ++i)
      front.Execute("INSERT INTO Journal (B, C, D, E, F, G, H, I, J) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    {1 + i % 12, 1, 2 + i % 9, start + (i + 0.5) / 1440.0, "C02" + std::to_string(i % 50), "Склад",
                     "Изменение", "Прибор " + std::to_string(i % 50), ""});
    front.CommitTrans();
  }
  std::string PeriodQuery() const {
    vx::journals::JournalCriteria criteria;
    vx::journals::CriterionGroup& period = criteria[1];
    period.ConditionCount = period.ActiveCount = 1;
    period.Conditions.resize(1);
    vx::journals::CriterionCondition& c = period.Conditions[0];
    c.Relation = 4;
    for (int minute : {1000, 2000}) {
      const vx::db::DateParts d = vx::db::FromOleDate(46000.0 + minute / 1440.0);
      char text[32];
      std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d:%02d", d.day, d.month, d.year, d.hour, d.minute,
                    d.second);
      vx::journals::ConditionValue v;
      v.FieldName = "E";
      v.TypeValue = 6;
      v.Value = std::string(text);
      c.Values.push_back(v);
    }
    return vx::journals::ParseReportContainer(
               vx::journals::BuildReportQuery(criteria, "Journal", vx::journals::kAdminJournalReport, false))
        .Sql;
  }
};

Journal& JournalOf(int rows) {
  static Journal small(20000), large(200000);
  return rows == small.rows ? small : large;
}

void BM_JournalPeriod(benchmark::State& state) {
  Journal& j = JournalOf(static_cast<int>(state.range(0)));
  const bool indexed = state.range(1) != 0;
  // The index is the data file's own: dropped and made again there.
  Database file = Database::Open(j.data, false, false, vx::fixtures::ShippedConnect());
  if (!indexed) file.Execute("DROP INDEX E ON Journal");
  const std::string sql = j.PeriodQuery();
  for (auto _ : state) {
    Recordset rs = j.front.OpenRecordset(sql);
    if (rs.RecordCount() != kPeriodRows) state.SkipWithError("the period holds another number of rows");
    benchmark::DoNotOptimize(rs.RecordCount());
  }
  if (!indexed) file.Execute("CREATE INDEX E ON Journal (E)");
}
BENCHMARK(BM_JournalPeriod)
    ->ArgNames({"rows", "indexed"})
    ->Args({20000, 0})
    ->Args({20000, 1})
    ->Args({200000, 0})
    ->Args({200000, 1})
    ->Unit(benchmark::kMillisecond);

// The floor: the same rows and columns read by their keys.
void BM_JournalPeriodByKeys(benchmark::State& state) {
  Journal& j = JournalOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Recordset rs = j.front.OpenRecordset(
        "SELECT Journal.E, Journal.B, Journal.D, Journal.G, Journal.H, Journal.I, Journal.J FROM Journal WHERE "
        "Journal.A BETWEEN 1000 AND 1999 ORDER BY Journal.A");
    benchmark::DoNotOptimize(rs.RecordCount());
  }
}
BENCHMARK(BM_JournalPeriodByKeys)->ArgNames({"rows"})->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

// 5,000 panels of 25 types, every tenth marked for programming.
Database& Panels() {
  static Database db = [] {
    const std::string path = vx::fixtures::ProcessFolder() + "/panels.qdx";
    vx::fixtures::CopyShipped("Integrity.qdx", path);
    Database d = Database::Open(path, false, false, vx::fixtures::ShippedConnect());
    d.BeginTrans();
    for (int p = 1; p <= kPanels; ++p)
      d.Execute("INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА, ЗАПИСЬ) VALUES (?,?,?,?,?)",
                {p, 1 + p / 5, 8 + p % 15, p, p % 10 == 0 ? 1 : 0});
    d.CommitTrans();
    return d;
  }();
  return db;
}

void BM_ExitCheck(benchmark::State& state) {
  Database& db = Panels();
  for (auto _ : state) {
    const auto panels = vx::shell::ReadPanelsAwaitingProgramming(db);
    if (panels.size() != kPanels / 10) state.SkipWithError("another number of marked panels");
  }
}
BENCHMARK(BM_ExitCheck)->Unit(benchmark::kMillisecond);

// The same rows with the types leading a right join, as the query was
// once written: each type walks the panels.
void BM_ExitCheckTypesFirst(benchmark::State& state) {
  Database& db = Panels();
  for (auto _ : state) {
    Recordset rs = db.OpenRecordset(
        " SELECT Format(НОМЕР_ПРИБОРА,'0000'), ТИП_ПРИБОРА.НАИМЕНОВАНИЕ "
        " FROM ТИП_ПРИБОРА RIGHT JOIN ПРИБОР ON ТИП_ПРИБОРА.КОД_ТП = ПРИБОР.КОД_ТП "
        " WHERE ЗАПИСЬ>0 ");
    benchmark::DoNotOptimize(rs.RecordCount());
  }
}
BENCHMARK(BM_ExitCheckTypesFirst)->Unit(benchmark::kMillisecond);

// The floor: one scan of the panels for the mark.
void BM_ExitCheckScan(benchmark::State& state) {
  Database& db = Panels();
  for (auto _ : state) {
    Recordset rs = db.OpenRecordset("SELECT Format(НОМЕР_ПРИБОРА,'0000'), КОД_ТП FROM ПРИБОР WHERE ЗАПИСЬ>0");
    benchmark::DoNotOptimize(rs.RecordCount());
  }
}
BENCHMARK(BM_ExitCheckScan)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
