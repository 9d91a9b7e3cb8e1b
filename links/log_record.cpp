/*
 * Turns the date bytes of an event reply into an OLE date. Each of the six fields becomes
 * two-digit text, the reply is parsed day first, and the date is kept only if parsing changed no
 * field; a reply too short for the fields raises FrameError.
 */
#include "links/log_record.h"

#include <QString>

#include "platform/db/ole_date.h"

namespace vx::links {

namespace {

void Need(const Bytes& reply, std::size_t last) {
  if (reply.size() <= last) throw FrameError("the log reply ends before byte " + std::to_string(last));
}

QString Two(int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); }
// A BCD byte printed in hex reads as its own digits: 0x25 gives "25".
QString TwoHex(int v) { return QString::number(v, 16).toUpper().rightJustified(2, QLatin1Char('0')); }

}  // namespace

double LogReplyDate(const Bytes& reply, int panelType) {
  QString d, mo, y, h, mi, se;
  if (panelType == 11) {
    Need(reply, 33);
    d = Two(reply[30]), mo = Two(reply[29]), y = Two(reply[28]);
    h = Two(reply[31]), mi = Two(reply[32]), se = Two(reply[33]);
  } else {
    Need(reply, 12);
    d = TwoHex(reply[9]), mo = TwoHex(reply[8]), y = TwoHex(reply[7]);
    h = TwoHex(reply[10]), mi = TwoHex(reply[11]), se = TwoHex(reply[12]);
  }
  // Day first; a two-digit year is of this century.
  if (y.size() != 2) return 0;
  bool ok = false;
  const int year = y.toInt(&ok);
  if (!ok) return 0;
  // Year byte 24 gives 2024.
  const QString text = d + QLatin1Char('.') + mo + QLatin1Char('.') + QString::number(2000 + year) + QLatin1Char(' ') +
                       h + QLatin1Char(':') + mi + QLatin1Char(':') + se;
  const std::optional<double> date = db::ParseDateText(text.toStdString());
  if (!date) return 0;
  // The parser carries over out-of-range fields; a panel's date must stand as written.
  const db::DateParts p = db::FromOleDate(*date);
  // 31.02 would carry over to 03.03, so day "03" differs from "31" and the result is 0.
  if (Two(p.day) != d || Two(p.month) != mo || Two(p.hour) != h || Two(p.minute) != mi || Two(p.second) != se) return 0;
  return *date;
}

}  // namespace vx::links
