// Numbers as VB reads, rounds and writes them. A value is a whole number or
// a double (Num); for rounding and for Format a number is spelled out as
// decimal digits (Decimal), so that 2.675 rounds as its 15 significant
// digits say and not as its binary value would. Reading accepts what VB's
// conversions accept: blanks around, ',' or '.' as decimal separator,
// "&H" and "&O" forms; Val reads the leading number of any text.
#include <charconv>
#include <cmath>
#include <string>

#include "platform/db/jet_internal.h"

namespace vx::db::jetfn {

namespace {

// VB reads "&H..." and "&O..." as 16-bit values when they fit 16 bits, as
// 32-bit when they fit 32 (so &HFFFF is -1 and &HFFFFFFFF is -1 too).
std::int64_t RadixValue(std::uint64_t v) {
  // Example: 0x7FFF gives 32767, 0x8000 gives -32768, and 0x10000 gives 65536.
  if (v <= 0xFFFF) return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
  if (v <= 0xFFFFFFFF) return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  return static_cast<std::int64_t>(v);
}

// Reads "&Hxx" / "&Oxx" / "&xx" (octal) at the start of s; `used` is the
// length read, 0 when s does not start so.
std::optional<std::int64_t> ReadRadix(std::string_view s, std::size_t& used) {
  // "&" without a letter means octal. A '8' or '9' in octal ends the digits. Text with no digits,
  // such as "&H" or "&Hz", gives nullopt with used 0.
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
    // The check runs before the shift, so there is room for one more digit; a 17th hex digit
    // raises Overflow.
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
    // A lone separator with no digits on either side is left unread. "5." still reads as the real
    // number 5.
    if (digits + fractionDigits == 0) i = save;
    digits += fractionDigits;
    isReal = true;
  }
  // No digits at all, as in "+" or "abc", gives 0 with used left at 0.
  if (digits == 0) return Num::Int(0);
  const std::size_t mantissaEnd = i;
  // 'd' and 'D' mark an exponent too. An exponent letter with no digits after it is left unread:
  // "12e" reads 12 with used 2.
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
  // Whole numbers are tried as int64 first. A number too large for int64 falls through and is read
  // as a double.
  if (!isReal) {
    std::int64_t v = 0;
    // A leading '+' is skipped because std::from_chars does not accept one.
    const char* b = text.data() + (text[0] == '+' ? 1 : 0);
    const auto res = std::from_chars(b, text.data() + text.size(), v);
    if (res.ec == std::errc() && res.ptr == text.data() + text.size()) return Num::Int(v);
  }
  // Only the mantissa's comma becomes '.'; this happens only when commaToo let one be read.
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

}  // namespace

// The point fixes where the digits stand, so trailing zeros carry no value. An all-zero number
// ends as empty digits with point 0, the form of zero.
void StripTrailingZeros(Decimal& d) {
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d.point = 0;
}

// The value is 0.d1d2... × 10^point. Example: 2.675 with 15 significant digits prints as
// 2.67500000000000e+00, giving digits "2675" and point 1. Zero, NaN and infinities give the zero
// Decimal.
Decimal DecimalOf(double v, int significant) {
  Decimal r;
  if (v == 0 || !std::isfinite(v)) return r;
  r.negative = v < 0;
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, significant - 1);
  const std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
  const std::size_t e = s.find('e');
  for (std::size_t k = 0; k < e; ++k) {
    if (s[k] != '.') r.digits += s[k];
  }
  int exponent = 0;
  std::string_view exp = s.substr(e + 1);
  if (!exp.empty() && exp[0] == '+') exp.remove_prefix(1);
  std::from_chars(exp.data(), exp.data() + exp.size(), exponent);
  // Scientific form has one digit before its point, so the point stands one place past the
  // exponent.
  r.point = exponent + 1;
  StripTrailingZeros(r);
  return r;
}

Decimal DecimalOf(std::int64_t v) {
  Decimal r;
  r.negative = v < 0;
  // The magnitude is taken unsigned so that the most negative int64 does not overflow. Example:
  // 1200 gives digits "12" and point 4.
  const std::uint64_t mag = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  if (mag == 0) return r;
  r.digits = std::to_string(mag);
  r.point = static_cast<int>(r.digits.size());
  StripTrailingZeros(r);
  return r;
}

Decimal DecimalOf(const Num& n) { return n.isInt ? DecimalOf(n.i) : DecimalOf(n.d); }

// keep is the number of digits kept. Example: "2675" with point 1 and 2 decimals gives keep 3;
// next is '5', so "268", which is 2.68. A keep of 0 can still round up: 0.6 to 0 decimals becomes
// "1" with point 1. A negative keep gives zero.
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
    // With halfEven, an exact half goes up only after an odd kept digit. When keep is 0, the digit
    // before counts as even.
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

// Example: "12" with point 4 gives "1200". A magnitude below 1 gives an empty text.
std::string IntegerDigits(const Decimal& d) {
  if (d.point <= 0) return {};
  std::string s = d.digits.substr(0, std::min<std::size_t>(d.digits.size(), static_cast<std::size_t>(d.point)));
  s.append(static_cast<std::size_t>(d.point) - s.size(), '0');
  return s;
}

// Positions past either end give '0': 0.05 (digits "5", point -1) with count 3 gives "050".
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

// Exponent form is used from exponent 15 up and below -4: 1e15 gives "1E+15", 0.00001 gives
// "1E-05", and 0.0001 with ',' gives "0,0001".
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

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The whole trimmed text must be read: "12abc", empty text and blank text give nullopt. "&" forms
// are accepted only as the entire text.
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

// Blanks are dropped anywhere, so "1 2 3" gives 123. ',' is not a separator here, reading stops at
// the first character that cannot be read, and text with no number gives 0.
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
  // A whole double below kTwo63 in magnitude becomes an Int: "1e3" gives the integer 1000.
  if (!n.isInt && std::isfinite(n.d) && n.d == std::trunc(n.d) && std::fabs(n.d) < kTwo63) {
    return Num::Int(static_cast<std::int64_t>(n.d));
  }
  return n;
}

// Exact halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 gives -2, since floor
// is -3 and fmod(-3, 2) is -1.
double RoundHalfEven(double x) {
  const double f = std::floor(x);
  const double diff = x - f;
  if (diff > 0.5) return f + 1;
  if (diff < 0.5) return f;
  return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

// Integers are range-checked directly. Doubles are rounded half to even and checked against
// ±kTwo63 before the cast, because casting a double outside the int64 range is undefined; only
// then is the result checked against lo..hi.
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

}  // namespace vx::db::jetfn
