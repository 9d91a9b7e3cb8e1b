// The condition language of the tree metadata: PartLists, initial
// conditions, group headers, the level queries built from a class node's
// Condition and Sorted, and the "?CCSS" placeholders of the selection
// context. It reads the level slots and the selection and leaves its
// results in PartListItems and HeaderBold; the tree's other state, its
// controls and its nodes are none of its business.
#include "core/shared_state.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "tree/tree_engine.h"
#include "tree/walk.h"

namespace vx::tree {

int SplitPartList(const std::string& text) {
  auto& items = State().PartListItems;
  size_t i = 0;
  std::string s = text;
  for (;;) {
    if (i >= items.size()) vx::db::Raise(vx::db::err::SubscriptOutOfRange);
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
    return {};  // a header query that fails gives an empty group text; the walk goes on
  }
  return name();
}

std::string BuildLevelQuery(bool firstLevel, int level, int startLevel, std::int32_t recordId) {
  const int L = level;
  vx::db::Recordset& row = LevelClass(L);
  const std::string tableId = Text(row, "TableId");
  const std::string select =
      tableId + "," + Text(row, "Description") + "," + Text(row, "ChoiseColor") + " FROM " + Text(row, "Table");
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
    sql = "SELECT " + std::to_string(core::Shared().CurrentSelection(model::sel::Code, parentClass)) +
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

std::string WithRecordContextColumns(const std::string& levelSql, int level) {
  const vx::db::Recordset& row = LevelClass(level);
  const std::string columns = Text(row, "TableId") + "," + Text(row, "Description") + "," + Text(row, "ChoiseColor");
  const std::size_t at = levelSql.find(columns + " FROM " + Text(row, "Table"));
  if (at == std::string::npos) return levelSql;
  std::string extra;
  for (const char* name : {"TableType", "TableNumber"}) {
    const vx::db::Value& column = row[name];
    extra += ", " + (column.IsNull() ? std::string("Null") : column.ToText());
  }
  std::string sql = levelSql;
  sql.insert(at + columns.size(), extra);
  return sql;
}

ContextPlaceholders::ContextPlaceholders(std::string text) : text_(std::move(text)) {
  if (text_.find('?') == std::string::npos) return;
  char quote = '\0';      // the quote or bracket the walker is inside
  std::size_t after = 0;  // the end of the last placeholder's text
  for (std::size_t i = 0; i < text_.size(); ++i) {
    const char c = text_[i];
    if (quote != '\0') {
      if (c == quote) quote = '\0';
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '[') {
      quote = ']';
    }
    if (c != '?' || i + 4 >= text_.size()) continue;
    const std::string_view digits(text_.data() + i + 1, 4);
    if (!AllDigits(digits)) continue;
    // Compared by "=": the last character written before it, spaces left
    // out, is "=" (a placeholder's own text, expanded or not, ends in a
    // digit or "?").
    bool compared = false;
    if (quote == '\0') {
      std::size_t before = i;
      while (before > after && text_[before - 1] == ' ') --before;
      compared = before > after && text_[before - 1] == '=';
    }
    marks_.push_back(
        {i, (digits[0] - '0') * 10 + (digits[1] - '0'), (digits[2] - '0') * 10 + (digits[3] - '0'), compared});
    after = i + 5;
  }
}

std::string ContextPlaceholders::Expand(std::vector<vx::db::Value>* bound) const {
  if (marks_.empty()) return text_;
  const model::SelectionArray& selection = core::Shared().CurrentSelection;
  std::string out;
  out.reserve(text_.size() + 8 * marks_.size());
  std::size_t copied = 0;
  for (const Mark& m : marks_) {
    if (!selection.Contains(m.slot, m.cls)) continue;  // left as it is
    out.append(text_, copied, m.at - copied);
    if (bound && m.compared) {
      out += '?';
      bound->emplace_back(selection(m.slot, m.cls));
    } else {
      out += std::to_string(selection(m.slot, m.cls));
    }
    copied = m.at + 5;
  }
  out.append(text_, copied, std::string::npos);
  return out;
}

std::string ContextPlaceholders::Expand(std::vector<vx::db::Value>& bound) const { return Expand(&bound); }

std::string ContextPlaceholders::Expand() const { return Expand(nullptr); }

namespace {

// Both expansions: with `bound`, placeholders after "=" outside quotes and
// brackets become markers.
std::string ExpandPlaceholders(const std::string& text, std::vector<vx::db::Value>* bound) {
  if (text.find('?') == std::string::npos) return text;
  const ContextPlaceholders placeholders(text);
  return bound ? placeholders.Expand(*bound) : placeholders.Expand();
}

}  // namespace

std::string ExpandContextPlaceholders(const std::string& text) { return ExpandPlaceholders(text, nullptr); }

std::string ExpandContextPlaceholders(const std::string& text, std::vector<vx::db::Value>& bound) {
  return ExpandPlaceholders(text, &bound);
}

}  // namespace vx::tree
