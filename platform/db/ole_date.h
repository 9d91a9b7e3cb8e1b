#pragma once
// Dates are held as OLE Automation dates: days since 1899-12-30 as a double,
// the time of day in the fraction. Negative values (before 1899-12-30) keep
// the OLE rule that the fraction counts forward from the whole day.
#include <optional>
#include <string_view>

namespace vx::db {

struct DateParts {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0;
};

double ToOleDate(const DateParts& p);
DateParts FromOleDate(double ole);  // seconds rounded to the nearest whole second
// Weekday of an OLE date, 1 = Sunday ... 7 = Saturday (VB's default).
int OleWeekday(double ole);
// Reads the text of a date literal without its '#' marks, in the US order
// Jet uses for literals: "m/d/yyyy", "m/d/yyyy h:n:s", "m/d/yyyy h:n",
// also "yyyy-mm-dd[ h:n:s]". Returns nothing for a text that is not a date.
std::optional<double> ParseDateLiteral(std::string_view text);
// The current local date and time, and today's date at midnight.
double OleNow();
double OleToday();

}  // namespace vx::db
