#pragma once
// The engine's own helpers over the level-walk state (not for other
// subsystems): the level slots, the class-node queries, the readers of a
// class-node row, the nodes' texts and the failure report.
#include <exception>
#include <set>
#include <string>
#include <string_view>

#include "platform/db/recordset.h"
#include "tree/tree_engine.h"

namespace vx::tree {

// The slot of a level (0 to 5); DbError 9 outside (state.cpp).
vx::db::Recordset& LevelClass(int level);
vx::db::Recordset& LevelRecord(int level);

// ------------------------------------------- class-node queries (class_nodes.cpp)
// Every query the engine makes of the tree query CurrentTreeQuery.

// A statement on LocalBase, its "?" markers bound to `params` in order.
vx::db::Recordset OpenSql(const std::string& sql, const std::vector<vx::db::Value>& params = {});
// The CLevel of a class node; DbError 3021 when the tree query has no such
// class node.
int ClassNodeLevel(const std::string& letter);
// The row of a class node (Eof when there is none), in CurrentTreeQuery or
// in the given tree query.
vx::db::Recordset OpenClassNode(const std::string& letter);
vx::db::Recordset OpenClassNode(const std::string& letter, const std::string& query);
// The row of the class node of a letter that bears the class (Eof when
// there is none).
vx::db::Recordset OpenClassNodeOfClass(int classId, const std::string& letter, const std::string& query);
// The saved query of the tree in use (TreeQueries of CurrentTreeIndex), as
// the selection context and the tree window read it.
const std::string& QueryOfCurrentTree();
// How the class nodes under a class node come: in Number order, or in the
// order the tree query gives them.
enum class ChildOrder { ByNumber, AsTreeQuery };
vx::db::Recordset OpenChildClassNodes(const std::string& letter, ChildOrder order);
// The letters that have class nodes below them.
std::set<std::string> LettersWithChildClassNodes();
// Where the class of a class node is looked up: in ClassesTree, or in the
// tree query itself; both by letter and CurrentTreeIndex. DbError 3021 when
// there is no row.
enum class ClassLookup { ClassesTree, TreeQuery };
int ClassOfClassNode(const std::string& letter, ClassLookup from);
// The deepest CLevel of the tree query.
int DeepestClassLevel();

// ----------------------------------------------- a class node's columns
bool Positioned(const vx::db::Recordset& rs);
// A field as text ("" for Null).
std::string Text(const vx::db::Recordset& rs, std::string_view field);
// A Boolean column: False and not Null / True and not Null.
bool IsFalse(const vx::db::Value& v);
bool IsTrue(const vx::db::Value& v);
// Nesting "0" or Null.
bool NotNested(const vx::db::Recordset& row);
// Grouping not False and not nested: the class node's records hang under a
// group node of their own.
bool HasGroupNode(const vx::db::Recordset& row);
// InitialCondition begins with "0".
bool AppliesAlways(const vx::db::Recordset& row);
// AppliesAlways, or EvaluateInitialCondition of the row's text.
bool ClassApplies(const vx::db::Recordset& row);
// CurrentSelection of a class from one record: code, and type and number
// through the class row's TableType and TableNumber.
void SetRecordContext(int classId, const vx::db::Recordset& classRow, const vx::db::Value& code);
// The same from a record of a level query that carries the type and number
// (WithRecordContextColumns): no statement runs.
void SetRecordContextFromLevel(int classId, const vx::db::Recordset& records);

// ------------------------------------------------------- nodes (node_keys.cpp)
bool AllDigits(std::string_view s);
// Text (column 2) and bold (HeaderBold) of a record node; the colour of
// column 3 is set apart, so that a bad colour text leaves the node standing.
void ApplyRecordNode(ui::TreeNode* node, const vx::db::Recordset& records);
// A record node of a class node whose Selected is True becomes the tree's
// selected node, and bold.
void MarkIfSelected(const vx::db::Recordset& row, ui::TreeNode* node);

// ------------------------------------------------ failures (failure_report.cpp)
// The description of a failure of the layers.
std::string DescriptionOf(const std::exception& e);
// The code of the parent record of the class node at a level: column 1 of
// the record in work one level up ("0" at level 1, "" when there is none).
std::string ParentCodeOf(int level);
// The letter of the class node in work at a level ("" when there is none).
std::string LetterOf(int level);

// Shows each failing class node's message once per run.
class FailureReport {
 public:
  void Report(const std::exception& e, const std::string& letter, const std::string& parentCode);
  // How many failures every report has shown so far.
  static long Shown();

 private:
  std::set<std::string> reported_;
};

}  // namespace vx::tree
