// The calendar and the date functions. Dates are OLE Automation dates
// (days since 1899-12-30, the time as the fraction); every date a function
// reads is range-checked (Overflow outside years 100..9999). Weeks count
// from a first day of the week (1 = Sunday) and a rule for week 1, as VB's
// DatePart and Format do; the month and day names are Russian.
#include <string>

#include "platform/db/jet_internal.h"

namespace vx::db::jetfn {

namespace {

// The interval codes shared by DateAdd, DateDiff and DatePart. DateAdd treats DayOfYear and
// Weekday as Day, and DateDiff counts Weekday as whole seven-day spans.
enum class Interval { Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second };

// A Null interval raises InvalidUseOfNull. The callers read the interval before checking the date
// arguments, so a bad interval is an error even when a date is Null. Blanks around the code are
// trimmed and ASCII capitals folded, so "YYYY" and " ww " are accepted; any other text is
// kInvalidCall.
Interval IntervalArg(sqlite3_value* v) {
  if (IsNull(v)) Throw(err::InvalidUseOfNull);
  std::string s(TrimBlanks(RawText(v)));
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (s == "yyyy") return Interval::Year;
  if (s == "q") return Interval::Quarter;
  if (s == "m") return Interval::Month;
  if (s == "y") return Interval::DayOfYear;
  if (s == "d") return Interval::Day;
  if (s == "w") return Interval::Weekday;
  if (s == "ww") return Interval::Week;
  if (s == "h") return Interval::Hour;
  if (s == "n") return Interval::Minute;
  if (s == "s") return Interval::Second;
  Throw(kInvalidCall);
}

void FnNow(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_double(ctx, OleNow()); }

void FnDate(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_double(ctx, OleToday()); }

// FloorMod keeps the remainder in 0..kDaySeconds-1 even when the seconds count is negative, where
// % would give a negative value. This drops the date and keeps only the time of day.
void FnTime(sqlite3_context* ctx, int, sqlite3_value**) {
  sqlite3_result_double(ctx, SecondsToOle(FloorMod(OleToSeconds(OleNow()), kDaySeconds)));
}

// A Null argument gives Null; any other value DateOf cannot read raises. Multiplying the day
// number by kDaySeconds gives midnight of that day, so the time is dropped.
void FnDateValue(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  sqlite3_result_double(ctx, SecondsToOle(DayNumber(DateOf(argv[0])) * kDaySeconds));
}

// Only the time of day is kept, as a value within day 0.
void FnTimeValue(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  sqlite3_result_double(ctx, SecondsToOle(FloorMod(OleToSeconds(DateOf(argv[0])), kDaySeconds)));
}

enum class Part { Year, Month, Day, Hour, Minute, Second };

// One body serves the six Year..Second functions; the switch on the template argument P is fixed
// for each instance.
template <Part P>
void FnDatePartOf(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  const DateParts p = FromOleDate(DateOf(argv[0]));
  switch (P) {
    case Part::Year: return sqlite3_result_int(ctx, p.year);
    case Part::Month: return sqlite3_result_int(ctx, p.month);
    case Part::Day: return sqlite3_result_int(ctx, p.day);
    case Part::Hour: return sqlite3_result_int(ctx, p.hour);
    case Part::Minute: return sqlite3_result_int(ctx, p.minute);
    case Part::Second: return sqlite3_result_int(ctx, p.second);
  }
}

void FnWeekday(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  // The optional second argument is the first day of the week; it defaults to 1, Sunday.
  sqlite3_result_int(ctx, WeekdayFrom(DayNumber(DateOf(argv[0])), FirstDayArg(argc, argv, 1)));
}

// The number is rounded half to even by ToWhole, then must fit -32768..32767 or Overflow is
// raised.
std::int64_t IntegerArg(sqlite3_value* v) { return ToWhole(NumArg(v), -32768, 32767); }

// A date that is computed and falls out of range is kInvalidCall, while a date that is read out of
// range is Overflow, raised by DateOf.
void ResultDate(sqlite3_context* ctx, double ole) {
  if (!InDateRange(ole)) Throw(kInvalidCall);
  sqlite3_result_double(ctx, ole);
}

// DateSerial: years 0..99 are read as 2000..2029 and 1930..1999; months
// and days out of range carry over.
void FnDateSerial(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0]) || IsNull(argv[1]) || IsNull(argv[2])) return sqlite3_result_null(ctx);
  std::int64_t year = IntegerArg(argv[0]);
  const std::int64_t month = IntegerArg(argv[1]);
  const std::int64_t day = IntegerArg(argv[2]);
  // Example: 29 becomes 2029, 30 becomes 1930, and 100 and negative years stay as given.
  if (year >= 0 && year <= 99) year += year < 30 ? 2000 : 1900;
  ResultDate(ctx, ToOleDate(DateParts{static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)}));
}

void FnTimeSerial(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0]) || IsNull(argv[1]) || IsNull(argv[2])) return sqlite3_result_null(ctx);
  // Each part is range-checked to 16 bits and the sum is taken in 64 bits, so 32767 * 3600 cannot
  // wrap. (25, 0, 0) gives 90000 seconds, which is past one day.
  const std::int64_t seconds = IntegerArg(argv[0]) * 3600 + IntegerArg(argv[1]) * 60 + IntegerArg(argv[2]);
  ResultDate(ctx, SecondsToOle(seconds));
}

// Months are counted as one index, year * 12 + month - 1. FloorDiv keeps the month in 1..12 for
// negative offsets, and the day is clamped to the new month's length. Example: 2024-01-31 plus 1
// gives index 2024*12+1, year 2024, month 2, day min(31, 29) = 29. The time fields of p are
// carried over unchanged.
double AddMonths(double ole, std::int64_t months) {
  DateParts p = FromOleDate(ole);
  const std::int64_t index = static_cast<std::int64_t>(p.year) * 12 + (p.month - 1) + months;
  const std::int64_t year = FloorDiv(index, 12);
  // The year is checked while still 64-bit, so a huge month offset cannot wrap when it is cast to
  // int.
  if (year < 100 || year > 9999) Throw(kInvalidCall);
  p.year = static_cast<int>(year);
  p.month = static_cast<int>(index - year * 12) + 1;
  p.day = std::min(p.day, DaysInMonth(p.year, p.month));
  return ToOleDate(p);
}

void FnDateAdd(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // The interval is read before the Null check, so an unknown interval raises even when the other
  // arguments are Null.
  const Interval interval = IntervalArg(argv[0]);
  if (IsNull(argv[1]) || IsNull(argv[2])) return sqlite3_result_null(ctx);
  // n is bounded to ±10^13 before any multiplication below. A result that lands outside the date
  // range is then refused by ResultDate.
  const std::int64_t n = ToWhole(NumArg(argv[1]), -10'000'000'000'000LL, 10'000'000'000'000LL);
  const double ole = DateOf(argv[2]);
  const std::int64_t seconds = OleToSeconds(ole);
  switch (interval) {
    case Interval::Year: return ResultDate(ctx, AddMonths(ole, n * 12));
    case Interval::Quarter: return ResultDate(ctx, AddMonths(ole, n * 3));
    case Interval::Month: return ResultDate(ctx, AddMonths(ole, n));
    case Interval::DayOfYear:
    case Interval::Day:
    case Interval::Weekday: return ResultDate(ctx, SecondsToOle(seconds + n * kDaySeconds));
    case Interval::Week: return ResultDate(ctx, SecondsToOle(seconds + n * 7 * kDaySeconds));
    case Interval::Hour: return ResultDate(ctx, SecondsToOle(seconds + n * 3600));
    case Interval::Minute: return ResultDate(ctx, SecondsToOle(seconds + n * 60));
    case Interval::Second: return ResultDate(ctx, SecondsToOle(seconds + n));
  }
}

// DateDiff counts the boundaries crossed between the two dates, as VB does:
// from 23:00 to 1:00 of the next day is one day.
void FnDateDiff(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  const Interval interval = IntervalArg(argv[0]);
  if (IsNull(argv[1]) || IsNull(argv[2])) return sqlite3_result_null(ctx);
  const double a = DateOf(argv[1]), b = DateOf(argv[2]);
  const int firstDay = FirstDayArg(argc, argv, 3);
  FirstWeekArg(argc, argv, 4);  // checked only: whole weeks do not depend on it
  const DateParts pa = FromOleDate(a), pb = FromOleDate(b);
  const std::int64_t sa = OleToSeconds(a), sb = OleToSeconds(b);
  const std::int64_t da = FloorDiv(sa, kDaySeconds), db = FloorDiv(sb, kDaySeconds);
  std::int64_t r = 0;
  switch (interval) {
    // Only calendar years are compared: Dec 31 to Jan 1 of the next year is 1.
    case Interval::Year: r = pb.year - pa.year; break;
    case Interval::Quarter:
      // Each quarter is indexed as year * 4 + (0..3). March to April of the same year gives 1.
      r = (pb.year * 4 + (pb.month - 1) / 3) - (static_cast<std::int64_t>(pa.year) * 4 + (pa.month - 1) / 3);
      break;
    case Interval::Month: r = (pb.year * 12 + pb.month) - (static_cast<std::int64_t>(pa.year) * 12 + pa.month); break;
    case Interval::DayOfYear:
    case Interval::Day: r = db - da; break;
    // Integer division truncates toward zero, so 8 days back gives -1.
    case Interval::Weekday: r = (db - da) / 7; break;
    // WeekStart moves each day back to the start of its week, so the difference counts the week
    // starts crossed. With firstDay 1, Saturday to the next day, Sunday, is 1 week.
    case Interval::Week: r = (WeekStart(db, firstDay) - WeekStart(da, firstDay)) / 7; break;
    // FloorDiv counts hour and minute boundaries correctly when the seconds count is negative.
    case Interval::Hour: r = FloorDiv(sb, 3600) - FloorDiv(sa, 3600); break;
    case Interval::Minute: r = FloorDiv(sb, 60) - FloorDiv(sa, 60); break;
    case Interval::Second: r = sb - sa; break;
  }
  sqlite3_result_int64(ctx, r);
}

void FnDatePart(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  const Interval interval = IntervalArg(argv[0]);
  if (IsNull(argv[1])) return sqlite3_result_null(ctx);
  const double ole = DateOf(argv[1]);
  // The optional first day of the week and first week of the year are at argument positions 2 and
  // 3; both default to 1.
  const int firstDay = FirstDayArg(argc, argv, 2);
  const int firstWeek = FirstWeekArg(argc, argv, 3);
  const DateParts p = FromOleDate(ole);
  const std::int64_t dn = DayNumber(ole);
  std::int64_t r = 0;
  switch (interval) {
    case Interval::Year: r = p.year; break;
    case Interval::Quarter: r = (p.month - 1) / 3 + 1; break;
    case Interval::Month: r = p.month; break;
    // Day of the year, counted from January 1. Example: February 1 gives 31 + 1 = 32.
    case Interval::DayOfYear: r = dn - DayNumber(p.year, 1, 1) + 1; break;
    case Interval::Day: r = p.day; break;
    case Interval::Weekday: r = WeekdayFrom(dn, firstDay); break;
    case Interval::Week: r = WeekOfYear(ole, firstDay, firstWeek); break;
    case Interval::Hour: r = p.hour; break;
    case Interval::Minute: r = p.minute; break;
    case Interval::Second: r = p.second; break;
  }
  sqlite3_result_int64(ctx, r);
}

void FnMonthName(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  const std::int64_t m = LongArg(argv[0]);
  // Any month outside 1..12 is kInvalidCall; a true second argument chooses the abbreviation.
  if (m < 1 || m > 12) Throw(kInvalidCall);
  const bool abbrev = argc > 1 && Truth(argv[1]);
  ResultText(ctx, (abbrev ? kMonthAbbrev : kMonthNames)[m - 1]);
}

void FnWeekdayName(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  const std::int64_t w = LongArg(argv[0]);
  if (w < 1 || w > 7) Throw(kInvalidCall);
  const bool abbrev = argc > 1 && Truth(argv[1]);
  const int firstDay = FirstDayArg(argc, argv, 2);
  // w is counted from firstDay. Example: w=1 with firstDay 2 gives index 1, Monday; w=7 with
  // firstDay 7 gives (6+6)%7 = 5, Friday. Both terms are nonnegative, so % is enough here.
  const std::int64_t index = (w - 1 + firstDay - 1) % 7;  // 0 = Sunday
  ResultText(ctx, (abbrev ? kDayAbbrev : kDayNames)[index]);
}

}  // namespace

// Rounds toward negative infinity, so FloorDiv(-1, 86400) is -1, not 0. b must not be zero.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// The result takes the sign of b: FloorMod(-1, 7) is 6.
std::int64_t FloorMod(std::int64_t a, std::int64_t b) { return a - FloorDiv(a, b) * b; }

bool InDateRange(double ole) { return ole >= kMinOleDate && ole <= kMaxOleDate; }

// Numbers are used as they are. Text is tried first as a number, so "45000" is a day count, and
// only then as a date. Blobs raise TypeMismatch and Null raises InvalidUseOfNull. Any value
// outside the date range raises Overflow.
double DateOf(sqlite3_value* v) {
  double ole = 0;
  switch (TypeOf(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: ole = sqlite3_value_double(v); break;
    case SQLITE_TEXT: {
      const std::string_view t = RawText(v);
      if (const auto n = ParseNumberText(t)) {
        ole = n->AsDouble();
      } else if (const auto d = ParseDateText(t)) {
        ole = *d;
      } else {
        Throw(err::TypeMismatch);
      }
      break;
    }
    case SQLITE_NULL: Throw(err::InvalidUseOfNull);
    default: Throw(err::TypeMismatch);
  }
  if (!InDateRange(ole)) Throw(err::Overflow);
  return ole;
}

// Floor division keeps every time of a day within that day's number.
std::int64_t DayNumber(double ole) { return FloorDiv(OleToSeconds(ole), kDaySeconds); }

std::int64_t DayNumber(int year, int month, int day) { return DayNumber(ToOleDate(DateParts{year, month, day})); }

// Gregorian leap years: 1900 is not a leap year, 2000 is. month must be 1..12.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

int WeekdayFrom(std::int64_t dayNumber, int firstDay) {
  // Day 1 (1899-12-31) was a Sunday, so a day d is weekday (d - 1) mod 7 + 1.
  return static_cast<int>(FloorMod(dayNumber - firstDay, 7)) + 1;
}

// Gives the latest day at or before dayNumber that is weekday 1 under firstDay, which is dayNumber
// itself when that day starts a week.
std::int64_t WeekStart(std::int64_t dayNumber, int firstDay) { return dayNumber - FloorMod(dayNumber - firstDay, 7); }

// Finds where week 1 starts. Rule 2 is the week holding January 4, the first week with four days
// in the new year. Rule 3 is the first full week: the week starting at January 1 if it starts
// there, else the following one. Any other rule is the week holding January 1.
std::int64_t FirstWeekStart(int year, int firstDay, int firstWeek) {
  const std::int64_t jan1 = DayNumber(year, 1, 1);
  switch (firstWeek) {
    case 2: return WeekStart(jan1 + 3, firstDay);
    case 3: {
      const std::int64_t w = WeekStart(jan1, firstDay);
      return w == jan1 ? w : w + 7;
    }
    default: return WeekStart(jan1, firstDay);
  }
}

int WeekOfYear(double ole, int firstDay, int firstWeek) {
  const std::int64_t dn = DayNumber(ole);
  int year = FromOleDate(ole).year;
  std::int64_t first = FirstWeekStart(year, firstDay, firstWeek);
  // A day before this year's week 1, such as January 1 under rule 3, is counted from the previous
  // year's week 1, which gives 52 or 53.
  if (dn < first) first = FirstWeekStart(year - 1, firstDay, firstWeek);
  return static_cast<int>((WeekStart(dn, firstDay) - first) / 7) + 1;
}

// A missing or Null argument gives 1 (Sunday), and 0 is read as 2. Values outside 0..7 are
// kInvalidCall.
int FirstDayArg(int argc, sqlite3_value** argv, int index) {
  if (argc <= index || IsNull(argv[index])) return 1;
  const std::int64_t v = LongArg(argv[index]);
  if (v < 0 || v > 7) Throw(kInvalidCall);
  return v == 0 ? 2 : static_cast<int>(v);
}

// A missing or Null argument gives 1, and 0 is read as 1 too. Values outside 0..3 are
// kInvalidCall.
int FirstWeekArg(int argc, sqlite3_value** argv, int index) {
  if (argc <= index || IsNull(argv[index])) return 1;
  const std::int64_t v = LongArg(argv[index]);
  if (v < 0 || v > 3) Throw(kInvalidCall);
  return v == 0 ? 1 : static_cast<int>(v);
}

// Pads to two characters: 5 gives "05", while 123 stays as it is.
std::string Two(int v) {
  std::string s = std::to_string(v);
  return s.size() < 2 ? "0" + s : s;
}

// Day and month are padded but the year is not: 5 March 2024 gives "05.03.2024".
std::string ShortDateText(const DateParts& p) { return Two(p.day) + "." + Two(p.month) + "." + std::to_string(p.year); }

// The hour is unpadded: "9:05:07".
std::string LongTimeText(const DateParts& p) {
  return std::to_string(p.hour) + ":" + Two(p.minute) + ":" + Two(p.second);
}

std::string LongDateText(const DateParts& p) {
  return std::to_string(p.day) + " " + kMonthGenitive[p.month - 1] + " " + std::to_string(p.year) + " г.";
}

// Day 0 shows only the time and an exact midnight shows only the date; anything else shows both.
// Example: noon of day 0 gives "12:00:00".
std::string GeneralDateText(double ole) {
  const std::int64_t seconds = OleToSeconds(ole);
  const std::int64_t day = FloorDiv(seconds, kDaySeconds);
  const DateParts p = FromOleDate(ole);
  if (day == 0) return LongTimeText(p);
  if (seconds == day * kDaySeconds) return ShortDateText(p);
  return ShortDateText(p) + " " + LongTimeText(p);
}

std::span<const FunctionDef> DateFunctions() {
  // Each entry holds a name, the fewest and most arguments, and the guarded handler. The three
  // functions that read the clock set the last field to false; the others leave it at its default.
  static const FunctionDef kFunctions[] = {
      {"jet_now", 0, 0, Guarded<FnNow>, false},
      {"jet_date", 0, 0, Guarded<FnDate>, false},
      {"jet_time", 0, 0, Guarded<FnTime>, false},
      {"jet_datevalue", 1, 1, Guarded<FnDateValue>},
      {"jet_timevalue", 1, 1, Guarded<FnTimeValue>},
      {"jet_year", 1, 1, Guarded<FnDatePartOf<Part::Year>>},
      {"jet_month", 1, 1, Guarded<FnDatePartOf<Part::Month>>},
      {"jet_day", 1, 1, Guarded<FnDatePartOf<Part::Day>>},
      {"jet_hour", 1, 1, Guarded<FnDatePartOf<Part::Hour>>},
      {"jet_minute", 1, 1, Guarded<FnDatePartOf<Part::Minute>>},
      {"jet_second", 1, 1, Guarded<FnDatePartOf<Part::Second>>},
      {"jet_weekday", 1, 2, Guarded<FnWeekday>},
      {"jet_dateserial", 3, 3, Guarded<FnDateSerial>},
      {"jet_timeserial", 3, 3, Guarded<FnTimeSerial>},
      {"jet_dateadd", 3, 3, Guarded<FnDateAdd>},
      {"jet_datediff", 3, 5, Guarded<FnDateDiff>},
      {"jet_datepart", 2, 4, Guarded<FnDatePart>},
      {"jet_monthname", 1, 2, Guarded<FnMonthName>},
      {"jet_weekdayname", 1, 3, Guarded<FnWeekdayName>},
  };
  // The table is static, so the span stays valid after the return.
  return kFunctions;
}

}  // namespace vx::db::jetfn
