#pragma once
// The engine's own helpers over the level-walk state (not for other
// subsystems).
#include <exception>
#include <string>
#include <string_view>

#include "platform/db/recordset.h"
#include "tree/tree_engine.h"

namespace vx::tree {

// The slot of a level (0 to 5); DbError 9 outside.
vx::db::Recordset& LevelClass(int level);
vx::db::Recordset& LevelRecord(int level);
bool Positioned(const vx::db::Recordset& rs);
// A field as text ("" for Null).
std::string Text(const vx::db::Recordset& rs, std::string_view field);
// A Boolean column: False and not Null / True and not Null.
bool IsFalse(const vx::db::Value& v);
bool IsTrue(const vx::db::Value& v);
// Nesting "0" or Null.
bool NotNested(const vx::db::Recordset& row);
// InitialCondition begins with "0".
bool AppliesAlways(const vx::db::Recordset& row);
// AppliesAlways, or EvaluateInitialCondition of the row's text.
bool ClassApplies(const vx::db::Recordset& row);
// CurrentSelection of a class from one record: code, and type and number
// through the class row's TableType and TableNumber.
void SetRecordContext(int classId, const vx::db::Recordset& classRow, const vx::db::Value& code);
// Text (column 2) and bold (HeaderBold) of a record node; the colour of
// column 3 is set apart, so that a bad colour text leaves the node standing.
void ApplyRecordNode(ui::TreeNode* node, const vx::db::Recordset& records);
// The description of a failure of the layers.
std::string DescriptionOf(const std::exception& e);
// The tree control's error number, 0 for other failures.
int UiErrorNumber(const std::exception& e);

// The code of the parent record of the class node at a level: column 1 of
// the record in work one level up ("0" at level 1).
std::string ParentCodeOf(int level);

// Shows each failing class node's message once per run.
class FailureReport {
 public:
  void Report(const std::exception& e, const std::string& letter, const std::string& parentCode);

 private:
  std::set<std::string> reported_;
};

}  // namespace vx::tree
