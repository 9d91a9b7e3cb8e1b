/*
 * Saves the open card as one INSERT or UPDATE. CollectSaveColumns turns each bound control into a
 * column and value, then adds parent keys and type and number columns the card does not bind.
 * BuildSaveStatement writes the SQL with bound values. SaveClassForm runs it in a transaction,
 * followed by an optional extra UPDATE from a "#" combo and the parameter save, and records each
 * statement run for LastSaveStatements.
 */
#include "forms/save.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <exception>

#include "core/context_services.h"
#include "core/shared_state.h"
#include "forms/buttons.h"
#include "forms/card_parameters.h"
#include "forms/controls.h"
#include "forms/current_form.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"
#include "platform/ui/message_box.h"

namespace vx::forms {

namespace {

using vx::db::Recordset;
using vx::db::Value;

// Cleared by each SaveClassForm and appended to after each statement runs, so after a failure it
// holds those that ran.
std::vector<SaveStatement>& Ran() {
  static std::vector<SaveStatement> ran;
  return ran;
}

std::string Text(const Recordset& rs, const char* name) {
  const Value& v = rs[name];
  return v.IsNull() ? std::string() : v.ToText();
}

// Only integers are written into the SQL; reals, texts and other kinds are bound.
bool WholeNumber(const Value& v) { return v.kind() == Value::Kind::Integer; }

// The value part of one column: "Null", a decimal number, or "?" with the
// value bound.
std::string Term(const Value& v, std::vector<Value>& params) {
  if (v.IsNull()) return "Null";
  if (WholeNumber(v)) return std::to_string(v.ToInt64());
  // Values are appended in the order the terms are concatenated, which keeps each "?" matched to
  // its value.
  params.push_back(v);
  return "?";
}

// How many rows of the card bind `column` (any kind, any DataType).
long BoundByCard(std::int32_t formId, const std::string& column) {
  Recordset rs = core::Shared().LocalBase.OpenRecordset("SELECT Count(*) FROM FormControls WHERE FormID=? AND Source=?",
                                                        {Value(formId), Value(column)});
  return rs.Eof() ? 0 : rs[0].ToLong();
}

}  // namespace

SaveStatement BuildSaveStatement(bool insert, const std::string& table, const std::string& tableId, std::int32_t code,
                                 const std::vector<SaveColumn>& columns) {
  SaveStatement st;
  // No columns give an empty statement, which SaveClassForm rejects.
  if (columns.empty()) return st;
  std::string names, values;
  for (const SaveColumn& c : columns) {
    if (insert) {
      names += (names.empty() ? "" : ",") + c.column;
      values += (values.empty() ? "" : ",") + Term(c.value, st.params);
    } else {
      values += (values.empty() ? "" : ",") + c.column + "=" + Term(c.value, st.params);
    }
  }
  // Columns Name "ab", Kind 3 and X Null give "INSERT INTO T (Name,Kind,X) VALUES(?,3,Null)" with
  // "ab" bound. For an update with code 42 they give "UPDATE T SET Name=?,Kind=3,X=Null WHERE
  // TId=42". Code is used only by UPDATE.
  st.sql = insert ? "INSERT INTO " + table + " (" + names + ") VALUES(" + values + ")"
                  : "UPDATE " + table + " SET " + values + " WHERE " + tableId + "=" + std::to_string(code);
  return st;
}

Value TextColumnValue(const QString& text, int dataType, const Value& restrictions) {
  // Text is cut to Restrictions code points, so a surrogate pair is never split, and trimmed after
  // the cut: "  abcdef" with 4 gives "ab".
  if (dataType == 100) {
    QString t = text;
    if (!restrictions.IsNull() && restrictions.ToLong() > 0) {
      const QList<uint> ucs = t.toUcs4();
      const auto n = std::min<qsizetype>(ucs.size(), restrictions.ToLong());
      t = QString::fromUcs4(reinterpret_cast<const char32_t*>(ucs.constData()), n);
    }
    return Value(t.trimmed().toStdString());
  }
  // Blank gives Null, "12" an integer and "1.5" a real; anything else raises TypeMismatch.
  const QString t = text.trimmed();
  if (t.isEmpty()) return Value();
  bool ok = false;
  const qlonglong whole = t.toLongLong(&ok);
  if (ok) return Value(static_cast<long long>(whole));
  const double real = t.toDouble(&ok);
  if (ok) return Value(real);
  vx::db::Raise(vx::db::err::TypeMismatch);
}

std::vector<SaveColumn> CollectSaveColumns(std::int32_t classId, SaveStatement& extra, bool& parameters) {
  core::SharedState& s = core::Shared();
  extra = {};
  parameters = false;
  std::vector<SaveColumn> columns;
  Recordset cls = s.LocalBase.OpenRecordset("SELECT * FROM Class WHERE ClassID=?", {Value(classId)});
  if (cls.Eof()) vx::db::Raise(vx::db::err::NoCurrentRecord);
  // DataType 108 rows are never saved; ControlId order sets the column order and which "#" combo
  // wins.
  for (Recordset row =
           s.LocalBase.OpenRecordset("SELECT * FROM FormControls WHERE DataType<>108 AND FormID=? ORDER BY ControlId",
                                     {Value(forms::CurrentFormId())});
       !row.Eof(); row.MoveNext()) {
    const int type = row["ControlType"].IsNull() ? 0 : row["ControlType"].ToLong();
    if (type == ctl::None || type == ctl::Unbound || type == ctl::List || type == ctl::LinkList) continue;
    int index = row["Index"].IsNull() ? -1 : row["Index"].ToLong();
    const QString name = QString::fromStdString(Text(row, "Name"));
    // Rows whose control the card lacks are passed over.
    if (FindFormControl(index, name, type) == 0) continue;
    const std::string source = Text(row, "Source");
    BoundControls& b = Bound();
    switch (type) {
      case ctl::RequiredText:
      case ctl::OptionalText:
        columns.push_back({source, TextColumnValue(TextOf(b.TextBox), row["DataType"].ToLong(), row["Restrictions"])});
        break;
      case ctl::Combo: {
        QComboBox* c = b.ComboBox;
        if (!OwnVisible(c)) break;
        const int i = c->currentIndex();
        // The selected item's data is the code; no selection saves Null.
        const Value code = i < 0 ? Value() : Value(static_cast<long long>(c->itemData(i).toLongLong()));
        // "#T.C" sends the code to another table: extra becomes "UPDATE T SET C=<code> WHERE
        // <TableId>=", and SaveClassForm appends the saved record's code. A later "#" combo
        // replaces an earlier one.
        if (!source.empty() && source[0] == '#') {
          const std::string t = source.substr(1);
          const size_t dot = t.find('.');
          const std::string column = dot == std::string::npos ? std::string() : t.substr(dot + 1);
          extra.sql = "UPDATE " + t.substr(0, dot) + " SET " + column + "=";
          extra.params.clear();
          extra.sql += Term(code, extra.params) + " WHERE " + Text(cls, "TableId") + "=";
        } else {
          columns.push_back({source, code});
        }
        break;
      }
      // Adds no column; it only has SaveClassForm save the parameters.
      case ctl::ParametrList: parameters = true; break;
      case ctl::Check: {
        const Qt::CheckState st = b.CheckBox->checkState();
        columns.push_back({source, Value(st == Qt::Checked ? 1 : st == Qt::PartiallyChecked ? 2 : 0)});
        break;
      }
      case ctl::Label: columns.push_back({source, Value(b.Label->text().toStdString())}); break;
      case ctl::UpDown: columns.push_back({source, Value(b.UpDown->value())}); break;
      default: break;
    }
  }
  // Parent keys, highest Rang first.
  std::vector<std::int32_t> parents;
  for (Recordset dep = s.LocalBase.OpenRecordset(" SELECT ClassDependences.Kin  FROM ClassDependences LEFT JOIN Class "
                                                 "ON ClassDependences.Kin = Class.ClassID "
                                                 "  WHERE ClassDependences.ClassID=? ORDER BY Class.Rang DESC",
                                                 {Value(classId)});
       !dep.Eof(); dep.MoveNext())
    parents.push_back(dep[0].ToLong());
  // Each parent's key column takes the parent's selected code unless a row of the card binds it.
  for (std::int32_t kin : parents) {
    Recordset parent = s.LocalBase.OpenRecordset("SELECT * FROM Class WHERE ClassID=?", {Value(kin)});
    if (parent.Eof()) vx::db::Raise(vx::db::err::NoCurrentRecord);
    const std::string key = Text(parent, "TableId");
    if (BoundByCard(classId, key) == 0)
      columns.push_back({key, Value(s.CurrentSelection(model::sel::Code, parent["ClassID"].ToLong()))});
  }
  const std::pair<const char*, int> kSlotColumns[] = {{"TableType", model::sel::Type},
                                                      {"TableNumber", model::sel::Number}};
  // The class's TableType and TableNumber columns, when named and unbound, take the class's
  // selected type and number.
  for (const auto& [name, slot] : kSlotColumns) {
    const std::string column = Text(cls, name);
    if (!column.empty() && BoundByCard(classId, column) == 0)
      columns.push_back({column, Value(s.CurrentSelection(slot, classId))});
  }
  return columns;
}

std::int32_t SaveClassForm(std::int32_t classId) {
  core::SharedState& s = core::Shared();
  Ran().clear();
  const bool insert = s.EditState == model::EditStateKind::StateNew;
  // Only StateNew inserts and only StateEdit updates; any other state gives 0.
  if (!insert && s.EditState != model::EditStateKind::StateEdit) return 0;
  if (forms::CurrentFormId() == 0) forms::SetCurrentFormId(s.CurrentClassId);
  if (!CheckRequiredFields()) {
    ui::MsgBox(QStringLiteral("Поля зеленого цвета обязательны для заполнения!"), ui::vbOKOnly,
               QStringLiteral("Ошибка системы"));
    return 0;
  }
  // The argument is replaced by CurrentClassId.
  classId = s.CurrentClassId;
  Recordset cls = s.LocalBase.OpenRecordset("SELECT * FROM Class WHERE ClassID=?", {Value(classId)});
  if (cls.Eof()) vx::db::Raise(vx::db::err::NoCurrentRecord);
  const std::string table = Text(cls, "Table");
  const std::string tableId = Text(cls, "TableId");
  SaveStatement extra;
  bool parameters = false;
  const std::vector<SaveColumn> columns = CollectSaveColumns(classId, extra, parameters);
  SaveStatement main =
      BuildSaveStatement(insert, table, tableId, s.CurrentSelection(model::sel::Code, classId), columns);
  if (main.empty()) vx::db::Raise(vx::db::err::SyntaxError);
  // Placeholders are expanded in the SQL only; bound values pass unchanged.
  main.sql = core::ExpandPlaceholders(main.sql);

  db::Transaction transaction(s.LocalBase);
  {
    s.LocalBase.Execute(main.sql, main.params);
    Ran().push_back(main);
    std::int32_t code = s.CurrentSelection(model::sel::Code, classId);
    if (insert) {
      // After an INSERT the new code is the table's highest key, or 0 for an empty table.
      Recordset max = s.LocalBase.OpenRecordset("SELECT MAX(" + tableId + ") FROM " + table);
      code = max.Eof() || max[0].IsNull() ? 0 : max[0].ToLong();
    }
    if (!extra.empty()) {
      // The extra UPDATE targets the saved record, so it needs that code first.
      extra.sql = core::ExpandPlaceholders(extra.sql + std::to_string(code));
      s.LocalBase.Execute(extra.sql, extra.params);
      Ran().push_back(extra);
    }
    const std::int32_t before = s.CurrentSelection(model::sel::Code, classId);
    // The selection holds the saved code while parameters are saved; a failure restores the old
    // code and rethrows without committing.
    s.CurrentSelection(model::sel::Code, classId) = code;
    try {
      if (parameters) SaveClassParametrs();
    } catch (...) {
      s.CurrentSelection(model::sel::Code, classId) = before;
      throw;
    }
    transaction.Commit();
    return code;
  }
}

// The latest SaveClassForm's statements in the order they ran; empty after its early returns.
const std::vector<SaveStatement>& LastSaveStatements() { return Ran(); }

}  // namespace vx::forms
