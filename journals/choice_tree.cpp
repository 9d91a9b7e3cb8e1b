/*
 * Builds the journal window's choice tree. ChoiceTreeClasses maps a class to the classes its tree
 * shows, and ChoiceTreeSql turns that list into the text of a saved query. BuildChoiceTree
 * recreates that query under kChoiceQueryName, points the tree engine at it and draws from its top
 * row. ChoiceNodeClass and IsChoosable later look a node's class up through the same tree query.
 * All of them rely on CurrentTreeIndex in the shared state, which these functions set to 1.
 */
#include "journals/choice_tree.h"

#include "core/shared_state.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/ui/tree_view.h"
#include "tree/tree_engine.h"

namespace vx::journals {

namespace cls = model::cls;

std::string ChoiceTreeClasses(int classId) {
  // Sets CurrentTreeIndex even for a class it does not serve; ChoiceTreeSql restores the old value
  // after calling it.
  core::Shared().CurrentTreeIndex = 1;
  switch (classId) {
    case cls::Site: return "1";
    case cls::Panel: return "1,2";
    case cls::Partition: return "1,2,3";
    case cls::Zone: return "2,4";
    case cls::Output: return "1,2,5";
    case cls::Key: return "2,7";
    case cls::Employee: return "1,9,18";
    case cls::Division: return "1,18";
    case cls::AccessPoint: return "1,2,20";
    default: return {};
  }
}

std::string ChoiceTreeSql(int c, int t) {
  const int savedIndex = core::Shared().CurrentTreeIndex;
  const std::string list = ChoiceTreeClasses(c);
  core::Shared().CurrentTreeIndex = savedIndex;
  if (list.empty()) return {};
  std::string x;
  // x becomes the Condition column: a fixed condition for rows of one class, ClassesTree.Condition
  // for the others. The default keeps stored conditions only for classes below 21.
  switch (c) {
    case cls::Panel: x = "Switch(Class.ClassId=2,'0',Class.ClassId<>2,ClassesTree.Condition)"; break;
    case cls::Output: x = "Switch(Class.ClassId=5,'0',Class.ClassId<>5,ClassesTree.Condition)"; break;
    case cls::Key:
      x = "Switch(Class.ClassId=2,'КОД_ПРИБОРА IN (SELECT КОД_ПРИБОРА FROM КЛЮЧИ)',Class.ClassId<>2,"
          "ClassesTree.Condition)";
      break;
    case cls::AccessPoint: x = "Switch(Class.ClassId=2,'РЕЖИМ<>0',Class.ClassId<>2,ClassesTree.Condition)"; break;
    default: x = "IIF(Class.ClassId<21,ClassesTree.Condition,'')"; break;
  }
  // Both numbers go into the SQL as decimal text: list "1,2" and tree 1 end in "IN (0,1,2) AND
  // ClassesTree.TreeID =1". CLevel drops by one when the chosen class is 4 or 7.
  const std::string cs = std::to_string(c), ts = std::to_string(t);
  return "SELECT  Class.*,TreeID,NodeID,ID,Number, "
         " IIF(" +
         cs +
         " IN(4,7),ClassesTree.CLevel-1,ClassesTree.CLevel) as CLevel, "
         " Kin,Name, "
         " '0' as InitialCondition," +
         x +
         " as Condition, "
         " Sorted,Description,Grouping,ChoiseHeader,ChoiseColor,IIF(Class.ClassId=" +
         cs +
         ",True,False) as Selected  "
         " FROM Class INNER JOIN ClassesTree ON Class.ClassID = ClassesTree.ClassID "
         " WHERE ClassesTree.TreeID =" +
         ts +
         " AND Class.ClassID "
         " IN (0," +
         list + ") AND ClassesTree.TreeID =" + ts;
}

void DropChoiceQuery() {
  try {
    core::Shared().LocalBase.DeleteQueryDef(kChoiceQueryName);
  } catch (const db::DbError& e) {
    if (e.Number() != 3265) throw;  // 3265: there was none
  }
}

bool BuildChoiceTree(ui::KeyedTreeView& tv, int classId) {
  // Dropped first so the create below meets no query of the same name.
  DropChoiceQuery();
  core::Shared().CurrentTreeIndex = 1;
  const std::string sql = ChoiceTreeSql(classId, core::Shared().CurrentTreeIndex);
  // An unserved class returns before the tree engine or the view is touched.
  if (sql.empty()) return false;
  db::Database& lb = core::Shared().LocalBase;
  lb.CreateQueryDef(kChoiceQueryName, sql);
  tree::TreeState& st = tree::State();
  st.CurrentTree = &tv;
  // Registers the query under index 1, which ChoiceNodeClass reads back.
  st.TreeQueries[static_cast<std::size_t>(core::Shared().CurrentTreeIndex)] = kChoiceQueryName;
  tv.Clear();
  // Takes the rows at the lowest CLevel among nonzero classes; only the first row's ID seeds the
  // drawing.
  db::Recordset top = lb.OpenRecordset(
      "SELECT ID FROM BTmpClasses WHERE CLevel IN(SELECT MIN(CLevel) FROM BTmpClasses WHERE ClassId<>0)");
  if (top.Eof()) return true;
  // Every level of the query (0 would keep the level limit of an earlier build).
  tree::BuildTreeNodes(top[0].ToText(), 0, false, kChoiceQueryName, tree::kMaxLevel);
  return true;
}

int ChoiceNodeClass(const ui::TreeNode& node) {
  const QString key = node.Key();
  if (key.isEmpty()) return 0;
  const std::size_t index = static_cast<std::size_t>(core::Shared().CurrentTreeIndex);
  const std::string& query =
      index < tree::State().TreeQueries.size() ? tree::State().TreeQueries[index] : std::string();
  if (query.empty()) return 0;
  // Only the key's first character is looked up as an ID.
  return core::Shared().LocalBase.FirstLong("SELECT ClassId FROM " + query + " WHERE ID=?",
                                            {db::Value(key.left(1).toStdString())});
}

bool IsChoosable(const ui::TreeNode& node, int classId) {
  // Needs a second key character other than '1', and the node's class must match.
  return node.Key().size() >= 2 && node.Key()[1] != QLatin1Char('1') && ChoiceNodeClass(node) == classId;
}

// QString::toInt gives 0 when the last seven characters are not a number.
std::int32_t NodeRecordCode(const ui::TreeNode& node) { return node.Key().right(7).toInt(); }

}  // namespace vx::journals
