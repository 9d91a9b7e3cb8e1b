#include "platform/db/jet_functions.h"

#include <sqlite3.h>

#include <QChar>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/error.h"
#include "platform/db/ole_date.h"
#include "platform/text/cp1251.h"

namespace vx::db {
namespace {

// ---------------------------------------------------------------------------
// Errors. A function body throws VbError; the wrapper that SQLite calls turns
// it into the "vxerr:<number>:<text>" message the database layer reads.

constexpr int kInvalidCall = 5;

struct VbError {
  int number;
};

[[noreturn]] void Throw(int number) { throw VbError{number}; }

const char* ErrorMessage(int number) {
  switch (number) {
    case err::Overflow: return "vxerr:6:Overflow";
    case err::TypeMismatch: return "vxerr:13:Type mismatch";
    case err::InvalidUseOfNull: return "vxerr:94:Invalid use of Null";
    default: return "vxerr:5:Invalid procedure call or argument";
  }
}

using SqlFunction = void (*)(sqlite3_context*, int, sqlite3_value**);

template <SqlFunction F>
void Guarded(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  try {
    F(ctx, argc, argv);
  } catch (const VbError& e) {
    sqlite3_result_error(ctx, ErrorMessage(e.number), -1);
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(ctx);
  } catch (const std::exception& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  }
}

// ---------------------------------------------------------------------------
// UTF-8. A byte that does not start a valid sequence is read as one
// character U+DC80..U+DCFF (and written back as that byte), so that any
// text, valid or not, compares and slices consistently.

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

void Append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c >= 0xDC80 && c <= 0xDCFF) {
    out += static_cast<char>(c - 0xDC00);
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

const unsigned char* Bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

std::u32string ToU32(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  const unsigned char* p = Bytes(s);
  const unsigned char* end = p + s.size();
  while (p < end) out += Decode(p, end);
  return out;
}

std::string FromU32(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (const char32_t c : s) Append(out, c);
  return out;
}

std::int64_t CharCount(std::string_view s) {
  std::int64_t n = 0;
  const unsigned char* p = Bytes(s);
  const unsigned char* end = p + s.size();
  while (p < end) {
    if (*p < 0x80) {
      ++p;
    } else {
      Decode(p, end);
    }
    ++n;
  }
  return n;
}

// Byte offset of the character `n` characters after the start (or the end).
std::size_t OffsetOfChar(std::string_view s, std::int64_t n) {
  const unsigned char* begin = Bytes(s);
  const unsigned char* p = begin;
  const unsigned char* end = p + s.size();
  for (; n > 0 && p < end; --n) Decode(p, end);
  return static_cast<std::size_t>(p - begin);
}

// ---------------------------------------------------------------------------
// Case. ASCII and the basic Cyrillic block are mapped here; the rest of
// Unicode goes through Qt's simple case mappings.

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

char32_t ToUpper(char32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 32 : c;
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  if (c >= 0x400 && c <= 0x42F) return c;
  if (IsEscapedByte(c)) return c;
  return QChar::toUpper(c);
}

char32_t ToLower(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if (c >= 0x430 && c <= 0x45F) return c;
  if (IsEscapedByte(c)) return c;
  return QChar::toLower(c);
}

template <char32_t (*Map)(char32_t)>
std::string MapCase(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  const unsigned char* p = Bytes(s);
  const unsigned char* end = p + s.size();
  while (p < end) Append(out, Map(Decode(p, end)));
  return out;
}

std::u32string Folded(std::string_view s) {
  std::u32string out = ToU32(s);
  for (char32_t& c : out) c = Fold(c);
  return out;
}

int CollateJet(void*, int n1, const void* p1, int n2, const void* p2) {
  return CompareText(std::string_view(static_cast<const char*>(p1), static_cast<std::size_t>(n1)),
                     std::string_view(static_cast<const char*>(p2), static_cast<std::size_t>(n2)));
}

// ---------------------------------------------------------------------------
// LIKE. A pattern is compiled once per statement (kept as SQLite auxiliary
// data of the pattern argument) into tokens that each match exactly one
// character, plus '*'. Matching backtracks only to the last '*', which
// keeps it within O(pattern × text) for any pattern.

struct LikeToken {
  enum class Kind : std::uint8_t { Star, One, Digit, Char, Set };
  Kind kind = Kind::Char;
  bool negate = false;
  char32_t ch = 0;                    // Char: the folded character
  std::uint32_t first = 0, last = 0;  // Set: its ranges in LikePattern::ranges
};

struct LikePattern {
  std::vector<LikeToken> tokens;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;  // weights, inclusive
};

LikePattern CompileLike(std::string_view pattern) {
  const std::u32string p = ToU32(pattern);
  LikePattern out;
  out.tokens.reserve(p.size());
  for (std::size_t i = 0; i < p.size(); ++i) {
    const char32_t c = p[i];
    LikeToken t;
    if (c == '*') {
      if (!out.tokens.empty() && out.tokens.back().kind == LikeToken::Kind::Star) continue;
      t.kind = LikeToken::Kind::Star;
    } else if (c == '?') {
      t.kind = LikeToken::Kind::One;
    } else if (c == '#') {
      t.kind = LikeToken::Kind::Digit;
    } else if (c == '[' && p.find(U']', i + 1) != std::u32string::npos) {
      const std::size_t close = p.find(U']', i + 1);
      std::size_t j = i + 1;
      if (j < close && p[j] == '!') {
        t.negate = true;
        ++j;
      }
      t.kind = LikeToken::Kind::Set;
      t.first = static_cast<std::uint32_t>(out.ranges.size());
      while (j < close) {
        const std::uint32_t lo = Weight(Fold(p[j]));
        if (j + 2 < close && p[j + 1] == '-') {
          out.ranges.emplace_back(lo, Weight(Fold(p[j + 2])));
          j += 3;
        } else {
          out.ranges.emplace_back(lo, lo);
          ++j;
        }
      }
      t.last = static_cast<std::uint32_t>(out.ranges.size());
      i = close;
      if (t.first == t.last) {
        if (!t.negate) continue;  // "[]" stands for the empty text
        t.kind = LikeToken::Kind::One;
      }
    } else {
      t.kind = LikeToken::Kind::Char;
      t.ch = Fold(c);
    }
    out.tokens.push_back(t);
  }
  return out;
}

inline bool TokenMatches(const LikePattern& pat, const LikeToken& t, char32_t c) {
  switch (t.kind) {
    case LikeToken::Kind::One: return true;
    case LikeToken::Kind::Digit: return c >= '0' && c <= '9';
    case LikeToken::Kind::Char: return Fold(c) == t.ch;
    case LikeToken::Kind::Set: {
      const std::uint32_t w = Weight(Fold(c));
      bool in = false;
      for (std::uint32_t r = t.first; r < t.last && !in; ++r) {
        in = w >= pat.ranges[r].first && w <= pat.ranges[r].second;
      }
      return in != t.negate;
    }
    case LikeToken::Kind::Star: break;
  }
  return false;
}

bool MatchLike(const LikePattern& pat, std::string_view text) {
  const unsigned char* t = Bytes(text);
  const unsigned char* end = t + text.size();
  const std::size_t n = pat.tokens.size();
  std::size_t pi = 0;
  std::size_t starPi = n;  // none yet
  const unsigned char* starT = nullptr;
  while (t < end) {
    if (pi < n && pat.tokens[pi].kind == LikeToken::Kind::Star) {
      starPi = pi++;
      starT = t;
      continue;
    }
    if (pi < n) {
      const unsigned char* next = t;
      const char32_t c = Decode(next, end);
      if (TokenMatches(pat, pat.tokens[pi], c)) {
        t = next;
        ++pi;
        continue;
      }
    }
    if (starPi == n) return false;
    Decode(starT, end);  // the last '*' takes one more character
    t = starT;
    pi = starPi + 1;
  }
  while (pi < n && pat.tokens[pi].kind == LikeToken::Kind::Star) ++pi;
  return pi == n;
}

// ---------------------------------------------------------------------------
// Numbers.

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

constexpr double kTwo63 = 9223372036854775808.0;

// A number as decimal digits: value = 0.digits × 10^point. No leading or
// trailing zeros in `digits`; empty digits is zero.
struct Decimal {
  bool negative = false;
  std::string digits;
  int point = 0;
};

void StripTrailingZeros(Decimal& d) {
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d.point = 0;
}

Decimal DecimalOf(double v, int significant = 15) {
  Decimal r;
  if (v == 0 || !std::isfinite(v)) return r;
  r.negative = v < 0;
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific,
                                 significant - 1);
  const std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
  const std::size_t e = s.find('e');
  for (std::size_t k = 0; k < e; ++k) {
    if (s[k] != '.') r.digits += s[k];
  }
  int exponent = 0;
  std::string_view exp = s.substr(e + 1);
  if (!exp.empty() && exp[0] == '+') exp.remove_prefix(1);
  std::from_chars(exp.data(), exp.data() + exp.size(), exponent);
  r.point = exponent + 1;
  StripTrailingZeros(r);
  return r;
}

Decimal DecimalOf(std::int64_t v) {
  Decimal r;
  r.negative = v < 0;
  const std::uint64_t mag = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  if (mag == 0) return r;
  r.digits = std::to_string(mag);
  r.point = static_cast<int>(r.digits.size());
  StripTrailingZeros(r);
  return r;
}

Decimal DecimalOf(const Num& n) { return n.isInt ? DecimalOf(n.i) : DecimalOf(n.d); }

// Rounds to `decimals` digits after the point (negative: before it), half
// away from zero (Format) or half to even (Round).
void RoundDecimal(Decimal& d, int decimals, bool halfEven) {
  const int keep = d.point + decimals;
  if (keep >= static_cast<int>(d.digits.size())) return;
  if (keep < 0) {
    d.digits.clear();
    d.point = 0;
    return;
  }
  const char next = d.digits[static_cast<std::size_t>(keep)];
  bool up = next > '5';
  if (next == '5') {
    const bool moreAfter = keep + 1 < static_cast<int>(d.digits.size());
    up = !halfEven || moreAfter || (keep > 0 && (d.digits[static_cast<std::size_t>(keep - 1)] - '0') % 2 == 1);
  }
  d.digits.resize(static_cast<std::size_t>(keep));
  if (up) {
    int k = keep - 1;
    while (k >= 0 && d.digits[static_cast<std::size_t>(k)] == '9') d.digits[static_cast<std::size_t>(k--)] = '0';
    if (k < 0) {
      d.digits.insert(d.digits.begin(), '1');
      ++d.point;
    } else {
      ++d.digits[static_cast<std::size_t>(k)];
    }
  }
  StripTrailingZeros(d);
}

std::string IntegerDigits(const Decimal& d) {
  if (d.point <= 0) return {};
  std::string s = d.digits.substr(0, std::min<std::size_t>(d.digits.size(), static_cast<std::size_t>(d.point)));
  s.append(static_cast<std::size_t>(d.point) - s.size(), '0');
  return s;
}

std::string FractionDigits(const Decimal& d, int count) {
  std::string s;
  for (int k = 0; k < count; ++k) {
    const int idx = d.point + k;
    s += idx >= 0 && idx < static_cast<int>(d.digits.size()) ? d.digits[static_cast<std::size_t>(idx)] : '0';
  }
  return s;
}

double ToDouble(const Decimal& d) {
  if (d.digits.empty()) return 0;
  std::string s = "0." + d.digits + "e" + std::to_string(d.point);
  double v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return d.negative ? -v : v;
}

// The text VB gives a double: up to 15 significant digits, no trailing
// zeros, an exponent ("1E+20", "1.5E-07") only for very large or small ones.
std::string NumberText(double v, char decimalSeparator) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-Inf" : "Inf";
  const Decimal dec = DecimalOf(v);
  if (dec.digits.empty()) return "0";
  std::string out = dec.negative ? "-" : "";
  const int exponent = dec.point - 1;
  if (exponent >= 15 || exponent < -4) {
    out += dec.digits[0];
    if (dec.digits.size() > 1) {
      out += decimalSeparator;
      out.append(dec.digits, 1);
    }
    out += exponent < 0 ? "E-" : "E+";
    const int mag = std::abs(exponent);
    if (mag < 10) out += '0';
    out += std::to_string(mag);
    return out;
  }
  const std::string whole = IntegerDigits(dec);
  out += whole.empty() ? "0" : whole;
  const int fractionLength = static_cast<int>(dec.digits.size()) - dec.point;
  if (fractionLength > 0) {
    out += decimalSeparator;
    out += FractionDigits(dec, fractionLength);
  }
  return out;
}

std::string NumText(const Num& n, char decimalSeparator) {
  return n.isInt ? std::to_string(n.i) : NumberText(n.d, decimalSeparator);
}

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// VB reads "&H..." and "&O..." as 16-bit values when they fit 16 bits, as
// 32-bit when they fit 32 (so &HFFFF is -1 and &HFFFFFFFF is -1 too).
std::int64_t RadixValue(std::uint64_t v) {
  if (v <= 0xFFFF) return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
  if (v <= 0xFFFFFFFF) return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  return static_cast<std::int64_t>(v);
}

// Reads "&Hxx" / "&Oxx" / "&xx" (octal) at the start of s; `used` is the
// length read, 0 when s does not start so.
std::optional<std::int64_t> ReadRadix(std::string_view s, std::size_t& used) {
  used = 0;
  if (s.size() < 2 || s[0] != '&') return std::nullopt;
  std::size_t i = 1;
  int base = 8;
  if (s[1] == 'H' || s[1] == 'h') {
    base = 16, i = 2;
  } else if (s[1] == 'O' || s[1] == 'o') {
    i = 2;
  }
  std::uint64_t v = 0;
  std::size_t start = i;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0 || digit >= base) break;
    if (v > (std::numeric_limits<std::uint64_t>::max() >> (base == 16 ? 4 : 3))) Throw(err::Overflow);
    v = v * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
  }
  if (i == start) return std::nullopt;
  used = i;
  return RadixValue(v);
}

// Reads a decimal number "[+-]ddd[.ddd][e[+-]dd]" at the start of s, with
// '.' or (when commaToo) ',' as decimal separator. `used` is 0 when there is
// no number.
Num ReadDecimal(std::string_view s, bool commaToo, std::size_t& used) {
  std::size_t i = 0;
  used = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const std::size_t mantissaStart = i;
  std::size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  bool isReal = false;
  if (i < s.size() && (s[i] == '.' || (commaToo && s[i] == ','))) {
    const std::size_t save = i++;
    std::size_t fractionDigits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++fractionDigits;
    if (digits + fractionDigits == 0) i = save;
    digits += fractionDigits;
    isReal = true;
  }
  if (digits == 0) return Num::Int(0);
  const std::size_t mantissaEnd = i;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    const std::size_t expStart = j;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
    if (j > expStart) {
      i = j;
      isReal = true;
    }
  }
  used = i;
  std::string text(s.substr(0, i));
  if (!isReal) {
    std::int64_t v = 0;
    const char* b = text.data() + (text[0] == '+' ? 1 : 0);
    const auto res = std::from_chars(b, text.data() + text.size(), v);
    if (res.ec == std::errc() && res.ptr == text.data() + text.size()) return Num::Int(v);
  }
  for (std::size_t k = mantissaStart; k < mantissaEnd; ++k) {
    if (text[k] == ',') text[k] = '.';
  }
  for (char& c : text) {
    if (c == 'd' || c == 'D') c = 'e';
  }
  double v = 0;
  const char* b = text.data() + (text[0] == '+' ? 1 : 0);
  const auto res = std::from_chars(b, text.data() + text.size(), v);
  if (res.ec == std::errc::result_out_of_range) Throw(err::Overflow);
  return Num::Real(v);
}

// A text read as a number the way a conversion reads it: the whole text,
// blanks around it allowed, ',' or '.' as decimal separator, "&H" forms.
std::optional<Num> ParseNumberText(std::string_view s) {
  s = TrimBlanks(s);
  if (s.empty()) return std::nullopt;
  std::size_t used = 0;
  if (s[0] == '&') {
    const auto v = ReadRadix(s, used);
    if (v && used == s.size()) return Num::Int(*v);
    return std::nullopt;
  }
  const Num n = ReadDecimal(s, true, used);
  if (used != s.size()) return std::nullopt;
  return n;
}

// VB's Val: blanks are ignored anywhere, the leading number is read ('.'
// only as decimal separator), 0 when there is none.
Num ValOf(std::string_view s) {
  std::string packed;
  packed.reserve(s.size());
  for (const char c : s) {
    if (!IsBlank(c)) packed += c;
  }
  std::size_t used = 0;
  if (!packed.empty() && packed[0] == '&') {
    const auto v = ReadRadix(packed, used);
    return Num::Int(v ? *v : 0);
  }
  Num n = ReadDecimal(packed, false, used);
  if (!n.isInt && std::isfinite(n.d) && n.d == std::trunc(n.d) && std::fabs(n.d) < kTwo63) {
    return Num::Int(static_cast<std::int64_t>(n.d));
  }
  return n;
}

double RoundHalfEven(double x) {
  const double f = std::floor(x);
  const double diff = x - f;
  if (diff > 0.5) return f + 1;
  if (diff < 0.5) return f;
  return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

// A number rounded half to even to a whole number within [lo, hi]; outside
// it is an overflow.
std::int64_t ToWhole(const Num& n, std::int64_t lo, std::int64_t hi) {
  if (n.isInt) {
    if (n.i < lo || n.i > hi) Throw(err::Overflow);
    return n.i;
  }
  if (!std::isfinite(n.d)) Throw(err::Overflow);
  const double r = RoundHalfEven(n.d);
  if (r < -kTwo63 || r >= kTwo63) Throw(err::Overflow);
  const auto v = static_cast<std::int64_t>(r);
  if (v < lo || v > hi) Throw(err::Overflow);
  return v;
}

constexpr std::int64_t kLongMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kLongMax = std::numeric_limits<std::int32_t>::max();

// ---------------------------------------------------------------------------
// Argument and result helpers.

inline int TypeOf(sqlite3_value* v) { return sqlite3_value_type(v); }
inline bool IsNull(sqlite3_value* v) { return TypeOf(v) == SQLITE_NULL; }

std::string_view RawText(sqlite3_value* v) {
  const unsigned char* t = sqlite3_value_text(v);
  const int n = sqlite3_value_bytes(v);
  if (t == nullptr) return {};
  return {reinterpret_cast<const char*>(t), static_cast<std::size_t>(n)};
}

// The text of a value as VB turns it into a string; Null gives "".
std::string ValueText(sqlite3_value* v) {
  switch (TypeOf(v)) {
    case SQLITE_INTEGER: return std::to_string(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return NumberText(sqlite3_value_double(v), '.');
    case SQLITE_NULL: return {};
    case SQLITE_BLOB: {
      const void* b = sqlite3_value_blob(v);
      const int n = sqlite3_value_bytes(v);
      return b ? std::string(static_cast<const char*>(b), static_cast<std::size_t>(n)) : std::string();
    }
    default: return std::string(RawText(v));
  }
}

// The number in a value: nothing for Null, 13 for a text that is no number.
std::optional<Num> OptNum(sqlite3_value* v) {
  switch (TypeOf(v)) {
    case SQLITE_NULL: return std::nullopt;
    case SQLITE_INTEGER: return Num::Int(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return Num::Real(sqlite3_value_double(v));
    case SQLITE_TEXT: {
      const auto n = ParseNumberText(RawText(v));
      if (!n) Throw(err::TypeMismatch);
      return n;
    }
    default: Throw(err::TypeMismatch);
  }
}

Num NumArg(sqlite3_value* v) {
  const auto n = OptNum(v);
  if (!n) Throw(err::InvalidUseOfNull);
  return *n;
}

std::int64_t LongArg(sqlite3_value* v) { return ToWhole(NumArg(v), kLongMin, kLongMax); }

// Truth of a condition: Null is false; numbers and numeric texts are true
// when non-zero; "True"/"False" are read as such.
bool Truth(sqlite3_value* v) {
  if (IsNull(v)) return false;
  if (TypeOf(v) == SQLITE_TEXT) {
    const std::string_view t = TrimBlanks(RawText(v));
    if (CompareText(t, "true") == 0) return true;
    if (CompareText(t, "false") == 0) return false;
  }
  return !NumArg(v).IsZero();
}

void ResultText(sqlite3_context* ctx, std::string_view s) {
  sqlite3_result_text64(ctx, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void ResultNum(sqlite3_context* ctx, const Num& n) {
  if (n.isInt) {
    sqlite3_result_int64(ctx, n.i);
  } else {
    sqlite3_result_double(ctx, n.d);
  }
}

void ResultBool(sqlite3_context* ctx, bool b) { sqlite3_result_int(ctx, b ? -1 : 0); }

// A whole-valued double as an integer result when it fits.
void ResultWhole(sqlite3_context* ctx, double v) {
  if (std::isfinite(v) && std::fabs(v) < kTwo63) {
    sqlite3_result_int64(ctx, static_cast<std::int64_t>(v));
  } else {
    sqlite3_result_double(ctx, v);
  }
}

// ---------------------------------------------------------------------------
// Dates.

constexpr std::int64_t kDaySeconds = 86400;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

std::int64_t FloorMod(std::int64_t a, std::int64_t b) { return a - FloorDiv(a, b) * b; }

bool InDateRange(double ole) { return ole >= kMinOleDate && ole <= kMaxOleDate; }

// The date in a value (not Null): numbers are OLE dates, texts are read as
// numbers or as dates in the program's order.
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

std::int64_t DayNumber(double ole) { return FloorDiv(OleToSeconds(ole), kDaySeconds); }
std::int64_t DayNumber(int year, int month, int day) { return DayNumber(ToOleDate(DateParts{year, month, day})); }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Weekday counted from the first day of the week `firstDay` (1 = Sunday).
int WeekdayFrom(std::int64_t dayNumber, int firstDay) {
  // Day 1 (1899-12-31) was a Sunday, so a day d is weekday (d - 1) mod 7 + 1.
  return static_cast<int>(FloorMod(dayNumber - firstDay, 7)) + 1;
}

std::int64_t WeekStart(std::int64_t dayNumber, int firstDay) {
  return dayNumber - FloorMod(dayNumber - firstDay, 7);
}

// First day of week 1 of a year: 1 = the week of 1 January, 2 = the first
// week with four days in the year, 3 = the first full week.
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
  if (dn < first) first = FirstWeekStart(year - 1, firstDay, firstWeek);
  return static_cast<int>((WeekStart(dn, firstDay) - first) / 7) + 1;
}

// The optional "first day of week" argument: 0 is the system's (Monday).
int FirstDayArg(int argc, sqlite3_value** argv, int index) {
  if (argc <= index || IsNull(argv[index])) return 1;
  const std::int64_t v = LongArg(argv[index]);
  if (v < 0 || v > 7) Throw(kInvalidCall);
  return v == 0 ? 2 : static_cast<int>(v);
}

int FirstWeekArg(int argc, sqlite3_value** argv, int index) {
  if (argc <= index || IsNull(argv[index])) return 1;
  const std::int64_t v = LongArg(argv[index]);
  if (v < 0 || v > 3) Throw(kInvalidCall);
  return v == 0 ? 1 : static_cast<int>(v);
}

enum class Interval { Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second };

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

constexpr const char* kMonthNames[12] = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                                         "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
constexpr const char* kMonthGenitive[12] = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                                            "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
constexpr const char* kMonthAbbrev[12] = {"янв", "фев", "мар", "апр", "май", "июн",
                                          "июл", "авг", "сен", "окт", "ноя", "дек"};
constexpr const char* kDayNames[7] = {"воскресенье", "понедельник", "вторник", "среда",
                                      "четверг",     "пятница",     "суббота"};
constexpr const char* kDayAbbrev[7] = {"Вс", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб"};

std::string Two(int v) {
  std::string s = std::to_string(v);
  return s.size() < 2 ? "0" + s : s;
}

std::string ShortDateText(const DateParts& p) {
  return Two(p.day) + "." + Two(p.month) + "." + std::to_string(p.year);
}

std::string LongTimeText(const DateParts& p) {
  return std::to_string(p.hour) + ":" + Two(p.minute) + ":" + Two(p.second);
}

std::string LongDateText(const DateParts& p) {
  return std::to_string(p.day) + " " + kMonthGenitive[p.month - 1] + " " + std::to_string(p.year) + " г.";
}

// A date without a format: the date and the time, the date alone at
// midnight, the time alone on day 0.
std::string GeneralDateText(double ole) {
  const std::int64_t seconds = OleToSeconds(ole);
  const std::int64_t day = FloorDiv(seconds, kDaySeconds);
  const DateParts p = FromOleDate(ole);
  if (day == 0) return LongTimeText(p);
  if (seconds == day * kDaySeconds) return ShortDateText(p);
  return ShortDateText(p) + " " + LongTimeText(p);
}

// ---------------------------------------------------------------------------
// Format, as VB's Format in a Russian Windows locale: ',' as decimal and
// ' ' as thousands separator, dates as dd.mm.yyyy and times as H:mm:ss.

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

std::vector<std::string_view> SplitSections(std::string_view fmt) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  std::string scratch;
  for (std::size_t i = 0; i < fmt.size();) {
    if (ReadLiteral(fmt, i, scratch)) continue;
    if (fmt[i] == ';') {
      out.push_back(fmt.substr(start, i - start));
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
    if (ReadLiteral(sec, i, scratch)) continue;
    const char c = AsciiLower(sec[i]);
    if (c == '0' || c == '#') {
      digits = true;
    } else if (c == '@' || c == '&' || c == '<' || c == '>' || c == '!') {
      text = true;
    } else if (std::string_view("dmyhnswqc").find(c) != std::string_view::npos) {
      date = true;
    } else if (c == 't' && StartsNoCase(sec, i, "ttttt")) {
      date = true;
    } else if (c == 'a' && (StartsNoCase(sec, i, "am/pm") || StartsNoCase(sec, i, "a/p") || StartsNoCase(sec, i, "ampm"))) {
      date = true;
    }
    ++i;
  }
  if (digits) return FormatKind::Number;
  if (date) return FormatKind::Date;
  if (text) return FormatKind::Text;
  return FormatKind::Number;
}

// -- Numbers.

struct NumberItem {
  enum class Kind { Digit, Point, Literal, Exponent } kind = Kind::Literal;
  char placeholder = '0';  // Digit: '0' or '#'; Exponent: 'E' or 'e'
  bool fraction = false;   // Digit: after the decimal point
  bool expPlus = false;    // Exponent: sign shown also when positive
  int expZeros = 0;        // Exponent: minimum digits
  std::string text;        // Literal
};

struct NumberFormat {
  std::vector<NumberItem> items;
  std::string intPlaceholders, fracPlaceholders;
  bool grouping = false, hasPoint = false, hasExponent = false;
  int scale = 0;    // thousands dividers
  int percent = 0;  // '%' signs
};

void AddLiteral(NumberFormat& f, std::string_view text) {
  if (!f.items.empty() && f.items.back().kind == NumberItem::Kind::Literal) {
    f.items.back().text.append(text);
    return;
  }
  NumberItem item;
  item.text = std::string(text);
  f.items.push_back(std::move(item));
}

NumberFormat CompileNumber(std::string_view sec) {
  NumberFormat f;
  bool inFraction = false, afterExponent = false;
  int pendingCommas = 0;
  for (std::size_t i = 0; i < sec.size();) {
    std::string literal;
    if (ReadLiteral(sec, i, literal)) {
      AddLiteral(f, literal);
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
      f.items.push_back(item);
      ++i;
    } else if (c == '.' && !inFraction && !afterExponent) {
      f.scale += pendingCommas;
      pendingCommas = 0;
      inFraction = f.hasPoint = true;
      NumberItem item;
      item.kind = NumberItem::Kind::Point;
      f.items.push_back(item);
      ++i;
    } else if (c == ',' && !afterExponent) {
      if (!inFraction && !f.intPlaceholders.empty()) ++pendingCommas;
      ++i;
    } else if ((c == 'E' || c == 'e') && !afterExponent && i + 1 < sec.size() &&
               (sec[i + 1] == '+' || sec[i + 1] == '-') &&
               !(f.intPlaceholders.empty() && f.fracPlaceholders.empty())) {
      NumberItem item;
      item.kind = NumberItem::Kind::Exponent;
      item.placeholder = c;
      item.expPlus = sec[i + 1] == '+';
      i += 2;
      while (i < sec.size() && (sec[i] == '0' || sec[i] == '#')) {
        if (sec[i] == '0') ++item.expZeros;
        ++i;
      }
      f.items.push_back(item);
      f.hasExponent = afterExponent = true;
    } else if (c == '%') {
      ++f.percent;
      AddLiteral(f, "%");
      ++i;
    } else {
      const std::size_t n = CharLength(sec, i);
      AddLiteral(f, sec.substr(i, n));
      i += n;
    }
  }
  if (!inFraction) f.scale += pendingCommas;
  return f;
}

// Formats the magnitude of a number with one section; `allZero` tells
// whether every digit shown is a zero (no minus sign is shown then).
std::string RenderNumber(const NumberFormat& f, Decimal value, bool& allZero) {
  value.negative = false;
  if (!value.digits.empty()) value.point += 2 * f.percent - 3 * f.scale;
  const int intCount = static_cast<int>(f.intPlaceholders.size());
  const int fracCount = static_cast<int>(f.fracPlaceholders.size());
  std::string intDigits, fracDigits, exponentText;
  if (f.hasExponent) {
    int exponent = 0;
    if (!value.digits.empty()) {
      exponent = value.point - intCount;
      value.point = intCount;
      RoundDecimal(value, fracCount, false);
      if (value.point > intCount) {
        exponent += value.point - intCount;
        value.point = intCount;
      }
    }
    intDigits = IntegerDigits(value);
    fracDigits = FractionDigits(value, fracCount);
    exponentText = std::to_string(std::abs(exponent));
    for (const NumberItem& item : f.items) {
      if (item.kind != NumberItem::Kind::Exponent) continue;
      if (static_cast<int>(exponentText.size()) < item.expZeros) {
        exponentText.insert(0, static_cast<std::size_t>(item.expZeros) - exponentText.size(), '0');
      }
      exponentText.insert(0, exponent < 0 ? "-" : (item.expPlus ? "+" : ""));
    }
  } else {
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
  for (const NumberItem& item : f.items) {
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
  }
  return out;
}

std::string FormatNumber(const Num& n, const std::vector<std::string_view>& sections) {
  std::string_view section = sections[0];
  bool minus = n.IsNegative();
  if (n.IsZero() && sections.size() >= 3 && !sections[2].empty()) {
    section = sections[2];
  } else if (minus && sections.size() >= 2 && !sections[1].empty()) {
    section = sections[1];
    minus = false;
  }
  bool allZero = false;
  std::string out = RenderNumber(CompileNumber(section), DecimalOf(n), allZero);
  if (minus && !allZero) out.insert(0, "-");
  return out;
}

// -- Dates.

enum class DateToken {
  Literal, Day, Day2, DayAbbrev, DayName, ShortDate, LongDate, Weekday, Week, Month, Month2,
  MonthAbbrev, MonthName, Quarter, DayOfYear, Year2, Year4, Hour, Hour2, Minute, Minute2,
  Second, Second2, LongTime, GeneralDate, AmPm
};

struct DateItem {
  DateToken token = DateToken::Literal;
  std::string text;  // Literal: the text; AmPm: the marker as written
};

std::size_t RunLength(std::string_view s, std::size_t i, char lower) {
  std::size_t n = 0;
  while (i + n < s.size() && AsciiLower(s[i + n]) == lower) ++n;
  return n;
}

std::vector<DateItem> CompileDate(std::string_view sec) {
  std::vector<DateItem> items;
  const auto literal = [&](std::string_view text) {
    if (!items.empty() && items.back().token == DateToken::Literal) {
      items.back().text.append(text);
    } else {
      items.push_back(DateItem{DateToken::Literal, std::string(text)});
    }
  };
  const auto token = [&](DateToken t) { items.push_back(DateItem{t, {}}); };
  for (std::size_t i = 0; i < sec.size();) {
    std::string text;
    if (ReadLiteral(sec, i, text)) {
      literal(text);
      continue;
    }
    const char c = AsciiLower(sec[i]);
    std::size_t run = RunLength(sec, i, c);
    switch (c) {
      case 'd': {
        static constexpr DateToken kDays[] = {DateToken::Day,     DateToken::Day2,      DateToken::DayAbbrev,
                                              DateToken::DayName, DateToken::ShortDate, DateToken::LongDate};
        run = std::min<std::size_t>(run, 6);
        token(kDays[run - 1]);
        break;
      }
      case 'm': {
        static constexpr DateToken kMonths[] = {DateToken::Month, DateToken::Month2, DateToken::MonthAbbrev,
                                                DateToken::MonthName};
        run = std::min<std::size_t>(run, 4);
        token(kMonths[run - 1]);
        break;
      }
      case 'y':
        run = run >= 4 ? 4 : (run >= 2 ? 2 : 1);
        token(run == 4 ? DateToken::Year4 : (run == 2 ? DateToken::Year2 : DateToken::DayOfYear));
        break;
      case 'h':
      case 'n':
      case 's':
      case 'w':
        run = std::min<std::size_t>(run, 2);
        if (c == 'h') token(run == 2 ? DateToken::Hour2 : DateToken::Hour);
        if (c == 'n') token(run == 2 ? DateToken::Minute2 : DateToken::Minute);
        if (c == 's') token(run == 2 ? DateToken::Second2 : DateToken::Second);
        if (c == 'w') token(run == 2 ? DateToken::Week : DateToken::Weekday);
        break;
      case 'q': run = 1, token(DateToken::Quarter); break;
      case 'c': run = 1, token(DateToken::GeneralDate); break;
      case 't':
        if (run >= 5) {
          run = 5;
          token(DateToken::LongTime);
        } else {
          run = 1;
          literal(sec.substr(i, 1));
        }
        break;
      case 'a':
        run = StartsNoCase(sec, i, "am/pm") ? 5 : StartsNoCase(sec, i, "ampm") ? 4 : StartsNoCase(sec, i, "a/p") ? 3 : 0;
        if (run == 0) {
          run = 1;
          literal(sec.substr(i, 1));
        } else {
          items.push_back(DateItem{DateToken::AmPm, std::string(sec.substr(i, run))});
        }
        break;
      case '/': run = 1, literal("."); break;
      default:
        run = CharLength(sec, i);
        literal(sec.substr(i, run));
        break;
    }
    i += run;
  }
  // 'm' right after an hour or right before seconds stands for minutes.
  const auto isField = [](DateToken t) { return t != DateToken::Literal; };
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (items[k].token != DateToken::Month && items[k].token != DateToken::Month2) continue;
    bool minute = false;
    for (std::size_t b = k; b-- > 0;) {
      if (!isField(items[b].token)) continue;
      minute = items[b].token == DateToken::Hour || items[b].token == DateToken::Hour2;
      break;
    }
    for (std::size_t a = k + 1; !minute && a < items.size(); ++a) {
      if (!isField(items[a].token)) continue;
      minute = items[a].token == DateToken::Second || items[a].token == DateToken::Second2;
      break;
    }
    if (minute) items[k].token = items[k].token == DateToken::Month ? DateToken::Minute : DateToken::Minute2;
  }
  return items;
}

std::string FormatDate(std::string_view sec, double ole, int firstDay, int firstWeek) {
  if (!InDateRange(ole)) Throw(err::Overflow);
  const std::vector<DateItem> items = CompileDate(sec);
  const DateParts p = FromOleDate(ole);
  const std::int64_t dn = DayNumber(ole);
  const int weekday = WeekdayFrom(dn, 1);
  bool twelveHour = false;
  for (const DateItem& item : items) twelveHour = twelveHour || item.token == DateToken::AmPm;
  const int hour = twelveHour ? (p.hour % 12 == 0 ? 12 : p.hour % 12) : p.hour;
  std::string out;
  for (const DateItem& item : items) {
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
  }
  return out;
}

// -- Texts: '@' a character or a space, '&' a character or nothing, '<'
// lower case, '>' upper case, '!' fill from the left.

std::string FormatText(std::string_view sec, std::string_view value) {
  struct Item {
    bool placeholder;
    char ph;
    std::string text;
  };
  std::vector<Item> items;
  bool lower = false, upper = false, leftToRight = false;
  int placeholders = 0;
  for (std::size_t i = 0; i < sec.size();) {
    std::string text;
    if (ReadLiteral(sec, i, text)) {
      items.push_back(Item{false, 0, text});
      continue;
    }
    const char c = sec[i];
    if (c == '@' || c == '&') {
      items.push_back(Item{true, c, {}});
      ++placeholders;
      ++i;
    } else if (c == '<' || c == '>' || c == '!') {
      lower = lower || c == '<';
      upper = upper || c == '>';
      leftToRight = leftToRight || c == '!';
      ++i;
    } else {
      const std::size_t n = CharLength(sec, i);
      items.push_back(Item{false, 0, std::string(sec.substr(i, n))});
      i += n;
    }
  }
  const std::u32string chars = ToU32(value);
  const int length = static_cast<int>(chars.size());
  std::u32string out;
  if (placeholders == 0) {
    out = chars;
    for (const Item& item : items) out += ToU32(item.text);
  } else {
    int seen = 0;
    for (const Item& item : items) {
      if (!item.placeholder) {
        out += ToU32(item.text);
        continue;
      }
      const int j = seen++;
      int from = 0, to = 0;  // the characters this placeholder shows
      if (leftToRight) {
        from = j;
        to = j == placeholders - 1 ? length : j + 1;
      } else {
        to = length - (placeholders - 1 - j);
        from = j == 0 ? 0 : to - 1;
      }
      from = std::max(from, 0);
      to = std::min(to, length);
      if (from < to) {
        out.append(chars, static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
      } else if (item.ph == '@') {
        out += U' ';
      }
    }
  }
  for (char32_t& c : out) {
    if (lower) c = ToLower(c);
    if (upper) c = ToUpper(c);
  }
  return FromU32(out);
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

std::optional<std::string> FormatValue(sqlite3_value* v, std::string_view fmt, int firstDay, int firstWeek) {
  const std::vector<std::string_view> sections = SplitSections(fmt);
  if (IsNull(v)) {
    if (sections.size() >= 4) {
      std::string literal;
      bool allZero = false;
      literal = RenderNumber(CompileNumber(sections[3]), Decimal{}, allZero);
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
        return FormatDate(named.format, *ole, firstDay, firstWeek);
      }
      case FormatKind::Number: {
        const auto n = FormatNum(v);
        if (!n) return PlainText(v);
        if (*named.format == '\0') return NumText(*n, kDecimalSeparator);
        return FormatNumber(*n, SplitSections(named.format));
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
      return FormatDate(sections[0], *ole, firstDay, firstWeek);
    }
    case FormatKind::Number: {
      const auto n = FormatNum(v);
      if (!n) return PlainText(v);
      return FormatNumber(*n, sections);
    }
    case FormatKind::Text: {
      std::string_view section = sections[0];
      const std::string text = PlainText(v);
      if (text.empty() && sections.size() >= 2) section = sections[1];
      return FormatText(section, text);
    }
  }
  return PlainText(v);
}

// ---------------------------------------------------------------------------
// The SQL functions.

void FnConcat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  std::string out;
  bool any = false;
  for (int k = 0; k < argc; ++k) {
    if (IsNull(argv[k])) continue;
    any = true;
    out += ValueText(argv[k]);
  }
  if (any) {
    ResultText(ctx, out);
  } else {
    sqlite3_result_null(ctx);
  }
}

void FnIif(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_result_value(ctx, Truth(argv[0]) ? argv[1] : argv[2]);
}

void FnSwitch(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (argc == 0 || argc % 2 != 0) Throw(kInvalidCall);
  for (int k = 0; k < argc; k += 2) {
    if (Truth(argv[k])) {
      sqlite3_result_value(ctx, argv[k + 1]);
      return;
    }
  }
  sqlite3_result_null(ctx);
}

void FnIsNull(sqlite3_context* ctx, int, sqlite3_value** argv) { ResultBool(ctx, IsNull(argv[0])); }

void FnNz(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (!IsNull(argv[0])) {
    sqlite3_result_value(ctx, argv[0]);
  } else if (argc > 1) {
    sqlite3_result_value(ctx, argv[1]);
  } else {
    ResultText(ctx, "");
  }
}

void FnFormat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  const std::string fmt = argc > 1 ? ValueText(argv[1]) : std::string();
  const auto out = FormatValue(argv[0], fmt, FirstDayArg(argc, argv, 2), FirstWeekArg(argc, argv, 3));
  if (out) {
    ResultText(ctx, *out);
  } else {
    sqlite3_result_null(ctx);
  }
}

// -- Texts.

template <bool Left, bool Right>
void FnTrim(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  std::string s = ValueText(argv[0]);
  std::string_view v = s;
  while (Left && !v.empty() && v.front() == ' ') v.remove_prefix(1);
  while (Right && !v.empty() && v.back() == ' ') v.remove_suffix(1);
  ResultText(ctx, v);
}

std::int64_t LengthArg(sqlite3_value* v) {
  const std::int64_t n = LongArg(v);
  if (n < 0) Throw(kInvalidCall);
  return n;
}

void FnLeft(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  const std::int64_t n = LengthArg(argv[1]);
  const std::string s = ValueText(argv[0]);
  ResultText(ctx, std::string_view(s).substr(0, OffsetOfChar(s, n)));
}

void FnRight(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  const std::int64_t n = LengthArg(argv[1]);
  const std::string s = ValueText(argv[0]);
  const std::int64_t count = CharCount(s);
  ResultText(ctx, n >= count ? std::string_view(s) : std::string_view(s).substr(OffsetOfChar(s, count - n)));
}

void FnMid(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  const std::int64_t start = LongArg(argv[1]);
  if (start < 1) Throw(kInvalidCall);
  const std::string s = ValueText(argv[0]);
  const std::size_t from = OffsetOfChar(s, start - 1);
  std::string_view rest = std::string_view(s).substr(from);
  if (argc > 2 && !IsNull(argv[2])) rest = rest.substr(0, OffsetOfChar(rest, LengthArg(argv[2])));
  ResultText(ctx, rest);
}

void FnLen(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  sqlite3_result_int64(ctx, CharCount(ValueText(argv[0])));
}

// Compare mode of InStr, Replace and StrComp: 0 binary, 1 text (also the
// default, as the database's own comparison is by text).
bool TextCompareArg(int argc, sqlite3_value** argv, int index) {
  if (argc <= index) return true;
  const std::int64_t mode = LongArg(argv[index]);
  if (mode < -1 || mode > 2) Throw(kInvalidCall);
  return mode != 0;
}

std::u32string SearchForm(std::string_view s, bool text) { return text ? Folded(s) : ToU32(s); }

void FnInStr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  std::int64_t start = 1;
  int first = 0;
  if (argc >= 3) {
    start = LongArg(argv[0]);
    if (start < 1) Throw(kInvalidCall);
    first = 1;
  }
  const bool text = TextCompareArg(argc, argv, 3);
  if (IsNull(argv[first]) || IsNull(argv[first + 1])) return sqlite3_result_null(ctx);
  const std::u32string hay = SearchForm(ValueText(argv[first]), text);
  const std::u32string needle = SearchForm(ValueText(argv[first + 1]), text);
  const auto length = static_cast<std::int64_t>(hay.size());
  if (start > length) return sqlite3_result_int(ctx, 0);
  if (needle.empty()) return sqlite3_result_int64(ctx, start);
  const std::size_t at = hay.find(needle, static_cast<std::size_t>(start - 1));
  sqlite3_result_int64(ctx, at == std::u32string::npos ? 0 : static_cast<std::int64_t>(at) + 1);
}

template <char32_t (*Map)(char32_t)>
void FnCase(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  ResultText(ctx, MapCase<Map>(ValueText(argv[0])));
}

void FnSpace(sqlite3_context* ctx, int, sqlite3_value** argv) {
  ResultText(ctx, std::string(static_cast<std::size_t>(LengthArg(argv[0])), ' '));
}

std::string Cp1251Char(std::int64_t code) {
  if (code < 0 || code > 255) Throw(kInvalidCall);
  return text::Cp1251ToUtf8(std::string(1, static_cast<char>(code)));
}

void FnString(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const std::int64_t n = LengthArg(argv[0]);
  if (IsNull(argv[1])) return sqlite3_result_null(ctx);
  std::string unit;
  if (TypeOf(argv[1]) == SQLITE_TEXT) {
    const std::string_view s = RawText(argv[1]);
    if (s.empty()) Throw(kInvalidCall);
    unit = std::string(s.substr(0, OffsetOfChar(s, 1)));
  } else {
    unit = Cp1251Char(FloorMod(LongArg(argv[1]), 256));
  }
  std::string out;
  out.reserve(unit.size() * static_cast<std::size_t>(n));
  for (std::int64_t k = 0; k < n; ++k) out += unit;
  ResultText(ctx, out);
}

// Replace(s, find, with[, start[, count[, compare]]]) as VB: the result
// starts at `start`; count -1 replaces every occurrence.
void FnReplace(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  if (IsNull(argv[1]) || IsNull(argv[2])) Throw(err::InvalidUseOfNull);
  const std::int64_t start = argc > 3 ? LongArg(argv[3]) : 1;
  const std::int64_t count = argc > 4 ? LongArg(argv[4]) : -1;
  if (start < 1 || count < -1) Throw(kInvalidCall);
  const bool text = TextCompareArg(argc, argv, 5);
  const std::u32string all = ToU32(ValueText(argv[0]));
  if (start > static_cast<std::int64_t>(all.size())) return ResultText(ctx, "");
  const std::u32string source = all.substr(static_cast<std::size_t>(start - 1));
  const std::u32string find = SearchForm(ValueText(argv[1]), text);
  const std::u32string with = ToU32(ValueText(argv[2]));
  if (find.empty() || count == 0) return ResultText(ctx, FromU32(source));
  std::u32string hay = source;
  if (text) {
    for (char32_t& c : hay) c = Fold(c);
  }
  std::u32string out;
  std::size_t pos = 0;
  std::int64_t done = 0;
  while (count < 0 || done < count) {
    const std::size_t at = hay.find(find, pos);
    if (at == std::u32string::npos) break;
    out.append(source, pos, at - pos);
    out += with;
    pos = at + find.size();
    ++done;
  }
  out.append(source, pos, std::u32string::npos);
  ResultText(ctx, FromU32(out));
}

void FnStrComp(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (IsNull(argv[0]) || IsNull(argv[1])) return sqlite3_result_null(ctx);
  const bool text = TextCompareArg(argc, argv, 2);
  const std::string a = ValueText(argv[0]), b = ValueText(argv[1]);
  const int c = text ? CompareText(a, b) : a.compare(b);
  sqlite3_result_int(ctx, c < 0 ? -1 : (c > 0 ? 1 : 0));
}

template <int Bits>
void FnRadix(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  std::int64_t v = ToWhole(NumArg(argv[0]), std::numeric_limits<std::int64_t>::min(),
                           std::numeric_limits<std::int64_t>::max());
  std::uint64_t u = static_cast<std::uint64_t>(v);
  if (v < 0 && v >= kLongMin) u &= 0xFFFFFFFFu;  // a negative Long shows its 32 bits
  std::string out;
  do {
    out.insert(out.begin(), "0123456789ABCDEF"[u & ((1u << Bits) - 1)]);
    u >>= Bits;
  } while (u != 0);
  ResultText(ctx, out);
}

void FnChr(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  ResultText(ctx, Cp1251Char(LongArg(argv[0])));
}

void FnChrW(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  std::int64_t code = LongArg(argv[0]);
  if (code < -32768 || code > 65535) Throw(kInvalidCall);
  if (code < 0) code += 65536;
  std::string out;
  Append(out, static_cast<char32_t>(code));
  ResultText(ctx, out);
}

std::string_view FirstChar(const std::string& s) {
  if (s.empty()) Throw(kInvalidCall);
  return std::string_view(s).substr(0, OffsetOfChar(s, 1));
}

void FnAsc(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  const std::string s = ValueText(argv[0]);
  const std::string code = text::Utf8ToCp1251(FirstChar(s));
  sqlite3_result_int(ctx, code.empty() ? 63 : static_cast<unsigned char>(code[0]));
}

void FnAscW(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  const std::string s = ValueText(argv[0]);
  const std::string_view first = FirstChar(s);
  const unsigned char* p = Bytes(first);
  sqlite3_result_int64(ctx, static_cast<std::int64_t>(Decode(p, p + first.size())));
}

// -- Conversions.

void FnVal(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  ResultNum(ctx, ValOf(ValueText(argv[0])));
}

template <std::int64_t Lo, std::int64_t Hi>
void FnWhole(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_result_int64(ctx, ToWhole(NumArg(argv[0]), Lo, Hi));
}

void FnCDbl(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_result_double(ctx, NumArg(argv[0]).AsDouble());
}

void FnCSng(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const double v = NumArg(argv[0]).AsDouble();
  if (std::fabs(v) > std::numeric_limits<float>::max()) Throw(err::Overflow);
  sqlite3_result_double(ctx, ToDouble(DecimalOf(v, 7)));
}

void FnCCur(sqlite3_context* ctx, int, sqlite3_value** argv) {
  Decimal d = DecimalOf(NumArg(argv[0]));
  RoundDecimal(d, 4, true);
  sqlite3_result_double(ctx, ToDouble(d));
}

void FnCBool(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) Throw(err::InvalidUseOfNull);
  ResultBool(ctx, Truth(argv[0]));
}

void FnCStr(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) Throw(err::InvalidUseOfNull);
  ResultText(ctx, ValueText(argv[0]));
}

void FnStr(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const auto n = OptNum(argv[0]);
  if (!n) return sqlite3_result_null(ctx);
  const std::string s = NumText(*n, '.');
  ResultText(ctx, n->IsNegative() ? s : " " + s);
}

void FnCDate(sqlite3_context* ctx, int, sqlite3_value** argv) { sqlite3_result_double(ctx, DateOf(argv[0])); }

void FnIsNumeric(sqlite3_context* ctx, int, sqlite3_value** argv) {
  switch (TypeOf(argv[0])) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return ResultBool(ctx, true);
    case SQLITE_TEXT: {
      bool numeric = false;
      try {
        numeric = ParseNumberText(RawText(argv[0])).has_value();
      } catch (const VbError&) {
        numeric = false;
      }
      return ResultBool(ctx, numeric);
    }
    default: return ResultBool(ctx, false);
  }
}

void FnIsDate(sqlite3_context* ctx, int, sqlite3_value** argv) {
  ResultBool(ctx, TypeOf(argv[0]) == SQLITE_TEXT && ParseDateText(RawText(argv[0])).has_value());
}

// -- Dates.

void FnNow(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_double(ctx, OleNow()); }
void FnDate(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_double(ctx, OleToday()); }
void FnTime(sqlite3_context* ctx, int, sqlite3_value**) {
  sqlite3_result_double(ctx, SecondsToOle(FloorMod(OleToSeconds(OleNow()), kDaySeconds)));
}

void FnDateValue(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  sqlite3_result_double(ctx, SecondsToOle(DayNumber(DateOf(argv[0])) * kDaySeconds));
}

void FnTimeValue(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  sqlite3_result_double(ctx, SecondsToOle(FloorMod(OleToSeconds(DateOf(argv[0])), kDaySeconds)));
}

enum class Part { Year, Month, Day, Hour, Minute, Second };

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
  sqlite3_result_int(ctx, WeekdayFrom(DayNumber(DateOf(argv[0])), FirstDayArg(argc, argv, 1)));
}

std::int64_t IntegerArg(sqlite3_value* v) { return ToWhole(NumArg(v), -32768, 32767); }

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
  if (year >= 0 && year <= 99) year += year < 30 ? 2000 : 1900;
  ResultDate(ctx, ToOleDate(DateParts{static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)}));
}

void FnTimeSerial(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0]) || IsNull(argv[1]) || IsNull(argv[2])) return sqlite3_result_null(ctx);
  const std::int64_t seconds = IntegerArg(argv[0]) * 3600 + IntegerArg(argv[1]) * 60 + IntegerArg(argv[2]);
  ResultDate(ctx, SecondsToOle(seconds));
}

double AddMonths(double ole, std::int64_t months) {
  DateParts p = FromOleDate(ole);
  const std::int64_t index = static_cast<std::int64_t>(p.year) * 12 + (p.month - 1) + months;
  const std::int64_t year = FloorDiv(index, 12);
  if (year < 100 || year > 9999) Throw(kInvalidCall);
  p.year = static_cast<int>(year);
  p.month = static_cast<int>(index - year * 12) + 1;
  p.day = std::min(p.day, DaysInMonth(p.year, p.month));
  return ToOleDate(p);
}

void FnDateAdd(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const Interval interval = IntervalArg(argv[0]);
  if (IsNull(argv[1]) || IsNull(argv[2])) return sqlite3_result_null(ctx);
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
    case Interval::Year: r = pb.year - pa.year; break;
    case Interval::Quarter:
      r = (pb.year * 4 + (pb.month - 1) / 3) - (static_cast<std::int64_t>(pa.year) * 4 + (pa.month - 1) / 3);
      break;
    case Interval::Month: r = (pb.year * 12 + pb.month) - (static_cast<std::int64_t>(pa.year) * 12 + pa.month); break;
    case Interval::DayOfYear:
    case Interval::Day: r = db - da; break;
    case Interval::Weekday: r = (db - da) / 7; break;
    case Interval::Week: r = (WeekStart(db, firstDay) - WeekStart(da, firstDay)) / 7; break;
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
  const int firstDay = FirstDayArg(argc, argv, 2);
  const int firstWeek = FirstWeekArg(argc, argv, 3);
  const DateParts p = FromOleDate(ole);
  const std::int64_t dn = DayNumber(ole);
  std::int64_t r = 0;
  switch (interval) {
    case Interval::Year: r = p.year; break;
    case Interval::Quarter: r = (p.month - 1) / 3 + 1; break;
    case Interval::Month: r = p.month; break;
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
  const std::int64_t index = (w - 1 + firstDay - 1) % 7;  // 0 = Sunday
  ResultText(ctx, (abbrev ? kDayAbbrev : kDayNames)[index]);
}

// -- Arithmetic.

template <double (*Op)(double)>
void FnRoundWhole(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const auto n = OptNum(argv[0]);
  if (!n) return sqlite3_result_null(ctx);
  if (n->isInt) return sqlite3_result_int64(ctx, n->i);
  ResultWhole(ctx, Op(n->d));
}

double Floor(double v) { return std::floor(v); }
double Trunc(double v) { return std::trunc(v); }

void FnSgn(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const auto n = OptNum(argv[0]);
  if (!n) return sqlite3_result_null(ctx);
  sqlite3_result_int(ctx, n->IsNegative() ? -1 : (n->IsZero() ? 0 : 1));
}

// Round(x[, digits]) half to even on the decimal digits of x.
void FnRound(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  const auto n = OptNum(argv[0]);
  const std::int64_t digits = argc > 1 ? LongArg(argv[1]) : 0;
  if (digits < 0 || digits > 22) Throw(kInvalidCall);
  if (!n) return sqlite3_result_null(ctx);
  if (n->isInt) return sqlite3_result_int64(ctx, n->i);
  if (!std::isfinite(n->d)) return sqlite3_result_double(ctx, n->d);
  Decimal d = DecimalOf(n->d);
  RoundDecimal(d, static_cast<int>(digits), true);
  const double v = ToDouble(d);
  if (digits == 0) return ResultWhole(ctx, v);
  sqlite3_result_double(ctx, v);
}

// -- Aggregates First and Last: the value of the first and last row met.

struct Kept {
  sqlite3_value* value;
};

template <bool Last>
void StepKeep(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto* kept = static_cast<Kept*>(sqlite3_aggregate_context(ctx, sizeof(Kept)));
  if (kept == nullptr) return sqlite3_result_error_nomem(ctx);
  if (kept->value != nullptr && !Last) return;
  sqlite3_value* copy = sqlite3_value_dup(argv[0]);
  if (copy == nullptr) return sqlite3_result_error_nomem(ctx);
  sqlite3_value_free(kept->value);
  kept->value = copy;
}

void FinalKeep(sqlite3_context* ctx) {
  auto* kept = static_cast<Kept*>(sqlite3_aggregate_context(ctx, 0));
  if (kept == nullptr || kept->value == nullptr) return sqlite3_result_null(ctx);
  sqlite3_result_value(ctx, kept->value);
  sqlite3_value_free(kept->value);
  kept->value = nullptr;
}

// -- LIKE.

void DeletePattern(void* p) { delete static_cast<LikePattern*>(p); }

void FnLike(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0]) || IsNull(argv[1])) return sqlite3_result_null(ctx);
  auto* pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0));
  if (pattern == nullptr) {
    pattern = new LikePattern(CompileLike(ValueText(argv[0])));
    sqlite3_set_auxdata(ctx, 0, pattern, DeletePattern);
    pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0));
    if (pattern == nullptr) return sqlite3_result_error_nomem(ctx);
  }
  const int type = TypeOf(argv[1]);
  if (type == SQLITE_TEXT) {
    ResultBool(ctx, MatchLike(*pattern, RawText(argv[1])));
  } else {
    ResultBool(ctx, MatchLike(*pattern, ValueText(argv[1])));
  }
}

}  // namespace

int CompareText(std::string_view a, std::string_view b) {
  const unsigned char* p = Bytes(a);
  const unsigned char* pe = p + a.size();
  const unsigned char* q = Bytes(b);
  const unsigned char* qe = q + b.size();
  while (p < pe && q < qe) {
    const unsigned x = *p, y = *q;
    if ((x | y) < 0x80) {
      if (x != y) {
        const unsigned lx = x >= 'A' && x <= 'Z' ? x + 32 : x;
        const unsigned ly = y >= 'A' && y <= 'Z' ? y + 32 : y;
        if (lx != ly) return lx < ly ? -1 : 1;
      }
      ++p, ++q;
      continue;
    }
    const char32_t cx = Decode(p, pe), cy = Decode(q, qe);
    if (cx == cy) continue;
    const std::uint32_t wx = Weight(Fold(cx)), wy = Weight(Fold(cy));
    if (wx != wy) return wx < wy ? -1 : 1;
  }
  if (p < pe) return 1;
  if (q < qe) return -1;
  return 0;
}

bool JetLike(std::string_view pattern, std::string_view text) { return MatchLike(CompileLike(pattern), text); }

void RegisterJetFunctions(sqlite3* db) {
  struct Def {
    const char* name;
    int minArgs, maxArgs;  // maxArgs -1: any number
    SqlFunction fn;
    bool deterministic = true;
  };
  static const Def kDefs[] = {
      {"jet_concat", 1, -1, Guarded<FnConcat>},
      {"jet_iif", 3, 3, Guarded<FnIif>},
      {"jet_switch", 0, -1, Guarded<FnSwitch>},
      {"jet_isnull", 1, 1, Guarded<FnIsNull>},
      {"jet_nz", 1, 2, Guarded<FnNz>},
      {"jet_format", 1, 4, Guarded<FnFormat>},
      {"jet_trim", 1, 1, Guarded<FnTrim<true, true>>},
      {"jet_ltrim", 1, 1, Guarded<FnTrim<true, false>>},
      {"jet_rtrim", 1, 1, Guarded<FnTrim<false, true>>},
      {"jet_left", 2, 2, Guarded<FnLeft>},
      {"jet_right", 2, 2, Guarded<FnRight>},
      {"jet_mid", 2, 3, Guarded<FnMid>},
      {"jet_len", 1, 1, Guarded<FnLen>},
      {"jet_instr", 2, 4, Guarded<FnInStr>},
      {"jet_ucase", 1, 1, Guarded<FnCase<ToUpper>>},
      {"jet_lcase", 1, 1, Guarded<FnCase<ToLower>>},
      {"jet_space", 1, 1, Guarded<FnSpace>},
      {"jet_string", 2, 2, Guarded<FnString>},
      {"jet_replace", 3, 6, Guarded<FnReplace>},
      {"jet_strcomp", 2, 3, Guarded<FnStrComp>},
      {"jet_hex", 1, 1, Guarded<FnRadix<4>>},
      {"jet_oct", 1, 1, Guarded<FnRadix<3>>},
      {"jet_chr", 1, 1, Guarded<FnChr>},
      {"jet_chrw", 1, 1, Guarded<FnChrW>},
      {"jet_asc", 1, 1, Guarded<FnAsc>},
      {"jet_ascw", 1, 1, Guarded<FnAscW>},
      {"jet_val", 1, 1, Guarded<FnVal>},
      {"jet_clng", 1, 1, Guarded<FnWhole<kLongMin, kLongMax>>},
      {"jet_cint", 1, 1, Guarded<FnWhole<-32768, 32767>>},
      {"jet_cbyte", 1, 1, Guarded<FnWhole<0, 255>>},
      {"jet_cdbl", 1, 1, Guarded<FnCDbl>},
      {"jet_csng", 1, 1, Guarded<FnCSng>},
      {"jet_ccur", 1, 1, Guarded<FnCCur>},
      {"jet_cbool", 1, 1, Guarded<FnCBool>},
      {"jet_cstr", 1, 1, Guarded<FnCStr>},
      {"jet_str", 1, 1, Guarded<FnStr>},
      {"jet_cdate", 1, 1, Guarded<FnCDate>},
      {"jet_cvdate", 1, 1, Guarded<FnCDate>},
      {"jet_isnumeric", 1, 1, Guarded<FnIsNumeric>},
      {"jet_isdate", 1, 1, Guarded<FnIsDate>},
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
      {"jet_int", 1, 1, Guarded<FnRoundWhole<Floor>>},
      {"jet_fix", 1, 1, Guarded<FnRoundWhole<Trunc>>},
      {"jet_sgn", 1, 1, Guarded<FnSgn>},
      {"jet_round", 1, 2, Guarded<FnRound>},
      {"like", 2, 2, Guarded<FnLike>},
  };
  const auto check = [db](int rc, const char* what) {
    if (rc != SQLITE_OK) {
      throw DbError(err::Generic, std::string("Cannot register ") + what + ": " + sqlite3_errmsg(db));
    }
  };
  for (const Def& def : kDefs) {
    const int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS | (def.deterministic ? SQLITE_DETERMINISTIC : 0);
    if (def.maxArgs < 0) {
      check(sqlite3_create_function_v2(db, def.name, -1, flags, nullptr, def.fn, nullptr, nullptr, nullptr), def.name);
      continue;
    }
    for (int n = def.minArgs; n <= def.maxArgs; ++n) {
      check(sqlite3_create_function_v2(db, def.name, n, flags, nullptr, def.fn, nullptr, nullptr, nullptr), def.name);
    }
  }
  const int aggregateFlags = SQLITE_UTF8 | SQLITE_INNOCUOUS | SQLITE_DETERMINISTIC;
  check(sqlite3_create_function_v2(db, "jet_first", 1, aggregateFlags, nullptr, nullptr, StepKeep<false>, FinalKeep,
                                   nullptr),
        "jet_first");
  check(sqlite3_create_function_v2(db, "jet_last", 1, aggregateFlags, nullptr, nullptr, StepKeep<true>, FinalKeep,
                                   nullptr),
        "jet_last");
  check(sqlite3_create_collation_v2(db, kTextCollation, SQLITE_UTF8, nullptr, CollateJet, nullptr), kTextCollation);
}

}  // namespace vx::db
