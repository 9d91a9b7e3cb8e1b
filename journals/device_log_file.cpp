/*
 * Reads a panel's event log exported as text. ParseDeviceLog cuts the bytes at the first carriage
 * return and splits them into lines at '\n'. Space-separated decimal tokens fill each record's
 * bytes, and a progress percentage is noted for each line. DeviceLogEventTime turns a record's BCD
 * date bytes into an OLE date, and ParseDeviceLogName reads the panel code and date from the
 * file's name.
 */
#include "journals/device_log_file.h"

#include "platform/db/ole_date.h"

namespace vx::journals {

namespace {

// A token's byte: decimal digits only (leading zeros too), 0 to 255.
std::optional<std::uint8_t> TokenByte(const QByteArray& text, qsizetype from, qsizetype to) {
  // An empty token, such as one between two adjacent spaces, fails.
  if (to <= from) return std::nullopt;
  int value = 0;
  for (qsizetype i = from; i < to; ++i) {
    const char c = text.at(i);
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Checked after each digit, so long digit runs cannot overflow: "0255" passes, "256" fails.
    if (value > 255) return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

// A BCD byte as a number; nothing when a digit is above 9.
std::optional<int> Bcd(std::uint8_t b) {
  // 0x25 gives 25; 0x3A gives nothing.
  const int high = b >> 4, low = b & 0x0F;
  if (high > 9 || low > 9) return std::nullopt;
  return high * 10 + low;
}

}  // namespace

QByteArray DeviceLogExtent(const QByteArray& bytes) {
  // Bytes from the first '\r' on are ignored.
  const qsizetype cr = bytes.indexOf('\r');
  return cr < 0 ? bytes : bytes.left(cr);
}

DeviceLogText ParseDeviceLog(const QByteArray& bytes) {
  DeviceLogText result;
  if (bytes.isEmpty()) {
    result.failure = DeviceLogText::Failure::Empty;
    return result;
  }
  const QByteArray text = DeviceLogExtent(bytes);
  // Text exactly one byte over the limit is read and flagged afterwards; longer text is refused
  // before reading.
  if (text.size() > kDeviceLogMaxText + 1) {
    result.failure = DeviceLogText::Failure::TooLongBefore;
    return result;
  }
  DeviceLogRecord record;
  // Counts the spaces seen in the current line. Text before the first space is never stored,
  // tokens 1 to 11 fill bytes 1 to 11, and a token is read only when a space ends it.
  int token = -1;
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char c = text.at(i);
    if (c == '\n') {
      // A record is pushed only at '\n'.
      result.records.push_back(record);
      // A newline at index 49 of 100 bytes gives 50.
      result.progress.push_back(static_cast<int>(100 * (i + 1) / text.size()));
      record = {};
      token = -1;
      start = i + 1;
    } else if (c == ' ') {
      ++token;
      if (token >= 1 && token <= 11) {
        const std::optional<std::uint8_t> b = TokenByte(text, start, i);
        if (!b) {
          result.failure = DeviceLogText::Failure::BadToken;
          return result;
        }
        record.bytes[static_cast<std::size_t>(token)] = *b;
      }
      start = i + 1;
    }
  }
  if (text.size() == kDeviceLogMaxText + 1) result.failure = DeviceLogText::Failure::TooLongAfter;
  return result;
}

double DeviceLogEventTime(const DeviceLogRecord& record) {
  const auto& b = record.bytes;
  const std::optional<int> year = Bcd(b[6]), month = Bcd(b[7]), day = Bcd(b[8]), hour = Bcd(b[9]), minute = Bcd(b[10]),
                           second = Bcd(b[11]);
  if (!year || !month || !day || !hour || !minute || !second) return 0;
  // Year bytes below 30 fall in the 2000s: 29 gives 2000 + 29, 30 gives 1900 + 30.
  const int fullYear = *year < 30 ? 2000 + *year : 1900 + *year;
  // Returns 0 both for non-BCD bytes and for impossible dates or times.
  if (!QDate::isValid(fullYear, *month, *day) || *hour > 23 || *minute > 59 || *second > 59) return 0;
  return db::ToOleDate({fullYear, *month, *day, *hour, *minute, *second});
}

std::optional<DeviceLogName> ParseDeviceLogName(const QString& path) {
  DeviceLogName name;
  // Only the part after the last '/' is searched.
  const qsizetype from = path.lastIndexOf(QLatin1Char('/')) + 1;
  const qsizetype id = path.indexOf(QStringLiteral("ID"), from);
  const qsizetype underscore = id < 0 ? -1 : path.indexOf(QLatin1Char('_'), id);
  if (underscore < 0) return name;  // no panel named, and no date to read either
  bool ok = false;
  // The digits between "ID" and the next '_', with spaces trimmed.
  const QString digits = path.mid(id + 2, underscore - id - 2).trimmed();
  const qlonglong code = digits.toLongLong(&ok);
  if (!ok || code < INT32_MIN || code > INT32_MAX) return std::nullopt;
  name.panelId = static_cast<std::int32_t>(code);
  // Eleven characters from the underscore: the underscore turns into a space, ".txt" is removed,
  // and the rest is parsed as d.M.yyyy.
  QString date = path.mid(underscore, 11);
  date.replace(QLatin1Char('_'), QLatin1Char(' '));
  date.remove(QStringLiteral(".txt"));
  name.date = QDate::fromString(date.trimmed(), QStringLiteral("d.M.yyyy"));
  if (!name.date.isValid()) return std::nullopt;
  return name;
}

}  // namespace vx::journals
