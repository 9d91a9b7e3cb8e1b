/*
 * Builds a record's display text from its class's View template in the Class table, and the text
 * of its parent classes. SplitViewTemplate cuts the template into parts. BuildViewText fills each
 * part from the record's row in the class's Table, keyed by its TableId column, and can pass that
 * value on to a lookup query. GetRecordDescription returns that text, or joins each parent class's
 * name with the first part built for that class's current record. Every query runs on the shared
 * LocalBase.
 */
#include "library/display_names.h"

#include <QString>

#include "core/shared_state.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"

namespace vx::library {

namespace {

using vx::db::Recordset;
using vx::db::Value;

// Checked before each part is added, so 256 parts pass and a 257th (from 256 "%" signs) raises the
// overflow.
constexpr int kMaxParts = 256;
constexpr int kMaxBracket = 255;

[[noreturn]] void Overflow() { vx::db::Raise(vx::db::err::Overflow); }

std::string Trim(const std::string& s) { return QString::fromStdString(s).trimmed().toStdString(); }

// The position of `c` in the part in characters (as the template counts
// them), -1 when absent; beyond the 255th character it overflows.
int Find(const QString& part, QChar c, int from = 0) {
  const int at = part.indexOf(c, from);
  // A position of 255 or more, that is the 256th character on, overflows.
  if (at >= kMaxBracket) Overflow();
  return at;
}

std::string Text(const Recordset& rs, const char* name) {
  const Value& v = rs[name];
  return v.IsNull() ? std::string() : v.ToText();
}

}  // namespace

std::vector<std::string> SplitViewTemplate(const std::string& text) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (;;) {
    if (static_cast<int>(parts.size()) >= kMaxParts) Overflow();
    const size_t at = text.find('%', from);
    if (at == std::string::npos) {
      parts.push_back(text.substr(from));
      return parts;
    }
    parts.push_back(text.substr(from, at - from));
    // Skips the "%" itself, so two adjacent signs give an empty part between them.
    from = at + 1;
  }
}

std::string BuildViewText(std::int32_t classId, std::int32_t record, bool firstPartOnly) {
  core::SharedState& s = core::Shared();
  Recordset cls = s.LocalBase.OpenRecordset("SELECT * FROM Class WHERE ClassId=?", {vx::db::Value(classId)});
  if (cls.Eof()) vx::db::Raise(vx::db::err::NoCurrentRecord);
  if (cls["View"].IsNull()) vx::db::Raise(vx::db::err::InvalidUseOfNull);
  const std::vector<std::string> parts = SplitViewTemplate(cls["View"].ToText());
  std::string text;
  for (const std::string& p : parts) {
    const QString part = QString::fromStdString(p);
    std::string value;
    bool contributes = true;
    // Both searches cover the whole part, so a lookup's "[name]" runs the column step first: for
    // "{SELECT N FROM T WHERE Id=[Code]}" with Code 7 the column step gives "7 " and the lookup's
    // SQL becomes "SELECT N FROM T WHERE Id=7".
    const int open = Find(part, QLatin1Char('['));
    const int brace = Find(part, QLatin1Char('{'));
    if (open >= 0) {
      const int close = Find(part, QLatin1Char(']'));
      // A missing "]" gives -1 and is caught here too.
      if (close < open) Overflow();
      const std::string column = part.mid(open + 1, close - open - 1).toStdString();
      Recordset rs = s.LocalBase.OpenRecordset(
          "SELECT " + column + " FROM " + Text(cls, "Table") + " WHERE " + Text(cls, "TableId") + "=?",
          {vx::db::Value(record)});
      // Only a missing row or a Null shows nothing; a blank value is shown
      // as it is, with its separator.
      if (rs.Eof() || rs[0].IsNull())
        contributes = false;
      else
        value = rs[0].ToText() + " ";
    }
    // A lookup runs only when its column step found a value; a "{" with no "[" after it overflows
    // below.
    if (contributes && brace >= 0) {
      const int key = Find(part, QLatin1Char('['), brace);
      if (key < 0) Overflow();
      const std::string sql = part.mid(brace + 1, key - brace - 1).toStdString() + Trim(value);
      Recordset rs = s.LocalBase.OpenRecordset(sql);
      if (rs.Eof() || rs[0].IsNull())
        contributes = false;
      else
        value = rs[0].ToText() + " ";
    }
    if (contributes) {
      if (!text.empty()) text = Trim(text) + ", ";
      // A literal part has no value and is shown whole; a column's blank text still gives " " and
      // is shown.
      text += value.empty() ? p : value;
    }
    // Stops after the first part even when that part contributed nothing, which gives "".
    if (firstPartOnly) break;
  }
  return text;
}

std::string GetRecordDescription(std::int32_t record, std::int32_t classId, bool withChain) {
  core::SharedState& s = core::Shared();
  Recordset cls = s.LocalBase.OpenRecordset("SELECT * FROM Class WHERE ClassID=?", {vx::db::Value(classId)});
  // Unlike BuildViewText, a missing class gives "" here instead of error 3021.
  if (cls.Eof()) return {};
  if (!withChain) return BuildViewText(classId, record, false);
  struct Parent {
    std::int32_t kin;
    std::string name;
  };
  std::vector<Parent> parents;
  for (Recordset rs = s.LocalBase.OpenRecordset(
           "SELECT ClassDependences.Kin,Class.ClassName  FROM ClassDependences LEFT JOIN Class ON "
           "ClassDependences.Kin=Class.ClassID   WHERE ClassDependences.ClassID=? ORDER BY ClassDependences.Type, "
           "Class.Rang, ClassDependences.Kin",
           {vx::db::Value(classId)});
       !rs.Eof(); rs.MoveNext())
    parents.push_back({rs[0].ToLong(), rs[1].IsNull() ? std::string() : rs[1].ToText()});
  std::string text;
  for (const Parent& p : parents) {
    if (!Trim(text).empty()) text += " * ";
    // A parent class with no current record in the selection is built for code 0.
    const std::int32_t code =
        s.CurrentSelection.Contains(model::sel::Code, p.kin) ? s.CurrentSelection(model::sel::Code, p.kin) : 0;
    text += p.name + " " + BuildViewText(p.kin, code, true);
  }
  return text;
}

}  // namespace vx::library
