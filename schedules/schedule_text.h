#pragma once
// The small conversions of the schedule editors: the typing mask of the time
// fields, minutes to and from "hh:mm", the clamp of an edited interval with
// the limits it gives the up-downs, the names of weekdays, actions and
// months, the text of a schedule date, and a date to and from its day
// number in a 366-day year (the holiday reference book keeps such numbers).
//
// Times are minutes from midnight, edited in steps of ten: a start lies in
// 0..1420 (00:00..23:40), an end between the start and 1430 (23:50).
#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>

namespace vx::schedules {

// Turns what the user has typed into a time field into the field's own
// form: hours, a colon, the tens digit of the minutes and 0 ("7-3" gives
// "07:30", "12" gives "12:", "12:35" gives "12:30"). Never fails: whatever
// cannot be read gives "00:00". Hours typed with a colon are not limited.
QString MaskTimeText(const QString& typed);

// The number before the first ':' times 60 plus the number of the (up to)
// two characters after it; nothing when the text cannot be read so ("07:  ",
// a text without a colon).
std::optional<int> TimeTextToMinutes(const QString& text);

// "hh:mm", each part at least two digits; exactly 1440 gives "23:55".
QString MinutesToTimeText(int minutes);

inline constexpr int kLatestStart = 1420;
inline constexpr int kLatestEnd = 1430;
inline constexpr int kUpDownMaximum = 1430;

// The interval as the fields and up-downs show it after ClampInterval.
struct IntervalEditState {
  int startMinutes = 0;
  int endMinutes = 0;
  QString startText;
  QString endText;
  int startMinimum = 0;
  int startMaximum = kUpDownMaximum;
  int endMinimum = 0;
  int endMaximum = kUpDownMaximum;
};

// Start into 0..1420, then end to at most 1430 and at least the start.
IntervalEditState ClampInterval(int startMinutes, int endMinutes);

// "Понедельник" .. "Воскресенье" for 1..7; empty otherwise.
QString DayOfWeekTitle(int day);
// The action of an interval, by the top two bits of its first byte:
// "Любое" 0, "Постановка" 1, "Снятие" 2, "Доступ" 3.
QString ScheduleActionName(std::uint8_t firstByte);
int ScheduleActionCode(std::uint8_t firstByte);
// "каждого месяца" for 0, the month's name for 1..12 (genitive: "Марта"),
// empty otherwise.
QString MonthTitle(int month, bool genitive);
// A schedule date as the lists show it: "15 Января 2016", "8 Март",
// "15 каждого месяца", "Марта 2016"; empty for three zero bytes.
QString ScheduleDateText(int year, int month, int day);

// The day of a 366-day year: the month lengths of a leap year before the
// date's month plus its day (1 March is 61 in every year).
int DateToDayNumber(const QDate& date);
// The date of a day number in the given year (by default this year); in a
// year of 365 days 60 is 28 February and 61 is 1 March.
QDate DayNumberToDate(int dayNumber, int year);
QDate DayNumberToDate(int dayNumber);

}  // namespace vx::schedules
