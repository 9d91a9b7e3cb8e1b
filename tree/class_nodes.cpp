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

const std::string& Query() { return State().CurrentTreeQuery; }

}  // namespace

vx::db::Recordset OpenSql(const std::string& sql) { return core::Shared().LocalBase.OpenRecordset(sql); }

vx::db::Value FirstValue(const std::string& sql) {
  vx::db::Recordset rs = OpenSql(sql);
  if (rs.Eof()) vx::db::Raise(vx::db::err::NoCurrentRecord);
  return rs[0];
}

// ------------------------------------------------------- the class nodes

int ClassNodeLevel(const std::string& letter) {
  return FirstValue("SELECT CLevel FROM " + Query() + " WHERE ID='" + letter + "'").ToLong();
}

const std::string& QueryOfCurrentTree() {
  return State().TreeQueries[static_cast<size_t>(core::Shared().CurrentTreeIndex)];
}

vx::db::Recordset OpenClassNode(const std::string& letter, const std::string& query) {
  return OpenSql("SELECT  *  FROM " + query + " WHERE ID='" + letter + "'");
}

vx::db::Recordset OpenClassNode(const std::string& letter) { return OpenClassNode(letter, Query()); }

vx::db::Recordset OpenClassNodeOfClass(int classId, const std::string& letter, const std::string& query) {
  return OpenSql("SELECT * FROM " + query + " WHERE ClassID=" + std::to_string(classId) + " AND ID='" + letter + "'");
}

vx::db::Recordset OpenChildClassNodes(const std::string& letter, ChildOrder order) {
  std::string sql = "SELECT  * FROM " + Query() + " WHERE Kin='" + letter + "'";
  if (order == ChildOrder::ByNumber) sql += " ORDER BY Number";
  return OpenSql(sql);
}

std::set<std::string> LettersWithChildClassNodes() {
  std::set<std::string> letters;
  for (vx::db::Recordset kin = OpenSql("SELECT DISTINCT Kin FROM " + Query()); !kin.Eof(); kin.MoveNext())
    letters.insert(kin[0].ToText());
  return letters;
}

int ClassOfClassNode(const std::string& letter, ClassLookup from) {
  const std::string source = from == ClassLookup::ClassesTree ? std::string("ClassesTree") : Query();
  return FirstValue("SELECT ClassID FROM " + source + " WHERE ID='" + letter +
                    "' AND TreeId=" + std::to_string(core::Shared().CurrentTreeIndex))
      .ToLong();
}

int DeepestClassLevel() { return FirstValue("SELECT MAX(CLevel) FROM " + Query()).ToLong(); }

// ------------------------------------------------- a class node's columns

bool Positioned(const vx::db::Recordset& rs) { return rs.IsOpen() && !rs.Eof() && !rs.Bof(); }

std::string Text(const vx::db::Recordset& rs, std::string_view field) { return rs[field].ToText(); }

bool IsFalse(const vx::db::Value& v) { return !v.IsNull() && !v.ToBool(); }
bool IsTrue(const vx::db::Value& v) { return !v.IsNull() && v.ToBool(); }

bool NotNested(const vx::db::Recordset& row) {
  const vx::db::Value& n = row["Nesting"];
  return n.IsNull() || n.ToText() == "0";
}

bool HasGroupNode(const vx::db::Recordset& row) { return !IsFalse(row["Grouping"]) && NotNested(row); }

bool AppliesAlways(const vx::db::Recordset& row) {
  const vx::db::Value& v = row["InitialCondition"];
  if (v.IsNull()) return false;
  const std::string t = v.ToText();
  return !t.empty() && t[0] == '0';
}

bool ClassApplies(const vx::db::Recordset& row) {
  if (AppliesAlways(row)) return true;
  std::string text = Text(row, "InitialCondition");
  return EvaluateInitialCondition(text);
}

void SetRecordContext(int classId, const vx::db::Recordset& classRow, const vx::db::Value& code) {
  core::SharedState& s = core::Shared();
  s.CurrentSelection(model::sel::Code, classId) = code.ToLong();
  const std::string table = Text(classRow, "Table");
  const std::string id = Text(classRow, "TableId");
  const char* columns[2] = {"TableType", "TableNumber"};
  for (int slot = 1; slot <= 2; ++slot) {
    const vx::db::Value& column = classRow[columns[slot - 1]];
    if (column.IsNull()) continue;
    vx::db::Recordset rs =
        OpenSql("SELECT " + column.ToText() + " FROM " + table + " WHERE " + id + "=" + code.ToText());
    if (rs.Eof()) vx::db::Raise(vx::db::err::NoCurrentRecord);
    if (!rs[0].IsNull()) s.CurrentSelection(slot, classId) = rs[0].ToLong();
  }
}

}  // namespace vx::tree
