// The metadata model's small operations: node keys, level queries, the
// condition language, headers, placeholders, colours; and the subsystem's
// state.
#include <QHash>
#include <cstdio>

#include "core/shared_state.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/window_registry.h"
#include "tree/tree_engine.h"
#include "tree/walk.h"

namespace vx::tree {

namespace {

QHash<int, ui::KeyedTreeView*>& Controls() {
  static QHash<int, ui::KeyedTreeView*> controls;
  return controls;
}

bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

TreeState& State() {
  static TreeState state;
  return state;
}

void ResetState() { State() = TreeState{}; }

void RegisterTreeControl(int treeIndex, ui::KeyedTreeView* tree) {
  if (tree)
    Controls().insert(treeIndex, tree);
  else
    Controls().remove(treeIndex);
}

ui::KeyedTreeView* FindTreeControl(int treeIndex) { return Controls().value(treeIndex, nullptr); }

ui::KeyedTreeView* TreeControl(int treeIndex) {
  if (!Controls().contains(treeIndex)) {
    const QString form = core::Shared().TreeForm;
    if (!form.isEmpty() && !ui::IsFormLoaded(form) && ui::HasFormFactory(form)) ui::LoadForm(form);
  }
  ui::KeyedTreeView* tree = Controls().value(treeIndex, nullptr);
  if (!tree) throw vx::db::DbError(9, "Subscript out of range");
  return tree;
}

std::string FormatNodeCode(std::int64_t code) {
  if (code < 0 || code > 9999999)
    throw vx::db::DbError(vx::db::err::Overflow,
                          "Код записи " + std::to_string(code) + " не помещается в семь цифр ключа узла");
  char buf[16];
  std::snprintf(buf, sizeof buf, "%07lld", static_cast<long long>(code));
  return buf;
}

std::string FormatNodeCode(const vx::db::Value& code) { return FormatNodeCode(code.ToInt64()); }

QColor ParseNodeColor(const std::string& text) {
  if (text.size() < 9) vx::db::Raise(vx::db::err::TypeMismatch);
  const std::string parts[3] = {text.substr(0, 3), text.substr(3, 3), text.substr(text.size() - 3)};
  int rgb[3];
  for (int i = 0; i < 3; ++i) {
    if (!AllDigits(parts[i])) vx::db::Raise(vx::db::err::TypeMismatch);
    rgb[i] = std::stoi(parts[i]);
    if (rgb[i] > 255) vx::db::Raise(vx::db::err::Overflow);
  }
  return QColor(rgb[0], rgb[1], rgb[2]);
}

vx::db::Value FirstValue(const std::string& sql) {
  vx::db::Recordset rs = core::Shared().LocalBase.OpenRecordset(sql);
  if (rs.Eof()) vx::db::Raise(vx::db::err::NoCurrentRecord);
  return rs[0];
}

// ------------------------------------------------------------ walk access

vx::db::Recordset& LevelClass(int level) {
  if (level < 0 || level > kMaxLevel) throw vx::db::DbError(9, "Subscript out of range");
  return State().LevelClasses[static_cast<size_t>(level)];
}

vx::db::Recordset& LevelRecord(int level) {
  if (level < 0 || level > kMaxLevel) throw vx::db::DbError(9, "Subscript out of range");
  return State().LevelRecords[static_cast<size_t>(level)];
}

bool Positioned(const vx::db::Recordset& rs) { return rs.IsOpen() && !rs.Eof() && !rs.Bof(); }

std::string Text(const vx::db::Recordset& rs, std::string_view field) { return rs[field].ToText(); }

bool IsFalse(const vx::db::Value& v) { return !v.IsNull() && !v.ToBool(); }
bool IsTrue(const vx::db::Value& v) { return !v.IsNull() && v.ToBool(); }

bool NotNested(const vx::db::Recordset& row) {
  const vx::db::Value& n = row["Nesting"];
  return n.IsNull() || n.ToText() == "0";
}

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
  s.CurrentSelection(core::sel::Code, classId) = code.ToLong();
  const std::string table = Text(classRow, "Table");
  const std::string id = Text(classRow, "TableId");
  const char* columns[2] = {"TableType", "TableNumber"};
  for (int slot = 1; slot <= 2; ++slot) {
    const vx::db::Value& column = classRow[columns[slot - 1]];
    if (column.IsNull()) continue;
    vx::db::Recordset rs = s.LocalBase.OpenRecordset("SELECT " + column.ToText() + " FROM " + table + " WHERE " +
                                                     id + "=" + code.ToText());
    if (rs.Eof()) vx::db::Raise(vx::db::err::NoCurrentRecord);
    if (!rs[0].IsNull()) s.CurrentSelection(slot, classId) = rs[0].ToLong();
  }
}

void ApplyRecordNode(ui::TreeNode* node, const vx::db::Recordset& records) {
  const vx::db::Value& text = records[2];
  if (text.IsNull()) vx::db::Raise(vx::db::err::InvalidUseOfNull);
  node->SetText(QString::fromStdString(text.ToText()));
  node->SetBold(State().HeaderBold);
}

std::string DescriptionOf(const std::exception& e) {
  if (auto* d = dynamic_cast<const vx::db::DbError*>(&e)) return d->Description();
  if (auto* u = dynamic_cast<const ui::UiError*>(&e)) return u->Description();
  return e.what();
}

int UiErrorNumber(const std::exception& e) {
  if (auto* u = dynamic_cast<const ui::UiError*>(&e)) return u->Number();
  return 0;
}

// ------------------------------------------------------------ the language

int SplitPartList(const std::string& text) {
  auto& items = State().PartListItems;
  size_t i = 0;
  std::string s = text;
  for (;;) {
    if (i >= items.size()) throw vx::db::DbError(9, "Subscript out of range");
    const size_t p = s.find('%');
    if (p == std::string::npos) break;
    items[i] = s.substr(0, p);
    s = s.substr(p + 1);
    ++i;
  }
  items[i] = s;
  return static_cast<int>(i);
}

bool EvaluateInitialCondition(std::string& text) {
  auto& t = State();
  const int n = SplitPartList(text);
  bool result = false;
  for (int i = 0; i <= n; ++i) {
    std::string& part = t.PartListItems[static_cast<size_t>(i)];
    const bool alternative = !part.empty() && part[0] == '&';
    if (alternative) part.erase(0, 1);
    part = ExpandContextPlaceholders(part);
    const vx::db::Value v = FirstValue(part);
    const bool one = !v.IsNull() && v.ToDouble() == 1.0;
    if (one) {
      result = true;
    } else if (!alternative) {
      return false;
    }
  }
  return result;
}

std::string GetHeaderText(std::string& text, int level) {
  auto& t = State();
  auto name = [&] { return Text(LevelClass(level), "Name"); };
  if (!text.empty() && text[0] == '0') {
    t.HeaderBold = false;
    return name();
  }
  if (!text.empty() && text[0] == '#') {
    text.erase(0, 1);
    t.HeaderBold = true;
  } else {
    t.HeaderBold = false;
  }
  try {
    const int n = SplitPartList(text);
    for (int i = 0; i <= n; ++i) {
      const QString part = QString::fromStdString(t.PartListItems[static_cast<size_t>(i)]);
      const int open = part.indexOf(QLatin1Char('{'));
      if (open < 0) continue;
      const int close = part.indexOf(QLatin1Char('}'));
      // Both braces within the first 255 characters of the part.
      if (close < 0 || open >= 255 || close >= 255 || close < open) return {};
      const std::string query = ExpandContextPlaceholders(part.mid(open + 1, close - open - 1).toStdString());
      vx::db::Recordset rs = core::Shared().LocalBase.OpenRecordset(query);
      if (rs.Eof() || rs[0].IsNull()) return {};
      return rs[0].ToText();
    }
  } catch (const std::exception&) {
    return {};
  }
  return name();
}

std::string BuildNodeKey() {
  auto& t = State();
  t.BuiltNodeKey.clear();
  t.BuiltParentKey.clear();
  const int L = t.CurrentLevel;
  const int K = t.KeyKind;
  vx::db::Recordset& row = LevelClass(L);
  std::string ids;
  for (int i = 1; i <= L + K - 2; ++i) ids += FormatNodeCode(LevelRecord(i)[1]);
  const std::string letter = Text(row, "ID");
  std::string key;
  // The row one level up; at level 1 it is the class-0 row that a refresh
  // positions, and a parent key is left empty where it is not positioned.
  auto upLetter = [&]() -> std::string {
    if (L - 1 < 0) return {};
    vx::db::Recordset& up = LevelClass(L - 1);
    return Positioned(up) ? Text(up, "ID") : std::string();
  };
  if (K == kGroupNode) {
    const std::string u = upLetter();
    if (!u.empty()) t.BuiltParentKey = u + "2" + ids;
    key = letter + "1" + ids;
  } else {
    key = letter + "2" + ids;
    const std::string up = ids.size() >= 7 ? ids.substr(0, ids.size() - 7) : std::string();
    if (!NotNested(row)) {
      const vx::db::Value v = FirstValue("SELECT " + Text(row, "Nesting") + " FROM " + Text(row, "Table") +
                                         " WHERE " + Text(row, "TableId") + "=" + LevelRecord(L)[1].ToText());
      // A Null parent field counts as the top of the nesting.
      const std::int64_t parent = v.IsNull() ? 0 : v.ToInt64();
      if (parent == 0) {
        const std::string u = upLetter();
        if (!u.empty()) t.BuiltParentKey = u + "2" + up;
      } else {
        t.BuiltParentKey = letter + "2" + up + FormatNodeCode(parent);
      }
    } else if (IsFalse(row["Grouping"])) {
      const std::string u = upLetter();
      if (!u.empty()) t.BuiltParentKey = u + "2" + up;
    } else {
      t.BuiltParentKey = letter + "1" + up;
    }
  }
  t.BuiltNodeKey = key;
  return key;
}

std::string BuildLevelQuery(bool firstLevel, int level, int startLevel, std::int32_t recordId) {
  const int L = level;
  vx::db::Recordset& row = LevelClass(L);
  const std::string tableId = Text(row, "TableId");
  const std::string select = tableId + "," + Text(row, "Description") + "," + Text(row, "ChoiseColor") + " FROM " +
                             Text(row, "Table");
  std::string sql;
  if (L == startLevel && L == 1)
    sql = "SELECT '0', " + select;
  else
    sql = "SELECT '" + LevelRecord(L - 1)[1].ToText() + "', " + select;

  std::string filter;
  if (!firstLevel)
    filter = " WHERE " + Text(LevelClass(L - 1), "TableId") + "=" + LevelRecord(L - 1)[1].ToText();
  else if (recordId != 0)
    filter = " WHERE " + tableId + "=" + std::to_string(recordId);

  const vx::db::Value& conditionValue = row["Condition"];
  if (conditionValue.IsNull()) vx::db::Raise(vx::db::err::InvalidUseOfNull);
  const std::string condition = conditionValue.ToText();
  const char first = condition.empty() ? '\0' : condition[0];
  const std::string cond = (first == '#' || first == '@') ? condition.substr(1) : condition;

  if (first == '0') {
    sql += filter;
  } else if (first == '#') {
    const int parentClass = LevelClass(L - 1)[0].ToLong();
    sql = "SELECT " + std::to_string(core::Shared().CurrentSelection(core::sel::Code, parentClass)) +
          sql.substr(sql.find(',')) + " WHERE " + cond;
  } else if (!filter.empty()) {
    sql += filter + " AND " + " " + cond;
  } else {
    sql += " WHERE  " + cond;
  }
  sql = ExpandContextPlaceholders(sql);
  const vx::db::Value& sorted = row["Sorted"];
  if (!sorted.IsNull() && sorted.ToText() != "Alphabetical") sql += " ORDER BY " + sorted.ToText() + " ASC ";
  return sql;
}

std::string ExpandContextPlaceholders(const std::string& text) {
  const core::SelectionArray& selection = core::Shared().CurrentSelection;
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '?' && i + 4 < text.size()) {
      const std::string digits = text.substr(i + 1, 4);
      if (digits.size() == 4 && AllDigits(digits)) {
        const int cls = std::stoi(digits.substr(0, 2));
        const int slot = std::stoi(digits.substr(2, 2));
        if (selection.Contains(slot, cls)) {
          out += std::to_string(selection(slot, cls));
          i += 5;
          continue;
        }
      }
    }
    out += c;
    ++i;
  }
  return out;
}

QString BuildFailureText(const std::string& description, const std::string& letter, const std::string& parentCode) {
  return QStringLiteral("Ошибка!   ") + QString::fromStdString(description) + QStringLiteral("\r\n") +
         QString::fromStdString(letter) + QStringLiteral("  ") + QString::fromStdString(parentCode);
}

QString BadArgumentsText(std::int32_t execute, std::int32_t classId, std::int32_t recordId, std::int32_t treeIndex) {
  return QStringLiteral("Ошибка ввода параметров: \r\nExecute=%1\r\nClass=%2\r\nID=%3\r\nTree=%4")
      .arg(execute)
      .arg(classId)
      .arg(recordId)
      .arg(treeIndex);
}

}  // namespace vx::tree
