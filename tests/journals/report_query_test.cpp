// The query of the administrator journal from its conditions.
#include <gtest/gtest.h>

#include "journals/report_query.h"

namespace vx::journals {
namespace {

// Builds a condition value from the field, the value type, a value (nothing, a number or a text)
// and its deleted flag.
ConditionValue Val(const std::string& field, std::int32_t type,
                   std::variant<std::monostate, std::int32_t, std::string> v, bool deleted = false) {
  ConditionValue out;
  out.FieldName = field;
  out.TypeValue = type;
  out.Value = std::move(v);
  out.Deleted = deleted;
  return out;
}

// Appends a condition to a group and sets both counts to the new size, so the whole group is in
// use. A test that lowers ConditionCount afterwards models a group set to "Все".
void Add(JournalCriteria& c, int group, CriterionCondition cond) {
  // Groups are indexed directly by their number; these tests use 1, 2 and 3.
  CriterionGroup& g = c[static_cast<std::size_t>(group)];
  g.Conditions.push_back(std::move(cond));
  g.ConditionCount = static_cast<int>(g.Conditions.size());
  g.ActiveCount = g.ConditionCount;
}

// A period: relation 4 with two type-6 values on field E, which the selection renders as
// "Journal.E BETWEEN #from# AND #to#".
CriterionCondition Period(const std::string& from, const std::string& to) {
  CriterionCondition c;
  c.Relation = 4;
  c.Caption = "Интервал";
  c.Values = {Val("E", 6, from), Val("E", 6, to)};
  return c;
}

// One type-4 value on field B, rendered as "Journal.B=n".
CriterionCondition Operation(std::int32_t n) {
  CriterionCondition c;
  c.Values = {Val("B", 4, n)};
  return c;
}

// A chosen component: class on D and record on C. When the selection's flag is true, it also adds
// a text search of F. For example, class 2 and record 15 give 'C0215': the class is written with
// two digits and the record as it stands.
CriterionCondition Component(std::int32_t classId, std::int32_t record) {
  CriterionCondition c;
  c.ClassChoise = true;
  c.ClassId = classId;
  c.Values = {Val("D", 4, classId), Val("C", 4, record)};
  return c;
}

// The fixed select. A report query is "{", this text, an optional "\r\n WHERE " plus the
// selection, " ORDER BY Journal.A}", and then the column widths.
const std::string kSelect =
    "SELECT  \r\n Journal.E AS ДатаВремя,  \r\n Operation.Name AS Операция,  \r\n"
    " IIF(Class.ClassID<>0,Class.ClassName,'') AS Компонент,  \r\n Journal.G AS Описание,  \r\n"
    " Journal.J AS Комментарии  \r\n FROM (Journal  \r\n"
    " LEFT JOIN Operation ON Journal.B = Operation.OperationID)  \r\n"
    " LEFT JOIN Class ON Journal.D = Class.ClassID  ";

// Groups are joined by "\r\n AND ", and the conditions inside a group by " OR ". Each condition
// and each group is wrapped in parentheses.
TEST(ReportQuery, TheThreeGroupsMakeTheSelectionOfTheExample) {
  JournalCriteria c;
  Add(c, 1, Period("05.06.2024 00:00:00", "05.06.2024 23:59:59"));
  Add(c, 2, Operation(1));
  Add(c, 2, Operation(3));
  Add(c, 3, Component(2, 15));
  EXPECT_EQ(BuildSelection(c, "Journal", true),
            "((Journal.E BETWEEN #6/5/2024 0:0:0# AND #6/5/2024 23:59:59#))\r\n"
            " AND ((Journal.B=1) OR (Journal.B=3))\r\n"
            " AND ((Journal.D=2 AND Journal.C=15) OR (InStr(F,'C0215')<>0))");
  EXPECT_EQ(BuildSelection(c, "Journal", false),
            "((Journal.E BETWEEN #6/5/2024 0:0:0# AND #6/5/2024 23:59:59#))\r\n"
            " AND ((Journal.B=1) OR (Journal.B=3))\r\n"
            " AND ((Journal.D=2 AND Journal.C=15))");
  EXPECT_EQ(
      BuildReportQuery(c, "Journal", 8, false),
      "{" + kSelect + "\r\n WHERE " + BuildSelection(c, "Journal", false) + " ORDER BY Journal.A}11;15;8;15;20;0;0");
}

TEST(ReportQuery, WithoutConditionsThereIsNoWherePart) {
  JournalCriteria c;
  // With no conditions, the WHERE part is dropped entirely and " ORDER BY" follows the select
  // directly.
  EXPECT_EQ(BuildReportQuery(c, "Journal", 8, true), "{" + kSelect + " ORDER BY Journal.A}11;15;8;15;20;0;0");
  // Group 1 set to "Все" keeps its slot but has no condition in use.
  Add(c, 1, Period("05.06.2024 00:00:00", "05.06.2024 23:59:59"));
  // The group's ConditionCount decides whether it is used: at zero the group adds nothing, even
  // though its Conditions list still holds the period.
  c[1].ConditionCount = 0;
  EXPECT_EQ(BuildSelection(c, "Journal", false), "");
  // Another report has no query.
  EXPECT_EQ(BuildReportQuery(c, "Journal", 7, false), "");
}

TEST(ReportQuery, DeletedValuesAndConditionsAreLeftOut) {
  JournalCriteria c;
  Add(c, 2, Operation(1));
  Add(c, 2, Operation(14));
  for (ConditionValue& v : c[2].Conditions[0].Values) v.Deleted = true;
  Add(c, 3, Component(4, 7));
  for (ConditionValue& v : c[3].Conditions[0].Values) v.Deleted = true;
  // Once all values of a condition are deleted, the condition drops out. Group 3 then has nothing
  // left and adds no AND part, so only the operation 14 condition remains.
  EXPECT_EQ(BuildSelection(c, "Journal", true), "((Journal.B=14))");
}

// Types 2 and 4 are written as numbers. Type 5 is written as True for -1 and False for 0. Type 6
// turns dd.mm.yyyy into #m/d/yyyy h:m:s# without leading zeros.
TEST(ReportQuery, ValueTextsByType) {
  struct Case {
    std::int32_t type;
    std::variant<std::monostate, std::int32_t, std::string> value;
    std::string expected;
  };
  const Case cases[] = {
      {1, std::string("it's"), "(Journal.X='it''s')"},  // a text is quoted, its quote doubled
      {2, 12, "(Journal.X=12)"},
      {4, 0, "(Journal.X=0)"},
      {5, -1, "(Journal.X=True)"},
      {5, 0, "(Journal.X=False)"},
      {6, std::string("31.12.2023 23:59:59"), "(Journal.X=#12/31/2023 23:59:59#)"},
  };
  for (const Case& k : cases) {
    JournalCriteria c;
    CriterionCondition cond;
    cond.Values = {Val("X", k.type, k.value)};
    Add(c, 2, cond);
    // A single-value condition is "(field=value)", and its group wraps it once more, hence the
    // outer parentheses added here.
    EXPECT_EQ(BuildSelection(c, "Journal", false), "(" + k.expected + ")") << k.type;
  }
}

// Each component gives two alternatives, the exact pair and its text search. All four are ORed
// within group 3. For example, class 1 and record 5 give 'C015', and class 18 and record 150 give
// 'C18150'.
TEST(ReportQuery, TheChildSearchIsATextSearchOfThePiece) {
  JournalCriteria c;
  Add(c, 3, Component(1, 5));
  Add(c, 3, Component(18, 150));
  EXPECT_EQ(BuildSelection(c, "Journal", true),
            "((Journal.D=1 AND Journal.C=5) OR (InStr(F,'C015')<>0) OR (Journal.D=18 AND Journal.C=150) OR "
            "(InStr(F,'C18150')<>0))");
}

TEST(ReportQuery, ConditionLinesSpellTheirValues) {
  // Shows which record and class ConditionLineText passes, as "rec<record>/<class>".
  auto describe = [](std::int32_t record, std::int32_t classId) {
    return "rec" + std::to_string(record) + "/" + std::to_string(classId);
  };
  // Every line starts with this 16-space indent, then the caption, ":   " and the values. A period
  // joins its two values with "   -   ".
  const std::string pad(16, ' ');
  EXPECT_EQ(ConditionLineText(Period("05.06.2024 00:00:00", "05.06.2024 23:59:59"), describe),
            pad + "Интервал:   05.06.2024 00:00:00   -   05.06.2024 23:59:59");
  CriterionCondition op = Operation(14);
  op.Caption = "Удаление";
  EXPECT_EQ(ConditionLineText(op, describe), pad + "Удаление:   14");
  CriterionCondition comp = Component(2, 15);
  comp.Caption = "Прибор";
  // For a component, the record passed is its C value and the class is its ClassId, giving
  // "rec15/2". The operation, with no class set, prints its value as it stands.
  EXPECT_EQ(ConditionLineText(comp, describe), pad + "Прибор:   rec15/2");
  CriterionCondition one;
  one.ClassId = 4;
  one.Caption = "Зона";
  one.Values = {Val("КОД_ЗОНЫ", 4, 9)};
  // A condition with a ClassId but without ClassChoise also passes its single value, 9, together
  // with class 4.
  EXPECT_EQ(ConditionLineText(one, describe), pad + "Зона:   rec9/4");
}

TEST(ReportQuery, ContainersAreTakenApart) {
  // The braces enclose the SQL and the semicolon-separated widths follow. Without braces the whole
  // text is the SQL and there are no widths; both "x" and 300 read as width 0.
  const ReportContainer a = ParseReportContainer("{SELECT 1}11;15;8;15;20;0;0");
  EXPECT_EQ(a.Sql, "SELECT 1");
  EXPECT_EQ(a.Widths, (std::vector<int>{11, 15, 8, 15, 20, 0, 0}));
  const ReportContainer b = ParseReportContainer("SELECT 2");
  EXPECT_EQ(b.Sql, "SELECT 2");
  EXPECT_TRUE(b.Widths.empty());
  const ReportContainer c = ParseReportContainer("{SELECT 3}7;x;300");
  EXPECT_EQ(c.Widths, (std::vector<int>{7, 0, 0}));
}

TEST(ReportQuery, PeriodValueLiterals) {
  EXPECT_EQ(PeriodValueLiteral("05.06.2024 00:00:00"), "#6/5/2024 0:0:0#");
  // A text that is not a date gives an empty literal.
  EXPECT_EQ(PeriodValueLiteral("kein Datum"), "");
}

}  // namespace
}  // namespace vx::journals
