/*
 * Turns journal criteria into the WHERE text of the administrator journal's query, and packs and
 * unpacks the "{SQL}widths" container of a report. BuildSelection walks the criterion groups and
 * turns each live value into a column comparison, taking its text from ConditionValue::ValueText
 * or PeriodValueLiteral. BuildReportQuery joins the fixed SELECT lines with CRLF, adds that
 * selection and the ORDER BY, wraps the SQL in braces and appends the width list.
 * ParseReportContainer reverses that packing.
 */
#include "journals/report_query.h"

#include <cmath>

#include "library/conversions.h"
#include "platform/db/jet_sql.h"
#include "platform/db/ole_date.h"

namespace vx::journals {

namespace {

// Separates the SELECT lines, and starts a new line before each " AND " that joins two groups.
constexpr char kCrLf[] = "\r\n";

// The SELECT part of the administrator journal.
constexpr const char* kAdminJournalSelect[] = {
    "SELECT  ",
    " Journal.E AS ДатаВремя,  ",
    " Operation.Name AS Операция,  ",
    " IIF(Class.ClassID<>0,Class.ClassName,'') AS Компонент,  ",
    " Journal.G AS Описание,  ",
    " Journal.J AS Комментарии  ",
    " FROM (Journal  ",
    " LEFT JOIN Operation ON Journal.B = Operation.OperationID)  ",
    " LEFT JOIN Class ON Journal.D = Class.ClassID  ",
};
// Appended after the closing brace; ParseReportContainer reads it back as a list separated by
// semicolons.
constexpr char kAdminJournalWidths[] = "11;15;8;15;20;0;0";

// Left-pads with zeros to at least two characters: 7 gives "07" and 123 stays "123".
std::string TwoDigits(std::int32_t n) {
  std::string s = std::to_string(n);
  return s.size() < 2 ? std::string(2 - s.size(), '0') + s : s;
}

}  // namespace

// Gives text only for an int32 or a string; the empty monostate yields "".
std::string ConditionValue::ValueText() const {
  if (const auto* n = std::get_if<std::int32_t>(&Value)) return std::to_string(*n);
  if (const auto* s = std::get_if<std::string>(&Value)) return *s;
  return {};
}

// True only when the condition has at least one value and every value is marked deleted, so a
// condition with no values counts as not deleted.
bool CriterionCondition::IsDeleted() const {
  for (const ConditionValue& v : Values)
    if (!v.Deleted) return false;
  return !Values.empty();
}

// Returns "" when ParseDateText finds no date in the text.
std::string PeriodValueLiteral(const std::string& text) {
  const std::optional<double> ole = db::ParseDateText(text);
  if (!ole) return {};
  return "#" + library::DateToText(*ole, true) + "#";
}

// Reads groups 1 to 4 and skips index 0. In each group it reads the first ConditionCount
// conditions, clamped to the size of the vector. The value at index 0 gives "table.Field" +
// relation + value. Later values add " AND " and then, for relation 4, only the bare value, so a
// range reads "T.F BETWEEN #a# AND #b#". Conditions are wrapped in parentheses and joined by OR,
// and groups are joined by CRLF + AND.
std::string BuildSelection(const JournalCriteria& criteria, const std::string& tableName, bool children) {
  std::string w, g, c, r, s;
  for (int i = 1; i <= 4; ++i) {
    const CriterionGroup& group = criteria[static_cast<std::size_t>(i)];
    const int count = std::min<int>(group.ConditionCount, static_cast<int>(group.Conditions.size()));
    for (int k = 0; k < count; ++k) {
      const CriterionCondition& cond = group.Conditions[static_cast<std::size_t>(k)];
      for (std::size_t j = 0; j < cond.Values.size(); ++j) {
        const ConditionValue& v = cond.Values[j];
        if (v.Deleted) continue;
        if (cond.Relation == 0) r = "=";
        if (cond.Relation == 4) r = " BETWEEN ";
        // Case 1 is quoted as text, cases 2 to 4 are written bare, case 5 becomes True for a
        // nonzero number and False otherwise, and case 6 becomes a #date# literal.
        switch (v.TypeValue) {
          case 1: s = db::QuoteText(v.ValueText()); break;
          case 2:
          case 3:
          case 4: s = v.ValueText(); break;
          case 5: {
            const auto* n = std::get_if<std::int32_t>(&v.Value);
            s = (n && *n != 0) ? "True" : "False";
            break;
          }
          case 6: s = PeriodValueLiteral(v.ValueText()); break;
          default: break;
        }
        if (j == 0) {
          c += tableName + "." + v.FieldName + r + s;
        } else {
          c += " AND ";
          if (cond.Relation == 4)
            c += s;
          else
            c += tableName + "." + v.FieldName + r + s;
        }
      }
      // c stays empty when every value of the condition is deleted, so that condition adds nothing
      // to the group.
      if (!c.empty()) {
        g += (g.empty() ? "" : " OR ") + ("(" + c + ")");
        // With children on, a group-3 condition whose second value is live also matches rows whose
        // F holds "C" + two-digit ClassId + that value; ClassId 7 and value 15 search for "C0715".
        if (children && i == 3 && cond.Values.size() >= 2 && !cond.Values[1].Deleted)
          g += " OR (InStr(F,'C" + TwoDigits(cond.ClassId) + cond.Values[1].ValueText() + "')<>0)";
        c.clear();
      }
    }
    if (!g.empty()) {
      w += (w.empty() ? "" : std::string(kCrLf) + " AND ") + ("(" + g + ")");
      g.clear();
    }
  }
  return w;
}

std::string BuildReportQuery(const JournalCriteria& criteria, const std::string& tableName, std::int32_t report,
                             bool children) {
  // Only report 8 has query text; any other report number gives "".
  if (report != kAdminJournalReport) return {};
  std::string sql;
  for (const char* piece : kAdminJournalSelect) sql += (sql.empty() ? "" : kCrLf) + std::string(piece);
  const std::string w = BuildSelection(criteria, tableName, children);
  // With no live condition there is no WHERE, so the query reads the whole journal.
  if (!w.empty()) sql += std::string(kCrLf) + " WHERE " + w;
  sql += " ORDER BY Journal.A";
  return "{" + sql + "}" + kAdminJournalWidths;
}

// After the closing "}", each piece between semicolons becomes a width: a whole number from 0 to
// 255, otherwise 0. For example, "11;15;;x;300;12a" gives 11, 15, 0, 0, 0, 0. A trailing ";" adds
// no extra entry, and a container without "}" has no widths.
ReportContainer ParseReportContainer(const std::string& container) {
  ReportContainer out;
  std::string rest;
  const std::size_t open = container.find('{');
  if (open == std::string::npos) {
    out.Sql = container;
  } else {
    const std::size_t close = container.find('}', open);
    out.Sql = container.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    if (close != std::string::npos) rest = container.substr(close + 1);
  }
  auto number = [](const std::string& t) {
    try {
      std::size_t used = 0;
      const int n = std::stoi(t, &used);
      return used == t.size() && n >= 0 && n <= 255 ? n : 0;
    } catch (const std::exception&) {
      return 0;
    }
  };
  while (!rest.empty()) {
    const std::size_t semi = rest.find(';');
    if (semi == std::string::npos) {
      out.Widths.push_back(number(rest));
      break;
    }
    out.Widths.push_back(number(rest.substr(0, semi)));
    rest = rest.substr(semi + 1);
  }
  return out;
}

}  // namespace vx::journals
