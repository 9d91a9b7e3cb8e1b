// The component tree on a data file of 1,000 sites, 5,000 panels, 100,000
// zones and 200,000 keys (panel 1 holds 2,000 of them): the start-up shell,
// opening a site, and opening a panel's group of 2,000 keys, each beside the
// bare SQL that the same nodes need. The process's peak memory after the
// runs is reported as the counter "peak_rss_kb".
//
// The tree window is shown (on the offscreen platform), as the user has
// it: a shown view lays its rows out and measures its column, which a
// hidden one never does.
//
// Then the key commands of the context menu on that panel, its site open
// and the key groups of its five panels open (2,000 keys of panel 1 shown),
// with the panel-marks listener the program installs (it refreshes the
// panel's node) and the reminder on; each run ends with the window's
// pending events (its layout and repaint), as the user waits for them:
//   - BM_KeyDelete/keys: a key of the panel deleted (put back between runs),
//     keys:2000 on panel 1 and keys:40 on panel 2 (the small panel beside
//     it); BM_KeyDeleteFloor: the delete's rows written bare, the node
//     removed and the panel's keys read once with their texts and colours;
//   - BM_KeyBlock: a key of panel 1 blocked and unblocked in turn;
//     BM_KeyBlockFloor: its rows bare, the panel's keys read once and their
//     nodes given their colours;
//   - BM_EmployeeKeysBlock/keys: the keys of an employee blocked and
//     unblocked in turn, keys-6 of them on panel 1 and six on panels 2 to 4
//     (206 and 2,006 keys); BM_EmployeeKeysBlockFloor/keys: the same rows
//     written by one statement each, the site's keys read once and their
//     nodes given their colours.
// Each reports the statements of one run ("statements"), the panels the
// listener was told of ("told"), the reminders shown ("reminders") and the
// rows the view measured for its layout and its column's width
// ("measured").
// Under callgrind (valgrind --tool=callgrind --instr-atstart=no
// --collect-atstart=no), the timed part of each run alone is collected and
// dumped as "<name> <iterations>" (bench/callgrind_loop.h).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QStringList>
#include <QStyledItemDelegate>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/callgrind_loop.h"
#include "bench/large_data_file.h"
#include "core/relink.h"
#include "core/shared_state.h"
#include "library/panel_marks.h"
#include "platform/app/installation.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/window_registry.h"
#include "shell/context_actions.h"
#include "tests/fixtures/statement_trace.h"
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

// Counts the rows the tree's view measures (for its column's width and
// its rows' height): the view's own delegate, counting its size hints.
class CountingDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    ++measured;
    return QStyledItemDelegate::sizeHint(option, index);
  }
  static inline long measured = 0;
};

// The program's state: the front end open and the tree window loaded.
vx::tree::FTree* TheWindow() {
  static vx::tree::FTree* window = [] {
    auto& s = vx::core::Shared();
    s.LocalBase = Database::Open(TheFiles().front, false, false, TheFiles().connect);
    s.IntegrityPath = TheFiles().data;
    vx::tree::RegisterTreeForm();
    auto* w = vx::ui::LoadForm<vx::tree::FTree>();
    w->resize(500, 900);
    w->MainTree(1)->setItemDelegate(new CountingDelegate(w));
    w->show();
    w->LoadTreeArray();  // makes Tree1
    QCoreApplication::processEvents();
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
void ReadPanelKeys(int panel) {
  long n = 0;
  for (auto rs = vx::core::Shared().LocalBase.OpenRecordset(
           "SELECT 0, КОД_КЛЮЧА,'Ключ ' & НОМЕР_КЛЮЧА & IIf(Nz(ХАРАКТЕРИСТИКА,'')='','',' ' & ХАРАКТЕРИСТИКА),"
           "IIf(БЛОКИРОВКА,'128128128','000000000') FROM КЛЮЧИ WHERE КОД_ПРИБОРА=?",
           {panel});
       !rs.Eof(); rs.MoveNext())
    n += static_cast<long>(rs[2].ToText().size());
  benchmark::DoNotOptimize(n);
}

// The keys of a panel read once with their texts and colours, each key's
// node given them (in one batch): what a refresh of the panel's shown keys
// does at the least.
void ShowPanelKeys(int panel) {
  vx::ui::KeyedTreeView* tree = TheWindow()->MainTree(1);
  const std::string group = "J2" + vx::tree::FormatNodeCode(1) + vx::tree::FormatNodeCode(panel);
  vx::ui::KeyedTreeView::Batch batch(tree);
  for (auto rs = vx::core::Shared().LocalBase.OpenRecordset(
           "SELECT 0, КОД_КЛЮЧА,'Ключ ' & НОМЕР_КЛЮЧА & IIf(Nz(ХАРАКТЕРИСТИКА,'')='','',' ' & ХАРАКТЕРИСТИКА),"
           "IIf(БЛОКИРОВКА,'128128128','000000000') FROM КЛЮЧИ WHERE КОД_ПРИБОРА=?",
           {panel});
       !rs.Eof(); rs.MoveNext())
    if (vx::ui::TreeNode* node = tree->Find(QString::fromStdString(group + vx::tree::FormatNodeCode(rs[1])))) {
      node->SetText(QString::fromStdString(rs[2].ToText()));
      node->SetForeColor(vx::tree::ParseNodeColor(rs[3].ToText()));
    }
}

void BM_TreeOpenPanelKeysBareSql(benchmark::State& state) {
  TheWindow();
  for (auto _ : state) ReadPanelKeys(kBigPanel);
}
BENCHMARK(BM_TreeOpenPanelKeysBareSql)->Unit(benchmark::kMillisecond);

// ------------------------------------------------------- key commands

namespace cls = vx::model::cls;

Database& Db() { return vx::core::Shared().LocalBase; }

// The key group of a panel of site 1.
QString KeyGroup(int panel) {
  return QString::fromStdString("J1" + vx::tree::FormatNodeCode(1) + vx::tree::FormatNodeCode(panel));
}

// The tree as the user has it before a key command: site 1 open and its
// panels' key groups open, panel 1's 2,000 keys shown; the listener and the
// reminder as the program has them. The reminder is a bare window, counted
// by the modal script.
void PrepareKeyCommands() {
  static bool prepared = false;
  TheWindow();
  if (!prepared) {
    prepared = true;
    vx::ui::RegisterForm(QStringLiteral("FReminding"), [] {
      auto* w = new QWidget;
      w->setObjectName(QStringLiteral("FReminding"));
      return w;
    });
    vx::library::SetPanelMarksListener([](std::int32_t panel) {
      vx::tree::RefreshTree(vx::tree::RefreshKind::Refresh, cls::Panel, panel, 1, 0, false);
    });
    Shell();
    OpenSite(1);
    for (int panel = 1; panel <= 5; ++panel) TheWindow()->MainTree(1)->Node(KeyGroup(panel))->SetExpanded(true);
    QCoreApplication::processEvents();
  }
  vx::core::Shared().ReminderSetting = false;
}

struct Told {
  int panels = 0;
  Told() {
    vx::library::SetPanelMarksListener([this](std::int32_t panel) {
      ++panels;
      vx::tree::RefreshTree(vx::tree::RefreshKind::Refresh, cls::Panel, panel, 1, 0, false);
    });
  }
  ~Told() {
    vx::library::SetPanelMarksListener([](std::int32_t panel) {
      vx::tree::RefreshTree(vx::tree::RefreshKind::Refresh, cls::Panel, panel, 1, 0, false);
    });
  }
};

// A context-menu command on a record, its question answered OK.
void RunCommand(int classId, std::int32_t record, int command) {
  vx::core::SharedState& s = vx::core::Shared();
  vx::tree::SetCurrentContext(classId, record);
  s.CurrentClassId = classId;
  s.CurrentCommand = static_cast<vx::model::CommandCode>(command);
  vx::ui::MessageBoxScript boxes;  // every question answered with its default, OK
  vx::shell::RunContextAction(command);
}

// Runs `setup` untimed and `body` timed with the window's pending events
// after it, once untimed for the counters and then as often as the
// benchmark asks; under callgrind only `body` is collected.
template <typename Setup, typename Body>
void MeasureCommand(benchmark::State& state, const std::string& name, Setup setup, Body body) {
  {
    setup();
    QCoreApplication::processEvents();
    Told told;
    vx::ui::ModalScript modal;
    vx::fixtures::StatementTrace trace(Db());
    const long measuredBefore = CountingDelegate::measured;
    body();
    QCoreApplication::processEvents();
    state.counters["statements"] = trace.statements;
    state.counters["told"] = told.panels;
    state.counters["reminders"] = static_cast<double>(modal.Shown().count(QStringLiteral("FReminding")));
    state.counters["measured"] = static_cast<double>(CountingDelegate::measured - measuredBefore);
  }
  vx::ui::ModalScript modal;
  CALLGRIND_START_INSTRUMENTATION;
  CALLGRIND_ZERO_STATS;
  for (auto _ : state) {
    state.PauseTiming();
    setup();
    QCoreApplication::processEvents();
    state.ResumeTiming();
    CALLGRIND_TOGGLE_COLLECT;
    body();
    QCoreApplication::processEvents();
    CALLGRIND_TOGGLE_COLLECT;
  }
  const std::string label = name + " " + std::to_string(state.iterations());
  CALLGRIND_DUMP_STATS_AT(label.c_str());
  CALLGRIND_STOP_INSTRUMENTATION;
  (void)label;
}

// The key of each panel that the delete takes, put back before each run:
// its row as the data file holds it and its node where the refresh put it.
struct DeletedKey {
  int panel;
  std::int32_t code;
};
DeletedKey KeyToDelete(int panelKeys) {
  return panelKeys > 100 ? DeletedKey{kBigPanel, 1000} : DeletedKey{2, vx::bench::kBigPanelKeys + 1};
}

void PutKeyBack(const DeletedKey& key) {
  Db().Execute(
      "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА, ИДЕНТИФИКАТОР) "
      "SELECT ?, 1, ?, 1, ?, ? FROM PCNdb WHERE NOT EXISTS (SELECT * FROM КЛЮЧИ WHERE КОД_КЛЮЧА=?)",
      {key.code, key.panel, key.code, std::to_string(1000000000 + key.code), key.code});
  vx::ui::TreeNode* node = TheWindow()->MainTree(1)->Node(KeyGroup(key.panel));
  if (!node->Expanded()) node->SetExpanded(true);
  vx::tree::SetCurrentContext(cls::Panel, key.panel);
  vx::tree::RefreshTree(vx::tree::RefreshKind::Refresh, cls::Panel, key.panel, 1, 0, false);
}

void BM_KeyDelete(benchmark::State& state) {
  PrepareKeyCommands();
  const DeletedKey key = KeyToDelete(static_cast<int>(state.range(0)));
  MeasureCommand(
      state, "BM_KeyDelete/keys:" + std::to_string(state.range(0)), [&] { PutKeyBack(key); },
      [&] { RunCommand(cls::Key, key.code, vx::model::cmd::Delete); });
  PutKeyBack(key);
  state.counters["shown"] = TheWindow()->MainTree(1)->Node(KeyGroup(key.panel))->Children();
}
BENCHMARK(BM_KeyDelete)->ArgName("keys")->Arg(2000)->Arg(40)->Unit(benchmark::kMillisecond);

// A journal row written bare.
void JournalRowBare(int operation, std::int32_t record, int classId) {
  Db().Execute("INSERT INTO Journal (B, C, D, E, F, G, H, I, J) VALUES (?, ?, ?, Now(), '', '', Null, '', '')",
               {operation, record, classId});
}

// What a key's delete must do at the least: its journal row, its links and
// row, the panel's mark, in one transaction; its node removed; the panel's
// keys read once with their texts and colours and given to their nodes.
void BM_KeyDeleteFloor(benchmark::State& state) {
  PrepareKeyCommands();
  const DeletedKey key = KeyToDelete(vx::bench::kBigPanelKeys);
  const QString node = QString::fromStdString("J2" + vx::tree::FormatNodeCode(1) + vx::tree::FormatNodeCode(key.panel) +
                                              vx::tree::FormatNodeCode(key.code));
  MeasureCommand(
      state, "BM_KeyDeleteFloor", [&] { PutKeyBack(key); },
      [&] {
        Db().BeginTrans();
        JournalRowBare(vx::model::cmd::Delete, key.code, cls::Key);
        Db().Execute("DELETE FROM [Р-К] WHERE КОД_КЛЮЧА=?", {key.code});
        Db().Execute("DELETE FROM КЛЮЧИ WHERE КОД_КЛЮЧА=?", {key.code});
        Db().Execute("UPDATE ПРИБОР SET ЗАПИСЬ=1, ВРЕМЯ_ИЗМЕНЕНИЯ=Now() WHERE КОД_ПРИБОРА=?", {key.panel});
        Db().CommitTrans();
        TheWindow()->MainTree(1)->Remove(TheWindow()->MainTree(1)->Node(node));
        ShowPanelKeys(key.panel);
      });
  PutKeyBack(key);
}
BENCHMARK(BM_KeyDeleteFloor)->Unit(benchmark::kMillisecond);

// A key of panel 1 blocked, then unblocked, and so on (a key the deletes
// leave alone).
constexpr std::int32_t kBlockedKey = 1500;

void BM_KeyBlock(benchmark::State& state) {
  PrepareKeyCommands();
  const std::int32_t key = kBlockedKey;
  MeasureCommand(
      state, "BM_KeyBlock", [] {},
      [&] {
        const bool blocked = Db().FirstLong("SELECT БЛОКИРОВКА FROM КЛЮЧИ WHERE КОД_КЛЮЧА=?", {key}) != 0;
        RunCommand(cls::Key, key, blocked ? vx::model::cmd::Unblock : vx::model::cmd::Block);
      });
}
BENCHMARK(BM_KeyBlock)->Unit(benchmark::kMillisecond);

void BM_KeyBlockFloor(benchmark::State& state) {
  PrepareKeyCommands();
  const std::int32_t key = kBlockedKey;
  MeasureCommand(
      state, "BM_KeyBlockFloor", [] {},
      [&] {
        Db().BeginTrans();
        Db().Execute("UPDATE КЛЮЧИ SET БЛОКИРОВКА=IIf(БЛОКИРОВКА,False,True) WHERE КОД_КЛЮЧА=?", {key});
        JournalRowBare(vx::model::cmd::Block, key, cls::Key);
        Db().Execute("UPDATE ПРИБОР SET ЗАПИСЬ=1, ВРЕМЯ_ИЗМЕНЕНИЯ=Now() WHERE КОД_ПРИБОРА=?", {kBigPanel});
        Db().CommitTrans();
        ShowPanelKeys(kBigPanel);
      });
}
BENCHMARK(BM_KeyBlockFloor)->Unit(benchmark::kMillisecond);

// Employee 1 of site 1 (in division 1) holds `keys` keys: keys - 6 of panel
// 1 and two on each of panels 2, 3 and 4.
constexpr std::int32_t kEmployee = 1;
void GiveEmployeeKeys(int keys) {
  static int given = -1;
  if (given == keys) return;
  given = keys;
  Db().BeginTrans();
  Db().Execute(
      "INSERT INTO ПОДРАЗДЕЛЕНИЕ (КОД_ПОДРАЗДЕЛЕНИЯ, КОД_ОБЪЕКТА, КОД_РОДИТЕЛЯ, НАИМЕНОВАНИЕ) SELECT 1, 1, 0, 'Охрана' "
      "FROM PCNdb WHERE NOT EXISTS (SELECT * FROM ПОДРАЗДЕЛЕНИЕ WHERE КОД_ПОДРАЗДЕЛЕНИЯ=1)");
  Db().Execute(
      "INSERT INTO ПЕРСОНАЛ (КОД_ПЕРСОНАЛА, КОД_ОБЪЕКТА, КОД_ПОДРАЗДЕЛЕНИЯ, ФАМИЛИЯ, ИМЯ, ОТЧЕСТВО) SELECT ?, 1, 1, "
      "'Иванов', 'Иван', 'Иванович' FROM PCNdb WHERE NOT EXISTS (SELECT * FROM ПЕРСОНАЛ WHERE КОД_ПЕРСОНАЛА=?)",
      {kEmployee, kEmployee});
  Db().Execute("UPDATE КЛЮЧИ SET КОД_ПЕРСОНАЛА=Null, БЛОКИРОВКА=False WHERE КОД_ПЕРСОНАЛА=?", {kEmployee});
  Db().Execute("UPDATE КЛЮЧИ SET КОД_ПЕРСОНАЛА=? WHERE КОД_ПРИБОРА=? AND КОД_КЛЮЧА<=?",
               {kEmployee, kBigPanel, keys - 6});
  for (int panel : {2, 3, 4})
    Db().Execute(
        "UPDATE КЛЮЧИ SET КОД_ПЕРСОНАЛА=? WHERE КОД_КЛЮЧА IN (SELECT TOP 2 КОД_КЛЮЧА FROM КЛЮЧИ WHERE КОД_ПРИБОРА=? "
        "ORDER BY КОД_КЛЮЧА)",
        {kEmployee, panel});
  Db().CommitTrans();
}

void BlockEmployeeKeys() {
  const bool blocked =
      Db().FirstLong("SELECT Count(*) FROM КЛЮЧИ WHERE КОД_ПЕРСОНАЛА=? AND БЛОКИРОВКА", {kEmployee}) != 0;
  RunCommand(cls::Employee, kEmployee, blocked ? vx::model::cmd::Unblock : vx::model::cmd::Block);
}

void BM_EmployeeKeysBlock(benchmark::State& state) {
  PrepareKeyCommands();
  GiveEmployeeKeys(static_cast<int>(state.range(0)));
  MeasureCommand(
      state, "BM_EmployeeKeysBlock/keys:" + std::to_string(state.range(0)), [] {}, BlockEmployeeKeys);
  state.counters["keys"] = Db().FirstLong("SELECT Count(*) FROM КЛЮЧИ WHERE КОД_ПЕРСОНАЛА=?", {kEmployee});
}
BENCHMARK(BM_EmployeeKeysBlock)->ArgName("keys")->Arg(206)->Arg(2006)->Unit(benchmark::kMillisecond);

// The same rows by one statement each (the keys, a journal row for each,
// the panels' marks) and the site's keys read once with their texts and
// colours and given to their nodes.
void BM_EmployeeKeysBlockFloor(benchmark::State& state) {
  PrepareKeyCommands();
  GiveEmployeeKeys(static_cast<int>(state.range(0)));
  MeasureCommand(
      state, "BM_EmployeeKeysBlockFloor/keys:" + std::to_string(state.range(0)), [] {},
      [] {
        Db().BeginTrans();
        Db().Execute("UPDATE КЛЮЧИ SET БЛОКИРОВКА=IIf(БЛОКИРОВКА,False,True) WHERE КОД_ПЕРСОНАЛА=?", {kEmployee});
        Db().Execute(
            "INSERT INTO Journal (B, C, D, E, F, G, H, I, J) SELECT 8, ?, 9, Now(), '', '', Null, '', '' FROM КЛЮЧИ "
            "WHERE КОД_ПЕРСОНАЛА=?",
            {kEmployee, kEmployee});
        Db().Execute(
            "UPDATE ПРИБОР SET ЗАПИСЬ=1, ВРЕМЯ_ИЗМЕНЕНИЯ=Now() WHERE КОД_ПРИБОРА IN (SELECT КОД_ПРИБОРА FROM КЛЮЧИ "
            "WHERE КОД_ПЕРСОНАЛА=?)",
            {kEmployee});
        Db().CommitTrans();
        for (int panel = 1; panel <= 5; ++panel) ShowPanelKeys(panel);
      });
}
BENCHMARK(BM_EmployeeKeysBlockFloor)->ArgName("keys")->Arg(206)->Arg(2006)->Unit(benchmark::kMillisecond);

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
