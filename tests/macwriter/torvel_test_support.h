#pragma once
// What the tests of Torvel and the journeys through the built program read
// alike: the emulator's names in the namespace of Torvel's tests, the texts
// of the program's messages they look for, the addresses of the pool's
// prefix, the lines of the write logs and the pool identifiers they name,
// and what TMAC holds. Nothing here needs the program's own code: the
// journeys, which only start the built program, include it too.
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "central_server.h"
#include "device_emulator.h"
#include "platform/text/cp1251.h"

namespace vx::macwriter {

using test::Asked;
using test::DeviceAddress;
using test::DeviceBytes;
using test::DeviceEmulator;
using test::EmulatedKind;
using test::Misbehaviour;

// The statement by which the program marks an address written.
inline constexpr char kMarking[] = "SET DateTime=now(), Status=2";

inline const QString kSuccess = QStringLiteral("Запись параметров выполнена успешно !");
// A press whose address is marked and whose line the write log could not
// take, and the start that then appends it.
inline const QString kMarkedUnlogged =
    QStringLiteral("Адрес 02 A7 C3 00 00 01 записан в устройство и отмечен на сервере, но журнал записи не дописан.");
inline const QString kCannotAppend = QStringLiteral("Не удалось дописать журнал записи ");
inline const QString kLoggedNow =
    QStringLiteral("Строка журнала записи об адресе 02 A7 C3 00 00 01, которую не удалось дописать раньше, дописана.");
// What the program says of a press on a device that holds an address.
inline const QString kProgrammed = QStringLiteral("Данное устройство уже запрограммировано!");
// The marking of an address written into the device whose answer was lost.
inline const QString kUnknown =
    QStringLiteral("Адрес 02 A7 C3 00 00 01 записан в устройство, но ответ сервера на его отметку потерян.");
// The device took the address and did not answer: the window was closed,
// or the device's time-out ran.
inline const QString kUnconfirmed =
    QStringLiteral("Запись адреса 02 A7 C3 00 00 01 не подтверждена. Окно программы закрыто.");
inline const QString kNoAnswer =
    QStringLiteral("Запись адреса 02 A7 C3 00 00 01 не подтверждена. Устройство не ответило.");
// What a start says of what an earlier run left owed to the write log.
inline const QString kSettledMarked =
    QStringLiteral("Адрес 02 A7 C3 00 00 01, записанный в устройство ранее, отмечен на сервере как записанный");
inline const QString kSettledNotConfirmed = QStringLiteral(
    "Запись адреса 02 A7 C3 00 00 01 не была завершена: адрес отправлен в устройство, но не отмечен на сервере как "
    "записанный.");
// A press whose address the device was read back holding, and which was not
// marked.
inline const QString kUnmarkedHeld = QStringLiteral("Адрес, записанный в устройство, не удалось отметить на сервере.");

// The address of a device that has not been written yet.
inline constexpr DeviceAddress kFresh = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};

// The address of pool identifier `id`.
inline constexpr DeviceAddress Pooled(int id) {
  return {0x02,
          0xA7,
          0xC3,
          static_cast<std::uint8_t>(id >> 16),
          static_cast<std::uint8_t>(id >> 8),
          static_cast<std::uint8_t>(id)};
}

// The address of the pool's first row, the first one a fresh pool hands out.
inline constexpr DeviceAddress kFirst = Pooled(1);

// The pool identifier of an address; 0 for an address of another prefix.
inline int PoolIdOf(const DeviceAddress& a) {
  return a[0] == 0x02 && a[1] == 0xA7 && a[2] == 0xC3 ? a[3] << 16 | a[4] << 8 | a[5] : 0;
}

// "02 A7 C3 00 00 01".
inline QString Octets(const DeviceAddress& a) {
  QStringList s;
  for (auto b : a) s << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
  return s.join(' ');
}

// The pool identifier of an address as the write log carries it; -1 for a
// field that is no address.
inline int LoggedId(const QString& field) {
  DeviceAddress a{};
  const QStringList octets = field.trimmed().split(' ');
  if (octets.size() != 6) return -1;
  for (int i = 0; i < 6; ++i) a[i] = static_cast<std::uint8_t>(octets[i].toUInt(nullptr, 16));
  return PoolIdOf(a);
}

// The lines of every write log of `folder`, the logs in the order of their
// names.
inline QStringList WriteLogLines(const QString& folder) {
  QStringList lines;
  const QDir d(folder);
  for (const QString& name : d.entryList({"*.csv"}, QDir::Files, QDir::Name)) {
    QFile f(d.filePath(name));
    if (!f.open(QIODevice::ReadOnly)) continue;
    lines << QString::fromStdString(text::Cp1251ToUtf8(f.readAll().toStdString()))
                 .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  }
  return lines;
}

// The pool identifiers that lines of a write log name: those of a line of
// five fields (the address marked as written), and those of any line.
struct LoggedIds {
  std::set<int> marked, named;
};
inline LoggedIds IdsInLog(const QStringList& lines) {
  LoggedIds ids;
  for (const QString& line : lines) {
    const QStringList fields = line.split(';');
    const int id = LoggedId(fields[0]);
    ids.named.insert(id);
    if (fields.size() == 5) ids.marked.insert(id);
  }
  return ids;
}

// How many lines of five fields (the address marked as written) name each
// pool identifier.
inline std::map<int, int> MarkedLineCounts(const QStringList& lines) {
  std::map<int, int> counts;
  for (const QString& line : lines)
    if (line.split(';').size() == 5) ++counts[LoggedId(line.section(';', 0, 0))];
  return counts;
}

// The identifiers of the rows TMAC holds as written.
inline std::set<int> WrittenInTmac(const test::PoolDatabase& pool) {
  std::set<int> ids;
  const QString text = QString::fromStdString(pool.Text("SELECT string_agg(ID::text, ',') FROM TMAC WHERE Status=2"));
  for (const QString& id : text.split(',', Qt::SkipEmptyParts)) ids.insert(id.toInt());
  return ids;
}

// TMAC's rows, "ID:Status" in the order of their IDs.
inline std::string TmacRows(const test::PoolDatabase& pool) {
  return pool.Text("SELECT string_agg(ID || ':' || Status, ',' ORDER BY ID) FROM TMAC");
}

}  // namespace vx::macwriter
