// The class nodes of a tree query: every query the engine makes of
// CurrentTreeQuery (and of ClassesTree for a class node's class), and the
// readers of a class-node row's columns.
#include "core/shared_state.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "tree/tree_engine.h"
#include "tree/walk.h"

namespace vx::tree {

namespace {

// Whatever CurrentTreeQuery holds at call time is spliced into the SQL text as the source of every
// class-node query below.
const std::string& Query() { return State().CurrentTreeQuery; }

}  // namespace

vx::db::Recordset OpenSql(const std::string& sql, const std::vector<vx::db::Value>& params) {
  return core::Shared().LocalBase.OpenRecordset(sql, params);
}

// Gives the first column of the first row, and raises NoCurrentRecord when there is no row, so an
// empty result never reaches a caller as a value.
vx::db::Value FirstValue(const std::string& sql, const std::vector<vx::db::Value>& params) {
  vx::db::Recordset rs = OpenSql(sql, params);
  if (rs.Eof()) vx::db::Raise(vx::db::err::NoCurrentRecord);
  return rs[0];
}

// ------------------------------------------------------- the class nodes

int ClassNodeLevel(const std::string& letter) {
  return FirstValue("SELECT CLevel FROM " + Query() + " WHERE ID=?", {vx::db::Value(letter)}).ToLong();
}

// Looks up the query name of tree CurrentTreeIndex in TreeQueries, which need not equal
// CurrentTreeQuery.
const std::string& QueryOfCurrentTree() {
  return State().TreeQueries[static_cast<size_t>(core::Shared().CurrentTreeIndex)];
}

vx::db::Recordset OpenClassNode(const std::string& letter, const std::string& query) {
  return OpenSql("SELECT  *  FROM " + query + " WHERE ID=?", {vx::db::Value(letter)});
}

vx::db::Recordset OpenClassNode(const std::string& letter) { return OpenClassNode(letter, Query()); }

// A row matches only when both its ClassID and its ID match.
vx::db::Recordset OpenClassNodeOfClass(int classId, const std::string& letter, const std::string& query) {
  return OpenSql("SELECT * FROM " + query + " WHERE ClassID=? AND ID=?",
                 {vx::db::Value(classId), vx::db::Value(letter)});
}

// The children are the rows whose Kin is `letter`. ByNumber sorts them by Number; otherwise they
// come in the query's own order.
vx::db::Recordset OpenChildClassNodes(const std::string& letter, ChildOrder order) {
  std::string sql = "SELECT  * FROM " + Query() + " WHERE Kin=?";
  if (order == ChildOrder::ByNumber) sql += " ORDER BY Number";
  return OpenSql(sql, {vx::db::Value(letter)});
}

// Each distinct Kin value is the letter of a class node that has at least one child node.
std::set<std::string> LettersWithChildClassNodes() {
  std::set<std::string> letters;
  for (vx::db::Recordset kin = OpenSql("SELECT DISTINCT Kin FROM " + Query()); !kin.Eof(); kin.MoveNext())
    letters.insert(kin[0].ToText());
  return letters;
}

// Reads from ClassesTree or from the current query, always filtered to TreeId equal to
// CurrentTreeIndex.
int ClassOfClassNode(const std::string& letter, ClassLookup from) {
  const std::string source = from == ClassLookup::ClassesTree ? std::string("ClassesTree") : Query();
  return FirstValue("SELECT ClassID FROM " + source + " WHERE ID=? AND TreeId=?",
                    {vx::db::Value(letter), vx::db::Value(core::Shared().CurrentTreeIndex)})
      .ToLong();
}

int DeepestClassLevel() { return FirstValue("SELECT MAX(CLevel) FROM " + Query()).ToLong(); }

// ------------------------------------------------- a class node's columns

bool Positioned(const vx::db::Recordset& rs) { return rs.IsOpen() && !rs.Eof() && !rs.Bof(); }

std::string Text(const vx::db::Recordset& rs, std::string_view field) { return rs[field].ToText(); }

// A Null value counts as neither false nor true, so IsFalse and IsTrue both return false for it.
bool IsFalse(const vx::db::Value& v) { return !v.IsNull() && !v.ToBool(); }
bool IsTrue(const vx::db::Value& v) { return !v.IsNull() && v.ToBool(); }

// A Nesting of Null or "0" counts as not nested.
bool NotNested(const vx::db::Recordset& row) {
  const vx::db::Value& n = row["Nesting"];
  return n.IsNull() || n.ToText() == "0";
}

// A Null Grouping counts as grouped, so only an explicit false or nesting takes the group node
// away.
bool HasGroupNode(const vx::db::Recordset& row) { return !IsFalse(row["Grouping"]) && NotNested(row); }

// An InitialCondition beginning with '0' applies without a query; a Null one does not apply.
bool AppliesAlways(const vx::db::Recordset& row) {
  const vx::db::Value& v = row["InitialCondition"];
  if (v.IsNull()) return false;
  const std::string t = v.ToText();
  return !t.empty() && t[0] == '0';
}

// Any other condition runs through EvaluateInitialCondition, which splits it into parts and checks
// what each part's query gives.
bool ClassApplies(const vx::db::Recordset& row) {
  if (AppliesAlways(row)) return true;
  std::string text = Text(row, "InitialCondition");
  return EvaluateInitialCondition(text);
}

// The code goes into the Code slot first. Then the TableType and TableNumber columns named by the
// class row are read in one select. For example, with TableType Null and TableNumber "Num",
// `select` is "Num" and targets[0] is 2.
void SetRecordContext(int classId, const vx::db::Recordset& classRow, const vx::db::Value& code) {
  core::SharedState& s = core::Shared();
  s.CurrentSelection(model::sel::Code, classId) = code.ToLong();
  // The type and number of the record in one statement, the code bound, so
  // that every record of a class runs the same prepared statement.
  const char* columns[2] = {"TableType", "TableNumber"};
  std::string select;
  int targets[2] = {0, 0};
  int n = 0;
  for (int slot = 1; slot <= 2; ++slot) {
    const vx::db::Value& column = classRow[columns[slot - 1]];
    if (column.IsNull()) continue;
    select += (n ? ", " : "") + column.ToText();
    targets[n++] = slot;
  }
  // When the class row names neither column, only the code is set.
  if (n == 0) return;
  vx::db::Recordset rs = core::Shared().LocalBase.OpenRecordset(
      "SELECT " + select + " FROM " + Text(classRow, "Table") + " WHERE " + Text(classRow, "TableId") + "=?", {code});
  // A missing record raises here, after the Code slot has already been written.
  if (rs.Eof()) vx::db::Raise(vx::db::err::NoCurrentRecord);
  for (int i = 0; i < n; ++i)
    if (!rs[i].IsNull()) s.CurrentSelection(targets[i], classId) = rs[i].ToLong();
}

// The layout follows BuildLevelQuery plus WithRecordContextColumns: [0] parent code, [1] code, [2]
// Description, [3] ChoiseColor, then [4] the type and [5] the number.
void SetRecordContextFromLevel(int classId, const vx::db::Recordset& records) {
  core::SharedState& s = core::Shared();
  s.CurrentSelection(model::sel::Code, classId) = records[1].ToLong();
  for (int slot = 1; slot <= 2; ++slot)
    if (!records[3 + slot].IsNull()) s.CurrentSelection(slot, classId) = records[3 + slot].ToLong();
}

}  // namespace vx::tree
