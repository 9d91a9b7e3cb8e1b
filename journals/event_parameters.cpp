/*
 * Fills the place texts of one event from the panel configuration tables. Each case first writes a
 * text made from the number alone. Only when a panel is set and a row is found does it replace
 * that text with the row's number and name. It then recurses into the row's owners by their keys,
 * always with number 0, so that later calls overwrite the block, partition and site texts of the
 * same EventPlace. A site ends the chain.
 */
#include "journals/event_parameters.h"

#include <stdexcept>

#include "platform/db/database.h"
#include "platform/db/recordset.h"

namespace vx::journals {

namespace {

// Pads the magnitude and puts the sign before the padding: Digits(-7, 3) gives "-007".
// rightJustified does not cut, so Digits(1234, 3) gives "1234".
QString Digits(std::int64_t n, int width) {
  const QString digits = QString::number(n < 0 ? -n : n).rightJustified(width, QLatin1Char('0'));
  return n < 0 ? QLatin1Char('-') + digits : digits;
}

// A null column becomes an empty text or code 0, so a row with an unset owner key passes 0 on to
// the recursive lookups.
QString Text(const db::Value& v) { return v.IsNull() ? QString() : QString::fromStdString(v.ToText()); }
std::int32_t Code(const db::Value& v) { return v.IsNull() ? 0 : static_cast<std::int32_t>(v.ToInt64()); }

constexpr char kBlockQuery[] =
    "SELECT БЛОК.*,ТИП_БЛОКА.НАИМЕНОВАНИЕ AS ИМЯ_ТИПА FROM БЛОК LEFT JOIN ТИП_БЛОКА ON "
    "БЛОК.КОД_ТБ=ТИП_БЛОКА.КОД_ТБ WHERE ";

}  // namespace

void ResolveEventParameter(db::Database& db, EventPlace& place, int classId, std::int32_t number,
                           std::int32_t recordId) {
  switch (classId) {
    case kPlaceBlock: {
      // Number 8 gives "003 ГНЗ4". Negative numbers, like 2 to 5, reach the throw.
      if (number == 0)
        place.block = QStringLiteral("ЦБ");
      else if (number == 1)
        place.block = QStringLiteral("БИУ");
      else if (number > 5)
        place.block = Digits(number - 5, 3) + QStringLiteral(" ГНЗ4");
      else
        throw std::invalid_argument("block number " + std::to_string(number) + " names no block");
      if (place.panelId <= 0) return;
      // With a key the block row is found by that key. Otherwise it is found by panel and block
      // number, where 0 is looked for as block 1 and numbers above 5 as number − 5.
      db::Recordset rs = recordId > 0
                             ? db.OpenRecordset(std::string(kBlockQuery) + "КОД_БЛОКА=?", {db::Value(recordId)})
                             : db.OpenRecordset(std::string(kBlockQuery) + "КОД_ПРИБОРА=? AND НОМЕР_БЛОКА=?",
                                                {db::Value(place.panelId), db::Value(number == 0 ? 1 : number - 5)});
      if (rs.Eof()) return;
      const std::int32_t type = Code(rs["КОД_ТБ"]);
      // Other block types get no number, so their text begins with a blank.
      place.block = (type == 10 || type == 12 ? Digits(Code(rs["НОМЕР_БЛОКА"]), 3) : QString()) + QLatin1Char(' ') +
                    Text(rs["ИМЯ_ТИПА"]);
      const std::int32_t site = Code(rs["КОД_ОБЪЕКТА"]);
      // The block's site replaces the site text. A site key of 0 usually finds no row and leaves
      // "Нет данных".
      ResolveEventParameter(db, place, kPlaceSite, 0, site);
      return;
    }
    case kPlacePartition: {
      place.partition = number == 0 ? QStringLiteral("Нет данных") : Digits(number, 3);
      if (place.panelId <= 0) return;
      db::Recordset rs = recordId > 0
                             ? db.OpenRecordset("SELECT * FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=?", {db::Value(recordId)})
                             : db.OpenRecordset("SELECT * FROM РАЗДЕЛ WHERE КОД_ПРИБОРА=? AND НОМЕР_РАЗДЕЛА=?",
                                                {db::Value(place.panelId), db::Value(number)});
      if (rs.Eof()) return;
      place.partition = Digits(Code(rs["НОМЕР_РАЗДЕЛА"]), 3) + QLatin1Char(' ') + Text(rs["НАИМЕНОВАНИЕ"]);
      const std::int32_t block = Code(rs["КОД_БЛОКА"]), site = Code(rs["КОД_ОБЪЕКТА"]);
      // A partition whose block key is 0 falls back on the lookup by panel and number 0, which is
      // block 1 of the panel. "ЦБ" stays only when that finds nothing.
      ResolveEventParameter(db, place, kPlaceBlock, 0, block);
      ResolveEventParameter(db, place, kPlaceSite, 0, site);
      return;
    }
    case kPlaceZone: {
      place.zone = Digits(number, 3);
      if (place.panelId <= 0) return;
      db::Recordset rs = db.OpenRecordset(
          "SELECT ЗОНА.*,ТИП_ЗОНЫ.НАИМЕНОВАНИЕ AS ИМЯ_ТИПА FROM ЗОНА LEFT JOIN ТИП_ЗОНЫ ON ЗОНА.КОД_ТЗ=ТИП_ЗОНЫ.КОД_ТЗ "
          "WHERE КОД_ПРИБОРА=? AND НОМЕР_ЗОНЫ=?",
          {db::Value(place.panelId), db::Value(number)});
      if (rs.Eof()) return;
      place.zone = Digits(Code(rs["НОМЕР_ЗОНЫ"]), 3) + QLatin1Char(' ') + Text(rs["ИМЯ_ТИПА"]);
      const std::int32_t block = Code(rs["КОД_БЛОКА"]), partition = Code(rs["КОД_РАЗДЕЛА"]),
                         site = Code(rs["КОД_ОБЪЕКТА"]);
      ResolveEventParameter(db, place, kPlaceBlock, 0, block);
      ResolveEventParameter(db, place, kPlacePartition, 0, partition);
      ResolveEventParameter(db, place, kPlaceSite, 0, site);
      return;
    }
    case kPlaceSite: {
      place.site = QStringLiteral("Нет данных");
      if (place.panelId <= 0) return;
      // A site is found only by its key; `number` is not used here.
      db::Recordset rs = db.OpenRecordset("SELECT * FROM ОБЪЕКТ WHERE КОД_ОБЪЕКТА=?", {db::Value(recordId)});
      if (rs.Eof()) return;
      place.site = Digits(Code(rs["НОМЕР_ОБЪЕКТА"]), 4) + QLatin1Char(' ') + Text(rs["НАИМЕНОВАНИЕ"]);
      return;
    }
    default: return;
  }
}

}  // namespace vx::journals
