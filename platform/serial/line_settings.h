#pragma once
// The line settings text of a serial port, "9600,n,8,1": speed, parity
// (n, e, o, m, s), data bits (5 to 8) and stop bits (1, 1.5, 2).
#include <optional>
#include <string_view>

namespace vx::serial {

enum class Parity { None, Even, Odd, Mark, Space };

struct LineSettings {
  int baud = 9600;
  Parity parity = Parity::None;
  int dataBits = 8;
  double stopBits = 1;
  bool operator==(const LineSettings&) const = default;
};

// Parses a settings text; nullopt when it is not one (blanks around the
// parts are allowed, the parity letter in either case).
std::optional<LineSettings> ParseLineSettings(std::string_view text);

}  // namespace vx::serial
