#pragma once
// A field or parameter value: Null, a whole number, a floating number, a
// date (OLE Automation date), a text (UTF-8) or bytes. Booleans are whole
// numbers as the engine stores them: True = -1, False = 0.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vx::db {

using Bytes = std::vector<std::uint8_t>;

struct DateValue {
  double ole = 0;
  bool operator==(const DateValue&) const = default;
};

class Value {
 public:
  enum class Kind { Null, Integer, Double, Date, Text, Binary };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(int v) : v_(std::int64_t{v}) {}
  Value(long v) : v_(std::int64_t{v}) {}
  Value(long long v) : v_(std::int64_t{v}) {}
  Value(unsigned v) : v_(std::int64_t{v}) {}
  Value(bool b) : v_(std::int64_t{b ? -1 : 0}) {}
  Value(double v) : v_(v) {}
  Value(DateValue d) : v_(d) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(Bytes b) : v_(std::move(b)) {}

  static Value Date(double ole) { return Value(DateValue{ole}); }

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool IsNull() const { return kind() == Kind::Null; }

  // Conversions with the program's rules: a number from a text is read as
  // a decimal number; a double to a whole number rounds half to even (CLng);
  // Null raises 94 (invalid use of Null); a text that is not a number
  // raises 13 (type mismatch); a value outside 32 bits raises 6 (overflow).
  std::int32_t ToLong() const;
  std::int64_t ToInt64() const;
  double ToDouble() const;
  bool ToBool() const;  // non-zero is True
  // The text of the value; Null gives "" (the `& ""` idiom of the program).
  std::string ToText() const;
  const Bytes& AsBytes() const;  // raises 13 unless the value is Binary

  const std::variant<std::monostate, std::int64_t, double, DateValue, std::string, Bytes>& raw() const { return v_; }
  bool operator==(const Value& o) const = default;

 private:
  std::variant<std::monostate, std::int64_t, double, DateValue, std::string, Bytes> v_;
};

// Formats a double the way the engine turns a number into text: up to 15
// significant digits, no exponent for ordinary magnitudes, no trailing zeros.
std::string NumberToText(double d);

}  // namespace vx::db
