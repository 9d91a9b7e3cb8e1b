// The component tree on a data file of 1,000 sites, 5,000 panels, 100,000
// zones and 200,000 keys (panel 1 holds 2,000 of them): the start-up shell,
// opening a site, and opening a panel's group of 2,000 keys, each beside the
// bare SQL that the same nodes need. The process's peak memory after the
// runs is reported as the counter "peak_rss_kb".
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/large_data_file.h"
#include "core/relink.h"
#include "core/shared_state.h"
#include "platform/app/installation.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/window_registry.h"
#include "tree/ftree.h"
#include "tree/tree_engine.h"

namespace {

namespace fs = std::filesystem;
using vx::db::Database;

using vx::bench::kBigPanel;

// Made once: the shipped front end linked to a data file filled with records.
struct Files : vx::bench::LargeFiles {
  Files() : LargeFiles("vx_bench_tree", VX_DATA_DIR) {
    Database linked = Database::Open(front, false, false, connect);
    vx::core::RelinkTables(linked, password, data);
  }
};

const Files& TheFiles() {
  static const Files files;
  return files;
}

// The program's state: the front end open and the tree window loaded.
vx::tree::FTree* TheWindow() {
  static vx::tree::FTree* window = [] {
    auto& s = vx::core::Shared();
    s.LocalBase = Database::Open(TheFiles().front, false, false, TheFiles().connect);
    s.IntegrityPath = TheFiles().data;
    vx::tree::RegisterTreeForm();
    auto* w = vx::ui::LoadForm<vx::tree::FTree>();
    w->resize(500, 900);
    w->LoadTreeArray();  // makes Tree1
    return w;
  }();
  return window;
}

void Shell() {
  vx::tree::State().InitialTreeLoad = true;
  vx::tree::RefreshTree(vx::tree::RefreshKind::Insert, 0, 0, 1, 0, false);
  vx::tree::State().InitialTreeLoad = false;
}

void OpenSite(int site) {
  auto* tree = TheWindow()->MainTree(1);
  tree->Node(QString::fromStdString("A2" + vx::tree::FormatNodeCode(site)))->SetExpanded(true);
}

void PeakMemory(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_kb"] = static_cast<double>(usage.ru_maxrss);
}

// The start-up shell: 1,000 site nodes, each with its panels' group node.
void BM_TreeShell(benchmark::State& state) {
  TheWindow();
  for (auto _ : state) Shell();
  state.counters["nodes"] = TheWindow()->MainTree(1)->Count();
  PeakMemory(state);
}
BENCHMARK(BM_TreeShell)->Unit(benchmark::kMillisecond);

// What the shell needs from the database: the sites with their texts.
void BM_TreeShellBareSql(benchmark::State& state) {
  TheWindow();
  auto& db = vx::core::Shared().LocalBase;
  for (auto _ : state) {
    long n = 0;
    for (auto rs = db.OpenRecordset("SELECT '0', КОД_ОБЪЕКТА, Nz(НАИМЕНОВАНИЕ,''), '000000000' FROM ОБЪЕКТ"); !rs.Eof();
         rs.MoveNext())
      n += rs[1].ToLong();
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_TreeShellBareSql)->Unit(benchmark::kMillisecond);

// The tree control alone: the program's tree cleared and filled with the
// shell's 2,001 nodes (each site with its group node, the sites sorted under
// one expanded top node), their texts and keys made beforehand, without the
// tree engine or any SQL; what the shell pays for its nodes at the least.
void BM_TreeShellBareTree(benchmark::State& state) {
  vx::ui::KeyedTreeView tree;
  tree.resize(500, 900);
  tree.show();
  QStringList texts, siteKeys, groupKeys;
  for (int site = 1; site <= vx::bench::kSites; ++site) {
    const QString code = QString::fromStdString(vx::tree::FormatNodeCode(site));
    texts.append(QStringLiteral("Объект %1").arg(site));
    siteKeys.append(QStringLiteral("A2") + code);
    groupKeys.append(QStringLiteral("B1") + code);
  }
  const QString top = QStringLiteral("A1");
  const QString group = QStringLiteral("Приборы");
  using Relation = vx::ui::KeyedTreeView::Relation;
  for (auto _ : state) {
    tree.Clear();
    vx::ui::KeyedTreeView::Batch batch(&tree);
    tree.Add({}, Relation::Last, top, QStringLiteral("Объекты"))->SetSorted(true);
    for (qsizetype i = 0; i < texts.size(); ++i) {
      tree.Add(top, Relation::Child, siteKeys[i], texts[i]);
      tree.Add(siteKeys[i], Relation::Child, groupKeys[i], group);
    }
    tree.Node(top)->SetExpanded(true);
  }
}
BENCHMARK(BM_TreeShellBareTree)->Unit(benchmark::kMillisecond);

// Opening the site of the big panel: its five panels with their blocks,
// partitions, zones and (suspended) key groups.
void BM_TreeOpenSite(benchmark::State& state) {
  TheWindow();
  for (auto _ : state) {
    state.PauseTiming();
    Shell();
    state.ResumeTiming();
    OpenSite(1);
  }
  PeakMemory(state);
}
BENCHMARK(BM_TreeOpenSite)->Unit(benchmark::kMillisecond);

// Opening the big panel's key group: 2,000 key nodes read on expansion.
void BM_TreeOpenPanelKeys(benchmark::State& state) {
  TheWindow();
  Shell();
  OpenSite(1);
  auto* tree = TheWindow()->MainTree(1);
  const QString group = QStringLiteral("J100000010000001");
  for (auto _ : state) {
    state.PauseTiming();
    vx::ui::TreeNode* node = tree->Node(group);
    node->SetExpanded(false);
    while (node->Children() > 1) tree->Remove(node->ChildAt(node->Children() - 1));
    node->SetTag(vx::tree::kTagSuspended);
    state.ResumeTiming();
    node->SetExpanded(true);
  }
  state.counters["keys"] = tree->Node(group)->Children();
  PeakMemory(state);
}
BENCHMARK(BM_TreeOpenPanelKeys)->Unit(benchmark::kMillisecond);

// What that group needs from the database: the panel's keys with their
// texts and colours.
void BM_TreeOpenPanelKeysBareSql(benchmark::State& state) {
  TheWindow();
  auto& db = vx::core::Shared().LocalBase;
  const std::string sql =
      "SELECT 0, КОД_КЛЮЧА,'Ключ ' & НОМЕР_КЛЮЧА & IIf(Nz(ХАРАКТЕРИСТИКА,'')='','',' ' & ХАРАКТЕРИСТИКА),"
      "IIf(БЛОКИРОВКА,'128128128','000000000') FROM КЛЮЧИ WHERE КОД_ПРИБОРА=" +
      std::to_string(kBigPanel);
  for (auto _ : state) {
    long n = 0;
    for (auto rs = db.OpenRecordset(sql); !rs.Eof(); rs.MoveNext()) n += static_cast<long>(rs[2].ToText().size());
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_TreeOpenPanelKeysBareSql)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  vx::ui::UnloadAllForms();
  vx::core::Shared().LocalBase.Close();
  return 0;
}
