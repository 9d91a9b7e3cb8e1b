#include "tree/cascade_delete.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"
#include "tree/tree_engine.h"

namespace vx::tree {
namespace {

struct ClassRow {
  std::int32_t id = 0;
  std::string table, tableId, formal;
  vx::db::Value rang, deleteList, updateList;
};

[[noreturn]] void Fail(const std::string& what) { throw vx::db::DbError(vx::db::err::NoCurrentRecord, what); }

ClassRow ReadClass(vx::db::Database& db, std::int32_t classId) {
  vx::db::Recordset rs = db.OpenRecordset("SELECT * FROM Class WHERE ClassID=?", {vx::db::Value(classId)});
  if (rs.Eof()) Fail("No Class row for class " + std::to_string(classId));
  ClassRow c;
  c.id = classId;
  c.table = rs["Table"].ToText();
  c.tableId = rs["TableId"].ToText();
  c.formal = rs["Formal"].ToText();
  c.rang = rs["Rang"];
  c.deleteList = rs["Delete"];
  c.updateList = rs["Update"];
  return c;
}

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

struct Link {
  std::int32_t child = 0;
  std::int32_t type = 0;
  ClassRow childRow;
};

// The child links of a class, children of higher rank first; links of
// equal rank keep the table's own order.
std::vector<Link> ChildLinks(vx::db::Database& db, std::int32_t classId) {
  std::vector<Link> links;
  for (vx::db::Recordset rs =
           db.OpenRecordset("SELECT ClassID, Type FROM ClassDependences WHERE Kin=?", {vx::db::Value(classId)});
       !rs.Eof(); rs.MoveNext()) {
    Link l;
    l.child = rs["ClassID"].ToLong();
    l.type = rs["Type"].IsNull() ? -1 : rs["Type"].ToLong();
    links.push_back(std::move(l));
  }
  for (Link& l : links) l.childRow = ReadClass(db, l.child);
  std::stable_sort(links.begin(), links.end(), [](const Link& a, const Link& b) {
    const double ra = a.childRow.rang.IsNull() ? 0 : a.childRow.rang.ToDouble();
    const double rb = b.childRow.rang.IsNull() ? 0 : b.childRow.rang.ToDouble();
    return ra > rb;
  });
  return links;
}

// The code that Type 2 children of `deleted` move to: a record of the
// deleted class that satisfies its Formal and belongs to the current
// record of the child's main parent.
vx::db::Value ReplacementCode(vx::db::Database& db, const ClassRow& deleted, std::int32_t child) {
  vx::db::Recordset main =
      db.OpenRecordset("SELECT Kin FROM ClassDependences WHERE Type=0 AND ClassID=?", {vx::db::Value(child)});
  if (main.Eof()) Fail("No main parent link for class " + std::to_string(child));
  const std::int32_t m = main["Kin"].ToLong();
  const ClassRow parent = ReadClass(db, m);
  const core::SharedState& s = core::Shared();
  if (!s.CurrentSelection.Contains(model::sel::Code, m)) vx::db::Raise(vx::db::err::SubscriptOutOfRange);
  const std::int32_t owner = s.CurrentSelection(model::sel::Code, m);
  vx::db::Recordset r = db.OpenRecordset("SELECT " + deleted.tableId + " FROM " + deleted.table + " WHERE " +
                                             deleted.formal + " AND " + parent.tableId + "=?",
                                         {vx::db::Value(owner)});
  if (r.Eof() || r[0].IsNull()) Fail("No replacement record");
  return vx::db::Value(static_cast<long long>(r[0].ToInt64()));
}

// The entries of a Delete or Update list that name something: longer than
// one character and not beginning with "0".
std::vector<std::string> ListEntries(const vx::db::Value& list) {
  if (list.IsNull()) vx::db::Raise(vx::db::err::InvalidUseOfNull);
  const int last = SplitPartList(list.ToText());
  std::vector<std::string> entries;
  for (int i = 0; i <= last; ++i) {
    const std::string& e = State().PartListItems[static_cast<size_t>(i)];
    if (!e.empty() && e[0] != '0' && e.size() > 1) entries.push_back(e);
  }
  return entries;
}

// Rows of `child` that go with the deleted record (those of its table that
// carry the code) are named elsewhere by the classes cut loose from them:
// those names are set to 0 first, as the child's own delete would set them,
// so that nothing is left naming a row that is gone (an employee's keys on
// another site's panel when the employee goes with his site).
void CutLooseDependantsOf(vx::db::Database& db, const ClassRow& deleted, const ClassRow& child,
                          const vx::db::Value& code) {
  if (child.tableId.empty()) return;
  std::vector<std::int32_t> loose;
  for (vx::db::Recordset rs =
           db.OpenRecordset("SELECT ClassID FROM ClassDependences WHERE Type=1 AND Kin=?", {vx::db::Value(child.id)});
       !rs.Eof(); rs.MoveNext())
    loose.push_back(rs["ClassID"].ToLong());
  for (std::int32_t grandchild : loose) {
    const ClassRow row = ReadClass(db, grandchild);
    db.Execute("UPDATE [" + row.table + "] SET " + child.tableId + "=0 WHERE " + child.tableId + " IN (SELECT " +
                   child.tableId + " FROM [" + child.table + "] WHERE " + deleted.tableId + "=?)",
               {code});
  }
}

void RunCascade(vx::db::Database& db, std::int32_t classId, std::int32_t recordId) {
  const ClassRow deleted = ReadClass(db, classId);
  const vx::db::Value code(recordId);
  for (const Link& l : ChildLinks(db, classId)) {
    const std::string& childTable = l.childRow.table;
    switch (l.type) {
      case 0:
        CutLooseDependantsOf(db, deleted, l.childRow, code);
        db.Execute("DELETE * FROM [" + childTable + "] WHERE " + deleted.tableId + "=?", {code});
        break;
      case 1:
        db.Execute("UPDATE [" + childTable + "] SET " + deleted.tableId + "=0 WHERE " + deleted.tableId + "=?", {code});
        break;
      case 2:
        db.Execute("UPDATE [" + childTable + "] SET " + deleted.tableId + "=? WHERE " + deleted.tableId + "=?",
                   {ReplacementCode(db, deleted, l.child), code});
        break;
      default: Fail("Unknown dependence type");
    }
  }
  for (const std::string& e : ListEntries(deleted.deleteList))
    db.Execute("DELETE * FROM [" + Trim(e) + "] WHERE " + deleted.tableId + "=?", {code});
  for (const std::string& e : ListEntries(deleted.updateList)) {
    const std::string entry = Trim(e);
    const size_t dot = entry.find('.');
    if (dot == std::string::npos) vx::db::Raise(vx::db::err::InvalidProcedureCall);
    db.Execute("UPDATE  [" + Trim(entry.substr(0, dot)) + "]  SET  " + entry + "  WHERE " + deleted.tableId + "=?",
               {code});
  }
}

}  // namespace

bool DeleteRecordCascade(std::int32_t classId, std::int32_t recordId) {
  vx::db::Database& db = core::Shared().LocalBase;
  try {
    db::Transaction transaction(db);
    RunCascade(db, classId, recordId);
    transaction.Commit();
    return true;
  } catch (const std::exception&) {
    return false;  // rolled back: nothing of the record went
  }
}

}  // namespace vx::tree
