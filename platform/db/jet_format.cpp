// Format, as VB's Format in a Russian Windows locale: ',' as decimal and
// ' ' as thousands separator, dates as dd.mm.yyyy and times as H:mm:ss.
// A format text has up to four sections separated by ';'; each is compiled
// as a number, date or text format by the placeholders it holds. Named
// formats ("Standard", "Short Date", "Yes/No" ...) stand for their texts.
#include <algorithm>
#include <cmath>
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

// Reads a literal at s[i] when there is one ("..." or \x); advances i past
// it and appends its text.
bool ReadLiteral(std::string_view s, std::size_t& i, std::string& out) {
  if (s[i] == '"') {
    const std::size_t close = s.find('"', i + 1);
    const std::size_t end = close == std::string_view::npos ? s.size() : close;
    out.append(s.substr(i + 1, end - i - 1));
    i = close == std::string_view::npos ? s.size() : close + 1;
    return true;
  }
  if (s[i] == '\\') {
    if (i + 1 < s.size()) {
      const std::size_t n = CharLength(s, i + 1);
      out.append(s.substr(i + 1, n));
      i += 1 + n;
    } else {
      ++i;
    }
    return true;
  }
  return false;
}

// The sections of a format text: the first four, the only ones read.
std::vector<std::string_view> SplitSections(std::string_view fmt) {
  constexpr std::size_t kSections = 4;
  std::vector<std::string_view> out;
  std::size_t start = 0;
  std::string scratch;
  for (std::size_t i = 0; i < fmt.size();) {
    if (ReadLiteral(fmt, i, scratch)) {
      scratch.clear();
      continue;
    }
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
  std::string scratch;
  for (std::size_t i = 0; i < sec.size();) {
    if (ReadLiteral(sec, i, scratch)) {
      scratch.clear();
      continue;
    }
    const char c = AsciiLower(sec[i]);
    if (c == '0' || c == '#') {
      digits = true;
    } else if (c == '@' || c == '&' || c == '<' || c == '>' || c == '!') {
      text = true;
    } else if (std::string_view("dmyhnswqc").find(c) != std::string_view::npos) {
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
  std::string intPlaceholders, fracPlaceholders;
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
    std::string text;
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
        f.fracPlaceholders += c;
      } else {
        if (pendingCommas > 0) f.grouping = true;
        pendingCommas = 0;
        f.intPlaceholders += c;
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
      if (!inFraction && !f.intPlaceholders.empty()) ++pendingCommas;
      ++i;
    } else if ((c == 'E' || c == 'e') && !afterExponent && i + 1 < sec.size() &&
               (sec[i + 1] == '+' || sec[i + 1] == '-') && !(f.intPlaceholders.empty() && f.fracPlaceholders.empty())) {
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

// Formats the magnitude of a number with one section; `allZero` tells
// whether every digit shown is a zero (no minus sign is shown then). The
// digits a scale of percent signs asks for, past the length limit, are
// refused before they are made.
std::string RenderNumber(std::string_view sec, Decimal value, bool& allZero, std::size_t limit) {
  const NumberFormat f = ScanNumber(sec, [](const NumberItem&) {});
  value.negative = false;
  // Where the point stands once the percent signs and thousands dividers
  // have moved it (it may leave the range of the digits' positions).
  std::int64_t point = value.point;
  if (!value.digits.empty()) point += 2 * f.percent - 3 * f.scale;
  const int intCount = static_cast<int>(f.intPlaceholders.size());
  const int fracCount = static_cast<int>(f.fracPlaceholders.size());
  std::string intDigits, fracDigits, exponentText;
  if (f.hasExponent) {
    std::int64_t exponent = 0;
    if (!value.digits.empty()) {
      exponent = point - intCount;
      value.point = intCount;
      RoundDecimal(value, fracCount, false);
      if (value.point > intCount) {
        exponent += value.point - intCount;
        value.point = intCount;
      }
    }
    intDigits = IntegerDigits(value);
    fracDigits = FractionDigits(value, fracCount);
    exponentText = std::to_string(exponent < 0 ? -exponent : exponent);
    if (static_cast<int>(exponentText.size()) < f.expZeros)
      exponentText.insert(0, static_cast<std::size_t>(f.expZeros) - exponentText.size(), '0');
    exponentText.insert(0, exponent < 0 ? "-" : (f.expPlus ? "+" : ""));
  } else {
    CheckLength(static_cast<std::uint64_t>(std::max<std::int64_t>(point, 0)), limit);
    // A point further left than any place shown rounds to zero.
    value.point = static_cast<int>(std::max<std::int64_t>(point, -static_cast<std::int64_t>(fracCount) - 1));
    RoundDecimal(value, fracCount, false);
    intDigits = IntegerDigits(value);
    fracDigits = FractionDigits(value, fracCount);
  }
  allZero = value.digits.empty();

  // Integer digits: at least as many as from the first '0' placeholder on.
  const std::size_t firstZero = f.intPlaceholders.find('0');
  const int minDigits = firstZero == std::string::npos ? 0 : intCount - static_cast<int>(firstZero);
  if (static_cast<int>(intDigits.size()) < minDigits) {
    intDigits.insert(0, static_cast<std::size_t>(minDigits) - intDigits.size(), '0');
  }
  // Fraction digits: '#' drops trailing zeros.
  int lastShown = -1;
  for (int k = 0; k < fracCount; ++k) {
    if (fracDigits[static_cast<std::size_t>(k)] != '0' || f.fracPlaceholders[static_cast<std::size_t>(k)] == '0') {
      lastShown = k;
    }
  }

  const int length = static_cast<int>(intDigits.size());
  std::string out;
  const auto putDigits = [&](int from, int to) {
    for (int k = std::max(from, 0); k < to; ++k) {
      out += intDigits[static_cast<std::size_t>(k)];
      const int fromRight = length - 1 - k;
      if (f.grouping && fromRight > 0 && fromRight % 3 == 0) out += kThousandsSeparator;
    }
  };
  if (intCount == 0 && !f.hasPoint) putDigits(0, length);
  int intSeen = 0, fracSeen = 0;
  ScanNumber(sec, [&](const NumberItem& item) {
    switch (item.kind) {
      case NumberItem::Kind::Digit:
        if (item.fraction) {
          const int k = fracSeen++;
          if (k <= lastShown) out += fracDigits[static_cast<std::size_t>(k)];
        } else {
          const int j = intSeen++;
          if (j == 0) {
            putDigits(0, length - (intCount - 1));
          } else {
            const int k = length - (intCount - j);
            putDigits(k, k + 1);
          }
        }
        break;
      case NumberItem::Kind::Point:
        if (intCount == 0) putDigits(0, length);
        out += kDecimalSeparator;
        break;
      case NumberItem::Kind::Exponent:
        out += item.placeholder;
        out += exponentText;
        break;
      case NumberItem::Kind::Literal: out += item.text; break;
    }
    CheckLength(out.size(), limit);
  });
  return out;
}

std::string FormatNumber(const Num& n, const std::vector<std::string_view>& sections, std::size_t limit) {
  std::string_view section = sections[0];
  bool minus = n.IsNegative();
  if (n.IsZero() && sections.size() >= 3 && !sections[2].empty()) {
    section = sections[2];
  } else if (minus && sections.size() >= 2 && !sections[1].empty()) {
    section = sections[1];
    minus = false;
  }
  bool allZero = false;
  std::string out = RenderNumber(section, DecimalOf(n), allZero, limit);
  if (minus && !allZero) out.insert(0, "-");
  return out;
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

struct DateItem {
  DateToken token = DateToken::Literal;
  std::string text;  // Literal: the text; AmPm: the marker as written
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
    item.text = std::string(sec.substr(i, length));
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

std::string FormatDate(std::string_view sec, double ole, int firstDay, int firstWeek, std::size_t limit) {
  if (!InDateRange(ole)) Throw(err::Overflow);
  const DateParts p = FromOleDate(ole);
  const std::int64_t dn = DayNumber(ole);
  const int weekday = WeekdayFrom(dn, 1);
  bool twelveHour = false;
  for (std::size_t i = 0; i < sec.size() && !twelveHour;) twelveHour = NextDateItem(sec, i).token == DateToken::AmPm;
  const int hour = twelveHour ? (p.hour % 12 == 0 ? 12 : p.hour % 12) : p.hour;
  std::string out;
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
      case DateToken::Literal: out += item.text; break;
      case DateToken::Day: out += std::to_string(p.day); break;
      case DateToken::Day2: out += Two(p.day); break;
      case DateToken::DayAbbrev: out += kDayAbbrev[weekday - 1]; break;
      case DateToken::DayName: out += kDayNames[weekday - 1]; break;
      case DateToken::ShortDate: out += ShortDateText(p); break;
      case DateToken::LongDate: out += LongDateText(p); break;
      case DateToken::Weekday: out += std::to_string(WeekdayFrom(dn, firstDay)); break;
      case DateToken::Week: out += std::to_string(WeekOfYear(ole, firstDay, firstWeek)); break;
      case DateToken::Month: out += std::to_string(p.month); break;
      case DateToken::Month2: out += Two(p.month); break;
      case DateToken::MonthAbbrev: out += kMonthAbbrev[p.month - 1]; break;
      case DateToken::MonthName: out += kMonthNames[p.month - 1]; break;
      case DateToken::Quarter: out += std::to_string((p.month - 1) / 3 + 1); break;
      case DateToken::DayOfYear: out += std::to_string(dn - DayNumber(p.year, 1, 1) + 1); break;
      case DateToken::Year2: out += Two(p.year % 100); break;
      case DateToken::Year4: out += std::to_string(p.year); break;
      case DateToken::Hour: out += std::to_string(hour); break;
      case DateToken::Hour2: out += Two(hour); break;
      case DateToken::Minute: out += std::to_string(p.minute); break;
      case DateToken::Minute2: out += Two(p.minute); break;
      case DateToken::Second: out += std::to_string(p.second); break;
      case DateToken::Second2: out += Two(p.second); break;
      case DateToken::LongTime: out += LongTimeText(p); break;
      case DateToken::GeneralDate: out += GeneralDateText(ole); break;
      case DateToken::AmPm: {
        const bool pm = p.hour >= 12;
        const std::string_view marker = item.text;
        const std::size_t slash = marker.find('/');
        if (slash == std::string_view::npos) {
          out += pm ? "PM" : "AM";
        } else {
          out.append(pm ? marker.substr(slash + 1) : marker.substr(0, slash));
        }
        break;
      }
    }
    CheckLength(out.size(), limit);
  }
  return out;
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
  int placeholders = 0;
};

template <class Visit>
TextFormat ScanText(std::string_view sec, Visit&& visit) {
  TextFormat f;
  for (std::size_t i = 0; i < sec.size();) {
    std::string text;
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

std::string FormatText(std::string_view sec, std::string_view value, std::size_t limit) {
  const TextFormat f = ScanText(sec, [](const TextItem&) {});
  const std::u32string chars = ToU32(value);
  const int length = static_cast<int>(chars.size());
  std::string out;
  const auto put = [&](char32_t c) {
    if (f.lower) c = ToLower(c);
    if (f.upper) c = ToUpper(c);
    Append(out, c);
  };
  const auto putText = [&](std::string_view text) {
    const unsigned char* p = Bytes(text);
    const unsigned char* end = p + text.size();
    while (p < end) put(Decode(p, end));
  };
  const auto putChars = [&](int from, int to) {
    for (int k = from; k < to; ++k) put(chars[static_cast<std::size_t>(k)]);
  };
  if (f.placeholders == 0) {
    putChars(0, length);
    ScanText(sec, [&](const TextItem& item) {
      putText(item.text);
      CheckLength(out.size(), limit);
    });
    return out;
  }
  int seen = 0;
  ScanText(sec, [&](const TextItem& item) {
    if (item.placeholder == 0) {
      putText(item.text);
    } else {
      const int j = seen++;
      int from = 0, to = 0;  // the characters this placeholder shows
      if (f.leftToRight) {
        from = j;
        to = j == f.placeholders - 1 ? length : j + 1;
      } else {
        to = length - (f.placeholders - 1 - j);
        from = j == 0 ? 0 : to - 1;
      }
      from = std::max(from, 0);
      to = std::min(to, length);
      if (from < to) {
        putChars(from, to);
      } else if (item.placeholder == '@') {
        put(U' ');
      }
    }
    CheckLength(out.size(), limit);
  });
  return out;
}

// -- The entry point. Nothing returned stands for Null.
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
// decimal separator, texts as they are.
std::string PlainText(sqlite3_value* v) {
  if (TypeOf(v) == SQLITE_FLOAT) return NumberText(sqlite3_value_double(v), kDecimalSeparator);
  return ValueText(v);
}

std::optional<std::string> FormatValue(sqlite3_value* v, std::string_view fmt, int firstDay, int firstWeek,
                                       std::size_t limit) {
  const std::vector<std::string_view> sections = SplitSections(fmt);
  if (IsNull(v)) {
    if (sections.size() >= 4) {
      std::string literal;
      bool allZero = false;
      literal = RenderNumber(sections[3], Decimal{}, allZero, limit);
      return literal;
    }
    return std::nullopt;
  }
  if (fmt.empty()) return PlainText(v);

  const std::string_view trimmed = TrimBlanks(fmt);
  for (const NamedFormat& named : kNamedFormats) {
    if (!EqualsNoCase(trimmed, named.name)) continue;
    switch (named.kind) {
      case FormatKind::Date: {
        const auto ole = FormatDateValue(v);
        if (!ole) return PlainText(v);
        return FormatDate(named.format, *ole, firstDay, firstWeek, limit);
      }
      case FormatKind::Number: {
        const auto n = FormatNum(v);
        if (!n) return PlainText(v);
        if (*named.format == '\0') return NumText(*n, kDecimalSeparator);
        return FormatNumber(*n, SplitSections(named.format), limit);
      }
      case FormatKind::Text: {
        const auto n = FormatNum(v);
        if (!n) return PlainText(v);
        const std::string_view words = named.format;
        const std::size_t semi = words.find(';');
        return std::string(n->IsZero() ? words.substr(semi + 1) : words.substr(0, semi));
      }
    }
  }

  switch (Classify(sections[0])) {
    case FormatKind::Date: {
      const auto ole = FormatDateValue(v);
      if (!ole) return PlainText(v);
      return FormatDate(sections[0], *ole, firstDay, firstWeek, limit);
    }
    case FormatKind::Number: {
      const auto n = FormatNum(v);
      if (!n) return PlainText(v);
      return FormatNumber(*n, sections, limit);
    }
    case FormatKind::Text: {
      std::string_view section = sections[0];
      const std::string text = PlainText(v);
      if (text.empty() && sections.size() >= 2) section = sections[1];
      return FormatText(section, text, limit);
    }
  }
  return PlainText(v);
}

void FnFormat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  const std::string fmt = argc > 1 ? ValueText(argv[1]) : std::string();
  const auto out = FormatValue(argv[0], fmt, FirstDayArg(argc, argv, 2), FirstWeekArg(argc, argv, 3), LengthLimit(ctx));
  if (out) {
    ResultText(ctx, *out);
  } else {
    sqlite3_result_null(ctx);
  }
}

}  // namespace

std::span<const FunctionDef> FormatFunctions() {
  static const FunctionDef kFunctions[] = {
      {"jet_format", 1, 4, Guarded<FnFormat>},
  };
  return kFunctions;
}

}  // namespace vx::db::jetfn
