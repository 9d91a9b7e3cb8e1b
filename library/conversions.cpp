#include "library/conversions.h"

#include <QString>
#include <algorithm>
#include <cstdlib>

#include "platform/db/ole_date.h"

namespace vx::library {

namespace {

// A number with at least `width` digits, as Format with "000" gives it (a
// minus sign in front of the padded digits).
std::string Padded(std::int64_t n, int width) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
  return n < 0 ? "-" + digits : digits;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::uint8_t SetByteBit(std::uint8_t value, std::uint8_t bit, std::int16_t state) {
  if (bit > 7) return value;
  const auto mask = static_cast<std::uint8_t>(1u << bit);
  return state == -1 ? static_cast<std::uint8_t>(value | mask) : static_cast<std::uint8_t>(value & ~mask);
}

std::uint8_t SetByteBit(std::uint8_t value, std::uint8_t bit, bool state) {
  return SetByteBit(value, bit, static_cast<std::int16_t>(state ? -1 : 0));
}

namespace {

// A PIN's characters with each pair swapped (an odd last one after an "F"),
// filled with "F" to ten characters.
template <class Text>
Text SwappedPairs(const Text& p) {
  using Char = typename Text::value_type;
  const std::size_t n = p.size();
  Text body;
  body.reserve(std::max<std::size_t>(n + 1, 10));
  for (std::size_t j = 0; j <= n / 2; ++j) {
    body += 2 * j + 1 < n ? p[2 * j + 1] : Char('F');
    if (2 * j < n) body += p[2 * j];
  }
  while (body.size() < 10) body += Char('F');
  return body;
}

}  // namespace

std::string MakePinPseudoKey(const std::string& pin) {
  // PINs are ASCII, their bytes their characters; any other text is taken
  // by its UTF-16 characters.
  const bool ascii = std::all_of(pin.begin(), pin.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  const std::string body =
      ascii ? SwappedPairs(pin)
            : QString::fromStdU16String(SwappedPairs(QString::fromStdString(pin).toStdU16String())).toStdString();
  return "PW" + body + "0102";
}

std::uint8_t ParseHexByte(const std::string& text) {
  if (text.empty() || text.size() > 2) return 0;
  int value = 0;
  for (char c : text) {
    const int d = HexDigit(c);
    if (d < 0) return 0;
    value = value * 16 + d;
  }
  return static_cast<std::uint8_t>(value);
}

std::uint8_t BoolToByte(std::int16_t value) { return value == -1 ? 1 : 0; }

std::uint8_t BoolToByte(bool value) { return value ? 1 : 0; }

bool LongToBool(std::int32_t value) { return value != 0; }

std::string SecondsToText(std::int32_t seconds) {
  const std::int64_t s = seconds;
  return Padded(s / 60, 3) + ":" + Padded(s % 60, 2);
}

std::string DateToText(double oleDate, bool monthFirst) {
  const vx::db::DateParts d = vx::db::FromOleDate(oleDate);
  const std::string time = std::to_string(d.hour) + ":" + std::to_string(d.minute) + ":" + std::to_string(d.second);
  if (monthFirst)
    return std::to_string(d.month) + "/" + std::to_string(d.day) + "/" + std::to_string(d.year) + " " + time;
  return std::to_string(d.day) + "." + std::to_string(d.month) + "." + std::to_string(d.year) + " " + time;
}

}  // namespace vx::library
