/*
 * Parses a serial line settings text such as "9600,n,8,1" into LineSettings. It splits the text on
 * commas, trims blanks and tabs around each part, then checks the four parts in order and returns
 * nullopt at the first one that fails.
 */
#include "platform/serial/line_settings.h"

#include <charconv>
#include <string>
#include <vector>

namespace vx::serial {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::optional<int> Whole(std::string_view s) {
  int v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars must consume the whole part, so "96x" and an empty part fail, as do a leading '+'
  // and blanks inside the number.
  if (ec != std::errc{} || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

}  // namespace

std::optional<LineSettings> ParseLineSettings(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Running up to i == size pushes the last part, so "9600,n,8" gives three parts and
  // "9600,n,8,1," gives five; both are refused.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ',') {
      parts.push_back(Trim(text.substr(start, i - start)));
      start = i + 1;
    }
  }
  if (parts.size() != 4) return std::nullopt;
  LineSettings s;
  auto baud = Whole(parts[0]);
  if (!baud || *baud <= 0) return std::nullopt;
  s.baud = *baud;
  if (parts[1].size() != 1) return std::nullopt;
  // OR-ing with 0x20 lowers an ASCII capital, so "E" parses as even parity.
  switch (parts[1][0] | 0x20) {
    case 'n': s.parity = Parity::None; break;
    case 'e': s.parity = Parity::Even; break;
    case 'o': s.parity = Parity::Odd; break;
    case 'm': s.parity = Parity::Mark; break;
    case 's': s.parity = Parity::Space; break;
    default: return std::nullopt;
  }
  auto bits = Whole(parts[2]);
  if (!bits || *bits < 5 || *bits > 8) return std::nullopt;
  s.dataBits = *bits;
  // The stop bits are compared as exact text, so "1.0" is refused.
  if (parts[3] == "1")
    s.stopBits = 1;
  else if (parts[3] == "1.5")
    s.stopBits = 1.5;
  else if (parts[3] == "2")
    s.stopBits = 2;
  else
    return std::nullopt;
  return s;
}

}  // namespace vx::serial
