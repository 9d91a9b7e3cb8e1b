// The panel card's rules without a window (panel_card_rules.h).
#include "editors/panel_card_rules.h"

#include "core/shared_state.h"
#include "library/panel_marks.h"
#include "platform/db/recordset.h"

namespace vx::editors {

namespace {

std::string N(std::int64_t v) { return std::to_string(v); }

// Runs a query that takes the panel code as its only parameter and returns the first column of the
// first row as a number.
std::int32_t Count(const std::string& sql, std::int32_t panel) {
  return core::Shared().LocalBase.FirstLong(sql, {panel});
}

}  // namespace

std::optional<ProgrammingStatus> PanelProgrammingStatus(std::int32_t panel) {
  vx::db::Recordset rs = core::Shared().LocalBase.OpenRecordset("SELECT * FROM ПРИБОР WHERE КОД_ПРИБОРА=?", {panel});
  if (rs.Eof()) return std::nullopt;
  ProgrammingStatus st;
  st.panelType = rs["КОД_ТП"].IsNull() ? 0 : rs["КОД_ТП"].ToLong();
  const vx::db::Value changed = rs["ВРЕМЯ_ИЗМЕНЕНИЯ"];
  const vx::db::Value written = rs["ВРЕМЯ_ВЫГРУЗКИ"];
  if (!changed.IsNull()) st.changedText = QString::fromStdString(changed.ToText());
  if (!written.IsNull()) st.writtenText = QString::fromStdString(written.ToText());
  // A panel marked changed (ЗАПИСЬ, which a save during a run writes alone)
  // needs programming whatever its times say.
  const vx::db::Value mark = rs["ЗАПИСЬ"];
  // Any one of three reasons is enough: a nonzero ЗАПИСЬ mark, a panel never written, or a write
  // older than the last change. The two time tests are done by the database in IIF queries.
  st.needsProgramming =
      (!mark.IsNull() && mark.ToInt64() != 0) ||
      Count("SELECT IIF((ВРЕМЯ_ВЫГРУЗКИ is NULL),1,0) FROM ПРИБОР WHERE КОД_ПРИБОРА=?", panel) == 1 ||
      Count("SELECT IIF((ВРЕМЯ_ВЫГРУЗКИ < ВРЕМЯ_ИЗМЕНЕНИЯ),1,0) FROM ПРИБОР WHERE КОД_ПРИБОРА=?", panel) == 1;
  return st;
}

// Type 11 is the only type whose caption speaks of programming; every other type names export to a
// key or programmer.
QString ProgrammingTimeCaption(std::int32_t panelType) {
  return panelType == 11 ? QStringLiteral("Время программирования прибора")
                         : QStringLiteral("Время экспорта параметров прибора в ключ/программатор");
}

ExportMenuState ExportMenuFor(std::int32_t panel, std::int32_t panelType) {
  ExportMenuState m;
  // Types 11 and 17 return with their own menu; unlisted types, 12 included, return m untouched.
  switch (panelType) {
    case 8:
    case 9:
    case 10:
    case 13:
    case 14:
    case 15:
    case 16:
    case 22: m.menu = QStringLiteral("MExportMerkan"); break;
    case 11: m.menu = QStringLiteral("MExportOlmin"); return m;
    case 17: m.menu = QStringLiteral("MExportPeltan"); return m;
    default: return m;
  }
  // Of the types that get MExportMerkan, only 10 and 22 go on to the file and delivery checks.
  if (panelType != 10 && panelType != 22) return m;
  // Type 22 always shows the file item; type 10 shows it only when library::TakesSettingsFile is
  // true for the panel.
  m.fileVisible = panelType == 22 || library::TakesSettingsFile(panel);
  // A key numbered above 255 (the virtual range) or any УСТРОЙСТВО row of the panel disables
  // delivery.
  if (Count("SELECT Count(*) FROM КЛЮЧИ WHERE НОМЕР_КЛЮЧА>255 AND КОД_ПРИБОРА=?", panel) > 0 ||
      Count("SELECT Count(*) FROM УСТРОЙСТВО WHERE КОД_ПРИБОРА=?", panel) > 0)
    m.deliveryEnabled = false;
  return m;
}

// Several panel types share one help page: 8 and 9, 10 and 22, and 12 through 16; any other type
// gets an empty name.
QString PanelHelpPage(std::int32_t panelType) {
  switch (panelType) {
    case 8:
    case 9: return QStringLiteral("outline_37.htm");
    case 10:
    case 22: return QStringLiteral("outline_38.htm");
    case 11: return QStringLiteral("outline_42.htm");
    case 12:
    case 13:
    case 14:
    case 15:
    case 16: return QStringLiteral("outline_40.htm");
    case 17: return QStringLiteral("outline_41.htm");
    default: return QString();
  }
}

// Each text wraps its SQL in braces, followed by one number for each selected column. The panel
// code is pasted into the text as a number.
std::optional<std::string> TabListQuery(int tab, std::int32_t panel, std::int32_t panelType, std::int32_t mode) {
  const std::string p = N(panel);
  switch (tab) {
    case 1:
      // Both zone lists leave out zones of type 3; the type-11 list has no partition column and
      // names zone type 5 "Температурный датчик".
      if (panelType != 11)
        return "{SELECT  ЗОНА.НОМЕР_ЗОНЫ as №, ТИП_ЗОНЫ.НАИМЕНОВАНИЕ as Тип, НОМЕР_РАЗДЕЛА as Раздел, "
               "IIf(КРУГЛОСУТОЧНАЯ = True, ' + ', '') as Кругл,  ЗОНА.ХАРАКТЕРИСТИКА as Характеристика  FROM (ЗОНА "
               "LEFT JOIN РАЗДЕЛ ON ЗОНА.КОД_РАЗДЕЛА = РАЗДЕЛ.КОД_РАЗДЕЛА) LEFT JOIN ТИП_ЗОНЫ ON ЗОНА.КОД_ТЗ = "
               "ТИП_ЗОНЫ.КОД_ТЗ  Where ЗОНА.КОД_ТЗ<>3 AND ЗОНА.КОД_ПРИБОРА =" +
               p + " ORDER BY НОМЕР_ЗОНЫ}6;20;11;11;90";
      return "{SELECT  ЗОНА.НОМЕР_ЗОНЫ as №, iif(ЗОНА.КОД_ТЗ=5,'Температурный датчик',ТИП_ЗОНЫ.НАИМЕНОВАНИЕ) as Тип, "
             "IIf(КРУГЛОСУТОЧНАЯ = True, ' + ', '') as Кругл,  ЗОНА.ХАРАКТЕРИСТИКА as Характеристика  FROM (ЗОНА "
             "LEFT JOIN РАЗДЕЛ ON ЗОНА.КОД_РАЗДЕЛА = РАЗДЕЛ.КОД_РАЗДЕЛА) LEFT JOIN ТИП_ЗОНЫ ON ЗОНА.КОД_ТЗ = "
             "ТИП_ЗОНЫ.КОД_ТЗ  Where ЗОНА.КОД_ТЗ<>3 AND ЗОНА.КОД_ПРИБОРА =" +
             p + " ORDER BY НОМЕР_ЗОНЫ}6;20;11;90";
    case 2:
      // The key list ends with the hidden КОД_КЛЮЧА column, whose number after the braces is 0.
      return "{SELECT НОМЕР_КЛЮЧА as №, ТИП_КЛЮЧА.НАИМЕНОВАНИЕ as Тип, '' as Раздел,  IIf(БЛОКИРОВКА = True, "
             "'Блокирован', 'Нет') as Блокировкa,  ПЕРСОНАЛ.ФАМИЛИЯ & ' - ' & ДОЛЖНОСТЬ.НАИМЕНОВАНИЕ & ' - ' & "
             "ПЕРСОНАЛ.ТЕЛЕФОН & ' - ' & ПЕРСОНАЛ.АДРЕС as Владелец, КЛЮЧИ.КОД_КЛЮЧА  FROM ((КЛЮЧИ LEFT JOIN "
             "ПЕРСОНАЛ ON ПЕРСОНАЛ.КОД_ПЕРСОНАЛА = КЛЮЧИ.КОД_ПЕРСОНАЛА)  LEFT JOIN ТИП_КЛЮЧА ON "
             "ТИП_КЛЮЧА.КОД_ТИПА_КЛЮЧА = КЛЮЧИ.КОД_ТИПА_КЛЮЧА)  LEFT JOIN ДОЛЖНОСТЬ ON ПЕРСОНАЛ.КОД_ДОЛЖНОСТИ = "
             "ДОЛЖНОСТЬ.КОД_ДОЛЖНОСТИ  WHERE КЛЮЧИ.КОД_ПРИБОРА=" +
             p + " ORDER BY НОМЕР_КЛЮЧА}6;22;30;18;90;0";
    case 3:
      // A type-11 panel in mode 5 has no output tab list; tabs other than 1 to 3 have none either.
      if (panelType == 11 && mode == 5) return std::nullopt;
      // Only outputs of types 1 and 9 are listed, and the mode column is filled only for type 1.
      return "{SELECT   ТИП_ВЫХОДА.НАИМЕНОВАНИЕ & ' ' &  ВЫХОД.НОМЕР_ВЫХОДА AS Выход,  "
             "IIF(ВЫХОД.КОД_ТИПА_ВЫХОДА=1,ТИП_РЕЖИМА.НАИМЕНОВАНИЕ,'') as Режим  FROM (ВЫХОД LEFT JOIN ТИП_ВЫХОДА ON "
             "ВЫХОД.КОД_ТИПА_ВЫХОДА = ТИП_ВЫХОДА.КОД_ТИПА_ВЫХОДА) LEFT JOIN ТИП_РЕЖИМА ON "
             "ВЫХОД.КОД_РЕЖИМА=ТИП_РЕЖИМА.КОД_РЕЖИМА  Where КОД_ВЫХОДА IN (SELECT КОД_ВЫХОДА  FROM ПРИБОР, ВЫХОД  "
             "WHERE ПРИБОР.КОД_ПРИБОРА=" +
             p +
             "  AND ВЫХОД.КОД_ПРИБОРА=?0200) AND ВЫХОД.КОД_ТИПА_ВЫХОДА IN(1,9)  "
             "ORDER BY  ВЫХОД.КОД_ТИПА_ВЫХОДА , ВЫХОД.НОМЕР_ВЫХОДА}25;74";
    default: return std::nullopt;
  }
}

// Joins the numbers of the key's partitions in ascending order with ", ", for example "1, 3, 4"; a
// key with no links gives an empty string.
QString KeyPartitionsText(std::int32_t key) {
  vx::db::Recordset rs = core::Shared().LocalBase.OpenRecordset(
      "SELECT * FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА IN(SELECT КОД_РАЗДЕЛА FROM [Р-К] WHERE КОД_КЛЮЧА=?) "
      "ORDER BY НОМЕР_РАЗДЕЛА",
      {key});
  QString text;
  for (; !rs.Eof(); rs.MoveNext()) {
    if (!text.isEmpty()) text += QStringLiteral(", ");
    text += QString::fromStdString(rs["НОМЕР_РАЗДЕЛА"].ToText());
  }
  return text;
}

}  // namespace vx::editors
