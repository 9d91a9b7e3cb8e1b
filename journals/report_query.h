#pragma once
// The criteria of a journal report and the query they make.
//
// A report (a Report row and its ReportCriterion rows) offers three groups
// of conditions: 1 the period, 2 operations, 3 components. Each condition
// holds one or two values; a deleted condition keeps its slot with its
// values marked deleted. The query of the administrator journal (report 8)
// reads Journal with the name of the operation and of the class; the
// condition groups become its WHERE: the conditions of a group joined by
// OR, the groups by AND.
#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace vx::journals {

inline constexpr int kAdminJournalReport = 8;

struct ConditionValue {
  std::string FieldName;
  std::string FieldNameId;
  std::int32_t TypeValue = 0;
  // A number (an item number, a class or a record code) or, for the period,
  // a text "dd.MM.yyyy hh:mm:ss".
  std::variant<std::monostate, std::int32_t, std::string> Value;
  bool Deleted = false;
  std::string ValueText() const;
};

struct CriterionCondition {
  std::uint8_t Relation = 0;  // 0 equality, 4 range
  bool ClassChoise = false;
  std::int32_t ClassId = 0;  // the class of a component condition; 0 for any other
  std::string Caption;
  std::vector<ConditionValue> Values;  // ValueCount = Values.size()
  bool IsDeleted() const;
};

struct CriterionGroup {
  std::string Name;
  int ConditionCount = 0;  // slots in use, deleted ones included
  int ActiveCount = 0;
  std::vector<CriterionCondition> Conditions;  // at least ConditionCount
};

// Groups 1 to 4 (index 0 unused).
using JournalCriteria = std::array<CriterionGroup, 5>;

// The text of a condition line of the condition list: 16 blanks, the
// caption, and for every value not deleted ":   " before the first and
// "   -   " before the later ones; a component names its record by
// `describe(record, class)`.
template <class Describe>
std::string ConditionLineText(const CriterionCondition& c, Describe describe) {
  std::string text = std::string(16, ' ') + c.Caption;
  for (std::size_t j = 0; j < c.Values.size(); ++j) {
    const ConditionValue& v = c.Values[j];
    if (v.Deleted) continue;
    if (c.ClassId != 0) {
      if (c.Values.size() == 1) {
        text += ":   " + describe(std::get_if<std::int32_t>(&v.Value) ? std::get<std::int32_t>(v.Value) : 0, c.ClassId);
      } else if (j == 1) {
        const ConditionValue& cls = c.Values[0];
        const std::int32_t classId = std::get_if<std::int32_t>(&cls.Value) ? std::get<std::int32_t>(cls.Value) : 0;
        text += ":   " + describe(std::get_if<std::int32_t>(&v.Value) ? std::get<std::int32_t>(v.Value) : 0, classId);
      }
    } else {
      text += (j == 0 ? ":   " : "   -   ") + v.ValueText();
    }
  }
  return text;
}

// The value text of TypeValue 6: a period text "dd.MM.yyyy h:m:s" read day
// first, written "#m/d/yyyy h:n:s#" without leading zeros; "" when the text
// is no date.
std::string PeriodValueLiteral(const std::string& text);

// The selection part of the query (W) from the criteria; `tableName`
// qualifies every column; `children` adds, to each component condition
// with a second value, the search of its piece in the component path F.
std::string BuildSelection(const JournalCriteria& criteria, const std::string& tableName, bool children);

// The container "{" + SQL + "}" + widths of a report; "" for a report that
// has no query text (only report 8 has one).
std::string BuildReportQuery(const JournalCriteria& criteria, const std::string& tableName, std::int32_t report,
                             bool children);

// A container taken apart: the SQL between the first "{" and the first
// "}" (the whole text when it holds no "{"), and the widths after it.
struct ReportContainer {
  std::string Sql;
  std::vector<int> Widths;
};
ReportContainer ParseReportContainer(const std::string& container);

}  // namespace vx::journals
