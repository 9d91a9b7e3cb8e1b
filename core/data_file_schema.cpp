/*
 * Holds, in one static table, the tables and columns a data file has in each schema version from
 * 201 to kCurrentSchemaVersion, and which of them the reference-schema sync makes. DataFileSchema
 * lists what a file of a given version and sync state must have. DataFileSchemaMismatch walks the
 * same table against a file's table definitions and returns the first cause, in the user's words,
 * why the file does not fit. Both go through Required and AddedByUpgrade, so version 0 (no known
 * version) requires only what every version has and forbids nothing.
 */
#include "core/data_file_schema.h"

#include <QString>
#include <algorithm>

#include "core/upgrade.h"
#include "platform/db/recordset.h"

namespace vx::core {

namespace {

// A `since` equal to this means the column or table is there from the first version on.
constexpr int kFirstVersion = 201;

// A column and the versions that have it: from `since` (the upgrade of
// the version before adds it) to `until` (the upgrade of that version drops
// it); `bySync`: made by the reference-schema sync where it is missing.
struct Column {
  const char* name;
  int since = kFirstVersion;
  // A column the upgrade of 202 drops has until 202, as РОДИТЕЛЬ in РАЗДЕЛ does. Required then
  // holds only for versions 201 and 202, and never for version 0, because until differs from
  // kCurrentSchemaVersion.
  int until = kCurrentSchemaVersion;
  // A bySync column is required exactly when the file is synced, whatever its version, and
  // AddedByUpgrade never forbids it.
  bool bySync = false;
};

// A table and the versions that have it; `bySync`: one of the tables the
// reference-schema sync makes where they are missing (with all their
// columns but those it adds on its own).
struct Table {
  const char* name;
  std::vector<Column> columns;
  // Tables have no `until`: both functions test a table with kCurrentSchemaVersion as its end, so
  // a table once added stays in every later version.
  int since = kFirstVersion;
  bool bySync = false;
};

// The columns every version has.
std::vector<Column> Always(std::initializer_list<const char*> names) {
  std::vector<Column> columns;
  for (const char* n : names) columns.push_back({n});
  return columns;
}

// The base list is taken by value, so the columns with their own ranges are appended to a fresh
// vector that is returned.
std::vector<Column> With(std::vector<Column> columns, std::initializer_list<Column> more) {
  columns.insert(columns.end(), more);
  return columns;
}

// Built once, on the first call. The order matters: DataFileSchemaMismatch reports the first
// mismatch in this order. For example, ПОРОГ (since 204) must be absent from a version-203 file
// and present in a version-204 one.
const std::vector<Table>& Tables() {
  static const std::vector<Table> tables = {
      {"PCNDB", Always({"dbver", "Convert"})},
      {"ОБЪЕКТ",
       Always({"КОД_ОБЪЕКТА", "КОД_ТИПА_ОБЪЕКТА", "НОМЕР_ОБЪЕКТА", "НАИМЕНОВАНИЕ", "ХАРАКТЕРИСТИКА", "АДРЕС"})},
      {"ПРИБОР",
       With(Always({"КОД_ПРИБОРА", "КОД_ОБЪЕКТА", "КОД_ТП", "НОМЕР_ПРИБОРА", "ХАРАКТЕРИСТИКА", "РЕЖИМ", "ДАТА_ВВОДА",
                    "ДАННЫЕ", "ЗАПИСЬ", "ВРЕМЯ_ИЗМЕНЕНИЯ", "ВРЕМЯ_ВЫГРУЗКИ", "ИДЕНТИФИКАТОР", "АТРИБУТ", "РАСПИСАНИЕ"}),
            {{"ВЕРСИЯ", 204}, {"ЗАДЕРЖКА_ОПОВЕЩЕНИЯ", 205}})},
      {"БЛОК", With(Always({"КОД_БЛОКА", "КОД_ОБЪЕКТА", "КОД_ПРИБОРА", "КОД_ТБ", "НОМЕР_БЛОКА", "УДАЛЕН"}),
                    {{"ХАРАКТЕРИСТИКА", 203}, {"ВЕРСИЯ", 205}})},
      {"ВЫХОД",
       With(Always({"КОД_ВЫХОДА", "КОД_ОБЪЕКТА", "КОД_ПРИБОРА", "КОД_БЛОКА", "КОД_ТИПА_ВЫХОДА", "НОМЕР_ВЫХОДА",
                    "КОД_РЕЖИМА", "ХАРАКТЕРИСТИКА", "ДАННЫЕ"}),
            {{"КОД_РАЗДЕЛА", 203}, {"ХАРАКТЕРИСТИКА_ЛК", 205}, {"КОД_УСТРОЙСТВА", 205}, {"ЛОКАЛЬНЫЙ_НОМЕР", 205}})},
      {"РАЗДЕЛ", With(Always({"КОД_РАЗДЕЛА", "КОД_ОБЪЕКТА", "КОД_ПРИБОРА", "КОД_БЛОКА", "КОД_ТИПА_РАЗДЕЛА",
                              "НОМЕР_РАЗДЕЛА", "НАИМЕНОВАНИЕ", "ХАРАКТЕРИСТИКА", "УДАЛЕН"}),
                      {{"РОДИТЕЛЬ", kFirstVersion, 202}, {"CardCollector", 210}})},
      {"ЗОНА", Always({"КОД_ЗОНЫ", "КОД_ОБЪЕКТА", "КОД_ПРИБОРА", "КОД_БЛОКА", "КОД_РАЗДЕЛА", "КОД_ТЗ", "НОМЕР_ЗОНЫ",
                       "ХАРАКТЕРИСТИКА", "КРУГЛОСУТОЧНАЯ", "ДАННЫЕ"})},
      {"ПОРОГ", Always({"IDThreshold", "IDZone", "Num", "Val", "RelayUp", "EventUp", "RelayDown", "EventDown"}), 204},
      {"КЛЮЧИ",
       With(Always({"КОД_КЛЮЧА", "КОД_ОБЪЕКТА", "КОД_ПРИБОРА", "КОД_ПЕРСОНАЛА", "КОД_ТИПА_КЛЮЧА", "НОМЕР_КЛЮЧА",
                    "ХАРАКТЕРИСТИКА", "ИДЕНТИФИКАТОР", "КОД_ИДЕНТИФИКАТОРА", "БЛОКИРОВКА", "ТИХАЯ_ТРЕВОГА", "ДАННЫЕ"}),
            {{"КОД_РАЗДЕЛА", kFirstVersion, 202}, {"AllowedDirection", 210}, {"RunCollector", 210}})},
      {"Р-К", Always({"КОД_РАЗДЕЛА", "КОД_КЛЮЧА"}), 203},
      {"СЧИТЫВАТЕЛЬ",
       Always({"КОД_СЧИТЫВАТЕЛЯ", "КОД_ОБЪЕКТА", "КОД_ПРИБОРА", "КОД_БЛОКА", "КОД_РАЗДЕЛА", "НОМЕР", "НАПРАВЛЕНИЕ"})},
      {"ПОДРАЗДЕЛЕНИЕ", Always({"КОД_ПОДРАЗДЕЛЕНИЯ", "КОД_ОБЪЕКТА", "КОД_РОДИТЕЛЯ", "НАИМЕНОВАНИЕ"})},
      {"ПЕРСОНАЛ", Always({"КОД_ПЕРСОНАЛА", "КОД_ОБЪЕКТА", "КОД_ПОДРАЗДЕЛЕНИЯ", "КОД_ДОЛЖНОСТИ", "ФАМИЛИЯ", "ИМЯ",
                           "ОТЧЕСТВО", "АДРЕС", "ТЕЛЕФОН"})},
      {"МОДЕМ", Always({"КОД_МОДЕМА", "КОД_ОБЪЕКТА", "КОД_ПРИБОРА", "КОД_ТИПА_МОДЕМА", "ПРИОРИТЕТ", "КОД_ГОРОДА"})},
      {"КАНАЛ", Always({"КОД_КАНАЛА", "КОД_МОДЕМА", "КОД_ПРИБОРА"})},
      {"СОБЫТИЯ_ОБЪЕКТОВ", Always({"КОД_ЗАПИСИ", "КОД_ОБЪЕКТА", "КОД_СОБЫТИЯ"})},
      {"РАСПИСАНИЕ", Always({"КОД_ИНТЕРВАЛА", "ОТ", "ДО"})},
      {"Journal", Always({"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"})},
      {"ТИП_ПРИБОРА", Always({"КОД_ТП", "НАИМЕНОВАНИЕ", "КОЛИЧЕСТВО_КЛЮЧЕЙ", "ArrayID"})},
      {"ТИП_БЛОКА", Always({"КОД_ТБ", "КОД_ТП", "НАИМЕНОВАНИЕ", "ЕМКОСТЬ_ЗОН", "ЕМКОСТЬ_РАЗДЕЛОВ", "ОБЯЗАТЕЛЬНЫЙ"})},
      {"Б-В", Always({"КОД_ТБ", "КОД_ТИПА_ВЫХОДА", "КОЛИЧЕСТВО"})},
      {"ТИП_ЗОНЫ", Always({"КОД_ТЗ", "НАИМЕНОВАНИЕ"})},
      {"ТИП_ВЫХОДА", Always({"КОД_ТИПА_ВЫХОДА", "НАИМЕНОВАНИЕ"})},
      {"ТИП_РЕЖИМА", Always({"КОД_РЕЖИМА", "НАИМЕНОВАНИЕ"})},
      {"ТИП_КЛЮЧА", Always({"КОД_ТИПА_КЛЮЧА", "НАИМЕНОВАНИЕ"})},
      {"ТИП_РАЗДЕЛА", With(Always({"КОД_ТИПА_РАЗДЕЛА", "НАИМЕНОВАНИЕ"}),
                           {{"УПРАВЛЕНИЕ", kFirstVersion, kCurrentSchemaVersion, true},
                            {"НАИМЕНОВАНИЕ_ПОДСИСТЕМЫ", kFirstVersion, kCurrentSchemaVersion, true}})},
      {"ТИП_ОБЪЕКТА", Always({"КОД_ТИПА_ОБЪЕКТА", "НАИМЕНОВАНИЕ"})},
      {"ДОЛЖНОСТЬ", Always({"КОД_ДОЛЖНОСТИ", "НАИМЕНОВАНИЕ"})},
      {"ГОРОД", Always({"КОД_ГОРОДА", "НАИМЕНОВАНИЕ", "ДЛИНА_ГТС", "ДЛИНА_GSM"})},
      {"СОБЫТИЯ_СИСТЕМЫ",
       Always({"КОД_СОБЫТИЯ", "ClassID", "НАИМЕНОВАНИЕ", "ТРЕВОГА", "ВЕЛОРИТ", "МЕРКАН", "ОЛЬМИН", "ПЕЛЬТАН"})},
      // The executive-device model and the scenarios.
      {"ПРИМЕНЯЕМОСТЬ", Always({"КОД_ТИПА_УСТРОЙСТВА", "КОД_ТИПА_РАЗДЕЛА"}), kFirstVersion, true},
      {"ТИП_УСТРОЙСТВА", Always({"КОД_ТИПА_УСТРОЙСТВА", "ТАЙМАУТ", "НАИМЕНОВАНИЕ", "ЛИМИТ"}), kFirstVersion, true},
      {"ТИП_ФУНКЦИИ",
       Always({"КОД_ТИПА_ФУНКЦИИ", "КОД_ТИПА_УСТРОЙСТВА", "НОРМАЛЬНОЕ_СОСТОЯНИЕ", "НАИМЕНОВАНИЕ", "УПРАВЛЕНИЕ",
               "АВТОМАТИКА"}),
       kFirstVersion, true},
      {"ТИП_СОСТОЯНИЯ",
       Always({"КОД_ТИПА_СОСТОЯНИЯ", "КОД_ТИПА_УСТРОЙСТВА", "КОД_ТИПА_ФУНКЦИИ", "ВЕРИФИКАЦИЯ", "НАИМЕНОВАНИЕ",
               "КОМАНДА", "СТАТУС"}),
       kFirstVersion, true},
      {"ТИП_ДЕЙСТВИЯ",
       Always({"КОД_ТИПА_ДЕЙСТВИЯ", "КОД_ТИПА_УСТРОЙСТВА", "КОД_ТИПА_ФУНКЦИИ", "КОД_ТИПА_СОСТОЯНИЯ", "ЛИНИЯ",
               "СОСТОЯНИЕ", "ТИП", "ЗАВЕРШЕНИЕ", "ЗАДЕРЖКА", "ДЛИТЕЛЬНОСТЬ"}),
       kFirstVersion, true},
      {"ТИП_ЗАВИСИМОСТИ",
       Always({"КОД_ТИПА_ЗАВИСИМОСТИ", "КОД_ТИПА_УСТРОЙСТВА", "КОД_ТИПА_ФУНКЦИИ", "КОД_ТИПА_СОСТОЯНИЯ", "ФУНКЦИЯ",
               "СОСТОЯНИЕ", "ТИП", "УСЛОВИЕ"}),
       kFirstVersion, true},
      {"УСТРОЙСТВО",
       With(Always({"КОД_УСТРОЙСТВА", "КОД_БЛОКА", "НАИМЕНОВАНИЕ", "НОМЕР_УСТРОЙСТВА", "СОСТОЯНИЕ", "ВРЕМЯ_СОСТОЯНИЯ",
                    "КОД_ТИПА_УСТРОЙСТВА", "КОД_ПРИБОРА", "УПРАВЛЕНИЕ", "ТАЙМАУТ"}),
            {{"Ignor", kFirstVersion, kCurrentSchemaVersion, true}}),
       kFirstVersion, true},
      {"ФУНКЦИЯ",
       Always({"КОД_ФУНКЦИИ", "КОД_УСТРОЙСТВА", "КОД_ТИПА_ФУНКЦИИ", "КОД_ТИПА_СОСТОЯНИЯ", "ВРЕМЯ_СОСТОЯНИЯ"}),
       kFirstVersion, true},
      {"СИТУАЦИЯ",
       Always({"КОД_СИТУАЦИИ", "КОД_РАЗДЕЛА", "КОД_СОБЫТИЯ", "НОМЕР_СИТУАЦИИ", "НАИМЕНОВАНИЕ", "КОД_ПРИБОРА",
               "КОД_ТИПА_РАЗДЕЛА", "УПРАВЛЕНИЕ"}),
       kFirstVersion, true},
      {"РЕАКЦИЯ", Always({"КОД_РЕАКЦИИ", "КОД_СИТУАЦИИ", "КОД_ФУНКЦИИ", "КОД_ТИПА_СОСТОЯНИЯ", "ЗАДЕРЖКА"}),
       kFirstVersion, true},
      {"Р-З", Always({"КОД_ЗАПИСИ", "КОД_ЗОНЫ", "КОД_РАЗДЕЛА"}), kFirstVersion, true},
  };
  return tables;
}

// The comparison goes through QString with Qt::CaseInsensitive, so Cyrillic names match in any
// case, not only Latin ones.
bool SameName(const std::string& a, const char* b) {
  return QString::fromStdString(a).compare(QString::fromUtf8(b), Qt::CaseInsensitive) == 0;
}

// Whether the file must have it: a version that has it (or, for a file of
// no known version, every version has it).
bool Required(int since, int until, int version) {
  // Version 0 requires only a full range. ВЕРСИЯ of ПРИБОР (since 204) is not required there,
  // while for version 205 the test 204 <= 205 <= current makes it required.
  if (version == 0) return since == kFirstVersion && until == kCurrentSchemaVersion;
  return since <= version && version <= until;
}

// Whether the file must not have it: the upgrade of its version adds it.
bool AddedByUpgrade(int since, int version) { return version != 0 && version < since; }

// The file's own spelling of a name comes in as std::string; the table's literals come in as UTF-8
// through the overload below.
QString Quoted(const std::string& name) {
  return QStringLiteral("'") + QString::fromStdString(name) + QStringLiteral("'");
}
QString Quoted(const char* name) { return QStringLiteral("'") + QString::fromUtf8(name) + QStringLiteral("'"); }

}  // namespace

std::vector<SchemaTable> DataFileSchema(int version, bool synced) {
  std::vector<SchemaTable> schema;
  for (const Table& t : Tables()) {
    // A sync-made table is listed only for a synced file. Any other table is listed when its
    // version range, running to the current version, covers `version`. Columns are filtered the
    // same way, with their own `until`.
    if (!(t.bySync ? synced : Required(t.since, kCurrentSchemaVersion, version))) continue;
    SchemaTable table{t.name, {}};
    for (const Column& c : t.columns)
      if (c.bySync ? synced : Required(c.since, c.until, version)) table.columns.emplace_back(c.name);
    schema.push_back(std::move(table));
  }
  return schema;
}

std::string DataFileSchemaMismatch(const std::vector<vx::db::TableDef>& tables, int version, bool synced) {
  const QString versionText = QString::number(version);
  for (const Table& t : Tables()) {
    // Linked tables never count. The first local table whose name matches, in any case, is the one
    // checked.
    const auto found = std::find_if(tables.begin(), tables.end(), [&](const vx::db::TableDef& d) {
      return !d.IsLinked() && SameName(d.name, t.name);
    });
    const bool present = found != tables.end();
    // Sync-made tables are exempt from this test: a file may already have them before it is
    // synced.
    if (!t.bySync && AddedByUpgrade(t.since, version)) {
      if (present)
        return (QStringLiteral("в нем есть таблица ") + Quoted(t.name) +
                QStringLiteral(", которой нет в файлах версии ") + versionText)
            .toStdString();
      continue;
    }
    if (!present) {
      // A missing table is only a mismatch when the file must have it. Tables and columns this
      // table does not name are never reported.
      if (t.bySync ? !synced : !Required(t.since, kCurrentSchemaVersion, version)) continue;
      return (QStringLiteral("в нем нет таблицы ") + Quoted(t.name)).toStdString();
    }
    for (const Column& c : t.columns) {
      const bool has = std::any_of(found->fields.begin(), found->fields.end(),
                                   [&](const vx::db::FieldInfo& f) { return SameName(f.name, c.name); });
      // The same two tests apply per column as per table: first what a later upgrade adds must be
      // absent, then what the version requires must be present.
      if (!c.bySync && AddedByUpgrade(c.since, version)) {
        if (has)
          return (QStringLiteral("в таблице ") + Quoted(found->name) + QStringLiteral(" есть поле ") + Quoted(c.name) +
                  QStringLiteral(", которого нет в файлах версии ") + versionText)
              .toStdString();
        continue;
      }
      if (has || (c.bySync ? !synced : !Required(c.since, c.until, version))) continue;
      return (QStringLiteral("в таблице ") + Quoted(found->name) + QStringLiteral(" нет поля ") + Quoted(c.name))
          .toStdString();
    }
  }
  // An empty result means the file fits; RecogniseDataFile turns any other result into
  // NotADataFile with this text as its cause.
  return {};
}

}  // namespace vx::core
