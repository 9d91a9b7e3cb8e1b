/*
 * Tests conversion between calendar parts and OLE day numbers, where day 0 is 1899-12-30 and the
 * fraction after the day is the time of day. Each case goes through ToOleDate and then back
 * through FromOleDate, and results are compared as formatted text. Further cases cover
 * out-of-range fields that carry over, rounding to the second, the whole-seconds line used for
 * negative days, clamping of huge or NaN inputs, weekdays, parsing of literal and day-first text,
 * and the clock.
 */
#include "platform/db/ole_date.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

namespace vx::db {
namespace {

// Formats all six fields as fixed-width text, so one string comparison checks the whole date and a
// failure prints a readable date.
std::string Show(const DateParts& p) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute, p.second);
  return buf;
}

// One second as a fraction of a day, so 86399 * kSecond is 23:59:59.
constexpr double kSecond = 1.0 / 86400;

// For negative values the integer part is the day and the fraction still adds time forward, so
// -1.25 is 1899-12-29 plus 6 hours, not 1899-12-28 18:00.
TEST(OleDate, KnownDatesAndTheNegativeRule) {
  struct Case {
    DateParts parts;
    double ole;
  };
  const Case cases[] = {
      {{1899, 12, 30, 0, 0, 0}, 0.0},
      {{1899, 12, 30, 6, 0, 0}, 0.25},
      {{1900, 1, 1, 0, 0, 0}, 2.0},
      {{2015, 1, 1, 0, 0, 0}, 42005.0},
      {{2015, 1, 1, 18, 0, 0}, 42005.75},
      {{2011, 3, 5, 12, 0, 0}, 40607.5},
      {{2000, 2, 29, 0, 0, 0}, 36585.0},
      // Before 1899-12-30 the fraction still counts forward from the day.
      {{1899, 12, 29, 6, 0, 0}, -1.25},
      {{1899, 12, 28, 18, 0, 0}, -2.75},
      {{100, 1, 1, 0, 0, 0}, -657434.0},
      {{9999, 12, 31, 23, 59, 59}, 2958465.0 + 86399 * kSecond},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.parts));
    EXPECT_NEAR(ToOleDate(c.parts), c.ole, 1e-9);
    EXPECT_EQ(Show(FromOleDate(c.ole)), Show(c.parts));
  }
}

TEST(OleDate, RoundTripsEverySampledDateOfTheRange) {
  int checked = 0;
  for (int year = 100; year <= 9999; year += 7) {
    for (int month = 1; month <= 12; month += 5) {
      for (int day : {1, 15, 28}) {
        // The time fields are derived from the date so they vary but stay in range; for 100-01-01
        // they give 05:41:53.
        const DateParts p{year, month, day, (year + day) % 24, (year * 7 + month) % 60, (year + month * 13) % 60};
        ASSERT_EQ(Show(FromOleDate(ToOleDate(p))), Show(p));
        ++checked;
      }
    }
  }
  // Years 100 to 9999 in steps of 7 give 1415 years, times 3 months and 3 days, so 12735 dates are
  // checked.
  EXPECT_GT(checked, 10000);
}

// ToOleDate accepts fields outside their ranges and carries them: day 0 is the last day of the
// month before, month 0 is December of the year before, and hour -1 is 23:00 on the day before.
TEST(OleDate, FieldsOutOfRangeCarryOver) {
  EXPECT_EQ(Show(FromOleDate(ToOleDate({2014, 13, 1}))), "2015-01-01 00:00:00");
  EXPECT_EQ(Show(FromOleDate(ToOleDate({2015, 3, 0}))), "2015-02-28 00:00:00");
  EXPECT_EQ(Show(FromOleDate(ToOleDate({2015, 0, 1}))), "2014-12-01 00:00:00");
  EXPECT_EQ(Show(FromOleDate(ToOleDate({2015, 1, 1, 23, 59, 60}))), "2015-01-02 00:00:00");
  EXPECT_EQ(Show(FromOleDate(ToOleDate({2015, 1, 1, -1, 0, 0}))), "2014-12-31 23:00:00");
}

// Values within half a second of the next second round up, even across midnight: -1.9999999 is day
// -1 plus almost a full day, so it becomes 1899-12-30 00:00:00.
TEST(OleDate, FromOleDateRoundsToTheNearestSecond) {
  EXPECT_EQ(Show(FromOleDate(42005.5 + 0.4 * kSecond)), "2015-01-01 12:00:00");
  EXPECT_EQ(Show(FromOleDate(42005.5 + 0.6 * kSecond)), "2015-01-01 12:00:01");
  EXPECT_EQ(Show(FromOleDate(42005.9999999)), "2015-01-02 00:00:00");
  EXPECT_EQ(Show(FromOleDate(-1.9999999)), "1899-12-30 00:00:00");
}

TEST(OleDate, SecondsLineIsStraightAcrossZero) {
  // 0.25 is a quarter of 86400 seconds, which is 21600.
  EXPECT_EQ(OleToSeconds(0.25), 21600);
  EXPECT_EQ(OleToSeconds(-1.25), -86400 + 21600);
  EXPECT_EQ(OleToSeconds(-0.25), 21600);  // day 0 either way
  for (const long long s : {-200000LL, -86401LL, -86400LL, -1LL, 0LL, 1LL, 86399LL, 86400LL, 3629000000LL}) {
    EXPECT_EQ(OleToSeconds(SecondsToOle(s)), s) << s;
  }
  // 3600 seconds before the epoch is 23:00 on day -1, so its OLE value is the day -1 minus the
  // 23/24 of the day that runs forward.
  EXPECT_DOUBLE_EQ(SecondsToOle(-3600), -1.0 - 23.0 / 24);
}

// A date column of a data file can hold any double (1e300, an infinity):
// the conversions stay defined (no overflow of the whole-seconds line) and
// hold such numbers at the bound of the line.
TEST(OleDate, NumbersFarOutOfRangeAreHeldAtTheBound) {
  // The bound is taken from the conversions themselves, so the loop only checks that larger inputs
  // land on the same values.
  const std::int64_t bound = OleToSeconds(kOleDaysBound);
  const std::string atBound = Show(FromOleDate(kOleDaysBound));
  const std::string atNegativeBound = Show(FromOleDate(-kOleDaysBound));
  for (const double d : {1e300, 1e15, HUGE_VAL}) {
    EXPECT_EQ(OleToSeconds(d), bound) << d;
    EXPECT_EQ(Show(FromOleDate(d)), atBound) << d;
    EXPECT_EQ(OleToSeconds(-d), -bound) << d;
    EXPECT_EQ(Show(FromOleDate(-d)), atNegativeBound) << d;
    EXPECT_EQ(OleWeekday(d), OleWeekday(kOleDaysBound)) << d;
  }
  // NaN has no bound to be held at and comes out as day 0.
  EXPECT_EQ(Show(FromOleDate(std::nan(""))), "1899-12-30 00:00:00");
  EXPECT_EQ(Show(FromOleDate(kMaxOleDate)), "9999-12-31 23:59:59");  // the range itself is untouched
}

TEST(OleDate, WeekdayCountsFromSunday) {
  EXPECT_EQ(OleWeekday(0), 7);         // 1899-12-30, a Saturday
  EXPECT_EQ(OleWeekday(1), 1);         // Sunday
  EXPECT_EQ(OleWeekday(-1.5), 6);      // Friday afternoon
  EXPECT_EQ(OleWeekday(42005.99), 5);  // 2015-01-01, a Thursday
  EXPECT_EQ(OleWeekday(40607), 7);     // 2011-03-05, a Saturday
}

struct ParseCase {
  const char* text;
  std::optional<double> ole;
};

// Compares presence first and stops the case on a mismatch, so the value is only dereferenced when
// both sides have one.
void ExpectParses(std::optional<double> (*parse)(std::string_view), const ParseCase& c) {
  SCOPED_TRACE(c.text);
  const std::optional<double> got = parse(c.text);
  ASSERT_EQ(got.has_value(), c.ole.has_value());
  if (got) {
    EXPECT_NEAR(*got, *c.ole, 1e-9);
  }
}

// Literals put the month first; a time alone gives a value on day 0, and calendar dates that do
// not exist are refused here rather than carried over as ToOleDate does.
TEST(OleDate, ParsesJetLiteralsInUsOrder) {
  const ParseCase cases[] = {
      {"1/1/2015 0:0:0", 42005.0},
      {"1/31/2015 23:59:59", 42035.0 + 86399 * kSecond},
      {"6/5/2024 0:0:0", 45448.0},
      {"6/5/2024", 45448.0},
      {" 6/5/2024 ", 45448.0},
      {"1/1/2015 18:30", 42005.0 + (18 * 3600 + 30 * 60) * kSecond},
      {"1/1/2015 6:30 PM", 42005.0 + (18 * 3600 + 30 * 60) * kSecond},
      {"1/1/2015 12:00:00 AM", 42005.0},
      {"1/1/2015 12:00 pm", 42005.5},
      {"1/1/15", 42005.0},  // 00-29: 2000s
      {"1/1/99", 36161.0},  // 30-99: 1900s
      {"1-1-2015", 42005.0},
      {"2015-01-02", 42006.0},
      {"2015-01-02 06:00:00", 42006.25},
      {"2015-01-02T06:00", 42006.25},
      {"18:00:00", 0.75},
      {"6:00", 0.25},
      {"2/29/2024", 45351.0},
      {"2/30/2015", std::nullopt},
      {"2/29/2015", std::nullopt},
      {"13/1/2015", std::nullopt},
      {"1/1/2015 24:00:00", std::nullopt},
      {"1/1/2015 10:60", std::nullopt},
      {"1/1/2015 13:00 PM", std::nullopt},
      {"1/1/2015 junk", std::nullopt},
      {"1/1", std::nullopt},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"1/1/12345", std::nullopt},
  };
  for (const ParseCase& c : cases) ExpectParses(ParseDateLiteral, c);
}

// Text in this form puts the day first, even with slashes, while the ISO year-month-day form is
// read the same as in literals.
TEST(OleDate, ParsesTextInTheProgramsDayMonthOrder) {
  const ParseCase cases[] = {
      {"05.03.2011", 40607.0},        {"5.3.2011 12:00:00", 40607.5},
      {"05/03/2011", 40607.0},        {"31.01.2015 23:59:59", 42035.0 + 86399 * kSecond},
      {"2015-01-02", 42006.0},        {"12:00", 0.5},
      {"31.02.2015", std::nullopt},   {"01.13.2015", std::nullopt},
      {"05.03.2011 x", std::nullopt},
  };
  for (const ParseCase& c : cases) ExpectParses(ParseDateText, c);
}

// Today is read between two readings of now, so a change of date between the calls still matches
// one of them.
TEST(OleDate, NowIsTodayPlusTheTime) {
  const double before = OleNow();
  const double today = OleToday();
  const double after = OleNow();
  EXPECT_EQ(today, std::trunc(today));
  EXPECT_TRUE(today == std::trunc(before) || today == std::trunc(after));
  EXPECT_LE(before, after);
  EXPECT_GT(today, 42005.0);  // later than 2015
}

}  // namespace
}  // namespace vx::db
