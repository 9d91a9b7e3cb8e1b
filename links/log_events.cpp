/*
 * Turns log replies from a panel into rows for the log window. DecodeLogEvent fills in the number
 * and date, reads the panel's mode from the local base, and dispatches by panel type to
 * DecodeOlmin or DecodePeltan. Those look up the event's name, then fill the zone, partition and
 * key from the reply's bytes and the base. Any std::exception keeps the row as built so far.
 * LogKeyNames caches one panel's journal texts for keys, by key number and date, so Name can give
 * a key's text as it stood before the event; asking about another panel rereads the cache.
 */
#include "links/log_events.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "library/journal.h"
#include "platform/db/database.h"
#include "platform/db/ole_date.h"
#include "platform/db/recordset.h"

namespace vx::links {

namespace {

db::Recordset Query(const std::string& sql, const std::vector<db::Value>& params) {
  return core::Shared().LocalBase.OpenRecordset(sql, params);
}

// Returns the index only when the reply holds that byte. A shorter reply throws FrameError, which
// ends the decoding of the row.
std::size_t Need(const Bytes& reply, std::size_t last) {
  if (reply.size() <= last) throw FrameError("the event reply ends before byte " + std::to_string(last));
  return last;
}

// Little-endian: bytes 0x34 then 0x12 give 0x1234 = 4660.
int U16(const Bytes& reply, std::size_t at) {
  Need(reply, at + 1);
  return reply[at] | (reply[at + 1] << 8);
}

// Numbers are padded with zeros but never cut: 5 gives "005" and 1234 stays "1234".
QString Nnn(long long n) { return QString::number(n).rightJustified(3, QLatin1Char('0')); }
QString Kkkk(long long n) { return QString::number(n).rightJustified(4, QLatin1Char('0')); }

// A Null field throws, which stops the rest of the row's decoding.
QString Text(db::Recordset& rs, const char* field) {
  const db::Value v = rs[field];
  if (v.IsNull()) throw std::runtime_error(std::string("Null ") + field);
  return QString::fromStdString(v.ToText());
}

// "NNN" of the partition's number, with " 'name'" when it has a name. A
// Null name ends the decoding.
QString PartitionText(db::Recordset& rs) {
  QString text = Nnn(rs["НОМЕР_РАЗДЕЛА"].ToLong());
  const QString name = Text(rs, "НАИМЕНОВАНИЕ");
  if (!name.isEmpty()) text += QStringLiteral(" '") + name + QStringLiteral("'");
  return text;
}

// Only the first matching row is used, and an empty result gives nullopt.
std::optional<QString> ZonePartition(std::int32_t panel, int zone) {
  db::Recordset rs = Query(
      "SELECT * FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА IN(SELECT КОД_РАЗДЕЛА FROM ЗОНА WHERE НОМЕР_ЗОНЫ=? AND КОД_ПРИБОРА=?)",
      {db::Value(zone), db::Value(panel)});
  if (rs.Eof()) return std::nullopt;
  return PartitionText(rs);
}

void DecodeOlmin(const Bytes& reply, std::int32_t panel, int code, double date, int mode, LogKeyNames& keys,
                 LogRow& row) {
  {
    db::Recordset rs = Query("SELECT НАИМЕНОВАНИЕ FROM СОБЫТИЯ_СИСТЕМЫ WHERE ОЛЬМИН=?", {db::Value(code)});
    if (!rs.Eof()) row.event = Text(rs, "НАИМЕНОВАНИЕ");
  }
  switch (code) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 24:
    case 39: {
      // Bits 0-3 mark zones 1-4 and bits 8-11 mark the same zones as fire zones. Mask 0x0105 gives
      // "001 Пож003 Охр", with no separator between the zones.
      const int mask = U16(reply, 24);
      for (int z = 1; z <= 4; ++z) {
        if ((mask & (1 << (z - 1))) == 0) continue;
        row.zone += Nnn(z);
        if (mask & (1 << (z + 7))) {
          row.zone += QStringLiteral(" Пож");
          if (code == 3) row.event = QStringLiteral("Пожар");
        } else {
          row.zone += QStringLiteral(" Охр");
        }
        // Each zone that has a partition overwrites the last one, so the highest such zone's
        // partition is shown.
        if (auto partition = ZonePartition(panel, z)) row.partition = *partition;
      }
      break;
    }
    case 14:
    case 29:
    case 33:
    case 34:
    case 35:
    case 36:
    case 37:
    case 38: {
      // The reader number is read as signed 16 bits, so 0xFFFF becomes -1.
      const int reader = static_cast<std::int16_t>(U16(reply, 24));
      db::Recordset point = Query(
          "SELECT * FROM РАЗДЕЛ WHERE КОД_ТИПА_РАЗДЕЛА=2 AND КОД_РАЗДЕЛА IN (SELECT КОД_РАЗДЕЛА FROM СЧИТЫВАТЕЛЬ "
          "WHERE НОМЕР=? AND КОД_ПРИБОРА=?)",
          {db::Value(reader), db::Value(panel)});
      // When no access-point partition holds the reader, its padded number stands as the
      // partition.
      if (point.Eof()) {
        row.partition = Nnn(reader);
        break;
      }
      const QString name = Text(point, "НАИМЕНОВАНИЕ");
      const bool named = !name.isEmpty();
      // The panel's mode picks the label. Mode 0 (a Null or missing РЕЖИМ) or any mode outside 1-5
      // leaves the partition empty.
      switch (mode) {
        case 1:
          row.partition =
              QStringLiteral("001 ТД ") + (named ? QStringLiteral("'") + name + QStringLiteral(" '") : QString());
          break;
        case 2:
          row.partition = Nnn(point["НОМЕР_РАЗДЕЛА"].ToLong()) + QStringLiteral(" ТД ") +
                          (named ? QStringLiteral(" '") + name + QStringLiteral("'") : QString());
          break;
        case 3:
          row.partition =
              QStringLiteral(" Шлюз ") + (named ? QStringLiteral("'") + name + QStringLiteral("'") : QString());
          break;
        case 4:
          row.partition = QStringLiteral(" Пункт прохода ") +
                          (named ? QStringLiteral(" '") + name + QStringLiteral("'") : QString());
          break;
        case 5:
          row.partition =
              QStringLiteral(" Турникет ") + (named ? QStringLiteral(" '") + name + QStringLiteral("'") : QString());
          break;
        default: row.partition.clear(); break;
      }
      // For code 14, the reader's direction text replaces the event name; a Null direction throws
      // and ends the row.
      if (code == 14) {
        db::Recordset way = Query(
            "SELECT Switch(НАПРАВЛЕНИЕ=0,'Проход',НАПРАВЛЕНИЕ=1,'Вход',НАПРАВЛЕНИЕ=2,'Выход') FROM СЧИТЫВАТЕЛЬ WHERE "
            "КОД_РАЗДЕЛА=? AND НОМЕР=?",
            {point["КОД_РАЗДЕЛА"], db::Value(reader)});
        if (!way.Eof()) {
          if (way[0].IsNull()) throw std::runtime_error("no direction");
          row.event = QString::fromStdString(way[0].ToText());
        }
      }
      break;
    }
    case 48:
    case 49: row.zone = QStringLiteral("ЗАМ2"); break;
    case 23: {
      // Bytes 26-27 hold kelvin, and byte 25 equal to 1 means a fall below the threshold. For
      // example, 295 gives 22*C.
      const int kelvin = U16(reply, 26);
      const int t = static_cast<std::int16_t>(kelvin - 273);
      row.event = reply[Need(reply, 25)] == 1 ? QStringLiteral("Понижение температуры (") + QString::number(t) +
                                                    QStringLiteral("*C) ниже порогового значения")
                                              : QStringLiteral("Превышение температуры (") + QString::number(t) +
                                                    QStringLiteral("*C) выше порогового значения");
      row.zone = QStringLiteral("005 Температурный датчик");
      if (auto partition = ZonePartition(panel, 5)) row.partition = *partition;
      break;
    }
    default: break;
  }
  // Code 51 has no case in the switch above, but its key is still read from bytes 26-27; keys of 0
  // or below are left blank.
  if (code == 1 || code == 2 || code == 14 || code == 51) {
    const int key = static_cast<std::int16_t>(U16(reply, 26));
    if (key > 0) {
      row.key = Kkkk(key);  // what stays when the journal cannot be read
      row.key = keys.Name(panel, key, date);
    }
  }
}

void DecodePeltan(const Bytes& reply, int code, LogRow& row) {
  {
    db::Recordset rs = Query("SELECT НАИМЕНОВАНИЕ FROM СОБЫТИЯ_СИСТЕМЫ WHERE ПЕЛЬТАН=?", {db::Value(code)});
    if (!rs.Eof()) row.event = Text(rs, "НАИМЕНОВАНИЕ");
  }
  switch (code) {
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
    case 24:
    case 33:
      // Zone and partition are both byte 3 plus one, so a byte of 2 shows as "3".
      row.zone = QString::number(reply[Need(reply, 3)] + 1);
      row.partition = row.zone;
      break;
    default: break;
  }
}

}  // namespace

// Accepts 1 to 9 leading digits with no leading zero, followed by the end or a comma. So "12,x"
// gives 12, while "012", "12a" and a tenth digit give nullopt, and at most 9 digits always fit an
// int.
std::optional<int> JournalKeyNumber(std::string_view text) {
  constexpr std::size_t kMaxDigits = 9;
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits == 0 || digits > kMaxDigits || text[0] == '0') return std::nullopt;
  if (digits < text.size() && text[digits] != ',') return std::nullopt;
  int n = 0;
  for (std::size_t i = 0; i < digits; ++i) n = n * 10 + (text[i] - '0');
  return n;
}

void LogKeyNames::Read(std::int32_t panel) {
  std::map<int, Rows> byNumber;
  // The journal's rows about keys whose path begins as a key of this panel
  // is written: its site's piece then its panel's ("C015C0212C07…"), or
  // the panel's piece alone where the site was not known. They are read
  // through the index of the paths (D, F), as many as the panel has,
  // however long the journal; those whose path holds exactly the panel's
  // piece are kept by the number their text states.
  db::Database& db = core::Shared().LocalBase;
  const std::string piece = library::JournalPathPiece(model::cls::Panel, panel);
  std::vector<std::string> beginnings{piece};
  // The site's longer beginning is added only when the panel names a site whose code is neither
  // Null nor 0.
  if (db::Recordset site = db.OpenRecordset("SELECT КОД_ОБЪЕКТА FROM ПРИБОР WHERE КОД_ПРИБОРА=?", {db::Value(panel)});
      !site.Eof() && !site[0].IsNull() && site[0].ToLong() != 0)
    beginnings.push_back(library::JournalPathPiece(model::cls::Site, site[0].ToLong()) + piece);
  // Past every text that begins so: the last character there is.
  const std::string last = "\xF4\x8F\xBF\xBF";
  const auto keep = [&](const db::RowReader& r) {
    // Rows with a Null path or text, a path without the panel's piece, no order, or a date that is
    // not numeric are passed over; these return true just as a kept row does.
    if (r.IsNull(0) || r.IsNull(3)) return true;
    const std::string path = r[0].ToText();
    if (!library::JournalPathHasPiece(path, model::cls::Panel, panel)) return true;
    const std::optional<std::int64_t> order = r.Integer(1);
    const db::Value e = r[2];
    // A date compares as a number does; a Null or a text is never before
    // an event.
    if (!order || (e.kind() != db::Value::Kind::Date && e.kind() != db::Value::Kind::Double &&
                   e.kind() != db::Value::Kind::Integer))
      return true;
    std::string text = r[3].ToText();
    if (const std::optional<int> number = JournalKeyNumber(text))
      byNumber[*number].rows.push_back({e.ToDouble(), *order, std::move(text)});
    return true;
  };
  // The panel's piece is followed by the path's end or by a character
  // that is no digit: the paths of panels whose codes begin with this
  // panel's (3: 30, 300…) lie between and are not read. One statement
  // reads every range.
  std::string sql;
  std::vector<db::Value> bounds;
  // ':' comes right after '9', so each beginning b is read as [b, b"0") and [b":", b+last), which
  // leaves out only b followed by a digit. With a site known, four ranges are joined and eight
  // bounds are bound.
  for (const std::string& beginning : beginnings)
    for (const auto& [from, to] :
         {std::pair{beginning, beginning + "0"}, std::pair{beginning + ":", beginning + last}}) {
      if (!sql.empty()) sql += " UNION ALL ";
      sql += "SELECT F, A, E, G FROM Journal WHERE D=7 AND F>=? AND F<?";
      bounds.emplace_back(from);
      bounds.emplace_back(to);
    }
  db.ForEachRow(sql, bounds, keep);
  // Rows are sorted stably by date. best[i] is the row with the highest order among rows 0..i, and
  // ties keep the earlier one: orders 5,3,7 give best 0,0,2.
  for (auto& [number, named] : byNumber) {
    std::stable_sort(named.rows.begin(), named.rows.end(),
                     [](const Named& a, const Named& b) { return a.date < b.date; });
    named.best.resize(named.rows.size());
    for (std::size_t i = 0; i < named.rows.size(); ++i)
      named.best[i] = i > 0 && named.rows[named.best[i - 1]].order > named.rows[i].order ? named.best[i - 1] : i;
  }
  byNumber_ = std::move(byNumber);
}

QString LogKeyNames::Name(std::int32_t panel, int key, double date) {
  // The cache is kept per panel. For panel 0 it stays empty, so every key falls back to its padded
  // number.
  if (panel_ != panel) {
    panel_.reset();
    byNumber_.clear();
    if (panel != 0) Read(panel);
    panel_ = panel;
  }
  const auto found = byNumber_.find(key);
  if (found == byNumber_.end()) return Kkkk(key);
  const Rows& named = found->second;
  // lower_bound finds the first row dated at or after the event, so only earlier rows count. With
  // rows dated 10 and 20 and an event at 20, best[0] is used.
  const auto after = std::lower_bound(named.rows.begin(), named.rows.end(), date,
                                      [](const Named& row, double d) { return row.date < d; });
  // A key with no text dated before the event shows as its four-digit number.
  if (after == named.rows.begin()) return Kkkk(key);
  return QString::fromStdString(named.rows[named.best[static_cast<std::size_t>(after - named.rows.begin()) - 1]].text);
}

// Wraps past the log's top once: with a top T, current T-1 and offset 3, the result is 2. It is
// then cut to signed 16 bits.
int LogEventNumber(int current, int offset, int panelType) {
  const int top = panelType == 17 ? kPeltanLogTop : kOlminLogTop;
  int n = current + offset;
  if (n > top) n -= top;
  return static_cast<std::int16_t>(n);
}

QString LogDateText(double date) {
  // A zero date shows as a time only. Otherwise day and month get two digits while the hour gets
  // none, as in "9:07:03".
  if (date == 0) return QStringLiteral("00:00:00");
  const db::DateParts p = db::FromOleDate(date);
  return QString::asprintf("%02d.%02d.%04d %d:%02d:%02d", p.day, p.month, p.year, p.hour, p.minute, p.second);
}

LogRow DecodeLogEvent(const Bytes& reply, int panelType, std::int32_t panel, int number, int code, double date,
                      LogKeyNames& keys) {
  LogRow row;
  row.number = QString::number(number);
  row.date = LogDateText(date);
  // An event with a zero date keeps only its number and date, with no lookups.
  if (date == 0) return row;
  try {
    int mode = 0;
    db::Recordset rs = Query("SELECT РЕЖИМ FROM ПРИБОР WHERE КОД_ПРИБОРА=?", {db::Value(panel)});
    if (!rs.Eof() && !rs[0].IsNull()) mode = rs[0].ToLong();
    if (panelType == 11)
      DecodeOlmin(reply, panel, code, date, mode, keys, row);
    else if (panelType == 17)
      DecodePeltan(reply, code, row);
  } catch (const std::exception&) {
    // The row keeps what was built.
  }
  return row;
}

}  // namespace vx::links
