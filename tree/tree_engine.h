#pragma once
// The component tree's engine: the metadata model (tree queries over Class
// and ClassesTree), the node keys, the condition language of the metadata
// texts, the builder, the refresh entry, the record-node refresh, node
// removal, and the selection context with its placeholders.
//
// Every tree of the program (the main tree, the choice tree, the journal's
// criteria tree, the key-copy trees) is drawn by this one engine from a
// saved tree query of LocalBase. The engine keeps one level-walk state for
// the whole program: one build or refresh runs at a time, on the UI thread
// (RefreshTree holds back a run asked for while one is under way, and the
// main window's input meanwhile). A tree whose view goes in the middle of
// a run (its window closed) ends the run with a failure: the engine keeps
// no pointer to a view that is gone.
//
// All SQL runs on core::Shared().LocalBase. Metadata SQL (conditions,
// headers, descriptions, colours) is trusted and runs as it stands.
#include <QColor>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/node_key.h"
#include "model/progress.h"
#include "platform/db/recordset.h"

namespace vx::ui {
class KeyedTreeView;
class TreeNode;
}  // namespace vx::ui

namespace vx::tree {

// The node keys (model/node_key.h).
using model::FormatNodeCode;
using model::kGroupNode;
using model::kRecordNode;
// Levels 1 to 5 carry nodes; level 0 is the row above the top class nodes.
inline constexpr int kMaxLevel = 5;
// The tags of a node.
inline const QString kTagNoLoaded = QStringLiteral("NoLoaded");
inline const QString kTagSuspended = QStringLiteral("Suspended");
// The text of the main tree's saved query "Tree1".
inline constexpr char kTree1Name[] = "Tree1";
inline constexpr char kTree1Sql[] =
    "SELECT  Class.*,TreeID,NodeID,ID,Number,CLevel,Kin,Name,InitialCondition,Condition,Sorted,"
    "Description,Grouping,ChoiseHeader,ChoiseColor,Selected,Suspended FROM Class INNER JOIN ClassesTree "
    "ON Class.ClassID = ClassesTree.ClassID WHERE TreeID=1 ORDER BY Number";

// The state of the tree subsystem: the tree being filled, the saved tree
// queries per tree number, the selected node's letter and kind, the
// start-up flag, and the level walk shared by the builder and the refresh.
struct TreeState {
  // The tree being filled; null once its view is gone (FilledTree).
  QPointer<ui::KeyedTreeView> CurrentTree;
  std::array<std::string, 28> TreeQueries{};  // "Tree1" for tree 1
  std::string CurrentTreeQuery;
  std::string CurrentNodeLetter;
  int CurrentNodeKind = 0;
  bool InitialTreeLoad = false;

  // The level walk: per level the tree-query row(s) of the class node in
  // work and the level query's records; slots 0 to 5.
  std::array<vx::db::Recordset, kMaxLevel + 1> LevelClasses;
  std::array<vx::db::Recordset, kMaxLevel + 1> LevelRecords;
  int CurrentLevel = 0;
  int KeyKind = 0;
  int StartLevel = 0;
  int BuildMaxLevel = 0;
  bool FirstLevelQuery = false;
  std::string LevelQuerySql;
  std::string BuiltNodeKey;
  std::string BuiltParentKey;
  bool HeaderBold = false;
  std::array<std::string, 11> PartListItems{};
  ui::TreeNode* AddedNode = nullptr;
  // Where a full rebuild with progress reports each top-level record; none
  // for the other runs.
  model::Progress* BuildProgress = nullptr;
  // When the build's progress last showed a record's text (the text is
  // measured and laid out each time, so it changes a few times a second
  // and the bar at every record).
  QElapsedTimer BuildProgressText;
};

TreeState& State();
// Back to the start values (tests); the tree controls stay registered.
void ResetState();
// The tree being filled (CurrentTree); DbError 91 when there is none or its
// view has gone.
ui::KeyedTreeView& FilledTree();

// The tree controls by tree number (FTree's MainTree(i)). The tree window
// registers its trees when it loads; when none is registered for a number,
// the window named core::Shared().TreeForm is loaded first.
void RegisterTreeControl(int treeIndex, ui::KeyedTreeView* tree);
// The control of a tree number; DbError 9 when there is none.
ui::KeyedTreeView* TreeControl(int treeIndex);
// The registered control of a tree number, or nullptr; loads nothing.
ui::KeyedTreeView* FindTreeControl(int treeIndex);

// ---------------------------------------------------------------- helpers

// The fore colour of a NodeColorText: characters 1-3 red, 4-6 green, the
// last three blue, each a decimal number 0..255. DbError 13 for any other
// text.
QColor ParseNodeColor(std::string_view text);

// The first field of the first row of a query on LocalBase; DbError 3021
// when there is no row.
vx::db::Value FirstValue(const std::string& sql, const std::vector<vx::db::Value>& params = {});

// ------------------------------------------------------ condition language

// Splits a PartList at every "%" into PartListItems; returns the index of
// the last part. A twelfth part raises DbError 9 (slots 0 to 10).
int SplitPartList(const std::string& text);

// Whether a class node applies: every part without "&" yields 1 and at
// least one part of either kind yields 1. Runs the parts' queries after
// expanding their placeholders; rewrites PartListItems. A part whose query
// fails or gives no row raises.
bool EvaluateInitialCondition(std::string& text);

// The group node's text from a ChoiseHeader: "0" the row's Name; "#…" bold
// (the "#" is taken off the caller's text); the first part with a braced
// query gives the query's first field; no braces gives Name. A query that
// fails, gives no row or Null gives "". Sets HeaderBold.
std::string GetHeaderText(std::string& text, int level);

// The key of the node at CurrentLevel of kind KeyKind from the walk state;
// sets BuiltNodeKey and BuiltParentKey.
std::string BuildNodeKey();

// The level query of the class node at `level` (four columns: parent code,
// record code, node text, NodeColorText).
std::string BuildLevelQuery(bool firstLevel, int level, int startLevel, std::int32_t recordId);
// The level query with the record's type and number (the class row's
// TableType and TableNumber, Null where it has none) as columns 4 and 5, so
// that a record's context needs no statement of its own; the text as it
// stands when its columns cannot be found in it.
std::string WithRecordContextColumns(const std::string& levelSql, int level);

// The text with every "?CCSS" placeholder replaced by CurrentSelection(SS,
// CC) in decimal. A "?" that starts no placeholder (fewer than four digits
// after it, a slot above 2, a class above the selection's last column) is
// left as it is.
std::string ExpandContextPlaceholders(const std::string& text);

// The same, except that a placeholder compared by "=" outside quotes and
// brackets ("КОД_ПРИБОРА=?0200") becomes a "?" marker and its value is
// appended to `bound`, in the order of the markers: a text that differs
// only in the selection's codes is then one statement, prepared once.
std::string ExpandContextPlaceholders(const std::string& text, std::vector<vx::db::Value>& bound);

// A text's placeholders found once, for a text expanded again and again
// (the image rules): Expand gives what ExpandContextPlaceholders(text,
// bound) gives for the selection of the moment, without walking the text
// again.
class ContextPlaceholders {
 public:
  explicit ContextPlaceholders(std::string text);
  const std::string& Text() const { return text_; }
  bool Empty() const { return marks_.empty(); }
  std::string Expand(std::vector<vx::db::Value>& bound) const;
  std::string Expand() const;  // every placeholder written as a number

 private:
  struct Mark {
    std::size_t at;  // of its "?"
    int cls, slot;
    bool compared;  // after "=" outside quotes and brackets
  };
  std::string Expand(std::vector<vx::db::Value>* bound) const;
  std::string text_;
  std::vector<Mark> marks_;
};

// ---------------------------------------------------------------- builder

// Fills CurrentTree from the tree query: with recordId 0 the whole subtree
// of class node `nodeId` under a new top-level group node; otherwise the
// node of that one record and its descendants (insert). An empty treeQuery
// keeps CurrentTreeQuery; maxLevel 0 keeps BuildMaxLevel.
void BuildTreeNodes(const std::string& nodeId, std::int32_t recordId, bool initialLoad, const std::string& treeQuery,
                    std::uint8_t maxLevel);

// Brings the node of one record and its subtree into line with the database.
void RefreshRecordNode(const std::string& nodeId, std::int32_t recordId, std::uint8_t maxLevel);

// What RefreshTree does at the nodes of one record.
enum class RefreshKind : std::int32_t { Insert = 1, Refresh = 2, Remove = 3 };

// The one entry that keeps a tree in step with the database: insert
// (recordId 0: full rebuild), refresh or remove the record's nodes. One run
// at a time: a run asked for while one is under way (by a timer or a
// queued call that the running one's events let through) waits, and runs
// once that one has ended, on the tree it was asked for (not at all when
// that tree is gone or another stands in its number by then); its failure
// is passed by, as its asker would. While a run lasts, the main window
// takes no input and a close asked waits for its end (core::BusyHold).
void RefreshTree(RefreshKind execute, std::int32_t classId, std::int32_t recordId, std::int32_t treeIndex,
                 std::uint8_t maxLevel, bool showProgress, const std::string& nodeIds = {});

// Removes a node with its subtree from CurrentTree, unless it is a level-1
// group node or not there.
void RemoveTreeNode(const std::string& key);

// The display style of CurrentTree: lines (also between root nodes), plus
// and minus signs, text without pictures, a fixed single border, no editing
// of node texts in place.
void SetTreeAppearance();

// ------------------------------------------------------- selection context

// Rebuilds CurrentSelection: from the selected node of the main tree when
// classId is 0, else from record recordId of class classId (recordId 0: the
// code in the selected node's key).
void SetCurrentContext(std::int32_t classId, std::int32_t recordId);
// Fills the classes above classId from its current record, through
// ClassDependences.
void FillParentContext(std::int32_t classId);
// Selects the node of the current record of CurrentClassId (its group node
// when the code is 0) and reads the context back from the selection.
void SelectCurrentNode();
// The help page of the selected node's class (HelpTopic).
void SetClassHelpTopic();

// --------------------------------------------------------- failure report

// "Ошибка!" + three blanks + the description + CR LF + the class node's
// letter + two blanks + the parent record's code: the builder's message.
QString BuildFailureText(const std::string& description, const std::string& letter, const std::string& parentCode);
// "Ошибка ввода параметров: " with the four numbers of a refused RefreshTree.
QString BadArgumentsText(std::int32_t execute, std::int32_t classId, std::int32_t recordId, std::int32_t treeIndex);

}  // namespace vx::tree
