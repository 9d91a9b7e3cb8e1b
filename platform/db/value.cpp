#include "platform/db/value.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/db/error.h"
#include "platform/db/ole_date.h"

namespace vx::db {

namespace {

// Reads a whole text as a number: blanks around it allowed, '.' or ','
// as the decimal separator. Returns false for anything else.
bool ParseNumber(const std::string& s, double& out) {
  std::size_t b = s.find_first_not_of(" \t");
  std::size_t e = s.find_last_not_of(" \t");
  if (b == std::string::npos) return false;
  std::string t = s.substr(b, e - b + 1);
  for (char& c : t)
    if (c == ',') c = '.';
  char* end = nullptr;
  out = std::strtod(t.c_str(), &end);
  return end != nullptr && *end == '\0' && std::isfinite(out);
}

std::int64_t RoundHalfEven(double d) {
  if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18) Raise(err::Overflow);
  return static_cast<std::int64_t>(std::nearbyint(d));  // default mode: to nearest, ties to even
}

std::string Pad2(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

// A date outside the engine's range (such as a number a query put into a
// date column) cannot be shown as a date: Overflow, as the date functions.
std::string DateText(double ole) {
  if (!(ole >= kMinOleDate && ole <= kMaxOleDate)) Raise(err::Overflow);
  DateParts p = FromOleDate(ole);
  double whole = std::trunc(ole);
  bool hasTime = std::fabs(ole - whole) > 1e-9;
  bool hasDate = whole != 0;
  std::string out;
  if (hasDate || !hasTime) out = Pad2(p.day) + "." + Pad2(p.month) + "." + std::to_string(p.year);
  if (hasTime) {
    if (!out.empty()) out += ' ';
    out += std::to_string(p.hour) + ":" + Pad2(p.minute) + ":" + Pad2(p.second);
  }
  return out;
}

}  // namespace

std::string NumberToText(double d) {
  if (d == 0) return "0";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", d);
  std::string s = buf;
  // %.15g uses an exponent for very large or small magnitudes; keep it as is.
  return s;
}

std::int64_t Value::ToInt64() const {
  switch (kind()) {
    case Kind::Null: Raise(err::InvalidUseOfNull);
    case Kind::Integer: return std::get<std::int64_t>(v_);
    case Kind::Double: return RoundHalfEven(std::get<double>(v_));
    case Kind::Date: return RoundHalfEven(std::get<DateValue>(v_).ole);
    case Kind::Text: {
      double d;
      if (!ParseNumber(std::get<std::string>(v_), d)) Raise(err::TypeMismatch);
      return RoundHalfEven(d);
    }
    case Kind::Binary: break;
  }
  Raise(err::TypeMismatch);
}

std::int32_t Value::ToLong() const {
  std::int64_t v = ToInt64();
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
    Raise(err::Overflow);
  return static_cast<std::int32_t>(v);
}

double Value::ToDouble() const {
  switch (kind()) {
    case Kind::Null: Raise(err::InvalidUseOfNull);
    case Kind::Integer: return static_cast<double>(std::get<std::int64_t>(v_));
    case Kind::Double: return std::get<double>(v_);
    case Kind::Date: return std::get<DateValue>(v_).ole;
    case Kind::Text: {
      double d;
      if (!ParseNumber(std::get<std::string>(v_), d)) Raise(err::TypeMismatch);
      return d;
    }
    case Kind::Binary: break;
  }
  Raise(err::TypeMismatch);
}

bool Value::ToBool() const {
  if (kind() == Kind::Text) {
    const std::string& s = std::get<std::string>(v_);
    if (s == "True" || s == "true" || s == "TRUE") return true;
    if (s == "False" || s == "false" || s == "FALSE") return false;
  }
  return ToDouble() != 0;
}

std::string Value::ToText() const {
  switch (kind()) {
    case Kind::Null: return {};
    case Kind::Integer: return std::to_string(std::get<std::int64_t>(v_));
    case Kind::Double: return NumberToText(std::get<double>(v_));
    case Kind::Date: return DateText(std::get<DateValue>(v_).ole);
    case Kind::Text: return std::get<std::string>(v_);
    case Kind::Binary: {
      const Bytes& b = std::get<Bytes>(v_);
      return std::string(b.begin(), b.end());
    }
  }
  return {};
}

const Bytes& Value::AsBytes() const {
  if (kind() != Kind::Binary) Raise(err::TypeMismatch);
  return std::get<Bytes>(v_);
}

}  // namespace vx::db
