// The keys section of a panel card (reports::PrintCardSection, section 3)
// of a panel of 2,000 keys, each on two partitions, on copies of the
// shipped databases: the section fills the scratch table TmpR with a row a
// key, reads it out and empties it again before the table is printed. Each
// iteration's disk syncs ("syncs", every sync of a database file counted
// by a file system layer that passes it on to the disk, sync_count.h) and
// commits ("commits") beside its floor (BM_TmpRInOneTransaction): the same
// 2,000 rows written into TmpR and emptied again in one transaction. Run it
// on a busy disk to see what each sync costs there.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <cstdlib>
#include <string>

#include "bench/shipped_files.h"
#include "bench/sync_count.h"
#include "core/shared_state.h"
#include "fixtures/data_files.h"
#include "fixtures/template_cache.h"
#include "model/codes.h"
#include "platform/db/database.h"
#include "platform/print/print_target.h"
#include "platform/print/printer_surface.h"
#include "reports/card_sections.h"

namespace {

constexpr int kKeys = 2000;
constexpr int kPanel = 1;

vx::db::Database& Db() { return vx::core::Shared().LocalBase; }

// A site, its panel of 2,000 keys and two partitions, each key on both.
void MakeFiles() {
  static bool made = false;
  if (made) return;
  made = true;
  const std::string folder = vx::fixtures::ProcessFolder();
  vx::bench::OpenShippedFiles(folder + "/card-keys-data.qdx", folder + "/card-keys-front.qdx", true);
  vx::db::Database& db = Db();
  db.BeginTrans();
  db.Execute(
      "INSERT INTO ОБЪЕКТ (КОД_ОБЪЕКТА, КОД_ТИПА_ОБЪЕКТА, НОМЕР_ОБЪЕКТА, НАИМЕНОВАНИЕ) VALUES (1, 1, 10, 'Склад')");
  db.Execute("INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА) VALUES (1, 1, 11, 1)");
  db.Execute("INSERT INTO БЛОК (КОД_БЛОКА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА) VALUES (1, 1, 1, 6, 1)");
  for (int p = 1; p <= 2; ++p)
    db.Execute(
        "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_РАЗДЕЛА, НОМЕР_РАЗДЕЛА) "
        "VALUES (?, 1, 1, 1, 1, ?)",
        {p, p});
  for (int k = 1; k <= kKeys; ++k) {
    db.Execute(
        "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА) VALUES (?, 1, 1, 2, ?)",
        {k, k});
    for (int p = 1; p <= 2; ++p) db.Execute("INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (?, ?)", {p, k});
  }
  db.CommitTrans();
  vx::core::SharedState& s = vx::core::Shared();
  s.CurrentClassId = vx::model::cls::Panel;
  s.CurrentSelection(vx::model::sel::Code, vx::model::cls::Panel) = kPanel;
  s.CurrentSelection(vx::model::sel::Type, vx::model::cls::Panel) = 11;
}

// Counts the commits of the front end's connection while it lives.
struct Commits {
  long count = 0;
  Commits() {
    sqlite3_commit_hook(
        Db().Handle(),
        [](void* self) {
          ++static_cast<Commits*>(self)->count;
          return 0;
        },
        this);
  }
  ~Commits() { sqlite3_commit_hook(Db().Handle(), nullptr, nullptr); }
};

void Report(benchmark::State& state, long syncs, long commits) {
  const double n = static_cast<double>(state.iterations());
  state.counters["syncs"] = static_cast<double>(syncs) / n;
  state.counters["commits"] = static_cast<double>(commits) / n;
  state.counters["keys"] = kKeys;
}

void BM_PanelKeysSection(benchmark::State& state) {
  MakeFiles();
  vx::print::ScopedPrintTarget target(vx::print::LogOnlyTarget());
  vx::print::Printer().KeepLog(false);
  Commits commits;
  const long before = vx::bench::SyncsCounted();
  for (auto _ : state) {
    vx::reports::PrintCardSection(vx::reports::section::PanelKeys);
    vx::print::Printer().Discard();
  }
  Report(state, vx::bench::SyncsCounted() - before, commits.count);
}
BENCHMARK(BM_PanelKeysSection)->Unit(benchmark::kMillisecond);

// The floor: the section's rows written into TmpR and emptied again in one
// transaction, by plain statements.
void BM_TmpRInOneTransaction(benchmark::State& state) {
  MakeFiles();
  Commits commits;
  const long before = vx::bench::SyncsCounted();
  for (auto _ : state) {
    Db().BeginTrans();
    Db().Execute("DELETE FROM TmpR");
    for (int k = 1; k <= kKeys; ++k)
      Db().Execute("INSERT INTO TmpR (Ключ, ПРИБОР, Раздел, Владелец) VALUES (?, ?, ?, ?)",
                   {"000" + std::to_string(k) + " Охранный", std::string("0001 Ольмин-100"), std::string("1, 2"),
                    std::string(" . .")});
    Db().Execute("DELETE FROM TmpR");
    Db().CommitTrans();
  }
  Report(state, vx::bench::SyncsCounted() - before, commits.count);
}
BENCHMARK(BM_TmpRInOneTransaction)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  vx::bench::CountSyncs();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
