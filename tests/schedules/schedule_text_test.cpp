// The time and name conversions of the schedule editors as tables of cases.
#include <gtest/gtest.h>

#include <QDate>
#include <QString>

#include "schedules/schedule_text.h"

namespace vx::schedules {
namespace {

// Converts a UTF-8 literal to QString, so the Cyrillic expectations below compare against the
// QString results of the functions under test.
QString Q(const char* text) { return QString::fromUtf8(text); }

// Each case pairs raw typed text with the expected masked text: "12" gains a colon, "25" falls
// back to "00:", a second minute digit is replaced by 0 ("12:35" gives "12:30"), an impossible
// minute ("12:65") drops back to "12:", and unreadable starts such as ":30" or " 5" give "00:00".
TEST(MaskTimeText, TurnsWhatIsTypedIntoTheFieldsForm) {
  struct Case {
    const char* typed;
    const char* masked;
  };
  const Case cases[] = {
      {"1", "1"},         {"12", "12:"},           {"25", "00:"},     {"7 ", "07:"},      {"7-", "7"},
      {"7-3", "07:30"},   {"1:", "01:"},           {"12:3", "12:30"}, {"12:35", "12:30"}, {"12:7", "12:70"},
      {"12:65", "12:"},   {"123:", "00:00"},       {":30", "00:00"},  {"", "00:00"},      {"12a", "12:"},
      {"5 30", "05:30"},  {"24:3", "24:30"},       {"7:  ", "07:  "}, {"07:30", "07:30"}, {"0", "0"},
      {"23", "23:"},      {"24", "00:"},           {"17:3", "17:30"}, {"17", "17:"},      {" 5", "00:00"},
      {"ab", "a"},        {"1234", "00:40"},       {"12:a", "12:"},   {"12:3x", "12:30"}, {"-5:", "00:00"},
      {"12:-5", "12:-0"}, {"99999999 1", "00:00"},
  };
  for (const Case& c : cases) {
    // One test runs every case, so the trace names the typed text of whichever case fails.
    SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
    EXPECT_EQ(MaskTimeText(Q(c.typed)), Q(c.masked));
  }
}

TEST(MaskTimeText, TakingTheLastCharacterAwayIsMaskedBack) {
  // "12:30" masks to itself, and chopping its last character leaves "12:3", which the mask fills
  // back to "12:30".
  QString t = MaskTimeText(QStringLiteral("12:30"));
  t.chop(1);
  EXPECT_EQ(t, QStringLiteral("12:3"));
  EXPECT_EQ(MaskTimeText(t), QStringLiteral("12:30"));
}

TEST(TimeTextToMinutes, ReadsHoursAndMinutesAndRefusesWhatItCannotRead) {
  struct Case {
    const char* text;
    // A negative value here means the result is expected to be an empty optional.
    int minutes;  // -1: cannot be read
  };
  const Case cases[] = {
      {"07:30", 450}, {"12:70", 790}, {"24:30", 1470}, {"00:00", 0}, {"23:55", 1435},
      {"07:  ", -1},  {"07", -1},     {"", -1},        {":30", -1},  {"07:3", 423},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto m = TimeTextToMinutes(Q(c.text));
    if (c.minutes < 0) {
      EXPECT_FALSE(m.has_value());
    } else {
      // ASSERT rather than EXPECT, so the next line never dereferences an empty optional.
      ASSERT_TRUE(m.has_value());
      EXPECT_EQ(*m, c.minutes);
    }
  }
}

TEST(MinutesToTimeText, PadsBothPartsAndShowsTheEndOfTheDayAs2355) {
  // 790 shows as "13:10", so the minutes are carried into the hours; only 1440 is shown as
  // "23:55", while 1500 still gives "25:00".
  const std::pair<int, const char*> cases[] = {{0, "00:00"},    {450, "07:30"},  {790, "13:10"}, {1430, "23:50"},
                                               {1440, "23:55"}, {1500, "25:00"}, {65, "01:05"},  {600, "10:00"}};
  for (const auto& [minutes, text] : cases) EXPECT_EQ(MinutesToTimeText(minutes), Q(text)) << minutes;
}

TEST(ClampInterval, KeepsTheStartInItsDayAndTheEndAfterIt) {
  struct Case {
    int start, end;
    int clampedStart, clampedEnd;
  };
  // A negative start is raised to 0, a start of 1425 or 1470 is lowered to 1420, an end past 1430
  // is lowered to 1430, and an end before the start is raised to it, e.g. (600, 300) gives (600,
  // 600).
  const Case cases[] = {{-5, 100, 0, 100},     {1425, 1435, 1420, 1430}, {600, 300, 600, 600}, {1430, 1430, 1420, 1430},
                        {1470, 0, 1420, 1420}, {0, 1470, 0, 1430},       {450, 450, 450, 450}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.end));
    const IntervalEditState s = ClampInterval(c.start, c.end);
    EXPECT_EQ(s.startMinutes, c.clampedStart);
    EXPECT_EQ(s.endMinutes, c.clampedEnd);
    EXPECT_EQ(s.startText, MinutesToTimeText(c.clampedStart));
    EXPECT_EQ(s.endText, MinutesToTimeText(c.clampedEnd));
    EXPECT_EQ(s.startMinimum, 0);
    EXPECT_EQ(s.startMaximum, 1430);
    // The end's minimum follows the clamped start, not the start as given.
    EXPECT_EQ(s.endMinimum, c.clampedStart);
    EXPECT_EQ(s.endMaximum, 1430);
  }
}

TEST(ScheduleNames, DaysActionsAndMonthsInBothForms) {
  // Indexes 0 and 8 lie outside 1 to 7 and are expected to give empty text.
  const char* days[] = {"", "Понедельник", "Вторник", "Среда", "Четверг", "Пятница", "Суббота", "Воскресенье", ""};
  for (int d = 0; d <= 8; ++d) EXPECT_EQ(DayOfWeekTitle(d), Q(days[d])) << d;
  struct Action {
    int byte;
    const char* name;
    int code;
  };
  // 0x3F gives the same name and code as 0x00, and 0xC0 the same as 0xFF, so these low bits are
  // expected not to change the action.
  for (const Action& a : {Action{0x00, "Любое", 0}, Action{0x47, "Постановка", 1}, Action{0x80, "Снятие", 2},
                          Action{0xFF, "Доступ", 3}, Action{0x3F, "Любое", 0}, Action{0xC0, "Доступ", 3}}) {
    EXPECT_EQ(ScheduleActionName(static_cast<std::uint8_t>(a.byte)), Q(a.name)) << a.byte;
    EXPECT_EQ(ScheduleActionCode(static_cast<std::uint8_t>(a.byte)), a.code) << a.byte;
  }
  struct Month {
    int month;
    const char* nominative;
    const char* genitive;
  };
  // Month 0 has one text for both forms; 13 and -1 give empty text.
  const Month months[] = {{0, "каждого месяца", "каждого месяца"},
                          {1, "Январь", "Января"},
                          {2, "Февраль", "Февраля"},
                          {3, "Март", "Марта"},
                          {4, "Апрель", "Апреля"},
                          {5, "Май", "Мая"},
                          {6, "Июнь", "Июня"},
                          {7, "Июль", "Июля"},
                          {8, "Август", "Августа"},
                          {9, "Сентябрь", "Сентября"},
                          {10, "Октябрь", "Октября"},
                          {11, "Ноябрь", "Ноября"},
                          {12, "Декабрь", "Декабря"},
                          {13, "", ""},
                          {-1, "", ""}};
  for (const Month& m : months) {
    EXPECT_EQ(MonthTitle(m.month, false), Q(m.nominative)) << m.month;
    EXPECT_EQ(MonthTitle(m.month, true), Q(m.genitive)) << m.month;
  }
}

TEST(ScheduleDateText, JoinsDayMonthAndYearAsTheListsShowThem) {
  struct Case {
    int year, month, day;
    const char* text;
  };
  // The year is two digits counted from 2000 (16 gives 2016, 5 gives 2005) and 0 leaves it out; a
  // day or month of 0 is left out too. Without a year the month is nominative ("8 Март"), with one
  // genitive ("8 Марта 2016").
  const Case cases[] = {{16, 1, 15, "15 Января 2016"},
                        {0, 0, 15, "15 каждого месяца"},
                        {16, 3, 0, "Марта 2016"},
                        {0, 3, 8, "8 Март"},
                        {0, 0, 0, ""},
                        {16, 3, 8, "8 Марта 2016"},
                        {5, 0, 0, "каждого месяца 2005"},
                        {99, 12, 31, "31 Декабря 2099"}};
  for (const Case& c : cases) EXPECT_EQ(ScheduleDateText(c.year, c.month, c.day), Q(c.text)) << c.text;
}

TEST(DayNumbers, CountALeapYearInEveryYear) {
  struct Case {
    int year, month, day, number;
  };
  // Day numbers count a 366-day year: March 1 is 61 and December 31 is 366 in both 2015 and 2016,
  // so February 29 always holds 60.
  const Case toNumber[] = {{2015, 1, 1, 1},  {2015, 2, 28, 59},   {2016, 2, 29, 60},  {2015, 3, 1, 61},
                           {2016, 3, 1, 61}, {2015, 12, 31, 366}, {2016, 12, 31, 366}};
  for (const Case& c : toNumber) EXPECT_EQ(DateToDayNumber(QDate(c.year, c.month, c.day)), c.number) << c.number;
  // In 2015, number 60 has no February 29 to map to and falls back to February 28.
  const Case toDate[] = {{2015, 2, 28, 59}, {2015, 2, 28, 60},   {2016, 2, 29, 60},   {2015, 3, 1, 61},
                         {2016, 3, 1, 61},  {2015, 12, 31, 366}, {2016, 12, 31, 366}, {2015, 1, 1, 1}};
  for (const Case& c : toDate)
    EXPECT_EQ(DayNumberToDate(c.number, c.year), QDate(c.year, c.month, c.day)) << c.year << " " << c.number;
  // Without a year argument the date falls in the current year.
  EXPECT_EQ(DayNumberToDate(61).year(), QDate::currentDate().year());
}

}  // namespace
}  // namespace vx::schedules
