// The selection context: CurrentSelection from the selected node or from a
// given record, the parent chain through ClassDependences, the selection of
// the current record's node, and the help page of the selected class.
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/ui/tree_view.h"
#include "tree/tree_engine.h"
#include "tree/walk.h"

namespace vx::tree {

namespace {

using vx::db::Recordset;
using vx::db::Value;

Recordset Open(const std::string& sql, const std::vector<Value>& params) {
  return core::Shared().LocalBase.OpenRecordset(sql, params);
}

// The first row of a statement; the database's "no current record" when
// there is none.
Recordset OpenRow(const std::string& sql, const std::vector<Value>& params) {
  Recordset rs = Open(sql, params);
  if (rs.Eof()) vx::db::Raise(vx::db::err::NoCurrentRecord);
  return rs;
}

// The Class row of a class; "no current record" when there is none.
Recordset ClassRow(std::int32_t classId) { return OpenRow("SELECT * FROM Class WHERE ClassID=?", {Value(classId)}); }

// The row of a class node of a tree query; "no current record" when there
// is none.
Recordset ClassNodeRow(const std::string& letter, const std::string& query) {
  Recordset rs = OpenClassNode(letter, query);
  if (rs.Eof()) vx::db::Raise(vx::db::err::NoCurrentRecord);
  return rs;
}

// Links of ClassDependences form no cycle; a broken metadata row that makes
// one ends the walk with an error instead of running out of stack.
constexpr int kMaxParentDepth = 64;

void FillParents(std::int32_t classId, int depth) {
  if (depth > kMaxParentDepth) vx::db::Raise(vx::db::err::Generic);
  core::SharedState& s = core::Shared();
  Recordset self = ClassRow(classId);
  std::vector<std::int32_t> parents;
  for (Recordset links =
           Open("SELECT * FROM ClassDependences WHERE ClassDependences.ClassID=? ORDER BY ClassID", {Value(classId)});
       !links.Eof(); links.MoveNext())
    parents.push_back(links["Kin"].ToLong());
  for (std::int32_t p : parents) {
    if (s.CurrentSelection(model::sel::Code, p) != 0) {
      FillParents(p, depth + 1);
      continue;
    }
    Recordset parentRow = ClassRow(p);
    Recordset code = Open("SELECT " + Text(parentRow, "TableId") + " FROM " + Text(self, "Table") + " WHERE " +
                              Text(self, "TableId") + "=?",
                          {Value(s.CurrentSelection(model::sel::Code, classId))});
    if (code.Eof()) return;
    const vx::db::Value parentCode = code[0];
    if (!parentCode.IsNull()) {
      s.CurrentSelection(model::sel::Code, p) = parentCode.ToLong();
      const char* columns[2] = {"TableType", "TableNumber"};
      for (int slot = 1; slot <= 2; ++slot) {
        const vx::db::Value& column = parentRow[columns[slot - 1]];
        if (column.IsNull()) continue;
        Recordset v = Open("SELECT " + column.ToText() + " FROM " + Text(parentRow, "Table") + " WHERE " +
                               Text(parentRow, "TableId") + "=?",
                           {parentCode});
        if (!v.Eof() && !v[0].IsNull()) s.CurrentSelection(slot, p) = v[0].ToLong();
      }
    }
    FillParents(p, depth + 1);
  }
}

}  // namespace

void FillParentContext(std::int32_t classId) { FillParents(classId, 0); }

void SetCurrentContext(std::int32_t classId, std::int32_t recordId) {
  core::SharedState& s = core::Shared();
  TreeState& t = State();
  const vx::db::Value max = FirstValue("SELECT Max(ClassID) FROM Class");
  if (max.IsNull()) vx::db::Raise(vx::db::err::InvalidUseOfNull);
  s.MaxClassId = max.ToLong();
  s.CurrentSelection.Redim(s.MaxClassId);

  // The main tree again, whatever tree the engine worked on before.
  ui::TreeNode* selected = nullptr;
  if (classId == 0 || recordId == 0) {
    t.CurrentTree = TreeControl(s.CurrentTreeIndex);
    selected = t.CurrentTree->SelectedNode();
  } else {
    try {
      t.CurrentTree = TreeControl(s.CurrentTreeIndex);
    } catch (const std::exception&) {
      // a given record needs no tree
    }
  }

  Recordset row;
  if (classId != 0) {
    t.CurrentNodeKind = kRecordNode;
    s.CurrentClassId = classId;
    row = ClassRow(classId);
  } else {
    if (!selected) vx::db::Raise(vx::db::err::NoCurrentRecord);
    const std::string key = selected->Key().toStdString();
    if (key.size() < 2) vx::db::Raise(vx::db::err::TypeMismatch);
    t.CurrentNodeLetter = key.substr(0, 1);
    t.CurrentNodeKind = key[1] - '0';
    row = ClassNodeRow(t.CurrentNodeLetter, QueryOfCurrentTree());
    s.CurrentClassId = row[0].ToLong();
  }

  if (t.CurrentNodeKind == kRecordNode) {
    if (recordId == 0) {
      if (!selected) vx::db::Raise(vx::db::err::NoCurrentRecord);
      recordId = model::LastNodeCode(selected->Key().toStdString());
    }
    SetRecordContext(s.CurrentClassId, row, vx::db::Value(recordId));
    FillParentContext(s.CurrentClassId);
  } else if (t.CurrentNodeKind == kGroupNode) {
    Recordset parent = ClassNodeRow(Text(row, "Kin"), QueryOfCurrentTree());
    const std::int32_t p = parent[0].ToLong();
    if (parent["CLevel"].ToLong() != 0) {
      const std::int32_t code = model::LastNodeCode(selected->Key().toStdString());
      Recordset parentClass = ClassRow(p);
      SetRecordContext(p, parentClass, vx::db::Value(code));
    }
    FillParentContext(p);
  }
}

void SelectCurrentNode() {
  core::SharedState& s = core::Shared();
  TreeState& t = State();
  const std::string query = QueryOfCurrentTree();
  Recordset row = ClassNodeRow(t.CurrentNodeLetter, query);
  std::string path;
  int guard = 0;
  while (row["CLevel"].ToLong() != 1 && ++guard <= kMaxLevel) {
    row = ClassNodeRow(Text(row, "Kin"), query);
    path = FormatNodeCode(s.CurrentSelection(model::sel::Code, row[0].ToLong())) + path;
  }
  const std::int32_t code = s.CurrentSelection(model::sel::Code, s.CurrentClassId);
  const std::string key =
      code == 0 ? t.CurrentNodeLetter + "1" + path : t.CurrentNodeLetter + "2" + path + FormatNodeCode(code);
  try {
    ui::KeyedTreeView* tree = t.CurrentTree;
    if (!tree) tree = TreeControl(s.CurrentTreeIndex);
    if (ui::TreeNode* node = tree->Find(QString::fromStdString(key))) {
      tree->SetSelectedNode(node);
      node->EnsureVisible();
    }
  } catch (const std::exception&) {
    // the old selection stays
  }
  SetCurrentContext(0, 0);
}

void SetClassHelpTopic() {
  static const std::pair<int, const char*> kPages[] = {
      {1, "outline_10.htm"}, {2, "outline_13.htm"},  {3, "outline_17.htm"},
      {4, "outline_19.htm"}, {5, "outline_21.htm"},  {7, "outline_20.htm"},
      {9, "outline_12.htm"}, {19, "outline_16.htm"}, {20, "outline_18.htm"}};
  for (const auto& [cls, page] : kPages)
    if (cls == core::Shared().CurrentClassId) core::Shared().HelpTopic = page;
}

}  // namespace vx::tree
