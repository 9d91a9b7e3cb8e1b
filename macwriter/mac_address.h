#pragma once
// The device address as the window shows and edits it, and the values that
// make it: the fixed prefix 02 A7 C3, the suffix from a pool identifier or
// from the offline ranges, the pool warning, the octet-box filter.
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "macwriter/frames.h"

namespace vx::macwriter {

inline constexpr std::array<std::uint8_t, 3> kMacPrefix = {0x02, 0xA7, 0xC3};
inline constexpr char kMacPrefixText[] = "02A7C3";
// The pool: 2^24 - 1 suffixes; identifiers 1 to kPoolSize.
inline constexpr std::int64_t kPoolSize = 16777215;

// Two upper-case hexadecimal digits.
QString OctetText(std::uint8_t value);
// The shown address: six groups of a blank and two digits (" 02 A7 C3 00 00 01").
QString ShownAddress(const MacAddress& mac);
// The address of six octet texts, each by HexToByte.
MacAddress AddressFromOctetTexts(const std::array<QString, 6>& texts);
// The prefix text (the first three octets run together, "02A7C3") and the
// suffix number (the last three octets, the first most significant).
QString PrefixText(const MacAddress& mac);
std::int64_t SuffixNumber(const MacAddress& mac);
// The three suffix octet texts of a pool identifier (its low 24 bits).
std::array<QString, 3> SuffixTexts(std::int64_t id);

// The pool warning for an allocated identifier: the text shown once more
// than 95 % of the pool is handed out, nullopt below.
std::optional<QString> PoolWarning(std::int64_t id);

// The generator of the offline random suffixes: the same sequence of
// numbers in [0, 1) at every start of the program (it is never seeded).
class UnseededRandom {
 public:
  double Next();

 private:
  std::uint32_t state_ = 0x50000;
};

// The offline suffixes: the office range (00 00 xx .. 00 0F FF) when the
// office marker file exists, else the workshop range (FF F0 00 .. FF FF FF).
std::array<QString, 3> OfflineDefaultSuffix(bool office);
std::array<QString, 3> OfflineRandomSuffix(bool office, UnseededRandom& random);

// The octet-box filter: hexadecimal letters become upper case, every other
// character that is not a digit becomes "0" ("x1x" gives "010").
QString FilterOctetText(const QString& text);

}  // namespace vx::macwriter
