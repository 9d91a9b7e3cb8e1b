// SQL script splitting, and value conversions.
#include <gtest/gtest.h>

#include <limits>

#include "platform/db/error.h"
#include "platform/db/ole_date.h"
#include "platform/db/script.h"
#include "platform/db/value.h"

namespace vx::db {
namespace {

// A semicolon ends a statement only outside quoted texts, square brackets and line comments; blank
// lines and the empty statements of ";;" yield nothing, so the script gives three statements, each
// without its closing semicolon or surrounding spaces.
TEST(SqlScript, SplitsAtSemicolonsOutsideTextsBracketsAndComments) {
  const char* script =
      "-- a comment; with a semicolon\n"
      "CREATE TABLE [Р-К;] (A Long);\n"
      "  -- another\n"
      "INSERT INTO T VALUES ('a;b', \"c;d\", 'it''s; fine');\n"
      "\n;;\n"
      "UPDATE T SET A = 1 -- not a comment inside a statement line? it is text here\n";
  auto parts = SplitSqlScript(script);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0], "CREATE TABLE [Р-К;] (A Long)");
  EXPECT_EQ(parts[1], "INSERT INTO T VALUES ('a;b', \"c;d\", 'it''s; fine')");
  // The last statement has no closing semicolon and still counts; only its start is checked, as
  // the trailing "--" text on its line is left as the splitter keeps it.
  EXPECT_EQ(parts[2].rfind("UPDATE T SET A = 1", 0), 0u);
  // Each statement knows the line it begins on, for error reports.
  auto lines = SplitSqlScriptLines(script);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].line, 2);
  EXPECT_EQ(lines[1].line, 4);
  EXPECT_EQ(lines[2].line, 7);
}

// 2.5 gives 2 and 3.5 gives 4 (half to even); "2,5" reads the comma as a decimal point and also
// rounds to 2; true is -1.
TEST(ValueConversion, WholeNumbersRoundHalfToEvenAndCheckTheirRange) {
  struct Case {
    Value v;
    long long expected;
  } cases[] = {
      {Value(2.5), 2},   {Value(3.5), 4},   {Value(-2.5), -2}, {Value(1.4999), 1}, {Value("12"), 12},
      {Value(" 7 "), 7}, {Value("2,5"), 2}, {Value(true), -1}, {Value(false), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v.ToText());
    EXPECT_EQ(c.v.ToLong(), c.expected);
  }
  // Turns the DbError that ToLong throws into its number, and returns 0 when nothing is thrown, so
  // a missing throw shows as a wrong number.
  auto number = [](const Value& v) {
    try {
      v.ToLong();
    } catch (const DbError& e) {
      return e.Number();
    }
    return 0;
  };
  // 3000000000 lies above 2147483647, so the range checked is that of a 32-bit whole number,
  // though the result type is long long.
  EXPECT_EQ(number(Value(3000000000.0)), err::Overflow);
  EXPECT_EQ(number(Value("abc")), err::TypeMismatch);
  EXPECT_EQ(number(Value()), err::InvalidUseOfNull);
  EXPECT_EQ(number(Value(Bytes{1})), err::TypeMismatch);
}

// A null value shows as empty text yet equals neither "" nor 0; a date shows its time only when
// the serial has a fraction, as 40607.5 is noon.
TEST(ValueConversion, TextOfEachKind) {
  EXPECT_EQ(Value().ToText(), "");
  EXPECT_EQ(Value(42).ToText(), "42");
  EXPECT_EQ(Value(2.5).ToText(), "2.5");
  EXPECT_EQ(Value(3.0).ToText(), "3");
  EXPECT_EQ(Value(0.1 + 0.2).ToText(), "0.3");
  EXPECT_EQ(Value::Date(40607.0).ToText(), "05.03.2011");
  EXPECT_EQ(Value::Date(40607.5).ToText(), "05.03.2011 12:00:00");
  EXPECT_NE(Value(""), Value());
  EXPECT_NE(Value(0), Value());
  EXPECT_NE(Value(0), Value(""));
}

TEST(ValueConversion, ADateOutsideTheEnginesRangeIsAnOverflowAsText) {
  EXPECT_EQ(Value::Date(kMinOleDate).ToText(), "01.01.100");
  EXPECT_EQ(Value::Date(2958465.0).ToText(), "31.12.9999");
  // Every serial here, infinity and NaN included, must throw DbError with Overflow from ToText;
  // reaching ADD_FAILURE means it was shown as text.
  for (double ole : {1e300, -1e300, kMaxOleDate + 1, kMinOleDate - 1, 9.3e18, std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(ole);
    try {
      const std::string text = Value::Date(ole).ToText();
      ADD_FAILURE() << "shown as " << text;
    } catch (const DbError& e) {
      EXPECT_EQ(e.Number(), err::Overflow);
    }
  }
}

}  // namespace
}  // namespace vx::db
