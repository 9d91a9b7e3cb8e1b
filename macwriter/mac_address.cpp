/*
 * Converts between the six address octets and the upper-case hex texts the window shows. It splits
 * a suffix number into three octet texts and joins them back, and it works out the pool warning
 * and the offline suffixes. Offline random suffixes come from a fixed congruential sequence held
 * in an UnseededRandom the caller owns, so successive values need the same instance.
 * FilterOctetText cleans an octet box's text by running the filter again on each change it makes.
 */
#include "macwriter/mac_address.h"

#include <cmath>

namespace vx::macwriter {

// The value is padded with zeros to two digits before upper-casing, so 10 gives "0A".
QString OctetText(std::uint8_t value) { return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper(); }

QString ShownAddress(const MacAddress& mac) {
  QString s;
  for (std::uint8_t b : mac) s += QLatin1Char(' ') + OctetText(b);
  return s;
}

MacAddress AddressFromOctetTexts(const std::array<QString, 6>& texts) {
  MacAddress mac{};
  for (int i = 0; i < 6; ++i) mac[i] = HexToByte(texts[i].toStdString());
  return mac;
}

QString PrefixText(const MacAddress& mac) { return OctetText(mac[0]) + OctetText(mac[1]) + OctetText(mac[2]); }

// For example, last octets 00 01 02 give (0<<16)|(1<<8)|2 = 258.
std::int64_t SuffixNumber(const MacAddress& mac) { return (std::int64_t{mac[3]} << 16) | (mac[4] << 8) | mac[5]; }

// Bits above the low 24 are masked away, so 258 gives "00","01","02" and 16777216 gives
// "00","00","00".
std::array<QString, 3> SuffixTexts(std::int64_t id) {
  return {OctetText(static_cast<std::uint8_t>((id >> 16) & 0xFF)),
          OctetText(static_cast<std::uint8_t>((id >> 8) & 0xFF)), OctetText(static_cast<std::uint8_t>(id & 0xFF))};
}

std::optional<QString> PoolWarning(std::int64_t id) {
  const double share = static_cast<double>(id) / static_cast<double>(kPoolSize);
  // At 16777215 × 0.95 = 15938354.25, id 15938354 stays silent, while 15938355 is the first id to
  // warn, showing 95 after llround.
  if (!(share > 0.95)) return std::nullopt;
  const long long percent = std::llround(share * 100);
  return QStringLiteral("Выделенный диапазон адресов израсходован на %1%. Сообщите об этом в ОИТ.").arg(percent);
}

double UnseededRandom::Next() {
  // The state is kept within 24 bits, so dividing it by 2^24 lands in [0, 1).
  state_ = (state_ * 1140671485u + 12820163u) & 0xFFFFFFu;
  return static_cast<double>(state_) / 16777216.0;
}

std::array<QString, 3> OfflineDefaultSuffix(bool office) {
  if (office) return {QStringLiteral("00"), QStringLiteral("00"), QStringLiteral("01")};
  return {QStringLiteral("FF"), QStringLiteral("F0"), QStringLiteral("01")};
}

std::array<QString, 3> OfflineRandomSuffix(bool office, UnseededRandom& random) {
  // Scaling by 16 puts the middle octet in 00..0F for the office or F0..FF for the workshop; the
  // low octet spans 00..FF.
  const auto middle = static_cast<std::uint8_t>((office ? 0 : 240) + static_cast<int>(random.Next() * 16));
  const auto low = static_cast<std::uint8_t>(static_cast<int>(random.Next() * 256));
  return {office ? QStringLiteral("00") : QStringLiteral("FF"), OctetText(middle), OctetText(low)};
}

namespace {

bool IsHexLetter(QChar c) { return (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

// One run of the box's change handler; a change it makes runs it again for
// the new text before this run goes on, as the box's own event would.
QString FilterRun(QString text, int depth) {
  // Past depth 64 the recursion stops and the text is returned as it stands.
  if (text.isEmpty() || depth > 64) return text;
  const int length = static_cast<int>(text.size());
  for (int p = 0; p < length && p < text.size(); ++p) {
    const QChar c = text[p];
    QString changed = text;
    if (IsHexLetter(c)) {
      changed = text.toUpper();
    } else if (c >= u'0' && c <= u'9') {
      continue;
    } else {
      // Every occurrence of the character is replaced, not only the one at p.
      changed.replace(c, QLatin1Char('0'));
    }
    // The nested run filters the whole changed text, and this loop then reads later positions from
    // its result.
    if (changed != text) text = FilterRun(changed, depth + 1);
  }
  return text;
}

}  // namespace

QString FilterOctetText(const QString& text) { return FilterRun(text, 0); }

}  // namespace vx::macwriter
