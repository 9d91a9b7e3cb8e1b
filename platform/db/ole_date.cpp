/*
 * Converts between OLE dates, calendar parts and date text. Every conversion passes through whole
 * seconds counted from OLE day 0. DaysFromCivil and CivilFromDays map calendar dates to a plain
 * day count and back, and kOleEpochDays moves that count onto the OLE origin. SecondsToOle and
 * OleToSeconds turn the seconds into the OLE form, where a negative value's fraction counts
 * forward. ParseDate reads text through DateReader in either month-day or day-month order, and the
 * two public parse functions only choose that order.
 */
#include "platform/db/ole_date.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace vx::db {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Rounds toward negative infinity: FloorDiv(-1, 86400) is -1, while -1 / 86400 is 0. This puts a
// second before day 0 on the day before it.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  // The year is counted from March, so a leap day falls at the end of the counted year. January
  // and February belong to the year before.
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = FloorDiv(y, 400);
  const std::int64_t yoe = y - era * 400;
  // Day of the year from March: m=3 gives 0, m=4 gives (153+2)/5 = 31, and m=1 (index 10) gives
  // (1530+2)/5 = 306.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil. mp is the month counted from March (0..11). mp 10 and 11 are
// January and February, which also move to the next year.
void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const std::int64_t era = FloorDiv(z, 146097);
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

// OLE day 0 on the same day line; subtracting it turns a day count into OLE days. It is computed
// once at static initialization.
const std::int64_t kOleEpochDays = DaysFromCivil(1899, 12, 30);

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1..12, since it indexes kDays directly.
int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// A small reader over the text of a date.
class DateReader {
 public:
  // Keeps a view only: the text must outlive the reader.
  explicit DateReader(std::string_view s) : s_(s) {}

  void SkipSpaces() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
  }
  bool AtEnd() const { return i_ >= s_.size(); }
  char Peek() const { return AtEnd() ? '\0' : s_[i_]; }
  void Advance() { ++i_; }
  // Reads 1 to 4 digits; `digits` receives how many there were.
  bool Number(int& value, int& digits) {
    value = 0;
    digits = 0;
    while (!AtEnd() && s_[i_] >= '0' && s_[i_] <= '9') {
      // A fifth digit fails the read. This caps the value at 9999, so value cannot overflow.
      if (++digits > 4) return false;
      value = value * 10 + (s_[i_] - '0');
      ++i_;
    }
    return digits > 0;
  }
  // Reads "AM", "PM", "A" or "P" (any case) as a whole word; 1 = AM, 2 = PM.
  int Meridiem() {
    const auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
    if (AtEnd()) return 0;
    const char c = lower(s_[i_]);
    if (c != 'a' && c != 'p') return 0;
    std::size_t j = i_ + 1;
    if (j < s_.size() && lower(s_[j]) == 'm') ++j;
    // The letters must end at a space, a tab or the end of the text, so "Apr" or "AMx" is not read
    // as a meridiem, and the position stays where it was.
    if (j < s_.size() && s_[j] != ' ' && s_[j] != '\t') return 0;
    i_ = j;
    return c == 'a' ? 1 : 2;
  }

 private:
  std::string_view s_;
  std::size_t i_ = 0;
};

enum class Order { MonthDayYear, DayMonthYear };

// Reads "h:n[:s][ AM|PM]" after its first number has been read as `hour`.
bool ReadTime(DateReader& r, int hour, int& seconds) {
  int minute = 0, second = 0, digits = 0;
  if (r.Peek() != ':') return false;
  r.Advance();
  // The minute may be one or two digits: "9:5" reads as minute 5.
  if (!r.Number(minute, digits) || digits > 2) return false;
  if (r.Peek() == ':') {
    r.Advance();
    if (!r.Number(second, digits) || digits > 2) return false;
  }
  r.SkipSpaces();
  const int meridiem = r.Meridiem();
  if (meridiem != 0) {
    // With AM or PM the hour must be 0..12: 12 AM gives 0, 12 PM stays 12, and 3 PM gives 15.
    if (hour < 0 || hour > 12) return false;
    hour %= 12;
    if (meridiem == 2) hour += 12;
  }
  // Without a meridiem the hour is taken on a 24-hour clock.
  if (hour > 23 || minute > 59 || second > 59) return false;
  seconds = hour * 3600 + minute * 60 + second;
  return true;
}

std::optional<double> ParseDate(std::string_view text, Order order) {
  DateReader r(text);
  r.SkipSpaces();
  int first = 0, firstDigits = 0;
  if (!r.Number(first, firstDigits)) return std::nullopt;
  if (r.Peek() == ':') {  // a time alone: a fraction of day 0
    int seconds = 0;
    if (firstDigits > 2 || !ReadTime(r, first, seconds)) return std::nullopt;
    r.SkipSpaces();
    if (!r.AtEnd()) return std::nullopt;
    // A time alone is a fraction of day 0: "12:00" gives 0.5.
    return SecondsToOle(seconds);
  }
  const char sep = r.Peek();
  if (sep != '/' && sep != '-' && sep != '.') return std::nullopt;
  r.Advance();
  int second = 0, secondDigits = 0, third = 0, thirdDigits = 0;
  // Both separators must be the same character, so "1/2-2020" is refused.
  if (!r.Number(second, secondDigits) || r.Peek() != sep) return std::nullopt;
  r.Advance();
  if (!r.Number(third, thirdDigits)) return std::nullopt;

  int year = 0, month = 0, day = 0, yearDigits = 0;
  // A first number of three or four digits is the year, so year-month-day is read whatever the
  // order.
  if (firstDigits > 2) {  // yyyy-mm-dd in either order
    year = first, yearDigits = firstDigits, month = second, day = third;
    if (secondDigits > 2 || thirdDigits > 2) return std::nullopt;
  } else {
    if (secondDigits > 2) return std::nullopt;
    year = third, yearDigits = thirdDigits;
    month = order == Order::MonthDayYear ? first : second;
    day = order == Order::MonthDayYear ? second : first;
  }
  // Two-digit years 0..29 go to the 2000s and 30..99 to the 1900s: 29 gives 2029, 30 gives 1930. A
  // padded three-digit "012" stays 12 and is refused below.
  if (yearDigits <= 2) year += year < 30 ? 2000 : 1900;
  if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
    return std::nullopt;
  }
  int seconds = 0;
  // An optional 'T' may stand between the date and the time; once it is given, a time must follow.
  const bool isoT = r.Peek() == 'T' || r.Peek() == 't';
  if (isoT) r.Advance();
  r.SkipSpaces();
  if (!r.AtEnd()) {
    int hour = 0, hourDigits = 0;
    if (!r.Number(hour, hourDigits) || hourDigits > 2 || !ReadTime(r, hour, seconds)) {
      return std::nullopt;
    }
    r.SkipSpaces();
    if (!r.AtEnd()) return std::nullopt;
  } else if (isoT) {
    return std::nullopt;
  }
  const std::int64_t days = DaysFromCivil(year, month, day) - kOleEpochDays;
  return SecondsToOle(days * kSecondsPerDay + seconds);
}

}  // namespace

// trunc and fabs keep the OLE rule for negative values. For -1.25, whole is -1 and the fraction
// 0.25, giving -86400 + 21600 = -64800 seconds, which is 6:00 on day -1. Rounding can carry a
// fraction into the next day: 0.999999 gives 86400 seconds, which is midnight of day 1.
std::int64_t OleToSeconds(double ole) {
  if (std::isnan(ole)) return 0;
  // A data file can hold any number in a date column: far beyond the
  // engine's range the line is held at its bound instead of overflowing.
  ole = std::clamp(ole, -kOleDaysBound, kOleDaysBound);
  const double whole = std::trunc(ole);
  const std::int64_t secondsOfDay = std::llround(std::fabs(ole - whole) * kSecondsPerDay);
  return static_cast<std::int64_t>(whole) * kSecondsPerDay + secondsOfDay;
}

// The days are floored, so the remainder is 0..86399. Negative days subtract the fraction to
// return to the OLE form. For -64800 the days are -1 and the remainder is 21600, giving -1.25.
double SecondsToOle(std::int64_t seconds) {
  const std::int64_t days = FloorDiv(seconds, kSecondsPerDay);
  const double fraction = static_cast<double>(seconds - days * kSecondsPerDay) / static_cast<double>(kSecondsPerDay);
  return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}

double ToOleDate(const DateParts& p) {
  // The month is normalised through a month index: year 2000 month 13 gives 24012, which is 2001
  // month 1. Day and time are then added as counts, so any excess carries over.
  const std::int64_t monthIndex = static_cast<std::int64_t>(p.year) * 12 + (p.month - 1);
  const std::int64_t year = FloorDiv(monthIndex, 12);
  const int month = static_cast<int>(monthIndex - year * 12) + 1;
  const std::int64_t days = DaysFromCivil(year, month, 1) + (p.day - 1) - kOleEpochDays;
  const std::int64_t seconds =
      static_cast<std::int64_t>(p.hour) * 3600 + static_cast<std::int64_t>(p.minute) * 60 + p.second;
  return SecondsToOle(days * kSecondsPerDay + seconds);
}

DateParts FromOleDate(double ole) {
  const std::int64_t seconds = OleToSeconds(ole);
  // Floored days keep the time of day non-negative even before day 0.
  const std::int64_t days = FloorDiv(seconds, kSecondsPerDay);
  std::int64_t rest = seconds - days * kSecondsPerDay;
  DateParts p;
  CivilFromDays(days + kOleEpochDays, p.year, p.month, p.day);
  p.hour = static_cast<int>(rest / 3600);
  rest %= 3600;
  p.minute = static_cast<int>(rest / 60);
  p.second = static_cast<int>(rest % 60);
  return p;
}

int OleWeekday(double ole) {
  // Day 0 (1899-12-30) was a Saturday.
  const std::int64_t days = FloorDiv(OleToSeconds(ole), kSecondsPerDay);
  // days % 7 lies in -6..6, and adding 13 keeps it positive. Day 0 gives 13 % 7 = 6, so 7
  // (Saturday); day 1 gives 1 (Sunday); day -1 gives 6 (Friday).
  return static_cast<int>(((days % 7) + 13) % 7) + 1;
}

std::optional<double> ParseDateLiteral(std::string_view text) { return ParseDate(text, Order::MonthDayYear); }

std::optional<double> ParseDateText(std::string_view text) { return ParseDate(text, Order::DayMonthYear); }

// tm_year counts from 1900 and tm_mon from 0, hence the offsets. localtime_r fills a local struct
// rather than shared storage.
double OleNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return ToOleDate(
      DateParts{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec});
}

// Truncation drops the time of day, leaving today's midnight for current dates.
double OleToday() { return std::trunc(OleNow()); }

}  // namespace vx::db
