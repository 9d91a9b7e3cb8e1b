// The nodes of a tree: their keys (a class letter, the kind digit and one
// seven-digit record code per level), their colours and their texts.
#include <variant>

#include "platform/db/error.h"
#include "platform/ui/tree_view.h"
#include "tree/tree_engine.h"
#include "tree/walk.h"

namespace vx::tree {

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

QColor ParseNodeColor(std::string_view text) {
  if (text.size() < 9) vx::db::Raise(vx::db::err::TypeMismatch);
  const std::string_view parts[3] = {text.substr(0, 3), text.substr(3, 3), text.substr(text.size() - 3)};
  int rgb[3];
  for (int i = 0; i < 3; ++i) {
    if (!AllDigits(parts[i])) vx::db::Raise(vx::db::err::TypeMismatch);
    rgb[i] = (parts[i][0] - '0') * 100 + (parts[i][1] - '0') * 10 + (parts[i][2] - '0');
    if (rgb[i] > 255) vx::db::Raise(vx::db::err::Overflow);
  }
  return QColor(rgb[0], rgb[1], rgb[2]);
}

namespace {

// The key of the record node one level up, with the record groups `groups`;
// empty where the row one level up is not positioned (at level 1 it is the
// class-0 row that a refresh positions).
std::string UpRecordKey(int level, const std::string& groups) {
  if (level - 1 < 0) return {};
  vx::db::Recordset& up = LevelClass(level - 1);
  const std::string letter = Positioned(up) ? Text(up, "ID") : std::string();
  return letter.empty() ? std::string() : letter + "2" + groups;
}

// The parent key of a record node of the class node `row`, whose letter is
// `letter` (groups: the record groups of the levels above the record's own).
std::string RecordParentKey(int level, const vx::db::Recordset& row, const std::string& letter,
                            const std::string& groups) {
  if (!NotNested(row)) {
    const vx::db::Value v = FirstValue("SELECT " + Text(row, "Nesting") + " FROM " + Text(row, "Table") + " WHERE " +
                                       Text(row, "TableId") + "=" + LevelRecord(level)[1].ToText());
    // A Null parent field counts as the top of the nesting.
    const std::int64_t parent = v.IsNull() ? 0 : v.ToInt64();
    return parent == 0 ? UpRecordKey(level, groups) : letter + "2" + groups + FormatNodeCode(parent);
  }
  if (IsFalse(row["Grouping"])) return UpRecordKey(level, groups);
  return letter + "1" + groups;
}

}  // namespace

std::string BuildNodeKey() {
  auto& t = State();
  t.BuiltNodeKey.clear();
  t.BuiltParentKey.clear();
  const int L = t.CurrentLevel;
  vx::db::Recordset& row = LevelClass(L);
  std::string ids;
  for (int i = 1; i <= L + t.KeyKind - 2; ++i) ids += FormatNodeCode(LevelRecord(i)[1]);
  const std::string letter = Text(row, "ID");
  std::string key;
  if (t.KeyKind == kGroupNode) {
    t.BuiltParentKey = UpRecordKey(L, ids);
    key = letter + "1" + ids;
  } else {
    key = letter + "2" + ids;
    t.BuiltParentKey = RecordParentKey(L, row, letter, ids.size() >= 7 ? ids.substr(0, ids.size() - 7) : std::string());
  }
  t.BuiltNodeKey = key;
  return key;
}

void ApplyRecordNode(ui::TreeNode* node, const vx::db::Recordset& records) {
  const vx::db::Value& text = records[2];
  if (text.IsNull()) vx::db::Raise(vx::db::err::InvalidUseOfNull);
  const std::string* stored = std::get_if<std::string>(&text.raw());
  node->SetText(stored ? QString::fromStdString(*stored) : QString::fromStdString(text.ToText()));
  node->SetBold(State().HeaderBold);
}

void MarkIfSelected(const vx::db::Recordset& row, ui::TreeNode* node) {
  if (!IsTrue(row["Selected"])) return;
  FilledTree().SetSelectedNode(node);
  node->SetBold(true);
}

}  // namespace vx::tree
