#pragma once
// Dates are held as OLE Automation dates: days since 1899-12-30 as a double,
// the time of day in the fraction. Negative values (before 1899-12-30) keep
// the OLE rule that the fraction counts forward from the whole day.
#include <cstdint>
#include <optional>
#include <string_view>

namespace vx::db {

struct DateParts {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0;
};

// The range of dates the engine accepts: 1 January 100 to 31 December 9999.
inline constexpr double kMinOleDate = -657434.0;
inline constexpr double kMaxOleDate = 2958465.99999;

// Out-of-range fields are carried over: month 13 is January of the next
// year, day 0 the last day of the previous month, second 60 the next minute.
double ToOleDate(const DateParts& p);
DateParts FromOleDate(double ole);  // seconds rounded to the nearest whole second
// Weekday of an OLE date, 1 = Sunday ... 7 = Saturday (VB's default).
int OleWeekday(double ole);
// An OLE date as whole seconds on a straight time line (0 = 1899-12-30 0:00,
// negative before it), rounded to the nearest second, and back. Date
// arithmetic is done on this line, since OLE values below zero are not.
// Numbers beyond kOleDaysBound days either way (and infinities) count as
// that bound, NaN as 0: every double gives a defined time, far out of range.
inline constexpr double kOleDaysBound = 1e9;
std::int64_t OleToSeconds(double ole);
double SecondsToOle(std::int64_t seconds);
// Reads the text of a date literal without its '#' marks, in the US order
// Jet uses for literals: "m/d/yyyy", "m/d/yyyy h:n:s", "m/d/yyyy h:n",
// also "yyyy-mm-dd[ h:n:s]". Returns nothing for a text that is not a date.
std::optional<double> ParseDateLiteral(std::string_view text);
// Reads a date typed or stored as text in the program's (Russian) order:
// "dd.mm.yyyy", "dd.mm.yyyy h:mm[:ss]", "yyyy-mm-dd[ h:mm[:ss]]" or a time
// "h:mm[:ss]" alone; '/' and '-' are accepted as date separators too. Two-
// digit years as VB reads them. Returns nothing for a text that is not a date.
std::optional<double> ParseDateText(std::string_view text);
// The current local date and time, and today's date at midnight.
double OleNow();
double OleToday();

}  // namespace vx::db
