/*
 * Fills a card's list view from a ListQuery. ParseListQuery splits the SQL from the column widths,
 * and InsertLinkFilter narrows the statement to the current record. FillQueryList finds the list,
 * parses or builds the "field=value" filter, runs the statement, and adds one item per row,
 * ticking the rows that belong to the record.
 */
#include "forms/query_list.h"

#include <cctype>
#include <string>

#include "core/context_services.h"
#include "core/shared_state.h"
#include "forms/controls.h"
#include "forms/current_form.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/ui/list_view.h"

namespace vx::forms {

namespace {

// Raising before the 22nd width caps a query at 21 columns.
constexpr int kMaxWidths = 21;

// Surrounding spaces are dropped. More than six characters raise Overflow before the digit check,
// and a sign or point raises TypeMismatch. " 40 " gives 40.
int ParseWidth(const std::string& text) {
  std::string t = text;
  while (!t.empty() && t.front() == ' ') t.erase(0, 1);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  if (t.empty()) return 0;
  if (t.size() > 6) vx::db::Raise(vx::db::err::Overflow);
  for (char c : t)
    if (!std::isdigit(static_cast<unsigned char>(c))) vx::db::Raise(vx::db::err::TypeMismatch);
  const int v = std::stoi(t);
  if (v > 255) vx::db::Raise(vx::db::err::Overflow);
  return v;
}

std::string Text(const vx::db::Recordset& rs, const char* name) {
  const vx::db::Value& v = rs[name];
  return v.IsNull() ? std::string() : v.ToText();
}

QString Field(const vx::db::Value& v) { return v.IsNull() ? QString() : QString::fromStdString(v.ToText()); }

}  // namespace

ListQueryText ParseListQuery(const std::string& text) {
  ListQueryText out;
  const size_t open = text.find('{');
  const size_t close = text.find('}');
  std::string rest;
  if (open != std::string::npos) {
    // A "}" before the "{" is ignored here, and the SQL runs to the end of the text; with no "{"
    // it is everything before the first "}".
    const size_t end = close == std::string::npos || close < open ? text.size() : close;
    out.sql = text.substr(open + 1, end - open - 1);
  } else {
    out.sql = close == std::string::npos ? text : text.substr(0, close);
  }
  // The widths follow the first "}": "{SELECT A,B FROM T}30;70" gives widths 30 and 70.
  if (close != std::string::npos) rest = text.substr(close + 1);
  for (;;) {
    const size_t semi = rest.find(';');
    if (semi == std::string::npos) break;
    if (static_cast<int>(out.widths.size()) >= kMaxWidths) vx::db::Raise(vx::db::err::SubscriptOutOfRange);
    out.widths.push_back(ParseWidth(rest.substr(0, semi)));
    rest = rest.substr(semi + 1);
  }
  if (static_cast<int>(out.widths.size()) >= kMaxWidths) vx::db::Raise(vx::db::err::SubscriptOutOfRange);
  out.widths.push_back(ParseWidth(rest));
  return out;
}

std::string InsertLinkFilter(const std::string& sql, const std::string& filter) {
  std::string out = sql;
  size_t from = 0;
  for (;;) {
    const size_t at = out.find("WHERE", from);
    if (at == std::string::npos) break;
    const size_t after = at + 5;
    std::string insert;
    size_t cut;
    // "… WHERE X=1" with filter "T.Id=5" becomes "… WHERE  T.Id=5 AND  X=1"; the next search
    // starts one past the word just found.
    if (after < out.size() && out[after] == ' ') {
      cut = after + 1;
      insert = " " + filter + " AND  ";
    } else {
      cut = after;
      insert = " " + filter + " AND ";
    }
    out = out.substr(0, cut) + insert + out.substr(cut);
    from = at + 1;
  }
  return out;
}

void FillQueryList(const std::string& queryText, const QString& controlName, int linkMode, std::string& filter) {
  core::SharedState& s = core::Shared();
  if (!forms::CurrentForm()) return;
  vx::db::Recordset cls =
      s.LocalBase.OpenRecordset("SELECT * FROM Class WHERE ClassID=?", {vx::db::Value(s.CurrentClassId)});
  std::string text;
  if (!queryText.empty()) {
    text = queryText;
    int index = -1;
    FindFormControl(index, controlName, ctl::List);
  } else {
    std::string sql = "SELECT Query,[Index] FROM FormControls WHERE (ControlType=3 OR ControlType=4) AND FormID=?";
    std::vector<vx::db::Value> params{vx::db::Value(forms::CurrentFormId())};
    if (!controlName.isEmpty()) {
      sql += " AND Name=?";
      params.emplace_back(controlName.toStdString());
    }
    vx::db::Recordset row = s.LocalBase.OpenRecordset(sql, params);
    // Without a control name nothing is filled, even when a row was found.
    if (row.Eof() || row["Query"].IsNull() || row["Query"].ToText().empty() || controlName.isEmpty()) return;
    text = row["Query"].ToText();
    int index = -1;
    FindFormControl(index, controlName, ctl::List);
    if (!Bound().ListView || Bound().ListView->objectName() != controlName) return;
  }
  ui::ListView* list = Bound().ListView;
  if (!list) return;

  const ListQueryText parsed = ParseListQuery(text);
  std::string statement = parsed.sql;
  std::string filterField;
  std::int64_t filterValue = 0;
  if (!filter.empty()) {
    const size_t eq = filter.find('=');
    filterField = filter.substr(0, eq);
    const std::string value = eq == std::string::npos ? std::string() : filter.substr(eq + 1);
    // The part after "=" is read as a whole number for ticking; without "=" the whole filter is
    // the field name.
    filterValue = vx::db::Value(value).ToInt64();
  } else {
    if (cls.Eof()) vx::db::Raise(vx::db::err::NoCurrentRecord);
    const int classId = cls["ClassID"].ToLong();
    // The filter handed back uses code 0 when the class has no selected record.
    const std::int32_t code =
        s.CurrentSelection.Contains(model::sel::Code, classId) ? s.CurrentSelection(model::sel::Code, classId) : 0;
    filter = Text(cls, "Table") + "." + Text(cls, "TableId") + "=" + std::to_string(code);
    filterField = Text(cls, "TableId");
    filterValue = s.CurrentSelection(model::sel::Code, s.CurrentClassId);
  }
  if (linkMode == -1) {
    if (s.EditState == model::EditStateKind::StateView) {
      list->SetCheckBoxes(false);
      // The filter goes in before placeholders are expanded, so placeholders in it are expanded
      // too.
      statement = InsertLinkFilter(statement, filter);
    } else {
      list->SetCheckBoxes(true);
    }
  }
  statement = core::ExpandPlaceholders(statement);

  // The list is emptied before the statement runs, so a failing statement leaves it empty.
  list->ClearItems();
  list->ClearColumns();
  vx::db::Recordset rs = s.LocalBase.OpenRecordset(statement);
  // Each width needs a field: fewer fields than widths raise ItemNotFound, and surplus fields are
  // not shown.
  if (rs.FieldCount() < static_cast<int>(parsed.widths.size())) vx::db::Raise(vx::db::err::ItemNotFound);
  for (size_t j = 0; j < parsed.widths.size(); ++j)
    list->AddColumn(QString::fromStdString(rs.Fields()[j].name), parsed.widths[j]);
  // Ticks apply only with linkMode -1; the filter field is looked up by its bare name among the
  // result's fields.
  const int tick = linkMode == -1 && !filterField.empty() ? rs.FieldIndex(filterField) : -1;
  for (; !rs.Eof(); rs.MoveNext()) {
    ui::ListItem* item = list->AddItem(Field(rs[0]));
    for (size_t j = 1; j < parsed.widths.size(); ++j) {
      QString sub = Field(rs[static_cast<int>(j)]);
      // Line breaks are removed from sub-items only, not from the item text.
      sub.remove(QStringLiteral("\r\n"));
      item->SetSubItem(static_cast<int>(j), sub);
    }
    if (tick >= 0 && !rs[tick].IsNull() && rs[tick].ToInt64() == filterValue) item->SetChecked(true);
  }
}

}  // namespace vx::forms
