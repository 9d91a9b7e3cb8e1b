/*
 * Builds the loaded ParameterSet of a class's record from its Parametr rows, shows it in the
 * card's parameter list and writes it back. LoadClassParametrs keeps entry 0 as a placeholder and
 * gives each passing row one entry, a counter row one per matching table row, with its value
 * written into ParameterData at the entry's offset and its choices in Codes and Texts from index
 * 1; per-row failures go to LoaderFailures. FillParametrList shows entries 1 to ParameterCount
 * with their positions in hidden columns. SaveClassParametrs writes each chosen code to its field,
 * counters matched by entry position, then the whole image.
 */
#include "forms/card_parameters.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <limits>

#include "core/context_services.h"
#include "core/shared_state.h"
#include "forms/controls.h"
#include "forms/current_form.h"
#include "forms/parameter_values.h"
#include "forms/parameters.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"

namespace vx::forms {

using vx::db::Recordset;
using vx::db::Value;

namespace {

// Cleared at the start of each LoadClassParametrs, so it holds the failures of the last load only.
std::vector<LoaderFailure>& Failures() {
  static std::vector<LoaderFailure> failures;
  return failures;
}

// Only spaces are trimmed; Null or an all-space value gives an empty string.
std::string Trimmed(const Value& v) {
  if (v.IsNull()) return {};
  std::string s = v.ToText();
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

bool IsTest(const Value& v) {
  const std::string t = Trimmed(v);
  // Empty and "0" mean no test.
  return !t.empty() && t != "0";
}

// A metadata test: false when the first column of its first row is 0.
// A test without a row fails like a failing query.
bool TestPasses(const std::string& sql) {
  Recordset q = core::Shared().LocalBase.OpenRecordset(sql);
  if (q.Eof()) vx::db::Raise(vx::db::err::NoCurrentRecord, "проверка не вернула ни одной строки: " + sql);
  // A Null first column passes, as does any nonzero number.
  return q[0].IsNull() || q[0].ToDouble() != 0;
}

bool IsTextKind(int type) { return type == kind::Text || type == kind::DigitText || type == kind::Text8; }

// ParameterCount is 16-bit, so loading stops at 32767 entries.
constexpr int kMaxEntries = std::numeric_limits<std::int16_t>::max();

// Builds the entry at ParameterCount for one Parametr row. Returns false
// when the row gives no entry (a counter that found no row).
bool LoadEntry(ParameterSet& set, const Recordset& row, std::int32_t classId, const std::string& tableId) {
  core::SharedState& s = core::Shared();
  const std::int32_t id = row["ParametrID"].ToLong();
  // Dependence is expanded against the entries loaded so far before its test; Condition only
  // against the general placeholders.
  if (IsTest(row["Condition"]) && !TestPasses(core::ExpandPlaceholders(Trimmed(row["Condition"])))) return false;
  if (IsTest(row["Dependence"]) &&
      !TestPasses(core::ExpandPlaceholders(ExpandParametrPlaceholders(set, Trimmed(row["Dependence"])))))
    return false;

  set.Parameters.emplace_back();
  // ParameterCount is the index of the new last entry, since entry 0 is the placeholder: the
  // placeholder plus one entry gives count 1.
  set.ParameterCount = static_cast<std::int16_t>(set.Parameters.size() - 1);
  ParameterInfo& p = set.Parameters.back();
  p.ParametrID = id;
  p.TypeValue = row["TypeValue"].ToLong();
  if (row["Name"].IsNull()) vx::db::Raise(vx::db::err::InvalidUseOfNull, "Name равно Null");
  p.Name = row["Name"].ToText();
  p.ControlID = row["ControlID"].IsNull() ? 0 : row["ControlID"].ToLong();
  p.Offset = GetParametrOffset(id);
  p.SizeValue = static_cast<std::int16_t>(row["SizeValue"].ToLong());
  p.Table = Trimmed(row["Table"]);
  p.Field = Trimmed(row["Field"]);
  p.SourceCondition = Trimmed(row["SourceCondition"]);
  p.FieldCounter = Trimmed(row["FieldCounter"]);
  p.Dependence = Trimmed(row["Dependence"]);
  // Index 0 of Codes and Texts stays unused, so CurrentIndex 0 means no value chosen wherever the
  // set is read.
  p.Codes.resize(1);
  p.Texts.resize(1);
  const std::int32_t panelType = s.CurrentSelection(model::sel::Type, model::cls::Panel);
  if (panelType >= 13 && panelType <= 16) {
    if (id == 8) p.Name = "Оповещение при пожаре на ПЦН2";
    if (id == 9) p.Name = "Выводить сигнал 'Неисправность' на ПЦН2";
  }

  // The current value.
  std::optional<Value> current;
  if (!p.Field.empty()) {
    std::string sql = " SELECT " + p.Field + " FROM " + p.Table + " WHERE " + tableId + "=?";
    std::vector<Value> params{Value(s.CurrentSelection(model::sel::Code, s.CurrentClassId))};
    if (!p.SourceCondition.empty()) sql += " AND " + p.SourceCondition;
    if (!p.FieldCounter.empty()) {
      // The counter value is this entry's own index: an entry at index 4 reads counter 4, its next
      // repetition counter 5, until a counter has no row.
      sql += " AND " + p.FieldCounter + "=?";
      params.emplace_back(set.ParameterCount);
    }
    Recordset q = s.LocalBase.OpenRecordset(sql, params);
    if (!q.Eof() && !q[0].IsNull()) {
      current = q[0];
    } else if (q.Eof() && !p.FieldCounter.empty()) {
      // A counter with no row drops the entry and gives false, which ends the row's repetition; a
      // missing row without a counter falls back to the values below.
      set.Parameters.pop_back();
      set.ParameterCount = static_cast<std::int16_t>(set.Parameters.size() - 1);
      return false;
    }
  }
  // A field's non-Null value wins; otherwise parameter 1 of a panel takes ChosenPanelMode, and any
  // other entry GetParametrValue of the class's record.
  if (!current && s.CurrentClassId == model::cls::Panel && id == 1) current = ChosenPanelMode();
  if (!current) current = GetParametrValue(id, classId, s.CurrentSelection(model::sel::Code, classId));
  Value v = *current;
  // Text kinds carry Null as an empty string into the image and the list.
  if (IsTextKind(p.TypeValue) && v.IsNull()) v = Value(std::string());

  // Into the image; a value the field cannot take leaves the field zero.
  try {
    const Value written = vx::model::WriteParametrValue(set.ParameterData, p.Offset, p.TypeValue, p.SizeValue, v);
    // A Switch keeps the value as written to the image, so the list below marks that one as
    // current.
    if (p.TypeValue == kind::Switch) v = written;
  } catch (...) {
    const int width = vx::model::FieldWidth(p.TypeValue, p.SizeValue);
    for (int k = 0; k < width && p.Offset + k < static_cast<int>(set.ParameterData.size()); ++k)
      set.ParameterData[static_cast<std::size_t>(p.Offset + k)] = 0;
    // The entry stays in the set with its bytes zeroed; the rethrow stops the row's repetition and
    // is recorded as a failure of its ParametrID.
    throw;
  }

  // The value list.
  Recordset values = s.LocalBase.OpenRecordset("SELECT * FROM ParametrValues WHERE ParametrID=?", {Value(id)});
  if (!values.Eof()) {
    for (; !values.Eof(); values.MoveNext()) {
      // Each listed value must pass its own Condition; the one whose Value equals the current
      // value as a long becomes current.
      if (IsTest(values["Condition"]) &&
          !TestPasses(core::ExpandPlaceholders(ExpandParametrPlaceholders(set, Trimmed(values["Condition"])))))
        continue;
      if (values["Description"].IsNull()) vx::db::Raise(vx::db::err::InvalidUseOfNull, "Description равно Null");
      AddParametrValue(set, values["Value"], values["Description"].ToText());
      ParameterInfo& e = set.Parameters.back();
      if (!values["Value"].IsNull() && values["Value"].ToLong() == v.ToLong()) e.CurrentIndex = e.ValueCount;
    }
  } else if (p.TypeValue == kind::Byte || p.TypeValue == kind::Int16 || p.TypeValue == kind::Int32 ||
             p.TypeValue == kind::Switch) {
    for (const char* c : {"MinValue", "MaxValue", "StepValue", "MinValueAlias", "MaxValueAlias"})
      if (row[c].IsNull()) vx::db::Raise(vx::db::err::InvalidUseOfNull, std::string(c) + " равно Null");
    const int min = static_cast<std::int16_t>(row["MinValue"].ToLong());
    const int max = static_cast<std::int16_t>(row["MaxValue"].ToLong());
    const int step = static_cast<std::int16_t>(row["StepValue"].ToLong());
    const std::string minAlias = row["MinValueAlias"].ToText();
    const std::string maxAlias = row["MaxValueAlias"].ToText();
    const std::int32_t cur = v.ToLong();
    // A step of 0 offers the low end alone; the bound is 32-bit, so the end
    // of a 16-bit range is reached without wrapping.
    for (int value = min; step == 0 || (step > 0 ? value <= max : value >= max); value += step) {
      // Example: min 0, max 10, step 5 give 0 as MinValueAlias, 5 as "5" and 10 as MaxValueAlias;
      // a negative step counts down from min to max, and min above max with a positive step offers
      // nothing.
      const std::string text = value <= min ? minAlias : value >= max ? maxAlias : std::to_string(value);
      AddParametrValue(set, Value(value), text);
      ParameterInfo& e = set.Parameters.back();
      if (value == cur) e.CurrentIndex = e.ValueCount;
      if (step == 0) break;
    }
  } else if (IsTextKind(p.TypeValue)) {
    // A text kind offers its current text alone, chosen at index 1.
    AddParametrValue(set, Value(v.ToText()), v.ToText());
    set.Parameters.back().CurrentIndex = 1;
  } else if (p.TypeValue == kind::ListInt32) {
    Recordset q = s.LocalBase.OpenRecordset(core::ExpandPlaceholders(Trimmed(row["Query"])));
    const std::int32_t cur = v.ToLong();
    for (; !q.Eof(); q.MoveNext()) {
      // The query's second column is the code and its first the text shown.
      AddParametrValue(set, q[1], q[0].ToText());
      ParameterInfo& e = set.Parameters.back();
      if (!q[1].IsNull() && q[1].ToLong() == cur) e.CurrentIndex = e.ValueCount;
    }
  }
  return true;
}

}  // namespace

const std::vector<LoaderFailure>& LoaderFailures() { return Failures(); }

void LoadClassParametrs(std::int32_t classId, std::int32_t fromParametrId) {
  core::SharedState& s = core::Shared();
  ParameterSet& set = LoadedParameters();
  Failures().clear();
  try {
    // Parametr 0 starts over: placeholder only, and an image of the sum of the class's SizeValue;
    // a class without sized rows returns here.
    if (fromParametrId == 0) {
      set.Parameters.assign(1, ParameterInfo{});
      set.ParameterCount = 0;
      Recordset sum =
          s.LocalBase.OpenRecordset("SELECT Sum(SizeValue) FROM Parametr WHERE ClassID =?", {Value(classId)});
      if (sum.Eof() || sum[0].IsNull()) return;
      set.ParameterData.assign(static_cast<std::size_t>(std::max(0, sum[0].ToLong())), 0);
    } else {
      // Otherwise entries after the one of fromParametrId are dropped and reloaded from later
      // rows; when it is not found (0), nothing is dropped and later rows are appended.
      const std::int16_t at = FindParametrIndex(set, fromParametrId);
      if (at != 0) {
        set.ParameterCount = at;
        set.Parameters.resize(static_cast<std::size_t>(at) + 1);
      }
    }
    Recordset cls = s.LocalBase.OpenRecordset("SELECT * FROM Class WHERE ClassID =?", {Value(classId)});
    if (cls.Eof()) return;
    const std::string tableId = Trimmed(cls["TableId"]);
    const std::int32_t record = s.CurrentSelection(model::sel::Code, classId);
    if (fromParametrId == 0 && record != 0) {
      // The stored image underlies the new one: what is not loaded keeps
      // its bytes when the card saves.
      try {
        Recordset stored = s.LocalBase.OpenRecordset(
            "SELECT ДАННЫЕ FROM " + Trimmed(cls["Table"]) + " WHERE " + tableId + "=?", {Value(record)});
        if (!stored.Eof() && stored[0].kind() == Value::Kind::Binary) {
          const auto& bytes = stored[0].AsBytes();
          // Only as many bytes as both hold are copied: a longer stored image is cut, a shorter
          // one leaves the rest zero.
          std::copy_n(bytes.begin(), std::min(bytes.size(), set.ParameterData.size()), set.ParameterData.begin());
        }
      } catch (const vx::db::DbError&) {
        // A table without ДАННЫЕ keeps its image in memory only.
      }
    }
    char type[16];
    // A current type of 7 becomes "T007"; a row is taken when its ConditionType contains that or
    // is '0'.
    std::snprintf(type, sizeof type, "%03d", s.CurrentSelection(model::sel::Type, classId));
    Recordset rows = s.LocalBase.OpenRecordset(
        " SELECT * FROM Parametr WHERE ParametrId>? AND TypeValue IN(1,2,3,4,5,7,8,9) AND ClassID=? AND "
        "(Instr(1,ConditionType,?)<>0 OR ConditionType='0') ORDER BY ParametrId",
        {Value(fromParametrId), Value(classId), Value(std::string("T") + type)});
    for (; !rows.Eof(); rows.MoveNext()) {
      // One pass per entry: a row with both FieldCounter and Field repeats, each time at the next
      // index, until LoadEntry gives false or raises.
      for (;;) {
        if (set.ParameterCount >= kMaxEntries) break;
        bool more = false;
        try {
          more = LoadEntry(set, rows, classId, tableId);
        } catch (const std::exception& e) {
          // A failing row is recorded and loading goes on with the next row; a failure outside the
          // rows ends the load, recorded with ParametrID 0.
          Failures().push_back({rows["ParametrID"].ToLong(), e.what()});
          break;
        }
        // A counter repeats the row while its table has rows; without a
        // column there is nothing to count.
        if (!more || set.Parameters.back().FieldCounter.empty() || set.Parameters.back().Field.empty()) break;
      }
    }
  } catch (const std::exception& e) {
    Failures().push_back({0, e.what()});
  }
}

void FillParametrList() {
  core::SharedState& s = core::Shared();
  try {
    // Only the first parameter list found for the current form is filled.
    Recordset row = s.LocalBase.OpenRecordset("SELECT * FROM FormControls WHERE ControlType=5 AND FormId=?",
                                              {Value(CurrentFormId())});
    if (row.Eof()) return;
    const QString name = QString::fromStdString(Trimmed(row["Name"]));
    int index = row["Index"].IsNull() ? -1 : row["Index"].ToLong();
    FindFormControl(index, name, 0);
    ui::ListView* list = Bound().ParametrList;
    // When the list bound under that name does not carry that name, it is left as it was.
    if (!list || list->objectName() != name) return;
    list->ClearItems();
    list->ClearColumns();
    list->SetHideSelection(s.EditState == model::EditStateKind::StateView);
    // Column 1 holds the name at 75 percent, column 2 the chosen value's text at 23, and three
    // hidden columns the value index, the ParametrID and the entry's position.
    list->AddColumn(QString(), 75);
    list->AddColumn(QString(), 23);
    for (int c = 0; c < 3; ++c) list->AddColumn(QString(), 0);
    const ParameterSet& set = LoadedParameters();
    // Every name, and every value the editor may put in a row, is shown
    // whole: the columns keep their shares where the texts fit them.
    QStringList names;
    QStringList values;
    for (int i = 1; i <= set.ParameterCount; ++i) {
      const ParameterInfo& p = set.Parameters[static_cast<std::size_t>(i)];
      names.append(QString::fromStdString(p.Name));
      for (std::size_t v = 1; v < p.Texts.size(); ++v) values.append(QString::fromStdString(DisplayText(p.Texts[v])));
    }
    // Every value text of every entry, each once, sizes the value column.
    values.removeDuplicates();
    list->SetColumnWholeTexts(0, names);
    list->SetColumnWholeTexts(1, values);
    for (int i = 1; i <= set.ParameterCount; ++i) {
      const ParameterInfo& p = set.Parameters[static_cast<std::size_t>(i)];
      ui::ListItem* item = list->AddItem(QString::fromStdString(p.Name));
      // An index outside Texts, 0 included, shows an empty value.
      const std::string text = p.CurrentIndex > 0 && p.CurrentIndex < static_cast<int>(p.Texts.size())
                                   ? p.Texts[static_cast<std::size_t>(p.CurrentIndex)]
                                   : std::string();
      item->SetSubItem(1, QString::fromStdString(DisplayText(text)));
      item->SetSubItem(2, QString::number(p.CurrentIndex));
      item->SetSubItem(3, QString::number(p.ParametrID));
      item->SetSubItem(4, QString::number(i));
    }
  } catch (const vx::db::DbError& e) {
    // Database errors show their number and description; any other error shows number 5 and its
    // text.
    ui::MsgBox(QStringLiteral("Error load extention parametrs!\n№ ") + QString::number(e.Number()) +
                   QStringLiteral("  ") + QString::fromStdString(e.Description()),
               ui::vbOKOnly, QString());
  } catch (const std::exception& e) {
    ui::MsgBox(QStringLiteral("Error load extention parametrs!\n№ 5  ") + QString::fromUtf8(e.what()), ui::vbOKOnly,
               QString());
  }
}

void SaveClassParametrs() {
  core::SharedState& s = core::Shared();
  Recordset cls = s.LocalBase.OpenRecordset("SELECT * FROM Class WHERE ClassID=?", {Value(s.CurrentClassId)});
  if (cls.Eof()) vx::db::Raise(vx::db::err::NoCurrentRecord, "нет строки Class " + std::to_string(s.CurrentClassId));
  const std::string table = Trimmed(cls["Table"]);
  const std::string tableId = Trimmed(cls["TableId"]);
  const std::int32_t code = s.CurrentSelection(model::sel::Code, cls["ClassID"].ToLong());
  const ParameterSet& set = LoadedParameters();
  // The set must be this class's: an image of another length would
  // overwrite the record with another class's bytes.
  const std::int32_t length = vx::model::ClassImageSize(s.LocalBase, s.CurrentClassId);
  // A class of zero image length saves nothing, its fields included.
  if (length == 0) return;
  // Raised before any field is written.
  if (static_cast<std::size_t>(length) != set.ParameterData.size())
    vx::db::Raise(vx::db::err::Generic, "загруженные параметры не относятся к классу " +
                                            std::to_string(s.CurrentClassId) + ": ничего не сохранено");
  for (int i = 1; i <= set.ParameterCount; ++i) {
    const ParameterInfo& p = set.Parameters[static_cast<std::size_t>(i)];
    if (p.Field.empty()) continue;
    std::string sql = "SELECT * FROM " + p.Table + " WHERE " + tableId + "=?";
    std::vector<Value> params{Value(code)};
    if (!p.SourceCondition.empty()) sql += " AND " + p.SourceCondition;
    if (!p.FieldCounter.empty()) {
      sql += " AND " + p.FieldCounter + "=?";
      // The counter value is the entry's index, as at load, so each repeated entry writes the row
      // it was read from.
      params.emplace_back(i);
    }
    Recordset rs = s.LocalBase.OpenRecordset(sql, params);
    if (rs.Eof()) continue;  // no row for the record: nothing to store
    rs.Edit();
    // A chosen value stores its code; no choice stores Null.
    const bool has = p.CurrentIndex > 0 && p.CurrentIndex < static_cast<int>(p.Codes.size());
    rs.Set(p.Field, has ? p.Codes[static_cast<std::size_t>(p.CurrentIndex)] : Value());
    rs.Update();
  }
  Recordset rec = s.LocalBase.OpenRecordset("SELECT * FROM " + table + " WHERE " + tableId + "=?", {Value(code)});
  // A record without a ДАННЫЕ column keeps only the field writes above.
  if (rec.Eof() || rec.FieldIndex("ДАННЫЕ") < 0) return;
  rec.Edit();
  rec.Set("ДАННЫЕ", Value(vx::db::Bytes(set.ParameterData.begin(), set.ParameterData.end())));
  rec.Update();
}

}  // namespace vx::forms
