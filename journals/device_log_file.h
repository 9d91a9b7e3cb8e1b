#pragma once
// The event-log file of a Меркан panel (panel type 10), as the panel writes
// it and the viewer reads it: a text whose records end in LF, each record a
// run of decimal tokens each followed by one blank. Token 0 is not used;
// tokens 1 to 11 are the bytes of the record: the event code, two
// parameters, two bytes not read, then the time as six BCD bytes (year,
// month, day, hour, minute, second).
//
// Only the text before the first CR is read, so a file with CR LF line ends
// holds no record. A record without its closing LF is not read, nor the
// characters after its last blank.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vx::journals {

// The longest text read; a longer one is refused.
inline constexpr qsizetype kDeviceLogMaxText = 32766;

struct DeviceLogRecord {
  std::array<std::uint8_t, 12> bytes{};  // bytes[1] to bytes[11]; bytes[0] unused
  std::uint8_t Event() const { return bytes[1]; }
};

struct DeviceLogText {
  enum class Failure {
    None,
    Empty,          // the file holds nothing
    TooLongBefore,  // longer than 32,767 characters: refused before any record
    TooLongAfter,   // exactly 32,767 characters: refused after its records
    BadToken,       // a token 1 to 11 that is no number from 0 to 255
  };
  std::vector<DeviceLogRecord> records;  // the records read before any failure
  Failure failure = Failure::None;
  // Fractions (0 to 100) of the text read after each record, for a progress bar.
  std::vector<int> progress;
};

// The text of a file: from the start to the first CR (whole when it holds
// none). `bytes` may be cut after kDeviceLogMaxText + 2 bytes: what lies
// beyond cannot change the result.
QByteArray DeviceLogExtent(const QByteArray& bytes);

// The records of a file's bytes.
DeviceLogText ParseDeviceLog(const QByteArray& bytes);

// The event time of a record: bytes 8, 7, 6 as day, month and two-digit
// year (00 to 29 are 2000 to 2029, 30 to 99 1930 to 1999) and 9, 10, 11 as
// hour, minute and second, each read as its two hexadecimal digits. An
// invalid date or time (a digit above 9, month 13, hour 24 …) gives the
// zero date (0: 30 December 1899 00:00:00). An OLE date.
double DeviceLogEventTime(const DeviceLogRecord& record);

// What the file's name says: the panel code between the first "ID" of the
// name and the first "_" after it (none without them), and the date in the
// 11 characters from that "_" ("_DD.MM.YYYY" before ".txt"). Nothing when
// the name carries a panel code that is no whole number, or no date. Only
// the name after the last "/" counts: the folders a user keeps the file in
// ("/home/DAVID_K/") say nothing about the panel.
struct DeviceLogName {
  std::optional<std::int32_t> panelId;
  QDate date;
};
std::optional<DeviceLogName> ParseDeviceLogName(const QString& path);

}  // namespace vx::journals
