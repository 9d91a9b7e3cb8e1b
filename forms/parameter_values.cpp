/*
 * Reads one parameter of a stored record by its Parametr metadata, trying a named column, then the
 * record's ДАННЫЕ image, then the row's Default converted by TypeValue, and wraps that read in a
 * message box. It also expands "?Parametr" placeholders from the loaded set, appends values to the
 * set's last entry, keeps the installed panel-mode choice, and fills the shared
 * ParametrInputContext before OpenParametrInput shows FInput.
 */
#include "forms/parameter_values.h"

#include <QString>
#include <cctype>
#include <exception>

#include "core/context_services.h"
#include "core/shared_state.h"
#include "forms/controls.h"
#include "forms/current_form.h"
#include "forms/finput.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_registry.h"

namespace vx::forms {

using vx::db::Recordset;
using vx::db::Value;

namespace {

// Strips spaces only, not tabs or zero bytes; Null and all-space texts give an empty string.
std::string Trimmed(const Value& v) {
  if (v.IsNull()) return {};
  std::string s = v.ToText();
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

// A function-local static shared by SetPanelModeChoice and ChosenPanelMode; an empty std::function
// means no choice is installed.
PanelModeChoice& ModeChoice() {
  static PanelModeChoice choice;
  return choice;
}

// The raw default of a Parametr row: Null, a query's first value, or the
// column's own value.
Value RawDefault(const Recordset& row) {
  const Value& d = row["Default"];
  if (d.IsNull()) return {};
  const std::string text = d.ToText();
  // Only the upper-case word SELECT marks a query; any other text, a lower-case select included,
  // is the stored value itself.
  if (text.find("SELECT") == std::string::npos) return d;
  Recordset q = core::Shared().LocalBase.OpenRecordset(core::ExpandPlaceholders(text));
  // A query without rows gives 0, not Null.
  if (q.Eof()) return Value(0);
  return q[0];
}

Value DefaultValue(const Recordset& row, std::int32_t parametrId, int type) {
  const Value raw = RawDefault(row);
  switch (type) {
    case kind::Text:
    case kind::DigitText:
    case kind::Text8: return raw.IsNull() ? Value(std::string()) : Value(raw.ToText());
    case kind::Byte:
    case kind::Switch: return raw.IsNull() ? Value(0) : Value(static_cast<int>(vx::model::ToByteValue(raw)));
    case kind::Int16: return raw.IsNull() ? Value(0) : Value(static_cast<int>(vx::model::ToInt16Value(raw)));
    case kind::Int32: return raw.IsNull() ? Value(0) : Value(vx::model::ToInt32Value(raw));
    case kind::ListInt32:
      // A list of codes: a missing default is 0 only for the modem's city
      // and the relay's partition, whose lists may be empty.
      if (raw.IsNull()) {
        // A Null default of any other list parameter raises InvalidUseOfNull.
        if (parametrId == 620 || parametrId == 522) return Value(0);
        vx::db::Raise(vx::db::err::InvalidUseOfNull);
      }
      return Value(vx::model::ToInt32Value(raw));
    // Any other TypeValue, including 0 from a Null TypeValue, gives Null.
    default: return {};
  }
}

}  // namespace

Value ReadParametrValue(std::int32_t parametrId, std::int32_t classId, std::int32_t recordId) {
  core::SharedState& s = core::Shared();
  vx::db::Database& db = s.LocalBase;
  Recordset row = db.OpenRecordset("SELECT * FROM Parametr WHERE ParametrId=?", {Value(parametrId)});
  if (row.Eof()) vx::db::Raise(vx::db::err::NoCurrentRecord, "нет строки Parametr " + std::to_string(parametrId));
  Recordset cls = db.OpenRecordset("SELECT * FROM Class WHERE ClassId=?", {Value(classId)});
  if (cls.Eof()) vx::db::Raise(vx::db::err::NoCurrentRecord, "нет строки Class " + std::to_string(classId));
  // The class's selected code wins; recordId is used only when that code is 0.
  const std::int32_t current = s.CurrentSelection(model::sel::Code, classId);
  const std::int32_t record = current != 0 ? current : recordId;
  const std::string table = Trimmed(row["Table"]);
  const std::string field = Trimmed(row["Field"]);
  const std::string condition = Trimmed(row["SourceCondition"]);
  const std::string tableId = Trimmed(cls["TableId"]);
  const int type = row["TypeValue"].IsNull() ? 0 : row["TypeValue"].ToLong();
  if (!field.empty()) {
    // The Parametr row's own Table and Field, keyed by the class's TableId: Field Name, Table T,
    // TableId TId and condition Active=1 give " SELECT Name FROM T WHERE TId=? AND Active=1". No
    // row or a Null value falls through to the Default.
    std::string sql = " SELECT " + field + " FROM " + table + " WHERE " + tableId + "=?";
    if (!condition.empty()) sql += " AND " + condition;
    Recordset q = db.OpenRecordset(sql, {Value(record)});
    if (!q.Eof() && !q[0].IsNull()) return q[0];
  } else {
    // The packed ДАННЫЕ column of the class's own Table; the field is read at the parameter's
    // offset by TypeValue and SizeValue.
    Recordset q =
        db.OpenRecordset("SELECT ДАННЫЕ FROM " + Trimmed(cls["Table"]) + " WHERE " + tableId + "=?", {Value(record)});
    if (!q.Eof() && !q[0].IsNull()) {
      const vx::model::Image& image = q[0].AsBytes();
      const int size = row["SizeValue"].IsNull() ? 0 : row["SizeValue"].ToLong();
      const std::optional<Value> v = vx::model::ReadParametrValue(image, GetParametrOffset(parametrId), type, size);
      // An image too short for the field raises error 9 instead of falling back to the Default.
      if (!v)
        vx::db::Raise(9, "образ записи " + std::to_string(record) + " (" + std::to_string(image.size()) +
                             " байт) не содержит параметра " + std::to_string(parametrId));
      return *v;
    }
  }
  return DefaultValue(row, parametrId, type);
}

Value GetParametrValue(std::int32_t parametrId, std::int32_t classId, std::int32_t recordId) {
  // Any std::exception from the read is shown with its what() text and becomes Null, so callers
  // never see it.
  try {
    return ReadParametrValue(parametrId, classId, recordId);
  } catch (const std::exception& e) {
    ui::MsgBox(QStringLiteral("Error get parametr!\n") + QString::fromUtf8(e.what()), ui::vbOKOnly, QString());
    return {};
  }
}

std::string ExpandParametrPlaceholders(const ParameterSet& set, const std::string& text) {
  static const std::string mark = "?Parametr";
  std::string out = text;
  std::size_t from = 0;
  // After each replacement the search resumes past the inserted number, so replaced text is never
  // scanned again.
  for (std::size_t at; (at = out.find(mark, from)) != std::string::npos;) {
    // Up to three characters after the mark are consumed even when they are not digits:
    // "?ParametrAbc" becomes "1000000".
    const std::string digits = out.substr(at + mark.size(), 3);
    std::int64_t replacement = 1000000;
    const bool number = digits.size() == 3 && std::isdigit(static_cast<unsigned char>(digits[0])) &&
                        std::isdigit(static_cast<unsigned char>(digits[1])) &&
                        std::isdigit(static_cast<unsigned char>(digits[2]));
    if (number) {
      // Read as decimal, so "?Parametr012" looks up ParametrID 12; with CurrentIndex 2 and
      // Codes[2] equal to 37 it becomes "37".
      const std::int16_t i = FindParametrIndex(set, std::stoi(digits));
      if (i != 0) {
        const ParameterInfo& p = set.Parameters[static_cast<std::size_t>(i)];
        // A CurrentIndex past the value list keeps the 1000000 fallback.
        if (p.CurrentIndex != 0 && p.CurrentIndex < static_cast<int>(p.Codes.size()))
          replacement = p.Codes[static_cast<std::size_t>(p.CurrentIndex)].ToLong();
      }
    }
    const std::string value = std::to_string(replacement);
    out.replace(at, mark.size() + digits.size(), value);
    from = at + value.size();
  }
  return out;
}

std::string ExpandParametrPlaceholders(const std::string& text) {
  return ExpandParametrPlaceholders(LoadedParameters(), text);
}

void AddParametrValue(ParameterSet& set, const Value& code, const std::string& text) {
  // Precondition: Parameters has an entry at ParameterCount, the entry added last.
  ParameterInfo& p = set.Parameters[static_cast<std::size_t>(set.ParameterCount)];
  if (p.Codes.empty()) p.Codes.resize(1);
  if (p.Texts.empty()) p.Texts.resize(1);
  // Resizing to ValueCount + 1 drops anything past the counted values, so push_back puts the new
  // code and text exactly at position ValueCount. The first call gives size 2, the second size 3,
  // and position 0 stays empty.
  p.Codes.resize(static_cast<std::size_t>(p.ValueCount) + 1);
  p.Texts.resize(static_cast<std::size_t>(p.ValueCount) + 1);
  ++p.ValueCount;
  p.Codes.push_back(code);
  p.Texts.push_back(text);
}

void SetPanelModeChoice(PanelModeChoice choice) { ModeChoice() = std::move(choice); }

// The installed function's answer may itself be nothing.
std::optional<std::int32_t> ChosenPanelMode() {
  if (!ModeChoice()) return std::nullopt;
  return ModeChoice()();
}

ParametrInputContext& InputContext() {
  static ParametrInputContext context;
  return context;
}

// Cuts at the first zero byte: "ab\0\0" shows as "ab".
std::string DisplayText(const std::string& text) {
  const auto nul = text.find('\0');
  return nul == std::string::npos ? text : text.substr(0, nul);
}

void OpenParametrInput() {
  core::SharedState& s = core::Shared();
  if (s.EditState == model::EditStateKind::StateView) return;
  // Only the first parameter-list row (ControlType 5) of the open card is used.
  Recordset row = s.LocalBase.OpenRecordset("SELECT * FROM FormControls WHERE ControlType=5 AND FormId=?",
                                            {Value(CurrentFormId())});
  if (row.Eof()) return;
  const QString name = QString::fromStdString(Trimmed(row["Name"]));
  int index = -1;
  FindFormControl(index, name, ctl::ParametrList);
  ui::ListView* list = Bound().ParametrList;
  // Confirms that the bound list is the named control before its selection is read.
  if (!list || list->objectName() != name) return;
  ui::ListItem* item = list->SelectedItem();
  if (!item) return;
  // Sub-item 3 holds the ParametrID, 2 the current value's code and 4 the parameter's index; an
  // empty ID becomes "0".
  if (item->SubItem(3).isEmpty()) item->SetSubItem(3, QStringLiteral("0"));
  Recordset p =
      s.LocalBase.OpenRecordset("SELECT * FROM Parametr WHERE ParametrId=?", {Value(item->SubItem(3).toLongLong())});
  if (p.Eof()) return;
  ParametrInputContext& c = InputContext();
  c.InputTypeValue = p["TypeValue"].IsNull() ? 0 : p["TypeValue"].ToLong();
  c.PreviousValueCode = Value(item->SubItem(2).toStdString());
  c.InputParametrId = p["ParametrID"].ToLong();
  c.InputParametrIndex = item->SubItem(4).toInt();
  // The context is filled before FInput loads; nothing is shown when it cannot be loaded.
  if (QWidget* editor = ui::LoadForm<FInput>()) editor->show();
}

}  // namespace vx::forms
