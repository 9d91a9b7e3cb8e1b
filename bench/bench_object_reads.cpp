// Reads of one object beside few and many other panels: a file that holds
// the other panels of tests/fixtures/other_panels.h (with their thresholds,
// operator commands, reactions and journal rows) 5 or 5,000 of them (40,000
// partitions, 120,000 zones, 240,000 thresholds, 145,000 journal rows at
// 5,000); the object is the first of them, panel 20000 and its records.
// Each read beside its floor, the same rows read by the cheapest direct
// statements, in the same run:
//   - BM_KeyCopyWindow/others: the key-copy window opened on the panel (both
//     trees built, every other panel with its partitions listed) and closed;
//     BM_KeyCopyFloor/others: the source panel's partitions and keys, the
//     other panels and their partitions read by plain statements, and the
//     same nodes put into a bare tree view;
//   - BM_ThresholdCard/others/indexed: the sensor card's read of a zone's
//     thresholds, with and without the index on ПОРОГ.IDZone (dropped from
//     the data file for the run), and BM_ThresholdRelease/others/indexed,
//     the release of a block's zones (their thresholds and links) that the
//     block's and the panel's deletes run, in a transaction given back;
//     BM_ThresholdFloor/others: the zone's two rows read by their keys;
//   - BM_CopySources/others/before: the operator-command card's count and
//     list of the scenarios to copy from, as read now and as read before
//     (through every reaction of the file); BM_CopySourcesFloor/others: the
//     panel's commands of the type, without asking for reactions;
//   - BM_ComponentJournal/others/indexed: the journal of the panel opened
//     from the context menu, with and without the index on (Journal.D,
//     Journal.C); BM_ComponentJournalFloor/others: the same rows by key.
// Each benchmark reports the SQLite steps of one iteration ("steps") and its
// statements ("statements"), counted by SQLite itself.
//
// Instruction counts: run under callgrind with instrumentation off until the
// timed loops (the files are filled at native speed, near enough),
//   valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no
//       --callgrind-out-file=cg.out bench/bench_object_reads --benchmark_min_time=0.01
// Each timed loop is collected alone and dumped as "<name> <iterations>":
//   grep -h -e "^desc: Trigger" -e "^summary" cg.out.*
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>
#include <map>
#include <string>
#include <vector>

#include "bench/callgrind_loop.h"
#include "bench/shipped_files.h"
#include "core/shared_state.h"
#include "editors/fcopykey.h"
#include "editors/key_commands.h"
#include "editors/thresholds.h"
#include "fixtures/data_files.h"
#include "fixtures/other_panels.h"
#include "fixtures/statement_trace.h"
#include "fixtures/template_cache.h"
#include "journals/report_query.h"
#include "library/part_deletes.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/window_registry.h"
#include "scenarios/scenario_model.h"
#include "tree/context_services.h"
#include "tree/tree_engine.h"

namespace {

using vx::db::Database;
using vx::db::Recordset;
using vx::db::Value;
using vx::fixtures::kOtherPanelCode;
using vx::fixtures::kOtherRecordCode;

constexpr int kPanel = kOtherPanelCode;         // the object: other panel 0
constexpr int kBlock = kOtherRecordCode;        // its block
constexpr int kZone = kOtherRecordCode + 1;     // its first zone
constexpr int kCommand = kOtherRecordCode + 1;  // its first operator command, with reactions

Database& Db() { return vx::core::Shared().LocalBase; }
std::string DataPath(int others) {
  return vx::fixtures::ProcessFolder() + "/objects-" + std::to_string(others) + ".qdx";
}

// The shipped front end linked to a data file of `others` other panels,
// made the first time it is asked for; the other file's front end is
// closed meanwhile.
void Prepare(int others) {
  static int open = -1;
  static std::map<int, bool> made;
  if (open == others) return;
  open = others;
  auto& s = vx::core::Shared();
  const bool fill = !made[others];
  vx::bench::OpenShippedFiles(
      DataPath(others), vx::fixtures::ProcessFolder() + "/objects-front-" + std::to_string(others) + ".qdx", fill);
  s.CurrentSelection.Redim(27);
  if (!fill) return;
  made[others] = true;
  s.LocalBase.CreateQueryDef(vx::tree::kTree1Name, vx::tree::kTree1Sql);
  vx::fixtures::FillOtherPanels(s.LocalBase, 0, others);
  vx::fixtures::FillOtherPanelsExtras(s.LocalBase, 0, others);
}

// The index named, dropped from the data file while a run without it lasts.
class WithoutIndex {
 public:
  WithoutIndex(int others, bool indexed, std::string drop, std::string make)
      : make_(std::move(make)), dropped_(!indexed) {
    if (!dropped_) return;
    file_ = Database::Open(DataPath(others), false, false, vx::fixtures::ShippedConnect());
    file_.Execute(drop);
  }
  ~WithoutIndex() {
    if (dropped_) file_.Execute(make_);
  }
  WithoutIndex(const WithoutIndex&) = delete;
  WithoutIndex& operator=(const WithoutIndex&) = delete;

 private:
  Database file_;
  std::string make_;
  bool dropped_;
};

// The benchmark's name with its arguments, as the dumps are labelled.
std::string Name(const char* function, benchmark::State& state, int arguments = 1) {
  std::string name = function;
  for (int i = 0; i < arguments; ++i) name += "/" + std::to_string(state.range(i));
  return name;
}

// Runs `body` once untimed, then the timed loop; the steps and statements
// of one run are the counters. Under callgrind the loop alone is collected
// and dumped under the benchmark's name.
template <typename Body>
void Measure(benchmark::State& state, const std::string& name, Body body) {
  body();
  {
    vx::fixtures::StatementTrace trace(Db());
    body();
    state.counters["steps"] = static_cast<double>(trace.steps);
    state.counters["statements"] = trace.statements;
  }
  CALLGRIND_START_INSTRUMENTATION;
  vx::bench::CollectedLoop(state, name, body);
  CALLGRIND_STOP_INSTRUMENTATION;
}

void Others(benchmark::internal::Benchmark* b) {
  b->ArgName("others")->Arg(5)->Arg(5000)->Unit(benchmark::kMillisecond);
}
void OthersIndexed(benchmark::internal::Benchmark* b) {
  b->ArgNames({"others", "indexed"})->Args({5, 1})->Args({5000, 0})->Args({5000, 1})->Unit(benchmark::kMicrosecond);
}

// ------------------------------------------------------------ key copy

// The main tree the window borrows slot 1 from, as the program's tree window.
vx::ui::KeyedTreeView& MainTree() {
  static vx::ui::KeyedTreeView tree;
  return tree;
}

void OpenKeyCopy() {
  vx::tree::RegisterTreeControl(1, &MainTree());
  vx::tree::State().TreeQueries[1] = vx::tree::kTree1Name;
  vx::tree::SetCurrentContext(vx::model::cls::Panel, kPanel);
  vx::core::Shared().CurrentClassId = vx::model::cls::Key;
  vx::editors::CopyKeysCommand();
  auto* w = vx::ui::FindForm<vx::editors::FCopyKey>();
  benchmark::DoNotOptimize(w->TVPart->Count());
  w->bCancel->click();
}

void BM_KeyCopyWindow(benchmark::State& state) {
  Prepare(static_cast<int>(state.range(0)));
  Measure(state, Name(__func__, state), OpenKeyCopy);
}
BENCHMARK(BM_KeyCopyWindow)->Apply(Others);

void KeyCopyFloor() {
  struct Node {
    std::string parent, key, text;
  };
  std::vector<Node> nodes;
  const Value panel(kPanel);
  for (Recordset rs = Db().OpenRecordset(
           "SELECT КОД_РАЗДЕЛА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА FROM РАЗДЕЛ WHERE КОД_ПРИБОРА=? AND КОД_ТИПА_РАЗДЕЛА<3 "
           "ORDER BY НОМЕР_РАЗДЕЛА",
           {panel});
       !rs.Eof(); rs.MoveNext())
    nodes.push_back({"K", "C" + rs[0].ToText(), rs[2].ToText()});
  for (Recordset rs =
           Db().OpenRecordset("SELECT [Р-К].КОД_РАЗДЕЛА, КЛЮЧИ.КОД_КЛЮЧА, НОМЕР_КЛЮЧА FROM [Р-К] INNER JOIN КЛЮЧИ ON "
                              "КЛЮЧИ.КОД_КЛЮЧА=[Р-К].КОД_КЛЮЧА WHERE КЛЮЧИ.КОД_ПРИБОРА=?",
                              {panel});
       !rs.Eof(); rs.MoveNext())
    nodes.push_back({"C" + rs[0].ToText(), "E" + rs[0].ToText() + "." + rs[1].ToText(), rs[2].ToText()});
  for (Recordset rs = Db().OpenRecordset(
           "SELECT КОД_ПРИБОРА, НОМЕР_ПРИБОРА FROM ПРИБОР WHERE КОД_ПРИБОРА<>? ORDER BY НОМЕР_ПРИБОРА", {panel});
       !rs.Eof(); rs.MoveNext())
    nodes.push_back({"P", "B" + rs[0].ToText(), rs[1].ToText()});
  for (Recordset rs = Db().OpenRecordset(
           "SELECT КОД_ПРИБОРА, КОД_РАЗДЕЛА, НОМЕР_РАЗДЕЛА, НАИМЕНОВАНИЕ FROM РАЗДЕЛ WHERE КОД_ПРИБОРА<>? AND "
           "КОД_ТИПА_РАЗДЕЛА<3 ORDER BY КОД_ПРИБОРА, НОМЕР_РАЗДЕЛА",
           {panel});
       !rs.Eof(); rs.MoveNext())
    nodes.push_back({"B" + rs[0].ToText(), "D" + rs[1].ToText(), rs[2].ToText() + " " + rs[3].ToText()});
  vx::ui::KeyedTreeView tree;
  vx::ui::KeyedTreeView::Batch batch(&tree);
  for (const char* top : {"K", "P"}) tree.Add(QString(), vx::ui::KeyedTreeView::Relation::Last, top, top);
  for (const Node& n : nodes)
    tree.Add(QString::fromStdString(n.parent), vx::ui::KeyedTreeView::Relation::Child, QString::fromStdString(n.key),
             QString::fromStdString(n.text));
  benchmark::DoNotOptimize(tree.Count());
}

void BM_KeyCopyFloor(benchmark::State& state) {
  Prepare(static_cast<int>(state.range(0)));
  Measure(state, Name(__func__, state), KeyCopyFloor);
}
BENCHMARK(BM_KeyCopyFloor)->Apply(Others);

// ---------------------------------------------------------- thresholds

WithoutIndex ThresholdIndex(const benchmark::State& state) {
  return {static_cast<int>(state.range(0)), state.range(1) != 0, "DROP INDEX IDZone ON ПОРОГ",
          "CREATE INDEX IDZone ON ПОРОГ (IDZone)"};
}

void BM_ThresholdCard(benchmark::State& state) {
  Prepare(static_cast<int>(state.range(0)));
  const WithoutIndex index = ThresholdIndex(state);
  Measure(state, Name(__func__, state, 2), [] { benchmark::DoNotOptimize(vx::editors::LoadThresholdValues(kZone)); });
}
BENCHMARK(BM_ThresholdCard)->Apply(OthersIndexed);

void BM_ThresholdRelease(benchmark::State& state) {
  Prepare(static_cast<int>(state.range(0)));
  const WithoutIndex index = ThresholdIndex(state);
  Measure(state, Name(__func__, state, 2), [] {
    Db().BeginTrans();
    vx::library::ReleaseZones("SELECT КОД_ЗОНЫ FROM ЗОНА WHERE КОД_БЛОКА=?", Value(kBlock));
    Db().Rollback();
  });
}
BENCHMARK(BM_ThresholdRelease)->Apply(OthersIndexed);

void BM_ThresholdFloor(benchmark::State& state) {
  Prepare(static_cast<int>(state.range(0)));
  std::vector<Value> keys;
  for (Recordset rs = Db().OpenRecordset("SELECT IDThreshold FROM ПОРОГ WHERE IDZone=?", {kZone}); !rs.Eof();
       rs.MoveNext())
    keys.push_back(rs[0]);
  Measure(state, Name(__func__, state), [&] {
    Recordset rs = Db().OpenRecordset("SELECT * FROM ПОРОГ WHERE IDThreshold IN (?,?) ORDER BY Num", keys);
    benchmark::DoNotOptimize(rs.RecordCount());
  });
}
BENCHMARK(BM_ThresholdFloor)->Apply(Others)->Unit(benchmark::kMicrosecond);

// ----------------------------------------------------- operator commands

// The read as it was, through the scenario codes of every reaction.
std::string CopySourcesBefore(bool count) {
  std::string sql =
      count ? " Select Count(*) "
            : " Select КОД_СИТУАЦИИ, iif(КОД_СОБЫТИЯ=0,'Команда:  ','Реакция:   ')  & НАИМЕНОВАНИЕ as Script ";
  sql += " from СИТУАЦИЯ  where КОД_СИТУАЦИИ<>" + std::to_string(kCommand + 1) +
         " and КОД_ТИПА_РАЗДЕЛА=1 and КОД_ПРИБОРА=" + std::to_string(kPanel) +
         " and КОД_СИТУАЦИИ In (Select КОД_СИТУАЦИИ from РЕАКЦИЯ)";
  if (!count) sql += " order by СИТУАЦИЯ.НАИМЕНОВАНИЕ";
  return sql;
}

void BM_CopySources(benchmark::State& state) {
  Prepare(static_cast<int>(state.range(0)));
  const bool before = state.range(1) != 0;
  const auto sql = [before](bool count) {
    return before ? CopySourcesBefore(count) : vx::scenarios::CopySourcesSql(kCommand + 1, 1, kPanel, count);
  };
  Measure(state, Name(__func__, state, 2), [&] {
    if (vx::scenarios::CountOf(Db(), sql(true)) != 1) throw std::runtime_error("another number of sources");
    Recordset rs = Db().OpenRecordset(sql(false));
    benchmark::DoNotOptimize(rs.RecordCount());
  });
}
BENCHMARK(BM_CopySources)
    ->ArgNames({"others", "before"})
    ->Args({5, 0})
    ->Args({5000, 1})
    ->Args({5000, 0})
    ->Unit(benchmark::kMicrosecond);

void BM_CopySourcesFloor(benchmark::State& state) {
  Prepare(static_cast<int>(state.range(0)));
  Measure(state, Name(__func__, state), [] {
    const std::vector<Value> params = {kPanel};
    benchmark::DoNotOptimize(
        Db().FirstLong("Select Count(*) from СИТУАЦИЯ where КОД_ПРИБОРА=? and КОД_ТИПА_РАЗДЕЛА=1", params));
    Recordset rs = Db().OpenRecordset(
        "Select КОД_СИТУАЦИИ, НАИМЕНОВАНИЕ from СИТУАЦИЯ where КОД_ПРИБОРА=? and КОД_ТИПА_РАЗДЕЛА=1 order by "
        "НАИМЕНОВАНИЕ",
        params);
    benchmark::DoNotOptimize(rs.RecordCount());
  });
}
BENCHMARK(BM_CopySourcesFloor)->Apply(Others)->Unit(benchmark::kMicrosecond);

// ------------------------------------------------------------- journal

// The report of the panel's journal as the context menu asks for it.
std::string ComponentJournal() {
  vx::journals::JournalCriteria criteria;
  vx::journals::CriterionGroup& component = criteria[3];
  component.ConditionCount = component.ActiveCount = 1;
  component.Conditions.resize(1);
  vx::journals::CriterionCondition& c = component.Conditions[0];
  c.ClassId = vx::model::cls::Panel;
  for (const auto& [field, value] : {std::pair{"D", vx::model::cls::Panel}, std::pair{"C", kPanel}}) {
    vx::journals::ConditionValue v;
    v.FieldName = field;
    v.TypeValue = 2;
    v.Value = value;
    c.Values.push_back(v);
  }
  return vx::journals::ParseReportContainer(
             vx::journals::BuildReportQuery(criteria, "Journal", vx::journals::kAdminJournalReport, false))
      .Sql;
}

void BM_ComponentJournal(benchmark::State& state) {
  Prepare(static_cast<int>(state.range(0)));
  const WithoutIndex index(static_cast<int>(state.range(0)), state.range(1) != 0, "DROP INDEX C ON Journal",
                           "CREATE INDEX C ON Journal (D, C)");
  const std::string sql = ComponentJournal();
  Measure(state, Name(__func__, state, 2), [&] {
    Recordset rs = Db().OpenRecordset(sql);
    if (rs.RecordCount() != 5) throw std::runtime_error("another number of the panel's rows");
  });
}
BENCHMARK(BM_ComponentJournal)->Apply(OthersIndexed);

void BM_ComponentJournalFloor(benchmark::State& state) {
  Prepare(static_cast<int>(state.range(0)));
  std::vector<Value> keys;
  for (Recordset rs = Db().OpenRecordset("SELECT A FROM Journal WHERE D=2 AND C=?", {kPanel}); !rs.Eof(); rs.MoveNext())
    keys.push_back(rs[0]);
  Measure(state, Name(__func__, state), [&] {
    Recordset rs = Db().OpenRecordset("SELECT E, B, D, G, J FROM Journal WHERE A IN (?,?,?,?,?) ORDER BY A", keys);
    benchmark::DoNotOptimize(rs.RecordCount());
  });
}
BENCHMARK(BM_ComponentJournalFloor)->Apply(Others)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  vx::tree::InstallContextServices();
  vx::editors::RegisterKeyCards();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
