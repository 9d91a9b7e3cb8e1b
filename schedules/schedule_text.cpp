/*
 * Converts what a time field shows to and from minutes after midnight, and builds the names and
 * date texts that the schedule lists show. MaskTimeText rewrites its text in fixed steps, and the
 * local Number parser reads each hour and minute part. TimeTextToMinutes and MinutesToTimeText
 * convert between "hh:mm" and minutes. ClampInterval turns a start and an end into the texts and
 * up-down limits of a pair of fields. The date helpers map a date onto a 366-day numbering and
 * back within a given year.
 */
#include "schedules/schedule_text.h"

#include <cmath>
#include <optional>

namespace vx::schedules {

namespace {

bool IsAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// A text that reads as a decimal number (blanks around it allowed: an
// optional sign, digits with at most one point), rounded to a whole number
// as an Integer conversion rounds (halves to even); nothing for anything
// else, and for a number an Integer cannot hold.
std::optional<int> Number(const QString& text) {
  const QString t = text.trimmed();
  int i = 0;
  if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) ++i;
  int digits = 0, points = 0;
  for (; i < t.size(); ++i) {
    if (IsAsciiDigit(t[i])) {
      ++digits;
    } else if (t[i] == QLatin1Char('.') && points == 0) {
      ++points;
    } else {
      return std::nullopt;
    }
  }
  // A lone sign or point such as "+" or "." has no digit and is refused.
  if (digits == 0) return std::nullopt;
  bool ok = false;
  const double value = t.toDouble(&ok);
  if (!ok) return std::nullopt;
  const double whole = std::nearbyint(value);
  // nearbyint in the default rounding mode rounds halves to even, so "2.5" gives 2 and "3.5" gives
  // 4.
  if (whole < -32768 || whole > 32767) return std::nullopt;
  return static_cast<int>(whole);
}

// A number as at least two digits ("07", "-05", "123").
QString TwoDigits(int n) {
  const QString digits = QString::number(n < 0 ? -n : n).rightJustified(2, QLatin1Char('0'));
  return n < 0 ? QLatin1Char('-') + digits : digits;
}

// Only a one-character text gets a leading zero, so 5 gives "05" and 123 stays "123".
QString Padded(int n) {
  const QString text = QString::number(n);
  return text.size() == 1 ? QLatin1Char('0') + text : text;
}

const QString kFailed = QStringLiteral("00:00");

}  // namespace

QString MaskTimeText(const QString& typed) {
  QString t = typed;
  int h = 0;
  // 1. A last character that is no digit, colon or blank goes (an empty
  //    text has none to take away).
  if (t.isEmpty()) return kFailed;
  const QChar last = t.back();
  // Removes only one character, the last: "7a" becomes "7", but "a7" goes on and fails in a later
  // step.
  if (last != QLatin1Char(':') && last != QLatin1Char(' ') && !IsAsciiDigit(last)) t.chop(1);

  const qsizetype colon = t.indexOf(QLatin1Char(':'));
  if (colon >= 0) {
    // 2. At most two characters of hours before the colon.
    if (colon > 2) return kFailed;
    const auto hours = Number(t.left(colon));
    if (!hours) return kFailed;
    h = *hours;
    // A colon after one digit gets its hour padded here, so "7:3" becomes "07:3" before the
    // minutes steps.
    t = TwoDigits(h) + QLatin1Char(':') + t.mid(colon + 1);
  } else {
    // 3. A blank, or failing that a "-", separates like a colon.
    qsizetype separator = t.indexOf(QLatin1Char(' '));
    if (separator < 0) separator = t.indexOf(QLatin1Char('-'));
    if (separator >= 0) {
      const auto hours = Number(t.left(separator));
      if (!hours) return kFailed;
      h = *hours;
      t = TwoDigits(h) + QLatin1Char(':') + t.mid(separator + 1);
    }
    const QString bare = t.trimmed();
    if (bare.size() <= 2) {
      if (const auto hours = Number(bare)) {
        // Hours typed without a colon above 23 become 0: "25" gives "00:".
        h = *hours > 23 ? 0 : *hours;
        if (bare.size() == 2) t = TwoDigits(h) + QLatin1Char(':');
      }
    }
  }

  // 4. Minutes from the fourth character on: kept while below 60.
  if (t.trimmed().size() > 3) {
    const QString rest = t.mid(3);
    if (!Number(rest)) return kFailed;
    const auto minutes = Number(t.mid(3, 2).trimmed());
    // Minutes of 60 or more are dropped and the hours and colon stay: "12:75" gives "12:".
    t = TwoDigits(h) + QLatin1Char(':') + (minutes && *minutes < 60 ? rest : QString());
  }

  // 5. Only the tens digit of the minutes is kept.
  const qsizetype at = t.indexOf(QLatin1Char(':'));
  if (at >= 0 && !t.mid(at + 1).trimmed().isEmpty())
    t = t.left(2) + QLatin1Char(':') + t.mid(at + 1, 1).trimmed() + QLatin1Char('0');
  return t;
}

std::optional<int> TimeTextToMinutes(const QString& text) {
  const qsizetype colon = text.indexOf(QLatin1Char(':'));
  if (colon < 0) return std::nullopt;
  const auto hours = Number(text.left(colon));
  // Reads only the two characters after the colon, so "07:305" counts 30 minutes, giving 450.
  const auto minutes = Number(text.mid(colon + 1, 2));
  if (!hours || !minutes) return std::nullopt;
  return *hours * 60 + *minutes;
}

QString MinutesToTimeText(int minutes) {
  // The integer division and remainder turn 605 into "10:05"; 1440 alone gets the fixed "23:55".
  if (minutes == 1440) return QStringLiteral("23:55");
  return Padded(minutes / 60) + QLatin1Char(':') + Padded(minutes % 60);
}

IntervalEditState ClampInterval(int startMinutes, int endMinutes) {
  int start = startMinutes;
  int end = endMinutes;
  if (start < 0) start = 0;
  if (start > kLatestStart) start = kLatestStart;
  if (end > kLatestEnd) end = kLatestEnd;
  // The end is clamped after the start, so (1430, 1000) gives start 1420 and end 1420.
  if (end < start) end = start;
  IntervalEditState state;
  state.startMinutes = start;
  state.endMinutes = end;
  state.startText = MinutesToTimeText(start);
  state.endText = MinutesToTimeText(end);
  state.startMinimum = 0;
  state.startMaximum = kUpDownMaximum;
  // The end up-down cannot go below the clamped start, while both up-downs keep the same top limit
  // of 1430.
  state.endMinimum = start;
  state.endMaximum = kUpDownMaximum;
  return state;
}

QString DayOfWeekTitle(int day) {
  static const char* const kDays[] = {"Понедельник", "Вторник", "Среда",      "Четверг",
                                      "Пятница",     "Суббота", "Воскресенье"};
  return day >= 1 && day <= 7 ? QString::fromUtf8(kDays[day - 1]) : QString();
}

QString ScheduleActionName(std::uint8_t firstByte) {
  static const char* const kActions[] = {"Любое", "Постановка", "Снятие", "Доступ"};
  return QString::fromUtf8(kActions[ScheduleActionCode(firstByte)]);
}

// A uint8_t shifted right by six is always 0..3, the range of kActions: 200 gives 3, "Доступ".
int ScheduleActionCode(std::uint8_t firstByte) { return firstByte >> 6; }

QString MonthTitle(int month, bool genitive) {
  static const char* const kNominative[] = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                                            "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
  static const char* const kGenitive[] = {"Января", "Февраля", "Марта",    "Апреля",  "Мая",    "Июня",
                                          "Июля",   "Августа", "Сентября", "Октября", "Ноября", "Декабря"};
  if (month == 0) return QStringLiteral("каждого месяца");
  if (month < 1 || month > 12) return QString();
  return QString::fromUtf8((genitive ? kGenitive : kNominative)[month - 1]);
}

QString ScheduleDateText(int year, int month, int day) {
  if (year == 0 && month == 0 && day == 0) return QString();
  QString text;
  if (day != 0) text += QString::number(day) + QLatin1Char(' ');
  // The genitive is used only when a year follows, so a date without a year reads "8 Март".
  text += MonthTitle(month, year != 0);
  // The year byte counts from 2000: 16 gives " 2016" and 5 gives " 2005".
  if (year != 0) text += QStringLiteral(" 20") + TwoDigits(year);
  return text;
}

int DateToDayNumber(const QDate& date) {
  // February counts 29 days whatever the year, so every date after it keeps the same number.
  static const int kLengths[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int number = 0;
  for (int m = 1; m < date.month(); ++m) number += kLengths[m - 1];
  return number + date.day();
}

QDate DayNumberToDate(int dayNumber, int year) {
  const QDate first(year, 1, 1);
  if (dayNumber <= 59) return first.addDays(dayNumber - 1);
  // A 365-day year has no day 60 of its own, so shifting by one more maps 61 to 1 March and 60 to
  // 28 February.
  if (first.daysTo(QDate(year, 12, 31)) < 365) return first.addDays(dayNumber - 2);
  return first.addDays(dayNumber - 1);
}

// Uses the year of the system's current date.
QDate DayNumberToDate(int dayNumber) { return DayNumberToDate(dayNumber, QDate::currentDate().year()); }

}  // namespace vx::schedules
