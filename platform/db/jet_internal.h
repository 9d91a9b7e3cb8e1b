#pragma once
// What the files of the Jet functions share (private to the database
// layer): the error a function body raises and the guard that turns it into
// an engine error, the table each family of functions registers, characters
// of UTF-8 texts and their case, VB's numbers and decimal digits, the
// reading of function arguments and the setting of results, and the
// calendar that the date functions and Format both use.
//
// The families, one file each:
//   jet_functions.cpp  the registry, Iif/Switch/Nz/IsNull, '&', First/Last
//   jet_collation.cpp  UTF-8 characters, case mapping, the JETTEXT collation
//   jet_like.cpp       Jet's LIKE
//   jet_text.cpp       text functions (Left, Mid, InStr, Replace, Chr ...)
//   jet_decimal.cpp    numbers as VB reads, rounds and writes them
//   jet_numbers.cpp    conversions and arithmetic (CLng, Val, Hex, Round ...)
//   jet_dates.cpp      the calendar and the date functions
//   jet_format.cpp     Format
#include <sqlite3.h>

#include <QChar>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/db/error.h"
#include "platform/db/jet_functions.h"
#include "platform/db/ole_date.h"

namespace vx::db::jetfn {

// ---------------------------------------------------------------------------
// Errors. A function body throws VbError; the wrapper that SQLite calls turns
// it into the "vxerr:<number>:<text>" message the database layer reads.

inline constexpr int kInvalidCall = 5;

struct VbError {
  int number;
};

[[noreturn]] inline void Throw(int number) { throw VbError{number}; }

// A result longer than the connection's length limit (in bytes, as the
// engine counts them): refused as too big (3163), as the engine refuses
// any longer value. A function whose result can outgrow its arguments (a
// count, a replacement, a join, a format, a case mapping) refuses it before
// building any of it: it knows the result's length, or bounds it and, where
// the bound passes the limit, counts the result's bytes first (TextLength),
// refusing once the count passes. The arguments alone may ask for gigabytes.
struct TooBig {};
[[noreturn]] inline void ThrowTooBig() { throw TooBig{}; }
std::size_t LengthLimit(sqlite3_context* ctx);
inline void CheckLength(std::uint64_t bytes, std::size_t limit) {
  if (bytes > limit) ThrowTooBig();
}

const char* ErrorMessage(int number);
using SqlFunction = void (*)(sqlite3_context*, int, sqlite3_value**);

// Runs `body`, a failure set as the function's error.
template <typename Body>
void GuardedCall(sqlite3_context* ctx, Body&& body) {
  try {
    body();
  } catch (const VbError& e) {
    sqlite3_result_error(ctx, ErrorMessage(e.number), -1);
  } catch (const TooBig&) {
    sqlite3_result_error_toobig(ctx);
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(ctx);
  } catch (const std::exception& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  }
}

template <SqlFunction F>
void Guarded(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  GuardedCall(ctx, [&] { F(ctx, argc, argv); });
}

// ---------------------------------------------------------------------------
// Registration. Each family of functions gives its table; the registry
// (RegisterJetFunctions) makes every entry an SQL function of the connection.

struct FunctionDef {
  const char* name;
  int minArgs, maxArgs;  // maxArgs -1: any number
  SqlFunction fn;
  bool deterministic = true;
};

std::span<const FunctionDef> ControlFunctions();  // jet_functions.cpp
std::span<const FunctionDef> TextFunctions();     // jet_text.cpp
std::span<const FunctionDef> LikeFunctions();     // jet_like.cpp
std::span<const FunctionDef> NumberFunctions();   // jet_numbers.cpp
std::span<const FunctionDef> DateFunctions();     // jet_dates.cpp
std::span<const FunctionDef> FormatFunctions();   // jet_format.cpp

// ---------------------------------------------------------------------------
// UTF-8 (jet_collation.cpp). A byte that does not start a valid sequence is
// read as one character U+DC80..U+DCFF (and written back as that byte), so
// that any text, valid or not, compares and slices consistently.

inline char32_t Decode(const unsigned char*& p, const unsigned char* end) {
  const unsigned lead = *p++;
  if (lead < 0x80) return lead;
  int extra = 0;
  char32_t cp = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, cp = lead & 0x07;
  } else {
    return 0xDC00 + lead;
  }
  if (end - p < extra) return 0xDC00 + lead;
  for (int i = 0; i < extra; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0xDC00 + lead;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  p += extra;
  return cp;
}

void Append(std::string& out, char32_t c);

// The bytes Append writes for `c`.
inline std::size_t AppendedLength(char32_t c) {
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  if (c >= 0xDC80 && c <= 0xDCFF) return 1;
  return c < 0x10000 ? 3 : 4;
}

// Writes `c` into `out` as Append does; gives the bytes written.
inline std::size_t Encode(char32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c >= 0xDC80 && c <= 0xDCFF) {
    out[0] = static_cast<char>(c - 0xDC00);
    return 1;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

inline const unsigned char* Bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

std::u32string ToU32(std::string_view s);
std::int64_t CharCount(std::string_view s);

// Byte offset of the character `n` characters after the start (or the end).
std::size_t OffsetOfChar(std::string_view s, std::int64_t n);

// ---------------------------------------------------------------------------
// Case (jet_collation.cpp). ASCII and the basic Cyrillic block are mapped
// here; the rest of Unicode goes through Qt's simple case mappings.

inline bool IsEscapedByte(char32_t c) { return c >= 0xDC80 && c <= 0xDCFF; }

inline char32_t Fold(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;  // А..Я
  if (c >= 0x430 && c <= 0x45F) return c;         // а..я, ѐ..џ
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;  // Ѐ..Џ (Ё included)
  if (IsEscapedByte(c)) return c;
  return QChar::toCaseFolded(c);
}

// Sort weight of a folded character: code point order, except that ё comes
// right after е and before ж.
inline std::uint32_t Weight(char32_t folded) {
  return folded == 0x451 ? (0x435u << 1) | 1u : static_cast<std::uint32_t>(folded) << 1;
}

char32_t ToUpper(char32_t c);
char32_t ToLower(char32_t c);

std::u32string Folded(std::string_view s);
int CollateJet(void*, int n1, const void* p1, int n2, const void* p2);

// ---------------------------------------------------------------------------
// Numbers (jet_decimal.cpp).

struct Num {
  bool isInt = true;
  std::int64_t i = 0;
  double d = 0;

  static Num Int(std::int64_t v) { return Num{true, v, 0}; }
  static Num Real(double v) { return Num{false, 0, v}; }
  double AsDouble() const { return isInt ? static_cast<double>(i) : d; }
  bool IsZero() const { return isInt ? i == 0 : d == 0; }
  bool IsNegative() const { return isInt ? i < 0 : d < 0; }
};

inline constexpr double kTwo63 = 9223372036854775808.0;

// A number as decimal digits: value = 0.digits × 10^point. No leading or
// trailing zeros in `digits`; empty digits is zero.
struct Decimal {
  bool negative = false;
  std::string digits;
  int point = 0;
};

void StripTrailingZeros(Decimal& d);
Decimal DecimalOf(double v, int significant = 15);
Decimal DecimalOf(std::int64_t v);
Decimal DecimalOf(const Num& n);

// Rounds to `decimals` digits after the point (negative: before it), half
// away from zero (Format) or half to even (Round).
void RoundDecimal(Decimal& d, int decimals, bool halfEven);
std::string IntegerDigits(const Decimal& d);
std::string FractionDigits(const Decimal& d, int count);
double ToDouble(const Decimal& d);

// The text VB gives a double: up to 15 significant digits, no trailing
// zeros, an exponent ("1E+20", "1.5E-07") only for very large or small ones.
std::string NumberText(double v, char decimalSeparator);
std::string NumText(const Num& n, char decimalSeparator);

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view TrimBlanks(std::string_view s);

// A text read as a number the way a conversion reads it: the whole text,
// blanks around it allowed, ',' or '.' as decimal separator, "&H" forms.
std::optional<Num> ParseNumberText(std::string_view s);

// VB's Val: blanks are ignored anywhere, the leading number is read ('.'
// only as decimal separator), 0 when there is none.
Num ValOf(std::string_view s);
double RoundHalfEven(double x);

// A number rounded half to even to a whole number within [lo, hi]; outside
// it is an overflow.
std::int64_t ToWhole(const Num& n, std::int64_t lo, std::int64_t hi);

inline constexpr std::int64_t kLongMin = std::numeric_limits<std::int32_t>::min();

inline constexpr std::int64_t kLongMax = std::numeric_limits<std::int32_t>::max();

// ---------------------------------------------------------------------------
// Argument and result helpers (jet_functions.cpp).

inline int TypeOf(sqlite3_value* v) { return sqlite3_value_type(v); }

inline bool IsNull(sqlite3_value* v) { return TypeOf(v) == SQLITE_NULL; }

std::string_view RawText(sqlite3_value* v);

// The text of a value as VB turns it into a string; Null gives "".
std::string ValueText(sqlite3_value* v);

// The text ValueText gives a value, read where the value holds it (a text
// or bytes) and made only for a number: a long argument is not copied. It
// lasts while the value does.
class ArgText {
 public:
  explicit ArgText(sqlite3_value* v);
  ArgText(const ArgText&) = delete;
  ArgText& operator=(const ArgText&) = delete;

  std::string_view view() const { return view_; }
  operator std::string_view() const { return view_; }
  std::size_t size() const { return view_.size(); }

 private:
  std::string made_;
  std::string_view view_ = "";
};

// Where a function writes a result's text. Both kinds take the same calls:
// OutText builds the text, TextLength counts its bytes only.
//   Put(text)  Put(char)  PutChar(character, as Append writes it)  PutFill(count, char)

// A result's text, built where it is handed over from. A short one is
// built in place and copied by the engine into the row's own memory (which
// a row before may already hold). A longer one is built in the engine's
// memory and handed to it whole, ended by a zero byte, so that neither the
// engine nor the next function that reads it makes a copy: reserved once
// where its length is known, grown by half (in place, or remapped for a
// large text) where it is only bounded.
class OutText {
 public:
  OutText() = default;
  ~OutText();
  OutText(const OutText&) = delete;
  OutText& operator=(const OutText&) = delete;

  void Reserve(std::uint64_t bytes) {
    if (bytes > capacity_) Resize(bytes);
  }
  void Put(std::string_view s) {
    if (!s.empty()) std::memcpy(Room(s.size()), s.data(), s.size());
  }
  void Put(char c) { *Room(1) = c; }
  void PutChar(char32_t c) { Encode(c, Room(AppendedLength(c))); }
  void PutFill(std::size_t count, char c) {
    if (count > 0) std::memset(Room(count), c, count);
  }
  std::size_t size() const { return size_; }

  // Hands the text to the engine as the function's result.
  void SetResult(sqlite3_context* ctx);

 private:
  static constexpr std::size_t kShort = 256;

  char* Room(std::size_t bytes) {
    if (capacity_ - size_ < bytes) Grow(bytes);
    char* at = data_ + size_;
    size_ += bytes;
    return at;
  }
  void Grow(std::size_t bytes);
  void Resize(std::uint64_t capacity);

  char short_[kShort];
  char* data_ = short_;
  std::size_t size_ = 0, capacity_ = kShort - 1;  // a byte kept for the zero that ends the text
};

// The bytes of a result's text, counted as it would be written; refused as
// too big once they pass the limit, so that counting a result of gigabytes
// stops at the limit.
class TextLength {
 public:
  explicit TextLength(std::uint64_t limit) : limit_(limit) {}

  void Put(std::string_view s) { Add(s.size()); }
  void Put(char) { Add(1); }
  void PutChar(char32_t c) { Add(AppendedLength(c)); }
  void PutFill(std::size_t count, char) { Add(count); }
  std::uint64_t bytes() const { return bytes_; }

 private:
  void Add(std::uint64_t n) {
    bytes_ += n;
    if (bytes_ > limit_) ThrowTooBig();
  }

  std::uint64_t bytes_ = 0;
  std::uint64_t limit_;
};

// The number in a value: nothing for Null, 13 for a text that is no number.
std::optional<Num> OptNum(sqlite3_value* v);
Num NumArg(sqlite3_value* v);
std::int64_t LongArg(sqlite3_value* v);

// Truth of a condition: Null is false; numbers and numeric texts are true
// when non-zero; "True"/"False" are read as such.
bool Truth(sqlite3_value* v);
void ResultText(sqlite3_context* ctx, std::string_view s);
void ResultNum(sqlite3_context* ctx, const Num& n);
void ResultBool(sqlite3_context* ctx, bool b);

// A whole-valued double as an integer result when it fits.
void ResultWhole(sqlite3_context* ctx, double v);

// ---------------------------------------------------------------------------
// Dates (jet_dates.cpp).

inline constexpr std::int64_t kDaySeconds = 86400;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b);
std::int64_t FloorMod(std::int64_t a, std::int64_t b);
bool InDateRange(double ole);

// The date in a value (not Null): numbers are OLE dates, texts are read as
// numbers or as dates in the program's order.
double DateOf(sqlite3_value* v);
std::int64_t DayNumber(double ole);
std::int64_t DayNumber(int year, int month, int day);
int DaysInMonth(int year, int month);

// Weekday counted from the first day of the week `firstDay` (1 = Sunday).
int WeekdayFrom(std::int64_t dayNumber, int firstDay);
std::int64_t WeekStart(std::int64_t dayNumber, int firstDay);

// First day of week 1 of a year: 1 = the week of 1 January, 2 = the first
// week with four days in the year, 3 = the first full week.
std::int64_t FirstWeekStart(int year, int firstDay, int firstWeek);
int WeekOfYear(double ole, int firstDay, int firstWeek);

// The optional "first day of week" argument: 0 is the system's (Monday).
int FirstDayArg(int argc, sqlite3_value** argv, int index);
int FirstWeekArg(int argc, sqlite3_value** argv, int index);

inline constexpr const char* kMonthNames[12] = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                                                "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};

inline constexpr const char* kMonthGenitive[12] = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                                                   "июля",   "августа", "сентября", "октября", "ноября", "декабря"};

inline constexpr const char* kMonthAbbrev[12] = {"янв", "фев", "мар", "апр", "май", "июн",
                                                 "июл", "авг", "сен", "окт", "ноя", "дек"};

inline constexpr const char* kDayNames[7] = {"воскресенье", "понедельник", "вторник", "среда",
                                             "четверг",     "пятница",     "суббота"};

inline constexpr const char* kDayAbbrev[7] = {"Вс", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб"};

std::string Two(int v);
std::string ShortDateText(const DateParts& p);
std::string LongTimeText(const DateParts& p);
std::string LongDateText(const DateParts& p);

// A date without a format: the date and the time, the date alone at
// midnight, the time alone on day 0.
std::string GeneralDateText(double ole);

}  // namespace vx::db::jetfn
