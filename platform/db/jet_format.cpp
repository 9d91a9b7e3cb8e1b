// Format, as VB's Format in a Russian Windows locale: ',' as decimal and
// ' ' as thousands separator, dates as dd.mm.yyyy and times as H:mm:ss.
// A format text has up to four sections separated by ';'; each is compiled
// as a number, date or text format by the placeholders it holds. Named
// formats ("Standard", "Short Date", "Yes/No" ...) stand for their texts.
//
// A format is read item by item as it is written, nothing per item kept,
// and the result written once, into the engine's memory: a long format
// costs its length and its result's. The most bytes a result can take is
// bounded from the section (what each of its bytes can give) and the
// value; where the bound passes the length limit, the result is counted
// first (the same writing, into a TextLength), so that a result past the
// limit is refused before any of it is built.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/jet_internal.h"

namespace vx::db::jetfn {

namespace {

constexpr char kDecimalSeparator = ',';

constexpr char kThousandsSeparator = ' ';

inline char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

bool StartsNoCase(std::string_view s, std::size_t at, std::string_view prefix) {
  return s.size() - at >= prefix.size() && EqualsNoCase(s.substr(at, prefix.size()), prefix);
}

// Length of the UTF-8 character starting at s[i].
std::size_t CharLength(std::string_view s, std::size_t i) {
  std::size_t n = 1;
  while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
  return n;
}

// The literal at s[i], a '"' or a '\\': advances i past it and gives its
// text.
[[gnu::noinline]] void ReadLiteralAt(std::string_view s, std::size_t& i, std::string_view& text) {
  if (s[i] == '"') {
    const std::size_t close = s.find('"', i + 1);
    const std::size_t end = close == std::string_view::npos ? s.size() : close;
    text = s.substr(i + 1, end - i - 1);
    i = close == std::string_view::npos ? s.size() : close + 1;
    return;
  }
  if (i + 1 < s.size()) {
    const std::size_t n = CharLength(s, i + 1);
    text = s.substr(i + 1, n);
    i += 1 + n;
  } else {
    text = {};
    ++i;
  }
}

// Reads a literal at s[i] when there is one ("..." or \x); advances i past
// it and gives its text.
inline bool ReadLiteral(std::string_view s, std::size_t& i, std::string_view& text) {
  if (s[i] != '"' && s[i] != '\\') return false;
  ReadLiteralAt(s, i, text);
  return true;
}

// The sections of a format text: the first four, the only ones read.
std::vector<std::string_view> SplitSections(std::string_view fmt) {
  constexpr std::size_t kSections = 4;
  std::vector<std::string_view> out;
  std::size_t start = 0;
  std::string_view literal;
  for (std::size_t i = 0; i < fmt.size();) {
    if (ReadLiteral(fmt, i, literal)) continue;
    if (fmt[i] == ';') {
      out.push_back(fmt.substr(start, i - start));
      if (out.size() == kSections) return out;
      start = i + 1;
    }
    ++i;
  }
  out.push_back(fmt.substr(start));
  return out;
}

enum class FormatKind { Number, Date, Text };

// What a format section formats: digit placeholders make it numeric; else
// date and time letters make it a date format; else '@' '&' '<' '>' '!'
// make it a text format.
FormatKind Classify(std::string_view sec) {
  bool digits = false, date = false, text = false;
  std::string_view literal;
  for (std::size_t i = 0; i < sec.size();) {
    if (ReadLiteral(sec, i, literal)) continue;
    const char c = AsciiLower(sec[i]);
    if (c == '0' || c == '#') {
      digits = true;
    } else if (c == '@' || c == '&' || c == '<' || c == '>' || c == '!') {
      text = true;
    } else if (c == 'd' || c == 'm' || c == 'y' || c == 'h' || c == 'n' || c == 's' || c == 'w' || c == 'q' ||
               c == 'c') {
      date = true;
    } else if (c == 't' && StartsNoCase(sec, i, "ttttt")) {
      date = true;
    } else if (c == 'a' &&
               (StartsNoCase(sec, i, "am/pm") || StartsNoCase(sec, i, "a/p") || StartsNoCase(sec, i, "ampm"))) {
      date = true;
    }
    ++i;
  }
  if (digits) return FormatKind::Number;
  if (date) return FormatKind::Date;
  if (text) return FormatKind::Text;
  return FormatKind::Number;
}

// -- Numbers. A section is scanned twice: once for what places the digits
// (how many placeholders, grouping, scale, percent), once to write its items
// in order; nothing per item is kept, so a long format costs no more than
// its text.
struct NumberItem {
  enum class Kind { Digit, Point, Literal, Exponent } kind = Kind::Literal;
  char placeholder = '0';  // Digit: '0' or '#'; Exponent: 'E' or 'e'
  bool fraction = false;   // Digit: after the decimal point
  std::string_view text;   // Literal
};

struct NumberFormat {
  std::int64_t intCount = 0, fracCount = 0;  // digit placeholders before and after the point
  std::int64_t firstIntZero = -1;            // the first '0' among those before the point
  std::int64_t lastFracZero = -1;            // the last '0' among those after it
  bool grouping = false, hasPoint = false, hasExponent = false;
  bool expPlus = false;      // the exponent's sign shown also when positive
  int expZeros = 0;          // the exponent's minimum digits
  std::int64_t scale = 0;    // thousands dividers
  std::int64_t percent = 0;  // '%' signs
};

// Scans a number section: each item is handed to `visit` in order, and
// what places the digits is given back.
template <class Visit>
NumberFormat ScanNumber(std::string_view sec, Visit&& visit) {
  NumberFormat f;
  bool inFraction = false, afterExponent = false;
  int pendingCommas = 0;
  const auto literal = [&](std::string_view text) {
    NumberItem item;
    item.text = text;
    visit(item);
  };
  for (std::size_t i = 0; i < sec.size();) {
    std::string_view text;
    if (ReadLiteral(sec, i, text)) {
      literal(text);
      continue;
    }
    const char c = sec[i];
    if ((c == '0' || c == '#') && !afterExponent) {
      NumberItem item;
      item.kind = NumberItem::Kind::Digit;
      item.placeholder = c;
      item.fraction = inFraction;
      if (inFraction) {
        if (c == '0') f.lastFracZero = f.fracCount;
        ++f.fracCount;
      } else {
        if (pendingCommas > 0) f.grouping = true;
        pendingCommas = 0;
        if (c == '0' && f.firstIntZero < 0) f.firstIntZero = f.intCount;
        ++f.intCount;
      }
      visit(item);
      ++i;
    } else if (c == '.' && !inFraction && !afterExponent) {
      f.scale += pendingCommas;
      pendingCommas = 0;
      inFraction = f.hasPoint = true;
      NumberItem item;
      item.kind = NumberItem::Kind::Point;
      visit(item);
      ++i;
    } else if (c == ',' && !afterExponent) {
      if (!inFraction && f.intCount > 0) ++pendingCommas;
      ++i;
    } else if ((c == 'E' || c == 'e') && !afterExponent && i + 1 < sec.size() &&
               (sec[i + 1] == '+' || sec[i + 1] == '-') && !(f.intCount == 0 && f.fracCount == 0)) {
      NumberItem item;
      item.kind = NumberItem::Kind::Exponent;
      item.placeholder = c;
      f.expPlus = sec[i + 1] == '+';
      i += 2;
      while (i < sec.size() && (sec[i] == '0' || sec[i] == '#')) {
        if (sec[i] == '0') ++f.expZeros;
        ++i;
      }
      visit(item);
      f.hasExponent = afterExponent = true;
    } else if (c == '%') {
      ++f.percent;
      literal("%");
      ++i;
    } else {
      const std::size_t n = CharLength(sec, i);
      literal(sec.substr(i, n));
      i += n;
    }
  }
  if (!inFraction) f.scale += pendingCommas;
  return f;
}

// The digits of a rounded number as a section shows them, read one by one
// where they stand (a point far to the right asks for many zeros, which are
// never made as a text): the integer digits, padded on the left with zeros
// to the placeholders from the first '0' on, and the fraction's digits.
struct ShownDigits {
  const Decimal& value;
  std::int64_t pad = 0;     // zeros before the integer digits
  std::int64_t length = 0;  // every integer digit shown, the padding included

  char Int(std::int64_t k) const {
    k -= pad;
    return k >= 0 && k < static_cast<std::int64_t>(value.digits.size()) ? value.digits[static_cast<std::size_t>(k)]
                                                                        : '0';
  }
  char Fraction(std::int64_t k) const {
    const std::int64_t idx = value.point + k;
    return idx >= 0 && idx < static_cast<std::int64_t>(value.digits.size())
               ? value.digits[static_cast<std::size_t>(idx)]
               : '0';
  }
};

// Formats a number with one section, the minus sign first when `minus`
// and a digit shown is not zero. The digits a scale of percent signs asks
// for, past the length limit, are refused before they are read.
template <class Out>
void RenderNumber(std::string_view sec, Decimal value, bool minus, std::size_t limit, Out& out) {
  const NumberFormat f = ScanNumber(sec, [](const NumberItem&) {});
  value.negative = false;
  // Where the point stands once the percent signs and thousands dividers
  // have moved it (it may leave the range of the digits' positions).
  std::int64_t point = value.point;
  if (!value.digits.empty()) point += 2 * f.percent - 3 * f.scale;
  const std::int64_t intCount = f.intCount;
  const std::int64_t fracCount = f.fracCount;
  std::string exponentText;
  if (f.hasExponent) {
    std::int64_t exponent = 0;
    if (!value.digits.empty()) {
      exponent = point - intCount;
      value.point = static_cast<int>(intCount);
      RoundDecimal(value, static_cast<int>(fracCount), false);
      if (value.point > intCount) {
        exponent += value.point - intCount;
        value.point = static_cast<int>(intCount);
      }
    }
    exponentText = std::to_string(exponent < 0 ? -exponent : exponent);
    if (static_cast<int>(exponentText.size()) < f.expZeros)
      exponentText.insert(0, static_cast<std::size_t>(f.expZeros) - exponentText.size(), '0');
    exponentText.insert(0, exponent < 0 ? "-" : (f.expPlus ? "+" : ""));
  } else {
    CheckLength(static_cast<std::uint64_t>(std::max<std::int64_t>(point, 0)), limit);
    // A point further left than any place shown rounds to zero.
    value.point = static_cast<int>(std::max<std::int64_t>(point, -fracCount - 1));
    RoundDecimal(value, static_cast<int>(fracCount), false);
  }
  const bool allZero = value.digits.empty();

  // Integer digits: at least as many as from the first '0' placeholder on.
  ShownDigits digits{value};
  digits.length = std::max<std::int64_t>(value.point, 0);
  const std::int64_t minDigits = f.firstIntZero < 0 ? 0 : intCount - f.firstIntZero;
  if (digits.length < minDigits) {
    digits.pad = minDigits - digits.length;
    digits.length = minDigits;
  }
  // Fraction digits: '#' drops trailing zeros.
  std::int64_t lastShown = f.lastFracZero;
  const std::int64_t fracDigits = static_cast<std::int64_t>(value.digits.size()) - value.point;
  for (std::int64_t k = std::max<std::int64_t>(lastShown + 1, -value.point); k < std::min(fracCount, fracDigits); ++k) {
    if (digits.Fraction(k) != '0') lastShown = k;
  }

  const std::int64_t length = digits.length;
  const auto putDigits = [&](std::int64_t from, std::int64_t to) {
    from = std::max<std::int64_t>(from, 0);
    if (!f.grouping) {
      // The padding, the number's own digits, then the zeros past them.
      const std::int64_t own = digits.pad + static_cast<std::int64_t>(value.digits.size());
      std::int64_t k = from;
      for (; k < to && k < own; ++k) out.Put(digits.Int(k));
      if (k < to) out.PutFill(static_cast<std::size_t>(to - k), '0');
      return;
    }
    for (std::int64_t k = from; k < to; ++k) {
      out.Put(digits.Int(k));
      const std::int64_t fromRight = length - 1 - k;
      if (fromRight > 0 && fromRight % 3 == 0) out.Put(kThousandsSeparator);
    }
  };
  if (minus && !allZero) out.Put('-');
  if (intCount == 0 && !f.hasPoint) putDigits(0, length);
  std::int64_t intSeen = 0, fracSeen = 0;
  ScanNumber(sec, [&](const NumberItem& item) {
    switch (item.kind) {
      case NumberItem::Kind::Digit:
        if (item.fraction) {
          const std::int64_t k = fracSeen++;
          if (k <= lastShown) out.Put(digits.Fraction(k));
        } else {
          const std::int64_t j = intSeen++;
          if (j == 0) {
            putDigits(0, length - (intCount - 1));
          } else {
            const std::int64_t k = length - (intCount - j);
            putDigits(k, k + 1);
          }
        }
        break;
      case NumberItem::Kind::Point:
        if (intCount == 0) putDigits(0, length);
        out.Put(kDecimalSeparator);
        break;
      case NumberItem::Kind::Exponent:
        out.Put(item.placeholder);
        out.Put(exponentText);
        break;
      case NumberItem::Kind::Literal: out.Put(item.text); break;
    }
  });
}

template <class Out>
void FormatNumber(const Num& n, const std::vector<std::string_view>& sections, std::size_t limit, Out& out) {
  std::string_view section = sections[0];
  bool minus = n.IsNegative();
  if (n.IsZero() && sections.size() >= 3 && !sections[2].empty()) {
    section = sections[2];
  } else if (minus && sections.size() >= 2 && !sections[1].empty()) {
    section = sections[1];
    minus = false;
  }
  RenderNumber(section, DecimalOf(n), minus, limit, out);
}

// -- Dates. A section is read item by item as it is written, nothing per
// item kept: 'm' stands for minutes right after an hour or right before
// seconds, which the items around it tell.
enum class DateToken {
  Literal,
  Day,
  Day2,
  DayAbbrev,
  DayName,
  ShortDate,
  LongDate,
  Weekday,
  Week,
  Month,
  Month2,
  MonthAbbrev,
  MonthName,
  Quarter,
  DayOfYear,
  Year2,
  Year4,
  Hour,
  Hour2,
  Minute,
  Minute2,
  Second,
  Second2,
  LongTime,
  GeneralDate,
  AmPm
};

constexpr std::size_t kDateTokens = static_cast<std::size_t>(DateToken::AmPm) + 1;

struct DateItem {
  DateToken token = DateToken::Literal;
  std::string_view text;  // Literal: the text; AmPm: the marker as written
};

// How many times `lower` repeats from s[i], counted up to the longest run
// a field reads (six): a longer run is read a field at a time, and counting
// it whole for each would make a long format cost its length squared.
std::size_t RunLength(std::string_view s, std::size_t i, char lower) {
  constexpr std::size_t kLongestField = 6;
  std::size_t n = 0;
  while (n < kLongestField && i + n < s.size() && AsciiLower(s[i + n]) == lower) ++n;
  return n;
}

// The item of a date section at `i`, which is moved past it.
DateItem NextDateItem(std::string_view sec, std::size_t& i) {
  DateItem item;
  if (ReadLiteral(sec, i, item.text)) return item;
  const auto token = [&](DateToken t) {
    item.token = t;
    return item;
  };
  const auto literal = [&](std::size_t length) {
    item.text = sec.substr(i, length);
    i += length;
    return item;
  };
  const char c = AsciiLower(sec[i]);
  const std::size_t run = RunLength(sec, i, c);
  switch (c) {
    case 'd': {
      static constexpr DateToken kDays[] = {DateToken::Day,     DateToken::Day2,      DateToken::DayAbbrev,
                                            DateToken::DayName, DateToken::ShortDate, DateToken::LongDate};
      const std::size_t n = std::min<std::size_t>(run, 6);
      i += n;
      return token(kDays[n - 1]);
    }
    case 'm': {
      static constexpr DateToken kMonths[] = {DateToken::Month, DateToken::Month2, DateToken::MonthAbbrev,
                                              DateToken::MonthName};
      const std::size_t n = std::min<std::size_t>(run, 4);
      i += n;
      return token(kMonths[n - 1]);
    }
    case 'y': {
      const std::size_t n = run >= 4 ? 4 : (run >= 2 ? 2 : 1);
      i += n;
      return token(n == 4 ? DateToken::Year4 : (n == 2 ? DateToken::Year2 : DateToken::DayOfYear));
    }
    case 'h':
    case 'n':
    case 's':
    case 'w': {
      const bool two = run >= 2;
      i += two ? 2 : 1;
      if (c == 'h') return token(two ? DateToken::Hour2 : DateToken::Hour);
      if (c == 'n') return token(two ? DateToken::Minute2 : DateToken::Minute);
      if (c == 's') return token(two ? DateToken::Second2 : DateToken::Second);
      return token(two ? DateToken::Week : DateToken::Weekday);
    }
    case 'q': ++i; return token(DateToken::Quarter);
    case 'c': ++i; return token(DateToken::GeneralDate);
    case 't':
      if (run < 5) return literal(1);
      i += 5;
      return token(DateToken::LongTime);
    case 'a': {
      const std::size_t n = StartsNoCase(sec, i, "am/pm")  ? 5
                            : StartsNoCase(sec, i, "ampm") ? 4
                            : StartsNoCase(sec, i, "a/p")  ? 3
                                                           : 0;
      if (n == 0) return literal(1);
      literal(n);
      return token(DateToken::AmPm);
    }
    case '/':
      ++i;
      item.text = ".";
      return item;
    default: return literal(CharLength(sec, i));
  }
}

bool IsHour(DateToken t) { return t == DateToken::Hour || t == DateToken::Hour2; }
bool IsSecond(DateToken t) { return t == DateToken::Second || t == DateToken::Second2; }

// The texts of one date's fields, each made the first time a format asks
// for it: a long format repeats a few fields many times.
class DateFields {
 public:
  DateFields(double ole, int firstDay, int firstWeek, bool twelveHour)
      : ole_(ole), firstDay_(firstDay), firstWeek_(firstWeek), p_(FromOleDate(ole)), dn_(DayNumber(ole)) {
    weekday_ = WeekdayFrom(dn_, 1);
    hour_ = twelveHour ? (p_.hour % 12 == 0 ? 12 : p_.hour % 12) : p_.hour;
  }

  int Hour24() const { return p_.hour; }

  std::string_view Text(DateToken t) {
    std::optional<std::string>& text = texts_[static_cast<std::size_t>(t)];
    if (!text) text = Make(t);
    return *text;
  }

 private:
  std::string Make(DateToken t) const {
    switch (t) {
      case DateToken::Day: return std::to_string(p_.day);
      case DateToken::Day2: return Two(p_.day);
      case DateToken::DayAbbrev: return kDayAbbrev[weekday_ - 1];
      case DateToken::DayName: return kDayNames[weekday_ - 1];
      case DateToken::ShortDate: return ShortDateText(p_);
      case DateToken::LongDate: return LongDateText(p_);
      case DateToken::Weekday: return std::to_string(WeekdayFrom(dn_, firstDay_));
      case DateToken::Week: return std::to_string(WeekOfYear(ole_, firstDay_, firstWeek_));
      case DateToken::Month: return std::to_string(p_.month);
      case DateToken::Month2: return Two(p_.month);
      case DateToken::MonthAbbrev: return kMonthAbbrev[p_.month - 1];
      case DateToken::MonthName: return kMonthNames[p_.month - 1];
      case DateToken::Quarter: return std::to_string((p_.month - 1) / 3 + 1);
      case DateToken::DayOfYear: return std::to_string(dn_ - DayNumber(p_.year, 1, 1) + 1);
      case DateToken::Year2: return Two(p_.year % 100);
      case DateToken::Year4: return std::to_string(p_.year);
      case DateToken::Hour: return std::to_string(hour_);
      case DateToken::Hour2: return Two(hour_);
      case DateToken::Minute: return std::to_string(p_.minute);
      case DateToken::Minute2: return Two(p_.minute);
      case DateToken::Second: return std::to_string(p_.second);
      case DateToken::Second2: return Two(p_.second);
      case DateToken::LongTime: return LongTimeText(p_);
      case DateToken::GeneralDate: return GeneralDateText(ole_);
      case DateToken::Literal:
      case DateToken::AmPm: break;
    }
    return {};
  }

  double ole_;
  int firstDay_, firstWeek_;
  DateParts p_;
  std::int64_t dn_;
  int weekday_ = 1, hour_ = 0;
  std::array<std::optional<std::string>, kDateTokens> texts_;
};

// Whether a date section shows hours of twelve (it holds an AM/PM marker;
// none without an 'a').
bool TwelveHour(std::string_view sec) {
  if (sec.find('a') == std::string_view::npos && sec.find('A') == std::string_view::npos) return false;
  for (std::size_t i = 0; i < sec.size();) {
    if (NextDateItem(sec, i).token == DateToken::AmPm) return true;
  }
  return false;
}

// The most bytes a date section gives: each of its bytes gives at most as
// many as the field it belongs to gives per byte ("c" a general date, 19
// bytes; "dddd" a day's name, 22 for four; "mmmm" a month's, 16 for four;
// "y" a day of the year, 3), a literal byte one.
std::uint64_t DateBound(std::string_view sec) {
  std::uint64_t bytes = 0;
  for (const char c : sec) {
    switch (AsciiLower(c)) {
      case 'c': bytes += 19; break;
      case 'd': bytes += 6; break;
      case 'm': bytes += 4; break;
      case 'y': bytes += 3; break;
      case 'h':
      case 'n':
      case 's':
      case 'w':
      case 't': bytes += 2; break;
      default: bytes += 1;
    }
  }
  return bytes;
}

template <class Out>
void FormatDate(std::string_view sec, double ole, int firstDay, int firstWeek, bool twelveHour, Out& out) {
  DateFields fields(ole, firstDay, firstWeek, twelveHour);
  DateToken lastField = DateToken::Literal;  // the item before, literals passed over
  for (std::size_t i = 0; i < sec.size();) {
    DateItem item = NextDateItem(sec, i);
    if (item.token == DateToken::Month || item.token == DateToken::Month2) {
      bool minute = IsHour(lastField);
      for (std::size_t j = i; !minute && j < sec.size();) {
        const DateToken next = NextDateItem(sec, j).token;
        if (next == DateToken::Literal) continue;
        minute = IsSecond(next);
        break;
      }
      if (minute) item.token = item.token == DateToken::Month ? DateToken::Minute : DateToken::Minute2;
    }
    if (item.token != DateToken::Literal) lastField = item.token;
    switch (item.token) {
      case DateToken::Literal: out.Put(item.text); break;
      case DateToken::AmPm: {
        const bool pm = fields.Hour24() >= 12;
        const std::string_view marker = item.text;
        const std::size_t slash = marker.find('/');
        if (slash == std::string_view::npos) {
          out.Put(std::string_view(pm ? "PM" : "AM"));
        } else {
          out.Put(pm ? marker.substr(slash + 1) : marker.substr(0, slash));
        }
        break;
      }
      default: out.Put(fields.Text(item.token));
    }
  }
}

// -- Texts: '@' a character or a space, '&' a character or nothing, '<'
// lower case, '>' upper case, '!' fill from the left. A section is scanned
// twice: once for its placeholders and case, once to write it.
struct TextItem {
  char placeholder = 0;  // '@' or '&'; 0: a literal
  std::string_view text;
};

struct TextFormat {
  bool lower = false, upper = false, leftToRight = false;
  std::int64_t placeholders = 0;
};

template <class Visit>
TextFormat ScanText(std::string_view sec, Visit&& visit) {
  TextFormat f;
  for (std::size_t i = 0; i < sec.size();) {
    std::string_view text;
    if (ReadLiteral(sec, i, text)) {
      visit(TextItem{0, text});
      continue;
    }
    const char c = sec[i];
    if (c == '@' || c == '&') {
      visit(TextItem{c, {}});
      ++f.placeholders;
      ++i;
    } else if (c == '<' || c == '>' || c == '!') {
      f.lower = f.lower || c == '<';
      f.upper = f.upper || c == '>';
      f.leftToRight = f.leftToRight || c == '!';
      ++i;
    } else {
      const std::size_t n = CharLength(sec, i);
      visit(TextItem{0, sec.substr(i, n)});
      i += n;
    }
  }
  return f;
}

// The value's characters are shown in order, each once at most: the
// placeholders take runs that follow one another, so the value is read
// once, from a cursor, and never copied.
template <class Out>
void FormatText(std::string_view sec, std::string_view value, Out& out) {
  const TextFormat f = ScanText(sec, [](const TextItem&) {});
  const std::int64_t length = CharCount(value);
  const auto put = [&](char32_t c) {
    if (f.lower) c = ToLower(c);
    if (f.upper) c = ToUpper(c);
    out.PutChar(c);
  };
  const auto putText = [&](std::string_view text) {
    const unsigned char* p = Bytes(text);
    const unsigned char* end = p + text.size();
    while (p < end) put(Decode(p, end));
  };
  const unsigned char* cursor = Bytes(value);
  const unsigned char* const end = cursor + value.size();
  std::int64_t at = 0;  // the character at the cursor
  const auto putChars = [&](std::int64_t from, std::int64_t to) {
    for (; at < from && cursor < end; ++at) Decode(cursor, end);
    for (; at < to && cursor < end; ++at) put(Decode(cursor, end));
  };
  if (f.placeholders == 0) {
    putChars(0, length);
    ScanText(sec, [&](const TextItem& item) { putText(item.text); });
    return;
  }
  std::int64_t seen = 0;
  ScanText(sec, [&](const TextItem& item) {
    if (item.placeholder == 0) {
      putText(item.text);
      return;
    }
    const std::int64_t j = seen++;
    std::int64_t from = 0, to = 0;  // the characters this placeholder shows
    if (f.leftToRight) {
      from = j;
      to = j == f.placeholders - 1 ? length : j + 1;
    } else {
      to = length - (f.placeholders - 1 - j);
      from = j == 0 ? 0 : to - 1;
    }
    from = std::max<std::int64_t>(from, 0);
    to = std::min(to, length);
    if (from < to) {
      putChars(from, to);
    } else if (item.placeholder == '@') {
      put(U' ');
    }
  });
}

// -- The entry point.
struct NamedFormat {
  const char* name;
  FormatKind kind;
  const char* format;
};

constexpr NamedFormat kNamedFormats[] = {
    {"General Date", FormatKind::Date, "c"},
    {"Long Date", FormatKind::Date, "dddddd"},
    {"Medium Date", FormatKind::Date, "dd-mmm-yy"},
    {"Short Date", FormatKind::Date, "dd/mm/yyyy"},
    {"Long Time", FormatKind::Date, "ttttt"},
    {"Medium Time", FormatKind::Date, "hh:nn AM/PM"},
    {"Short Time", FormatKind::Date, "hh:nn"},
    {"General Number", FormatKind::Number, ""},
    {"Currency", FormatKind::Number, "#,##0.00\" р.\""},
    {"Fixed", FormatKind::Number, "0.00"},
    {"Standard", FormatKind::Number, "#,##0.00"},
    {"Percent", FormatKind::Number, "0.00%"},
    {"Scientific", FormatKind::Number, "0.00E+00"},
    {"Yes/No", FormatKind::Text, "Yes;No"},
    {"True/False", FormatKind::Text, "True;False"},
    {"On/Off", FormatKind::Text, "On;Off"},
};

// The number in a value for formatting: numbers, and texts that read as one.
std::optional<Num> FormatNum(sqlite3_value* v) {
  switch (TypeOf(v)) {
    case SQLITE_INTEGER: return Num::Int(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return Num::Real(sqlite3_value_double(v));
    case SQLITE_TEXT: return ParseNumberText(RawText(v));
    default: return std::nullopt;
  }
}

std::optional<double> FormatDateValue(sqlite3_value* v) {
  if (const auto n = FormatNum(v)) return n->AsDouble();
  if (TypeOf(v) == SQLITE_TEXT) return ParseDateText(RawText(v));
  return std::nullopt;
}

// The text of a value when no format applies: numbers with the locale's
// decimal separator, texts as they are (read where the value holds them).
class PlainText {
 public:
  explicit PlainText(sqlite3_value* v) : arg_(v), text_(arg_.view()) {
    if (TypeOf(v) == SQLITE_FLOAT) {
      made_ = NumberText(sqlite3_value_double(v), kDecimalSeparator);
      text_ = made_;
    }
  }
  PlainText(const PlainText&) = delete;
  PlainText& operator=(const PlainText&) = delete;
  std::string_view view() const { return text_; }

 private:
  ArgText arg_;
  std::string made_;
  std::string_view text_;
};

// The most bytes a number section gives: a digit placeholder one digit and
// a thousands separator at most, a percent sign itself and two digits with
// their separators, any other byte one; with the digits of the largest
// double, an exponent and a sign besides.
std::uint64_t NumberBound(std::string_view sec) {
  std::uint64_t bytes = 512;
  for (const char c : sec) bytes += c == '%' ? 4 : (c == '0' || c == '#' ? 2 : 1);
  return bytes;
}

// A text section: each character of the value and of the section's
// literals at most twice its bytes in another case, a space for a
// placeholder left without a character.
std::uint64_t TextBound(std::string_view sec, std::string_view value) { return 2 * (sec.size() + value.size()); }

// Formats the value: decides once what the format asks for, and hands
// `run` the most bytes the result can take and the writing of it, which
// `run` calls with the writer or the counter it chooses. False: the result
// is Null.
template <class Run>
bool FormatValue(sqlite3_value* v, std::string_view fmt, int firstDay, int firstWeek, std::size_t limit, Run&& run) {
  const std::vector<std::string_view> sections = SplitSections(fmt);
  if (IsNull(v)) {
    if (sections.size() < 4) return false;
    run(NumberBound(sections[3]), [&](auto& out) { RenderNumber(sections[3], Decimal{}, false, limit, out); });
    return true;
  }
  const auto plain = [&] {
    const PlainText text(v);
    run(text.view().size(), [&](auto& out) { out.Put(text.view()); });
    return true;
  };
  const auto date = [&](std::string_view sec) {
    const auto ole = FormatDateValue(v);
    if (!ole) return plain();
    if (!InDateRange(*ole)) Throw(err::Overflow);
    const bool twelveHour = TwelveHour(sec);
    run(DateBound(sec), [&](auto& out) { FormatDate(sec, *ole, firstDay, firstWeek, twelveHour, out); });
    return true;
  };
  const auto number = [&](std::string_view format, const std::vector<std::string_view>& numberSections) {
    const auto n = FormatNum(v);
    if (!n) return plain();
    run(NumberBound(format), [&](auto& out) { FormatNumber(*n, numberSections, limit, out); });
    return true;
  };
  if (fmt.empty()) return plain();

  const std::string_view trimmed = TrimBlanks(fmt);
  for (const NamedFormat& named : kNamedFormats) {
    if (!EqualsNoCase(trimmed, named.name)) continue;
    switch (named.kind) {
      case FormatKind::Date: return date(named.format);
      case FormatKind::Number: {
        if (*named.format != '\0') return number(named.format, SplitSections(named.format));
        const auto n = FormatNum(v);
        if (!n) return plain();
        const std::string text = NumText(*n, kDecimalSeparator);
        run(text.size(), [&](auto& out) { out.Put(text); });
        return true;
      }
      case FormatKind::Text: {
        const auto n = FormatNum(v);
        if (!n) return plain();
        const std::string_view words = named.format;
        const std::size_t semi = words.find(';');
        const std::string_view word = n->IsZero() ? words.substr(semi + 1) : words.substr(0, semi);
        run(word.size(), [&](auto& out) { out.Put(word); });
        return true;
      }
    }
  }

  switch (Classify(sections[0])) {
    case FormatKind::Date: return date(sections[0]);
    case FormatKind::Number: return number(fmt, sections);
    case FormatKind::Text: {
      std::string_view section = sections[0];
      const PlainText text(v);
      if (text.view().empty() && sections.size() >= 2) section = sections[1];
      run(TextBound(section, text.view()), [&](auto& out) { FormatText(section, text.view(), out); });
      return true;
    }
  }
  return plain();
}

// The result is written once. Where its bound passes the length limit, its
// bytes are counted first, and a result past the limit is refused before
// any of it is built.
void FnFormat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  std::optional<ArgText> fmtArg;
  const std::string_view fmt = argc > 1 ? fmtArg.emplace(argv[1]).view() : std::string_view();
  const int firstDay = FirstDayArg(argc, argv, 2);
  const int firstWeek = FirstWeekArg(argc, argv, 3);
  const std::size_t limit = LengthLimit(ctx);
  OutText out;
  const auto run = [&](std::uint64_t bound, auto&& write) {
    if (bound > limit) {
      TextLength length(limit);
      write(length);
      out.Reserve(length.bytes());
    }
    write(out);
  };
  if (!FormatValue(argv[0], fmt, firstDay, firstWeek, limit, run)) return sqlite3_result_null(ctx);
  out.SetResult(ctx);
}

}  // namespace

std::span<const FunctionDef> FormatFunctions() {
  static const FunctionDef kFunctions[] = {
      {"jet_format", 1, 4, Guarded<FnFormat>},
  };
  return kFunctions;
}

}  // namespace vx::db::jetfn
