// The tree builder: a full build of one class node's subtree, the insert of
// one record with its descendants, and the start-up shell; a visitor of the
// level walk (level_walk.h) that adds every node it meets.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <exception>

#include "core/shared_state.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/transaction.h"
#include "platform/ui/tree_view.h"
#include "tree/level_walk.h"
#include "tree/tree_engine.h"

namespace vx::tree {

namespace {

using vx::db::Recordset;

ui::TreeNode* AddChild(const std::string& parentKey, const std::string& key) {
  ui::TreeNode* node = FilledTree().Add(QString::fromStdString(parentKey), ui::KeyedTreeView::Relation::Child,
                                        QString::fromStdString(key), QString());
  State().AddedNode = node;
  return node;
}

void Progress(const Recordset& row, const Recordset& records) {
  if (model::Progress* progress = State().BuildProgress) {
    QElapsedTimer& shown = State().BuildProgressText;
    if (shown.isValid() && shown.elapsed() < 50) {
      progress->Step();
    } else {
      const QString text = QString::fromStdString(records[2].ToText()).left(50);
      progress->Step((QStringLiteral("Пожалуйста, подождите. Идет построение дерева компонентов... ") +
                      QString::fromStdString(Text(row, "Name")) + QStringLiteral(" : ") + text)
                         .toStdString());
      shown.restart();
    }
  }
  // Pending window events run so that the windows stay painted; a few times
  // a second is enough for that, and a long build does not pay per record.
  static QElapsedTimer sinceEvents;
  if (!sinceEvents.isValid() || sinceEvents.elapsed() >= 50) {
    QCoreApplication::processEvents();
    sinceEvents.restart();
  }
}

// The build adds a node for every group and record it meets; a node that is
// already there is a failure (the tree's "key is not unique").
class BuildVisitor final : public LevelVisitor {
 public:
  explicit BuildVisitor(bool initialLoad) : initialLoad_(initialLoad) {}

  // The builder also draws the choice and criteria trees from temporary
  // queries over the class nodes of tree 1 (ATmpClasses, BTmpClasses): the
  // class comes from ClassesTree itself, and the class nodes under a record
  // follow their Number whatever order the query gives them in.
  ClassLookup ClassSource() const override { return ClassLookup::ClassesTree; }
  ChildOrder ChildClassOrder() const override { return ChildOrder::ByNumber; }

  AfterGroup GroupNode(Recordset& row, int level) override {
    TreeState& t = State();
    t.KeyKind = kGroupNode;
    BuildNodeKey();
    ui::TreeNode* group = AddChild(t.BuiltParentKey, t.BuiltNodeKey);
    std::string header = Text(row, "ChoiseHeader");
    group->SetText(QString::fromStdString(GetHeaderText(header, level)));
    group->SetBold(t.HeaderBold);
    // The start-up shell: under a level-1 record the first grouped level-2
    // class node gets its group node without records, and the record's
    // other class nodes wait for its first expansion.
    return level == 2 && t.InitialTreeLoad ? AfterGroup::LeaveLevel : AfterGroup::ReadRecords;
  }

  ui::TreeNode* RecordNode(Recordset& row, Recordset& records, int level) override {
    TreeState& t = State();
    if (initialLoad_ && level == t.StartLevel) Progress(row, records);
    t.KeyKind = kRecordNode;
    BuildNodeKey();
    ui::TreeNode* node = AddChild(t.BuiltParentKey, t.BuiltNodeKey);
    try {
      ApplyRecordNode(node, records);
      MarkIfSelected(row, node);
      if (level == 1 && t.InitialTreeLoad) node->SetTag(kTagNoLoaded);
    } catch (...) {
      // A record left out leaves no node behind (a tree that has gone, none).
      if (ui::KeyedTreeView* tree = t.CurrentTree) tree->Remove(node);
      throw;
    }
    return node;
  }

 private:
  const bool initialLoad_;
};

// The top-level group node of a full build: the class node's Name, bold.
void AddTopNode(const std::string& nodeId, const Recordset& row) {
  ui::TreeNode* top = FilledTree().Add(QString(), ui::KeyedTreeView::Relation::Last,
                                       QString::fromStdString(nodeId + "1"), QString::fromStdString(Text(row, "Name")));
  top->SetBold(true);
  State().AddedNode = top;
}

}  // namespace

void BuildTreeNodes(const std::string& nodeId, std::int32_t recordId, bool initialLoad, const std::string& treeQuery,
                    std::uint8_t maxLevel) {
  TreeState& t = State();
  FilledTree();

  // Set-up: its failures go to the caller.
  if (!treeQuery.empty()) t.CurrentTreeQuery = treeQuery;
  t.FirstLevelQuery = true;
  if (maxLevel != 0) t.BuildMaxLevel = maxLevel;
  const int classLevel = ClassNodeLevel(nodeId);
  t.StartLevel = recordId == 0 ? 0 : classLevel;
  t.CurrentLevel = t.StartLevel != 0 ? t.StartLevel : classLevel;
  LevelClass(t.CurrentLevel) = OpenClassNode(nodeId);
  if (t.StartLevel == 0) {
    AddTopNode(nodeId, LevelClass(t.CurrentLevel));
    t.StartLevel = t.CurrentLevel;
  }

  // The walk reads inside one read transaction: one lock and one snapshot
  // for the whole build instead of one per statement.
  db::ReadTransaction reading(core::Shared().LocalBase);
  BuildVisitor visitor(initialLoad);
  {
    // The nodes of each parent go into the tree together.
    ui::KeyedTreeView::Batch batch(&FilledTree());
    WalkLevels(visitor, recordId);
  }
  FilledTree().viewport()->update();
  QCoreApplication::processEvents();
}

}  // namespace vx::tree
