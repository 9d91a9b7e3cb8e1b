// The refresh entry of the trees, the record-node refresh (a visitor of the
// level walk, level_walk.h, that brings the nodes it meets into line with
// the database) and node removal.
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/busy_windows.h"
#include "core/progress_window.h"
#include "core/selection_state.h"
#include "core/shared_state.h"
#include "library/selection_context.h"
#include "platform/db/error.h"
#include "platform/db/transaction.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/window_registry.h"
#include "tree/level_walk.h"
#include "tree/tree_engine.h"
#include "tree/walk.h"

namespace vx::tree {

namespace {

using vx::db::Recordset;
using vx::db::Value;

std::string Trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The node of BuiltNodeKey, made under BuiltParentKey when it is missing: a
// group node with its header, a record node with its text.
ui::TreeNode* TakeNode(int level, const Recordset* records) {
  TreeState& t = State();
  const QString key = QString::fromStdString(t.BuiltNodeKey);
  ui::KeyedTreeView& tree = FilledTree();
  if (ui::TreeNode* node = tree.Find(key)) return node;
  ui::TreeNode* node =
      tree.Add(QString::fromStdString(t.BuiltParentKey), ui::KeyedTreeView::Relation::Child, key, QString());
  t.AddedNode = node;
  if (t.KeyKind == kGroupNode) {
    std::string header = Text(LevelClass(level), "ChoiseHeader");
    node->SetText(QString::fromStdString(GetHeaderText(header, level)));
    node->SetBold(t.HeaderBold);
  } else if (records) {
    try {
      ApplyRecordNode(node, *records);
    } catch (...) {
      if (ui::KeyedTreeView* still = t.CurrentTree) still->Remove(node);
      throw;
    }
  }
  return node;
}

// What a record of the class node at `level` must also satisfy under the
// record one level up to keep its node in the group, by the first character
// of Condition: "0" only the parent test, "#" only the rest of the
// condition, any other the condition (without a leading "@") and the parent
// test. The parent test applies when the class depends on the class one
// level up (ClassDependences).
std::string MembershipTail(const Recordset& row, int level) {
  const std::string condition = Text(row, "Condition");
  const char first = condition.empty() ? '\0' : condition[0];
  std::string parentTest;
  const std::string parentClass = LevelClass(level - 1)[0].ToText();
  const bool depends =
      !OpenSql("SELECT * FROM ClassDependences  WHERE ClassId=" + row[0].ToText() + " AND Kin=" + parentClass).Eof();
  if (depends) parentTest = " AND " + Text(LevelClass(level - 1), "TableId") + "=" + LevelRecord(level - 1)[1].ToText();
  if (first == '0') return parentTest;
  if (first == '#') return " AND " + condition.substr(1);
  return " AND " + (first == '@' ? condition.substr(1) : condition) + parentTest;
}

// The refresh finds the nodes it meets and makes those that are missing; a
// group's records that no longer belong are collected and removed at the end.
class RefreshVisitor final : public LevelVisitor {
 public:
  // A refresh walks a tree's own saved query (TreeQueries), which may be
  // made of constants and Switch expressions: the class is read from that
  // query, and its rows come in its own order.
  ClassLookup ClassSource() const override { return ClassLookup::TreeQuery; }
  ChildOrder ChildClassOrder() const override { return ChildOrder::AsTreeQuery; }

  // Group check: the group node (made when missing), its suspended tag, its
  // sort, the records that left it, and its header read again.
  AfterGroup GroupNode(Recordset& row, int level) override {
    TreeState& t = State();
    t.KeyKind = kGroupNode;
    BuildNodeKey();
    ui::TreeNode* group = TakeNode(level, nullptr);
    // An open group shows its records already: it is never read again.
    if (IsTrue(row["Suspended"]) && group->Children() <= 1 && !group->Expanded()) group->SetTag(kTagSuspended);
    // The header (a count such as "Ключи (0)") is read again even for a
    // group that had no records: the refresh may be bringing its first.
    std::string header = Text(row, "ChoiseHeader");
    group->SetText(QString::fromStdString(GetHeaderText(header, level)));
    group->SetBold(t.HeaderBold);
    if (group->Children() == 0) return AfterGroup::ReadRecords;
    if (group->Children() > 1 && Text(row, "Sorted") == "Alphabetical") group->SetSorted(true);
    CollectStale(*group, row, level);
    return AfterGroup::ReadRecords;
  }

  // The class node's nodes under the record one level up go: its group node
  // with its records, or (ungrouped) each of its record nodes there.
  void ClassNotApplicable(Recordset& row, int level) override {
    TreeState& t = State();
    t.KeyKind = kGroupNode;
    BuildNodeKey();
    if (!IsFalse(row["Grouping"])) {
      RemoveTreeNode(t.BuiltNodeKey);
      return;
    }
    const std::string groups = t.BuiltNodeKey.substr(2);
    const std::string letter = Text(row, "ID");
    Recordset children = OpenSql("SELECT " + Text(row, "TableId") + " FROM " + Text(row, "Table") + " WHERE " +
                                 Text(LevelClass(level - 1), "TableId") + "=" + LevelRecord(level - 1)[1].ToText());
    for (; !children.Eof(); children.MoveNext()) RemoveTreeNode(letter + "2" + groups + FormatNodeCode(children[0]));
  }

  ui::TreeNode* RecordNode(Recordset& row, Recordset& records, int level) override {
    State().KeyKind = kRecordNode;
    BuildNodeKey();
    ui::TreeNode* node = TakeNode(level, &records);
    ApplyRecordNode(node, records);  // a node that stands keeps it when this fails
    MarkIfSelected(row, node);
    return node;
  }

  // A suspended group keeps the one record found first; the rest are read
  // when the user opens it.
  bool PassesRestBy(const ui::TreeNode& node) const override {
    return node.Parent() && node.Parent()->Tag() == kTagSuspended;
  }

  // The stale record nodes, the last found first.
  void RemoveStale() const {
    for (auto it = stale_.rbegin(); it != stale_.rend(); ++it) RemoveTreeNode(*it);
  }

 private:
  // The group's record nodes whose records no longer belong to it. Whether
  // they still belong is read once for the whole group: the codes between
  // the nodes' least and greatest whose records satisfy the group's
  // membership (a node stays when its record is among them, as it did when
  // each node's record was read on its own).
  void CollectStale(ui::TreeNode& group, const Recordset& row, int level) {
    const QString letter = QString::fromStdString(Text(row, "ID"));
    std::vector<std::pair<const ui::TreeNode*, std::int64_t>> nodes;  // node and record code
    for (const ui::TreeNode* child : group.ChildNodes()) {
      const QString& key = child->Key();
      if (key.size() < 7 || !key.startsWith(letter)) continue;
      bool number = false;
      const std::int64_t code = QStringView(key).right(7).toLongLong(&number);
      if (!number) vx::db::Raise(vx::db::err::TypeMismatch);
      nodes.emplace_back(child, code);
    }
    if (nodes.empty()) return;
    const auto [least, greatest] = std::minmax_element(
        nodes.begin(), nodes.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    // The codes are bound; only the metadata's texts carry placeholders.
    const std::string tableId = Text(row, "TableId");
    const std::string sql = ExpandContextPlaceholders("SELECT " + tableId + " FROM " + Text(row, "Table") + " WHERE " +
                                                      tableId + " BETWEEN ") +
                            "? AND ?" + ExpandContextPlaceholders(MembershipTail(row, level));
    std::unordered_set<std::int64_t> belonging;
    for (Recordset rs = OpenSql(sql, {Value(least->second), Value(greatest->second)}); !rs.Eof(); rs.MoveNext())
      if (!rs[0].IsNull()) belonging.insert(rs[0].ToInt64());
    for (const auto& [node, code] : nodes)
      if (!belonging.count(code)) stale_.push_back(node->Key().toStdString());
  }

  std::vector<std::string> stale_;
};

// The progress the builder reports to during one run.
class BuildProgressScope {
 public:
  explicit BuildProgressScope(model::Progress* progress) {
    State().BuildProgress = progress;
    State().BuildProgressText.invalidate();
  }
  ~BuildProgressScope() { State().BuildProgress = nullptr; }
  BuildProgressScope(const BuildProgressScope&) = delete;
  BuildProgressScope& operator=(const BuildProgressScope&) = delete;
};

// Only a shown progress run loads the progress window: the one-record runs
// of the lazy load leave the main window unlocked. The bar counts the
// records of the class nodes at `countLevel`.
void ShowBuildProgress(model::Progress& progress, int tree, int countLevel) {
  TreeState& t = State();
  t.CurrentTreeQuery = t.TreeQueries[static_cast<size_t>(tree)];
  long total = 0;
  for (Recordset rows = OpenSql("SELECT Table FROM " + t.CurrentTreeQuery + " WHERE CLevel=?", {Value(countLevel)});
       !rows.Eof(); rows.MoveNext())
    total += FirstValue("SELECT Count(*) FROM  " + std::string(" ") + rows[0].ToText()).ToLong();
  progress.Start(static_cast<int>(std::max<long>(total, 1)), std::string(), 0);
}

int DepthOf(std::uint8_t given) { return given != 0 ? given : DeepestClassLevel(); }

// Execute 1 with no record: the whole tree again, from the class nodes of
// classId (0: those of level 1).
void RebuildTree(std::int32_t classId, std::int32_t treeIndex, std::uint8_t maxLevel, bool showProgress) {
  core::SharedState& s = core::Shared();
  TreeState& t = State();
  const int tree = treeIndex == 0 ? 1 : treeIndex;
  if (tree < 0 || tree > 27) vx::db::Raise(vx::db::err::SubscriptOutOfRange);
  const std::string filter = classId != 0 ? " ClassID=?" : " CLevel=1";
  const std::vector<Value> filterParams = classId != 0 ? std::vector<Value>{Value(classId)} : std::vector<Value>{};
  core::ProgressWindow progress;
  BuildProgressScope reporting(showProgress ? &progress : nullptr);
  if (showProgress) ShowBuildProgress(progress, tree, classId != 0 ? classId : 1);
  s.CurrentTreeIndex = tree;
  t.CurrentTree = TreeControl(tree);
  FilledTree().Clear();
  t.CurrentTreeQuery = t.TreeQueries[static_cast<size_t>(tree)];
  t.BuildMaxLevel = DepthOf(maxLevel);
  std::vector<std::string> letters;
  for (Recordset rows = OpenSql("SELECT * FROM " + t.CurrentTreeQuery + " WHERE " + filter, filterParams); !rows.Eof();
       rows.MoveNext())
    letters.push_back(Text(rows, "ID"));
  for (const std::string& letter : letters) {
    LevelClass(0) = OpenClassNode(letter);
    LevelRecord(0) = OpenSql("SELECT '0','0' FROM PCNdb");
    BuildTreeNodes(letter, 0, true, {}, 0);
  }
  if (showProgress) progress.Finish();
}

// A class node of the tree query that bears the class of a refreshed record.
struct ClassNodeRow {
  std::string id, kin;
  int level = 0, classId = 0;
};

// A record that holds an ancestor's code in column 1, as the walk reads it.
Recordset CodeRecord(const Value& parentCode, int classId) {
  const std::int32_t code = core::Shared().CurrentSelection(model::sel::Code, classId);
  return OpenSql("SELECT ?,? FROM PCNdb", {parentCode, Value(code)});
}

// The level slots of a class node and of every level above it, each holding
// the class node of the Kin chain and a record with the ancestor's code (the
// current selection). False when the place is not in the tree: no parent
// class node, or no parent record for a class below level 1.
bool PositionAncestors(const ClassNodeRow& node, std::int32_t classId) {
  core::SharedState& s = core::Shared();
  TreeState& t = State();
  if (node.level < 0 || node.level > kMaxLevel) vx::db::Raise(vx::db::err::SubscriptOutOfRange);
  LevelClass(node.level) = OpenClassNodeOfClass(classId, node.id, t.CurrentTreeQuery);
  LevelRecord(node.level) = CodeRecord(Value(0), node.classId);
  Recordset parent = OpenClassNode(node.kin);
  if (parent.Eof()) return false;
  if (s.CurrentSelection(model::sel::Code, parent[0].ToLong()) == 0 && node.level > 1) return false;
  if (node.level - 1 <= 0) {
    LevelClass(0) = std::move(parent);
    LevelRecord(0) = OpenSql("SELECT 0,0 FROM PCNdb");
    return true;
  }
  // Up the Kin chain: each level above gets its class node and a record
  // holding the ancestor's code.
  std::string kin = node.kin;
  for (int p = node.level - 1; p > 0;) {
    LevelClass(p) = OpenClassNode(kin);
    Recordset& up = LevelClass(p);
    if (up.Eof()) vx::db::Raise(vx::db::err::NoCurrentRecord);
    LevelRecord(p) = CodeRecord(Value(0), up[0].ToLong());
    LevelRecord(p + 1) = CodeRecord(LevelRecord(p)[1], LevelClass(p + 1)[0].ToLong());
    kin = Text(up, "Kin");
    p = up["CLevel"].ToLong() - 1;
  }
  return true;
}

// Below level 1 a record is only refreshed under a level-1 node that has
// been loaded (the lazy load reads the rest when the node is opened).
bool UnderLoadedTopNode(int level) {
  if (level <= 1) return true;
  const std::string topKey = Text(LevelClass(1), "ID") + "2" + FormatNodeCode(LevelRecord(1)[1]);
  ui::TreeNode* top = FilledTree().Find(QString::fromStdString(topKey));
  return top && top->Tag() != kTagNoLoaded;
}

// Inserts, refreshes or removes one record's nodes, at every class node of
// its class (or at those of nodeIds).
void RefreshRecordPlaces(RefreshKind execute, std::int32_t classId, std::int32_t recordId, std::int32_t treeIndex,
                         std::uint8_t maxLevel, const std::string& nodeIds) {
  TreeState& t = State();
  const std::string filter = " ClassID=?";
  core::Shared().CurrentTreeIndex = treeIndex;
  t.CurrentTree = TreeControl(treeIndex);
  if (treeIndex < 0 || treeIndex > 27) vx::db::Raise(vx::db::err::SubscriptOutOfRange);
  // The nodes this refresh adds go in together, and a shown tree hears of
  // the texts and colours it changes once, at the end.
  ui::KeyedTreeView::Batch batch(&FilledTree());
  t.CurrentTreeQuery = t.TreeQueries[static_cast<size_t>(treeIndex)];
  t.BuildMaxLevel = DepthOf(maxLevel);
  std::string sql = "SELECT * FROM " + t.CurrentTreeQuery + " WHERE " + filter;
  if (!Trimmed(nodeIds).empty()) sql += " AND ID IN(" + nodeIds + ")";
  std::vector<ClassNodeRow> rows;
  for (Recordset rs = OpenSql(sql, {Value(classId)}); !rs.Eof(); rs.MoveNext())
    rows.push_back({Text(rs, "ID"), Text(rs, "Kin"), rs["CLevel"].ToLong(), rs[0].ToLong()});
  for (const ClassNodeRow& node : rows) {
    if (execute == RefreshKind::Refresh) SetCurrentContext(classId, recordId);
    if (!PositionAncestors(node, classId) || !UnderLoadedTopNode(node.level)) continue;
    if (execute == RefreshKind::Insert) {
      BuildTreeNodes(node.id, recordId, false, {}, 0);
    } else if (execute == RefreshKind::Refresh) {
      RefreshRecordNode(node.id, recordId, 0);
    } else if (execute == RefreshKind::Remove) {
      t.CurrentLevel = node.level;
      t.KeyKind = kRecordNode;
      RemoveTreeNode(BuildNodeKey());
    }
  }
}

// A refresh of a record's nodes that ended whole (no failure shown), with
// what it read from: the tree with its nodes as the refresh left them, the
// data file as it read it, and the selection and header state it began
// with. The same refresh asked again before any of these changes would
// change nothing, and is not made again: a command refreshes the panel it
// changed and then tells of the panel's changed mark, whose listener asks
// for the very same refresh.
struct DoneRefresh {
  std::int32_t classId = 0, recordId = 0, treeIndex = 0;
  std::uint8_t maxLevel = 0;
  std::string nodeIds, treeQuery;
  ui::KeyedTreeView* tree = nullptr;
  std::uint64_t revision = 0;  // the tree's when the refresh ended
  const ui::TreeNode* selected = nullptr;
  std::weak_ptr<vx::db::Connection> connection;
  std::pair<std::int64_t, std::int64_t> data{-1, -1};
  model::SelectionArray selection;
  bool headerBold = false;

  // The state a refresh would begin from now.
  static DoneRefresh Now(std::int32_t classId, std::int32_t recordId, std::int32_t treeIndex, std::uint8_t maxLevel,
                         const std::string& nodeIds) {
    core::SharedState& s = core::Shared();
    DoneRefresh r;
    r.classId = classId;
    r.recordId = recordId;
    r.treeIndex = treeIndex;
    r.maxLevel = maxLevel;
    r.nodeIds = nodeIds;
    if (treeIndex >= 0 && treeIndex <= 27) r.treeQuery = State().TreeQueries[static_cast<size_t>(treeIndex)];
    r.tree = FindTreeControl(treeIndex);
    if (r.tree) {
      r.revision = r.tree->Revision();
      r.selected = r.tree->SelectedNode();
    }
    r.connection = s.LocalBase.Shared();
    if (s.LocalBase.Shared()) r.data = s.LocalBase.ChangeMark();
    r.selection = s.CurrentSelection;
    r.headerBold = State().HeaderBold;
    return r;
  }

  bool Same(const DoneRefresh& o) const {
    const std::shared_ptr<vx::db::Connection> c = connection.lock();
    return c && c == o.connection.lock() && tree && tree == o.tree && revision == o.revision &&
           selected == o.selected && data == o.data && classId == o.classId && recordId == o.recordId &&
           treeIndex == o.treeIndex && maxLevel == o.maxLevel && nodeIds == o.nodeIds && treeQuery == o.treeQuery &&
           selection == o.selection && headerBold == o.headerBold;
  }
};

std::optional<DoneRefresh>& LastRefresh() {
  static std::optional<DoneRefresh> last;
  return last;
}

}  // namespace

void RefreshRecordNode(const std::string& nodeId, std::int32_t recordId, std::uint8_t maxLevel) {
  TreeState& t = State();
  FilledTree();
  if (maxLevel != 0) t.BuildMaxLevel = maxLevel;
  t.StartLevel = ClassNodeLevel(nodeId);
  t.FirstLevelQuery = true;
  t.CurrentLevel = t.StartLevel != 0 ? t.StartLevel : 1;
  LevelClass(t.CurrentLevel) = OpenClassNode(nodeId);

  RefreshVisitor visitor;
  WalkLevels(visitor, recordId);
  visitor.RemoveStale();
  FilledTree().viewport()->update();
}

void RemoveTreeNode(const std::string& key) {
  TreeState& t = State();
  if (key.empty() || !t.CurrentTree) return;
  Recordset rs = OpenClassNode(key.substr(0, 1));
  if (rs.Eof()) return;
  if (rs["CLevel"].ToLong() == 1 && key.size() > 1 && key[1] == '1') return;
  ui::KeyedTreeView* tree = t.CurrentTree;
  ui::TreeNode* node = tree ? tree->Find(QString::fromStdString(key)) : nullptr;
  if (!node) return;
  try {
    tree->Remove(node);  // the node goes with its whole subtree
  } catch (const std::exception&) {
    // only the view is touched: a node left behind goes at the next refresh
  }
}

void SetTreeAppearance() {
  ui::KeyedTreeView* tree = State().CurrentTree;
  if (!tree) return;
  tree->SetLines(true);            // tree lines, plus and minus signs
  tree->setRootIsDecorated(true);  // lines and signs also at the root nodes
  tree->setIconSize(QSize(0, 0));  // text only, no pictures
  tree->setFrameShape(QFrame::Box);
  tree->setFrameShadow(QFrame::Plain);
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree->setHeaderHidden(true);
}

namespace {

// The work, as the notice of a close held during a run names it.
constexpr const char* kTreeWork = "обновления дерева компонентов";

// The runs of RefreshTree: one at a time, and those asked for meanwhile.
struct Runs {
  bool running = false;
  std::deque<std::function<void()>> waiting;
};

Runs& TheRuns() {
  static Runs runs;
  return runs;
}

// The run itself (RefreshTree).
void RunRefresh(RefreshKind execute, std::int32_t classId, std::int32_t recordId, std::int32_t treeIndex,
                std::uint8_t maxLevel, bool showProgress, const std::string& nodeIds) {
  core::SharedState& s = core::Shared();
  if (execute != RefreshKind::Insert && (classId == 0 || recordId == 0 || treeIndex == 0)) {
    core::SelectionSnapshot selection(core::SnapshotPlace::Own);
    ui::MsgBox(BadArgumentsText(static_cast<std::int32_t>(execute), classId, recordId, treeIndex), ui::vbOKOnly);
    return;
  }
  const bool refresh = execute == RefreshKind::Refresh && recordId != 0;
  std::optional<DoneRefresh> begun;
  if (refresh) {
    begun = DoneRefresh::Now(classId, recordId, treeIndex, maxLevel, nodeIds);
    if (LastRefresh() && LastRefresh()->Same(*begun)) {
      // As after the refresh: the selection as it was, the command's class
      // saved, the tree the refresh would have made current current; nothing
      // is read.
      s.SavedClassId = s.CurrentClassId;
      State().CurrentTree = begun->tree;
      State().CurrentTreeQuery = begun->treeQuery;
      SetTreeAppearance();
      return;
    }
  }
  LastRefresh().reset();
  core::SelectionSnapshot selection(core::SnapshotPlace::Own);
  const long failures = FailureReport::Shown();
  {
    // The tree's own queries and those of its builds and refreshes all read
    // under one snapshot.
    db::ReadTransaction reading(s.LocalBase);
    if (recordId == 0)
      RebuildTree(classId, treeIndex, maxLevel, showProgress);
    else
      RefreshRecordPlaces(execute, classId, recordId, treeIndex, maxLevel, nodeIds);
  }
  // A tree that went while the run's events ran (its window closed after
  // its last node was read) ends it with a failure too.
  FilledTree();
  SetTreeAppearance();
  selection.Restore();
  if (begun && FailureReport::Shown() == failures) {
    // What the refresh began from, with the tree and the data as it left them.
    const DoneRefresh ended = DoneRefresh::Now(classId, recordId, treeIndex, maxLevel, nodeIds);
    begun->tree = ended.tree;
    begun->revision = ended.revision;
    begun->selected = ended.selected;
    begun->data = ended.data;
    LastRefresh() = std::move(begun);
  }
}

}  // namespace

void RefreshTree(RefreshKind execute, std::int32_t classId, std::int32_t recordId, std::int32_t treeIndex,
                 std::uint8_t maxLevel, bool showProgress, const std::string& nodeIds) {
  Runs& runs = TheRuns();
  if (runs.running) {
    // Asked for from the events of the run under way: it waits for that
    // run's end, and is made then on the tree it was asked for.
    const QPointer<ui::KeyedTreeView> asked = FindTreeControl(treeIndex);
    runs.waiting.push_back([=] {
      if (!asked || FindTreeControl(treeIndex) != asked) return;
      RunRefresh(execute, classId, recordId, treeIndex, maxLevel, showProgress, nodeIds);
    });
    return;
  }
  std::exception_ptr failure;
  {
    runs.running = true;
    struct Ended {
      ~Ended() { TheRuns().running = false; }
    } ended;
    const core::BusyHold hold(kTreeWork);
    try {
      RunRefresh(execute, classId, recordId, treeIndex, maxLevel, showProgress, nodeIds);
    } catch (...) {
      failure = std::current_exception();
    }
    // The runs asked for meanwhile, in turn; one asked for by these waits
    // too. A failure is passed by, as their askers (a timer, a queued call)
    // pass it by.
    while (!runs.waiting.empty()) {
      const std::function<void()> next = std::move(runs.waiting.front());
      runs.waiting.pop_front();
      try {
        next();
      } catch (const std::exception&) {
        // the next refresh of its nodes brings them into line
      }
    }
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace vx::tree
