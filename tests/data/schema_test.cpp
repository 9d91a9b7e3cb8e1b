// The shipped databases have every table and column that the program reads
// and writes, with the types and widths its texts give, the relations of the
// reference-schema sync, and the defaults that its INSERTs rely on; the
// front end reaches every data table through the links that `Tables` lists.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fixtures/data_files.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"

namespace {

using vx::db::Database;
using vx::db::FieldInfo;
using vx::db::FieldType;

// Column kinds as the program's texts name them.
enum class Kind { Counter, Long, Short, Byte, Bit, Text, Memo, Date, Blob };

// One expected column. The table and column names are matched exactly against the TableDefs of an
// open database. `kind` and the optional `size` say what that column must be. Entries are
// aggregate-initialised in the two lists below, and leaving `size` out gives 0.
struct ColumnCase {
  // Looked up with std::map::find in TablesOf's result, so it must equal TableDef::name exactly,
  // including case.
  const char* table;
  // Compared with FieldInfo::name by `==`, so only an exact, case-sensitive match counts.
  const char* column;
  // Judged by Matches, which for most kinds compares only FieldInfo::type.
  Kind kind;
  // ExpectColumns compares only positive values with FieldInfo::size. In these lists only Text
  // entries give one, so 0 means any width passes.
  int size = 0;  // Text: the width the texts give (0: not given)
};

// Turns a Kind into a check on one FieldInfo. Counter is recognised only by the autoIncrement
// flag, whatever the type. Long demands a Long that is not auto-increment, so a counter column
// listed as Long fails. For example, ТИП_ПРИБОРА.КОД_ТП must be a plain Long, while
// ТИП_ОБЪЕКТА.КОД_ТИПА_ОБЪЕКТА must be a counter.
bool Matches(const FieldInfo& f, Kind k) {
  // No default label, so compilers that warn on unhandled enumerators flag any Kind added without
  // a case here.
  switch (k) {
    // The type is not checked for counters; the flag alone decides.
    case Kind::Counter: return f.autoIncrement;
    // The `!autoIncrement` test is what separates Long from Counter, since both can carry
    // FieldType::Long.
    case Kind::Long: return f.type == FieldType::Long && !f.autoIncrement;
    // The texts' Short is the platform's FieldType::Integer, a separate type from FieldType::Long.
    case Kind::Short: return f.type == FieldType::Integer;
    case Kind::Byte: return f.type == FieldType::Byte;
    case Kind::Bit: return f.type == FieldType::Boolean;
    case Kind::Text: return f.type == FieldType::Text;
    case Kind::Memo: return f.type == FieldType::Memo;
    case Kind::Date: return f.type == FieldType::Date;
    // Binary columns in the lists (ДАННЫЕ, РАСПИСАНИЕ) must be LongBinary.
    case Kind::Blob: return f.type == FieldType::LongBinary;
  }
  // Reached only when `k` holds a value outside the enumerators, for example through a cast; such
  // a case counts as a mismatch.
  return false;
}

// The data file, gathered from every subsystem's reads and writes.
// clang-format off
const std::vector<ColumnCase> kDataColumns = {
    {"PCNDB", "dbver", Kind::Long}, {"PCNDB", "Convert", Kind::Bit},
    // sites, panels, blocks, outputs, partitions, zones
    {"ОБЪЕКТ", "КОД_ОБЪЕКТА", Kind::Counter}, {"ОБЪЕКТ", "КОД_ТИПА_ОБЪЕКТА", Kind::Long},
    {"ОБЪЕКТ", "НОМЕР_ОБЪЕКТА", Kind::Long}, {"ОБЪЕКТ", "НАИМЕНОВАНИЕ", Kind::Text, 255},
    {"ОБЪЕКТ", "ХАРАКТЕРИСТИКА", Kind::Text, 255}, {"ОБЪЕКТ", "АДРЕС", Kind::Text, 255},
    {"ПРИБОР", "КОД_ПРИБОРА", Kind::Counter}, {"ПРИБОР", "КОД_ОБЪЕКТА", Kind::Long}, {"ПРИБОР", "КОД_ТП", Kind::Long},
    {"ПРИБОР", "НОМЕР_ПРИБОРА", Kind::Long}, {"ПРИБОР", "ХАРАКТЕРИСТИКА", Kind::Text, 255},
    {"ПРИБОР", "РЕЖИМ", Kind::Long}, {"ПРИБОР", "ВЕРСИЯ", Kind::Long}, {"ПРИБОР", "ДАТА_ВВОДА", Kind::Date},
    {"ПРИБОР", "ДАННЫЕ", Kind::Blob}, {"ПРИБОР", "ЗАПИСЬ", Kind::Byte}, {"ПРИБОР", "ВРЕМЯ_ИЗМЕНЕНИЯ", Kind::Date},
    {"ПРИБОР", "ВРЕМЯ_ВЫГРУЗКИ", Kind::Date}, {"ПРИБОР", "ИДЕНТИФИКАТОР", Kind::Long},
    {"ПРИБОР", "АТРИБУТ", Kind::Long}, {"ПРИБОР", "РАСПИСАНИЕ", Kind::Blob},
    {"ПРИБОР", "ЗАДЕРЖКА_ОПОВЕЩЕНИЯ", Kind::Long},
    {"БЛОК", "КОД_БЛОКА", Kind::Counter}, {"БЛОК", "КОД_ОБЪЕКТА", Kind::Long}, {"БЛОК", "КОД_ПРИБОРА", Kind::Long},
    {"БЛОК", "КОД_ТБ", Kind::Long}, {"БЛОК", "НОМЕР_БЛОКА", Kind::Long}, {"БЛОК", "ХАРАКТЕРИСТИКА", Kind::Text, 255},
    {"БЛОК", "ВЕРСИЯ", Kind::Long}, {"БЛОК", "УДАЛЕН", Kind::Bit},
    {"ВЫХОД", "КОД_ВЫХОДА", Kind::Counter}, {"ВЫХОД", "КОД_ОБЪЕКТА", Kind::Long}, {"ВЫХОД", "КОД_ПРИБОРА", Kind::Long},
    {"ВЫХОД", "КОД_БЛОКА", Kind::Long}, {"ВЫХОД", "КОД_ТИПА_ВЫХОДА", Kind::Long}, {"ВЫХОД", "НОМЕР_ВЫХОДА", Kind::Long},
    {"ВЫХОД", "КОД_РЕЖИМА", Kind::Long}, {"ВЫХОД", "ХАРАКТЕРИСТИКА", Kind::Text, 255}, {"ВЫХОД", "ДАННЫЕ", Kind::Blob},
    {"ВЫХОД", "КОД_РАЗДЕЛА", Kind::Long}, {"ВЫХОД", "ХАРАКТЕРИСТИКА_ЛК", Kind::Text, 25},
    {"ВЫХОД", "КОД_УСТРОЙСТВА", Kind::Long}, {"ВЫХОД", "ЛОКАЛЬНЫЙ_НОМЕР", Kind::Long},
    {"РАЗДЕЛ", "КОД_РАЗДЕЛА", Kind::Counter}, {"РАЗДЕЛ", "КОД_ОБЪЕКТА", Kind::Long}, {"РАЗДЕЛ", "КОД_ПРИБОРА", Kind::Long},
    {"РАЗДЕЛ", "КОД_БЛОКА", Kind::Long}, {"РАЗДЕЛ", "КОД_ТИПА_РАЗДЕЛА", Kind::Long},
    {"РАЗДЕЛ", "НОМЕР_РАЗДЕЛА", Kind::Long}, {"РАЗДЕЛ", "НАИМЕНОВАНИЕ", Kind::Text, 50},
    {"РАЗДЕЛ", "ХАРАКТЕРИСТИКА", Kind::Text}, {"РАЗДЕЛ", "УДАЛЕН", Kind::Bit}, {"РАЗДЕЛ", "CardCollector", Kind::Byte},
    {"ЗОНА", "КОД_ЗОНЫ", Kind::Counter}, {"ЗОНА", "КОД_ОБЪЕКТА", Kind::Long}, {"ЗОНА", "КОД_ПРИБОРА", Kind::Long},
    {"ЗОНА", "КОД_БЛОКА", Kind::Long}, {"ЗОНА", "КОД_РАЗДЕЛА", Kind::Long}, {"ЗОНА", "КОД_ТЗ", Kind::Long},
    {"ЗОНА", "НОМЕР_ЗОНЫ", Kind::Long}, {"ЗОНА", "ХАРАКТЕРИСТИКА", Kind::Text, 255},
    {"ЗОНА", "КРУГЛОСУТОЧНАЯ", Kind::Bit}, {"ЗОНА", "ДАННЫЕ", Kind::Blob},
    {"ПОРОГ", "IDThreshold", Kind::Counter}, {"ПОРОГ", "IDZone", Kind::Long}, {"ПОРОГ", "Num", Kind::Long},
    {"ПОРОГ", "Val", Kind::Long}, {"ПОРОГ", "RelayUp", Kind::Long}, {"ПОРОГ", "EventUp", Kind::Long},
    {"ПОРОГ", "RelayDown", Kind::Long}, {"ПОРОГ", "EventDown", Kind::Long},
    // keys, readers, personnel
    {"КЛЮЧИ", "КОД_КЛЮЧА", Kind::Counter}, {"КЛЮЧИ", "КОД_ОБЪЕКТА", Kind::Long}, {"КЛЮЧИ", "КОД_ПРИБОРА", Kind::Long},
    {"КЛЮЧИ", "КОД_ПЕРСОНАЛА", Kind::Long}, {"КЛЮЧИ", "КОД_ТИПА_КЛЮЧА", Kind::Long},
    {"КЛЮЧИ", "НОМЕР_КЛЮЧА", Kind::Long}, {"КЛЮЧИ", "ХАРАКТЕРИСТИКА", Kind::Text, 255},
    {"КЛЮЧИ", "ИДЕНТИФИКАТОР", Kind::Text}, {"КЛЮЧИ", "КОД_ИДЕНТИФИКАТОРА", Kind::Long},
    {"КЛЮЧИ", "БЛОКИРОВКА", Kind::Bit}, {"КЛЮЧИ", "ТИХАЯ_ТРЕВОГА", Kind::Bit}, {"КЛЮЧИ", "ДАННЫЕ", Kind::Blob},
    {"КЛЮЧИ", "AllowedDirection", Kind::Byte}, {"КЛЮЧИ", "RunCollector", Kind::Byte},
    {"Р-К", "КОД_РАЗДЕЛА", Kind::Long}, {"Р-К", "КОД_КЛЮЧА", Kind::Long},
    {"СЧИТЫВАТЕЛЬ", "КОД_ОБЪЕКТА", Kind::Long}, {"СЧИТЫВАТЕЛЬ", "КОД_ПРИБОРА", Kind::Long},
    {"СЧИТЫВАТЕЛЬ", "КОД_БЛОКА", Kind::Long}, {"СЧИТЫВАТЕЛЬ", "КОД_РАЗДЕЛА", Kind::Long},
    {"СЧИТЫВАТЕЛЬ", "НОМЕР", Kind::Long}, {"СЧИТЫВАТЕЛЬ", "НАПРАВЛЕНИЕ", Kind::Long},
    {"ПОДРАЗДЕЛЕНИЕ", "КОД_ПОДРАЗДЕЛЕНИЯ", Kind::Counter}, {"ПОДРАЗДЕЛЕНИЕ", "КОД_ОБЪЕКТА", Kind::Long},
    {"ПОДРАЗДЕЛЕНИЕ", "КОД_РОДИТЕЛЯ", Kind::Long}, {"ПОДРАЗДЕЛЕНИЕ", "НАИМЕНОВАНИЕ", Kind::Text},
    {"ПЕРСОНАЛ", "КОД_ПЕРСОНАЛА", Kind::Counter}, {"ПЕРСОНАЛ", "КОД_ОБЪЕКТА", Kind::Long},
    {"ПЕРСОНАЛ", "КОД_ПОДРАЗДЕЛЕНИЯ", Kind::Long}, {"ПЕРСОНАЛ", "КОД_ДОЛЖНОСТИ", Kind::Long},
    {"ПЕРСОНАЛ", "ФАМИЛИЯ", Kind::Text, 100}, {"ПЕРСОНАЛ", "ИМЯ", Kind::Text, 50},
    {"ПЕРСОНАЛ", "ОТЧЕСТВО", Kind::Text, 50}, {"ПЕРСОНАЛ", "АДРЕС", Kind::Text, 255},
    {"ПЕРСОНАЛ", "ТЕЛЕФОН", Kind::Text, 50},
    {"ДОЛЖНОСТЬ", "КОД_ДОЛЖНОСТИ", Kind::Counter}, {"ДОЛЖНОСТЬ", "НАИМЕНОВАНИЕ", Kind::Text},
    {"МОДЕМ", "КОД_МОДЕМА", Kind::Counter}, {"МОДЕМ", "КОД_ПРИБОРА", Kind::Long},
    {"МОДЕМ", "КОД_ТИПА_МОДЕМА", Kind::Long}, {"МОДЕМ", "ПРИОРИТЕТ", Kind::Long},
    {"КАНАЛ", "КОД_МОДЕМА", Kind::Long},
    {"ГОРОД", "КОД_ГОРОДА", Kind::Counter}, {"ГОРОД", "ДЛИНА_ГТС", Kind::Long}, {"ГОРОД", "ДЛИНА_GSM", Kind::Long},
    {"СОБЫТИЯ_ОБЪЕКТОВ", "КОД_ОБЪЕКТА", Kind::Long},
    {"РАСПИСАНИЕ", "ОТ", Kind::Date}, {"РАСПИСАНИЕ", "ДО", Kind::Date},
    {"Journal", "A", Kind::Counter}, {"Journal", "B", Kind::Byte}, {"Journal", "C", Kind::Long},
    {"Journal", "D", Kind::Long}, {"Journal", "E", Kind::Date}, {"Journal", "F", Kind::Memo},
    {"Journal", "G", Kind::Text, 255}, {"Journal", "H", Kind::Text}, {"Journal", "I", Kind::Text, 255},
    {"Journal", "J", Kind::Text, 255},
    // type references
    {"ТИП_ПРИБОРА", "КОД_ТП", Kind::Long}, {"ТИП_ПРИБОРА", "НАИМЕНОВАНИЕ", Kind::Text},
    {"ТИП_ПРИБОРА", "КОЛИЧЕСТВО_КЛЮЧЕЙ", Kind::Long}, {"ТИП_ПРИБОРА", "ArrayID", Kind::Long},
    {"ТИП_БЛОКА", "КОД_ТБ", Kind::Long}, {"ТИП_БЛОКА", "КОД_ТП", Kind::Long}, {"ТИП_БЛОКА", "НАИМЕНОВАНИЕ", Kind::Text},
    {"ТИП_БЛОКА", "ЕМКОСТЬ_ЗОН", Kind::Long}, {"ТИП_БЛОКА", "ЕМКОСТЬ_РАЗДЕЛОВ", Kind::Long},
    {"ТИП_БЛОКА", "ОБЯЗАТЕЛЬНЫЙ", Kind::Bit},
    {"Б-В", "КОД_ТБ", Kind::Long}, {"Б-В", "КОД_ТИПА_ВЫХОДА", Kind::Long}, {"Б-В", "КОЛИЧЕСТВО", Kind::Long},
    {"ТИП_ЗОНЫ", "КОД_ТЗ", Kind::Long}, {"ТИП_ЗОНЫ", "НАИМЕНОВАНИЕ", Kind::Text},
    {"ТИП_ВЫХОДА", "КОД_ТИПА_ВЫХОДА", Kind::Long}, {"ТИП_ВЫХОДА", "НАИМЕНОВАНИЕ", Kind::Text},
    {"ТИП_РЕЖИМА", "КОД_РЕЖИМА", Kind::Long}, {"ТИП_РЕЖИМА", "НАИМЕНОВАНИЕ", Kind::Text},
    {"ТИП_КЛЮЧА", "КОД_ТИПА_КЛЮЧА", Kind::Long}, {"ТИП_КЛЮЧА", "НАИМЕНОВАНИЕ", Kind::Text},
    {"ТИП_ОБЪЕКТА", "КОД_ТИПА_ОБЪЕКТА", Kind::Counter}, {"ТИП_ОБЪЕКТА", "НАИМЕНОВАНИЕ", Kind::Text},
    {"ТИП_РАЗДЕЛА", "КОД_ТИПА_РАЗДЕЛА", Kind::Counter}, {"ТИП_РАЗДЕЛА", "НАИМЕНОВАНИЕ", Kind::Text},
    {"ТИП_РАЗДЕЛА", "УПРАВЛЕНИЕ", Kind::Byte}, {"ТИП_РАЗДЕЛА", "НАИМЕНОВАНИЕ_ПОДСИСТЕМЫ", Kind::Text, 20},
    {"СОБЫТИЯ_СИСТЕМЫ", "КОД_СОБЫТИЯ", Kind::Long}, {"СОБЫТИЯ_СИСТЕМЫ", "ClassID", Kind::Long},
    {"СОБЫТИЯ_СИСТЕМЫ", "НАИМЕНОВАНИЕ", Kind::Text}, {"СОБЫТИЯ_СИСТЕМЫ", "ТРЕВОГА", Kind::Bit},
    {"СОБЫТИЯ_СИСТЕМЫ", "ВЕЛОРИТ", Kind::Long}, {"СОБЫТИЯ_СИСТЕМЫ", "МЕРКАН", Kind::Long},
    {"СОБЫТИЯ_СИСТЕМЫ", "ОЛЬМИН", Kind::Long}, {"СОБЫТИЯ_СИСТЕМЫ", "ПЕЛЬТАН", Kind::Long},
    // the reference-schema sync's tables, in its column order and types
    {"ПРИМЕНЯЕМОСТЬ", "КОД_ТИПА_УСТРОЙСТВА", Kind::Long}, {"ПРИМЕНЯЕМОСТЬ", "КОД_ТИПА_РАЗДЕЛА", Kind::Long},
    {"ТИП_УСТРОЙСТВА", "КОД_ТИПА_УСТРОЙСТВА", Kind::Counter}, {"ТИП_УСТРОЙСТВА", "ТАЙМАУТ", Kind::Long},
    {"ТИП_УСТРОЙСТВА", "НАИМЕНОВАНИЕ", Kind::Text, 25}, {"ТИП_УСТРОЙСТВА", "ЛИМИТ", Kind::Long},
    {"ТИП_ФУНКЦИИ", "КОД_ТИПА_ФУНКЦИИ", Kind::Counter}, {"ТИП_ФУНКЦИИ", "КОД_ТИПА_УСТРОЙСТВА", Kind::Long},
    {"ТИП_ФУНКЦИИ", "НОРМАЛЬНОЕ_СОСТОЯНИЕ", Kind::Long}, {"ТИП_ФУНКЦИИ", "НАИМЕНОВАНИЕ", Kind::Text, 25},
    {"ТИП_ФУНКЦИИ", "УПРАВЛЕНИЕ", Kind::Byte}, {"ТИП_ФУНКЦИИ", "АВТОМАТИКА", Kind::Byte},
    {"ТИП_СОСТОЯНИЯ", "КОД_ТИПА_СОСТОЯНИЯ", Kind::Counter}, {"ТИП_СОСТОЯНИЯ", "КОД_ТИПА_УСТРОЙСТВА", Kind::Long},
    {"ТИП_СОСТОЯНИЯ", "КОД_ТИПА_ФУНКЦИИ", Kind::Long}, {"ТИП_СОСТОЯНИЯ", "ВЕРИФИКАЦИЯ", Kind::Byte},
    {"ТИП_СОСТОЯНИЯ", "НАИМЕНОВАНИЕ", Kind::Text, 25}, {"ТИП_СОСТОЯНИЯ", "КОМАНДА", Kind::Text},
    {"ТИП_СОСТОЯНИЯ", "СТАТУС", Kind::Byte},
    {"ТИП_ДЕЙСТВИЯ", "КОД_ТИПА_ДЕЙСТВИЯ", Kind::Counter}, {"ТИП_ДЕЙСТВИЯ", "КОД_ТИПА_УСТРОЙСТВА", Kind::Long},
    {"ТИП_ДЕЙСТВИЯ", "КОД_ТИПА_ФУНКЦИИ", Kind::Long}, {"ТИП_ДЕЙСТВИЯ", "КОД_ТИПА_СОСТОЯНИЯ", Kind::Long},
    {"ТИП_ДЕЙСТВИЯ", "ЛИНИЯ", Kind::Long}, {"ТИП_ДЕЙСТВИЯ", "СОСТОЯНИЕ", Kind::Long}, {"ТИП_ДЕЙСТВИЯ", "ТИП", Kind::Long},
    {"ТИП_ДЕЙСТВИЯ", "ЗАВЕРШЕНИЕ", Kind::Bit}, {"ТИП_ДЕЙСТВИЯ", "ЗАДЕРЖКА", Kind::Long},
    {"ТИП_ДЕЙСТВИЯ", "ДЛИТЕЛЬНОСТЬ", Kind::Long},
    {"ТИП_ЗАВИСИМОСТИ", "КОД_ТИПА_ЗАВИСИМОСТИ", Kind::Counter}, {"ТИП_ЗАВИСИМОСТИ", "КОД_ТИПА_УСТРОЙСТВА", Kind::Long},
    {"ТИП_ЗАВИСИМОСТИ", "КОД_ТИПА_ФУНКЦИИ", Kind::Long}, {"ТИП_ЗАВИСИМОСТИ", "КОД_ТИПА_СОСТОЯНИЯ", Kind::Long},
    {"ТИП_ЗАВИСИМОСТИ", "ФУНКЦИЯ", Kind::Long}, {"ТИП_ЗАВИСИМОСТИ", "СОСТОЯНИЕ", Kind::Long},
    {"ТИП_ЗАВИСИМОСТИ", "ТИП", Kind::Byte}, {"ТИП_ЗАВИСИМОСТИ", "УСЛОВИЕ", Kind::Byte},
    {"УСТРОЙСТВО", "КОД_УСТРОЙСТВА", Kind::Counter}, {"УСТРОЙСТВО", "КОД_БЛОКА", Kind::Long},
    {"УСТРОЙСТВО", "НАИМЕНОВАНИЕ", Kind::Text, 25}, {"УСТРОЙСТВО", "НОМЕР_УСТРОЙСТВА", Kind::Long},
    {"УСТРОЙСТВО", "СОСТОЯНИЕ", Kind::Long}, {"УСТРОЙСТВО", "ВРЕМЯ_СОСТОЯНИЯ", Kind::Date},
    {"УСТРОЙСТВО", "КОД_ТИПА_УСТРОЙСТВА", Kind::Long}, {"УСТРОЙСТВО", "КОД_ПРИБОРА", Kind::Long},
    {"УСТРОЙСТВО", "УПРАВЛЕНИЕ", Kind::Byte}, {"УСТРОЙСТВО", "ТАЙМАУТ", Kind::Long}, {"УСТРОЙСТВО", "Ignor", Kind::Byte},
    {"ФУНКЦИЯ", "КОД_ФУНКЦИИ", Kind::Counter}, {"ФУНКЦИЯ", "КОД_УСТРОЙСТВА", Kind::Long},
    {"ФУНКЦИЯ", "КОД_ТИПА_ФУНКЦИИ", Kind::Long}, {"ФУНКЦИЯ", "КОД_ТИПА_СОСТОЯНИЯ", Kind::Long},
    {"ФУНКЦИЯ", "ВРЕМЯ_СОСТОЯНИЯ", Kind::Date},
    {"СИТУАЦИЯ", "КОД_СИТУАЦИИ", Kind::Counter}, {"СИТУАЦИЯ", "КОД_РАЗДЕЛА", Kind::Long},
    {"СИТУАЦИЯ", "КОД_СОБЫТИЯ", Kind::Long}, {"СИТУАЦИЯ", "НОМЕР_СИТУАЦИИ", Kind::Long},
    {"СИТУАЦИЯ", "НАИМЕНОВАНИЕ", Kind::Text, 25}, {"СИТУАЦИЯ", "КОД_ПРИБОРА", Kind::Long},
    {"СИТУАЦИЯ", "КОД_ТИПА_РАЗДЕЛА", Kind::Long}, {"СИТУАЦИЯ", "УПРАВЛЕНИЕ", Kind::Byte},
    {"РЕАКЦИЯ", "КОД_РЕАКЦИИ", Kind::Counter}, {"РЕАКЦИЯ", "КОД_СИТУАЦИИ", Kind::Long},
    {"РЕАКЦИЯ", "КОД_ФУНКЦИИ", Kind::Long}, {"РЕАКЦИЯ", "КОД_ТИПА_СОСТОЯНИЯ", Kind::Long},
    {"РЕАКЦИЯ", "ЗАДЕРЖКА", Kind::Long},
    {"Р-З", "КОД_ЗАПИСИ", Kind::Counter}, {"Р-З", "КОД_ЗОНЫ", Kind::Long}, {"Р-З", "КОД_РАЗДЕЛА", Kind::Long},
};
// clang-format on

// The front end: settings, link list, metadata and scratch tables.
// clang-format off
const std::vector<ColumnCase> kFrontColumns = {
    {"НАСТРОЙКИ", "ПОРТ_ТМ", Kind::Short}, {"НАСТРОЙКИ", "ПОРТ_IP", Kind::Byte}, {"НАСТРОЙКИ", "ПОРТ_PR", Kind::Byte},
    {"НАСТРОЙКИ", "UseSelvin", Kind::Bit},
    {"Tables", "TableName", Kind::Text},
    {"Class", "ClassID", Kind::Long}, {"Class", "ClassName", Kind::Text}, {"Class", "Table", Kind::Text},
    {"Class", "TableId", Kind::Text}, {"Class", "TableType", Kind::Text}, {"Class", "TableNumber", Kind::Text},
    {"Class", "Nesting", Kind::Text}, {"Class", "Rang", Kind::Long}, {"Class", "View", Kind::Memo},
    {"Class", "Formal", Kind::Memo}, {"Class", "Delete", Kind::Memo}, {"Class", "Update", Kind::Memo},
    {"ClassesTree", "TreeID", Kind::Long}, {"ClassesTree", "NodeID", Kind::Counter}, {"ClassesTree", "ID", Kind::Text},
    {"ClassesTree", "Number", Kind::Long}, {"ClassesTree", "CLevel", Kind::Long}, {"ClassesTree", "Kin", Kind::Text},
    {"ClassesTree", "Name", Kind::Text}, {"ClassesTree", "InitialCondition", Kind::Memo},
    {"ClassesTree", "Condition", Kind::Memo}, {"ClassesTree", "Sorted", Kind::Text},
    {"ClassesTree", "Description", Kind::Memo}, {"ClassesTree", "Grouping", Kind::Bit},
    {"ClassesTree", "ChoiseHeader", Kind::Memo}, {"ClassesTree", "ChoiseColor", Kind::Memo},
    {"ClassesTree", "Selected", Kind::Bit}, {"ClassesTree", "Suspended", Kind::Bit}, {"ClassesTree", "ClassID", Kind::Long},
    {"ClassDependences", "ClassID", Kind::Long}, {"ClassDependences", "Kin", Kind::Long},
    {"ClassDependences", "Type", Kind::Long},
    {"ClassesMenu", "TreeID", Kind::Long}, {"ClassesMenu", "ClassID", Kind::Long}, {"ClassesMenu", "NodeType", Kind::Long},
    {"ClassesMenu", "Index", Kind::Long}, {"ClassesMenu", "Caption", Kind::Text}, {"ClassesMenu", "Value", Kind::Memo},
    {"ClassesMenu", "Visible", Kind::Memo},
    {"Form", "FormID", Kind::Long}, {"Form", "Caption", Kind::Text}, {"Form", "FLeft", Kind::Long},
    {"Form", "FTop", Kind::Long}, {"Form", "FWidth", Kind::Long}, {"Form", "FHeight", Kind::Long},
    {"Form", "source", Kind::Memo},
    {"FormControls", "FormID", Kind::Long}, {"FormControls", "ControlId", Kind::Long}, {"FormControls", "Name", Kind::Text},
    {"FormControls", "Index", Kind::Long}, {"FormControls", "ControlType", Kind::Long},
    {"FormControls", "DataType", Kind::Long}, {"FormControls", "Source", Kind::Text}, {"FormControls", "Query", Kind::Memo},
    {"FormControls", "Restrictions", Kind::Long},
    {"Parametr", "ParametrID", Kind::Long}, {"Parametr", "ClassID", Kind::Long}, {"Parametr", "Name", Kind::Text},
    {"Parametr", "SizeValue", Kind::Short}, {"Parametr", "TypeValue", Kind::Long}, {"Parametr", "Default", Kind::Memo},
    {"Parametr", "Table", Kind::Text}, {"Parametr", "Field", Kind::Text}, {"Parametr", "SourceCondition", Kind::Memo},
    {"Parametr", "FieldCounter", Kind::Text}, {"Parametr", "Dependence", Kind::Memo},
    {"Parametr", "ConditionType", Kind::Text}, {"Parametr", "Condition", Kind::Memo}, {"Parametr", "ControlID", Kind::Long},
    {"Parametr", "MinValue", Kind::Short}, {"Parametr", "MaxValue", Kind::Short}, {"Parametr", "StepValue", Kind::Short},
    {"Parametr", "MinValueAlias", Kind::Text}, {"Parametr", "MaxValueAlias", Kind::Text}, {"Parametr", "Query", Kind::Memo},
    {"ParametrValues", "ParametrID", Kind::Long}, {"ParametrValues", "Value", Kind::Long},
    {"ParametrValues", "Description", Kind::Text}, {"ParametrValues", "Condition", Kind::Memo},
    {"Operation", "OperationID", Kind::Long}, {"Operation", "Name", Kind::Text},
    {"Report", "ReportID", Kind::Long}, {"Report", "Name", Kind::Text}, {"Report", "TableName", Kind::Text},
    {"ReportCriterion", "ReportID", Kind::Long}, {"ReportCriterion", "CriterionType", Kind::Long},
    {"ReportCriterion", "Visible", Kind::Bit}, {"ReportCriterion", "Query", Kind::Memo},
    {"ReportCriterion", "Name", Kind::Text}, {"ReportCriterion", "ClassChoise", Kind::Bit},
    {"ReportCriterion", "Relation", Kind::Byte}, {"ReportCriterion", "TypeValue", Kind::Long},
    {"ReportCriterion", "FieldName", Kind::Text}, {"ReportCriterion", "FieldNameId", Kind::Text},
    {"ExportCommand", "CommandID", Kind::Long}, {"ExportCommand", "CommandNum", Kind::Long},
    {"ExportCommand", "CommandType", Kind::Long}, {"ExportCommand", "ArrayID", Kind::Long},
    {"ExportCommand", "Name", Kind::Text},
    {"ExportPart", "PartID", Kind::Long}, {"ExportPart", "CommandID", Kind::Long}, {"ExportPart", "BeginPoint", Kind::Long},
    {"ExportPart", "Size", Kind::Long}, {"ExportPart", "Conversion", Kind::Long}, {"ExportPart", "source", Kind::Memo},
    {"ExportPart", "Iteration", Kind::Text},
    {"ExportByte", "ByteID", Kind::Long}, {"ExportByte", "PartID", Kind::Long}, {"ExportByte", "Conversion", Kind::Long},
    {"ExportByte", "source", Kind::Memo},
    {"ExportBit", "BitID", Kind::Long}, {"ExportBit", "ByteID", Kind::Long}, {"ExportBit", "Size", Kind::Long},
    {"ExportBit", "source", Kind::Memo},
    {"TMPJK", "ID", Kind::Counter}, {"TMPJK", "DT", Kind::Date}, {"TMPJK", "Ev", Kind::Text, 255},
    {"TMPJK", "Block", Kind::Text, 255}, {"TMPJK", "Part", Kind::Text, 255}, {"TMPJK", "Inp", Kind::Text, 255},
    {"TMPJK", "DKey", Kind::Text, 255}, {"TMPJK", "Pers", Kind::Text, 255}, {"TMPJK", "Obj", Kind::Text, 255},
    {"TMPJK", "Comment", Kind::Text, 255},
    {"TmpR", "Ключ", Kind::Text}, {"TmpR", "ПРИБОР", Kind::Text}, {"TmpR", "Раздел", Kind::Memo},  // every partition of a key
    {"TmpR", "Владелец", Kind::Text},
};
// clang-format on

std::map<std::string, vx::db::TableDef> TablesOf(const Database& db) {
  // Keyed by table name so each of the several hundred cases finds its table with one lookup
  // instead of a scan of TableDefs.
  std::map<std::string, vx::db::TableDef> out;
  // Assignment through operator[] means that if two defs shared a name, the last one listed would
  // win.
  for (auto& t : db.TableDefs()) out[t.name] = t;
  // Returned by value; the caller holds its own copies of the defs.
  return out;
}

// Records only non-fatal failures, so one run reports every missing table, missing column, wrong
// kind and wrong width at once. For each case it finds the table, then the column, then checks the
// kind, then the width if one is given.
void ExpectColumns(const Database& db, const std::vector<ColumnCase>& cases) {
  // Built once per call and shared by every case.
  auto tables = TablesOf(db);
  for (const auto& c : cases) {
    // Every failure in this iteration carries "table.column", since the messages below ("no
    // table", "no column") do not name it.
    SCOPED_TRACE(std::string(c.table) + "." + c.column);
    auto t = tables.find(c.table);
    // A missing table reports "no table" once for each of its listed columns, not once per table.
    if (t == tables.end()) {
      // ADD_FAILURE rather than an assertion, so the loop goes on to the next case.
      ADD_FAILURE() << "no table";
      // Skips the column checks, which would dereference end().
      continue;
    }
    // Linear scan of the table's fields; the first field with that exact name is taken.
    auto f = std::find_if(t->second.fields.begin(), t->second.fields.end(),
                          [&](const FieldInfo& fi) { return fi.name == c.column; });
    // The table exists but the column does not.
    if (f == t->second.fields.end()) {
      ADD_FAILURE() << "no column";
      continue;
    }
    // Prints the numeric FieldType on a mismatch. For a Counter case the type may already be right
    // and the missing autoIncrement flag is the cause.
    EXPECT_TRUE(Matches(*f, c.kind)) << "type " << static_cast<int>(f->type);
    // The width is checked even when the kind check above failed.
    // {"РАЗДЕЛ","НАИМЕНОВАНИЕ",Text,50} requires size 50, while {"РАЗДЕЛ","ХАРАКТЕРИСТИКА",Text}
    // accepts any width.
    if (c.size > 0) {
      // EXPECT_EQ prints both widths, for example 50 against 255.
      EXPECT_EQ(f->size, c.size);
    }
  }
}

// Both shipped files, copied, and the front end linked to the data file as
// the start-up links it.
class ShippedDatabases : public ::testing::Test {
 protected:
  // Each test gets a new temporary directory holding fresh copies of both shipped files, so rows
  // written by a test land in its own copy only. The order matters: both copies must exist and the
  // front end must be open before the links are made.
  void SetUp() override {
    // A fatal failure in SetUp stops SetUp, and the test body does not run.
    ASSERT_TRUE(dir_.isValid());
    // Fixed file names inside dir_; they are converted to std::string for the Database API.
    data_path_ = dir_.filePath("Integrity.qdx").toStdString();
    front_path_ = dir_.filePath("LocalBase.qdx").toStdString();
    // The data copy is made first because the links made below point at data_path_.
    vx::fixtures::CopyShipped("Integrity.qdx", data_path_);
    vx::fixtures::CopyShipped("LocalBase.qdx", front_path_);
    // front_ stays open for the whole test. Every query in the tests, including those on data
    // tables, goes through it.
    front_ = Database::Open(front_path_, false, false, vx::fixtures::ShippedConnect());
    // Links to the copy inside dir_, so statements run through front_ change only that copy.
    vx::fixtures::LinkDataTables(front_, data_path_);
  }
  // TearDown runs before the members are destroyed, so front_ is closed before dir_ removes the
  // copied files.
  void TearDown() override { front_.Close(); }

  // Runs a query through front_ and returns the first column of its first row as a long, or -1
  // when there is no row. Count(*) and MAX always yield a row. A plain column read such as "SELECT
  // Ignor FROM УСТРОЙСТВО" gives -1 on an empty table, and gives whichever row comes first when
  // there are several.
  long Long(const std::string& sql) {
    auto rs = front_.OpenRecordset(sql);
    // Eof is checked first, so rs[0] is read only when a row exists.
    return rs.Eof() ? -1 : rs[0].ToLong();
  }

  // Declared before front_, so it is destroyed after it; members are destroyed in reverse order of
  // declaration.
  QTemporaryDir dir_;
  // Paths of the two copies inside dir_, set in SetUp.
  std::string data_path_, front_path_;
  // The open front end that every test and the Long helper use.
  Database front_;
};

// Opens the data copy directly, with its own flags, so the checked TableDefs are the data file's
// own and not the front end's linked definitions.
TEST_F(ShippedDatabases, DataFileHasEveryTableAndColumnThatTheProgramUses) {
  Database data = Database::Open(data_path_, true, true, vx::fixtures::ShippedConnect());
  // Every column in kDataColumns is checked against the data file, not against the links.
  ExpectColumns(data, kDataColumns);
}

// Checked against front_'s own TableDefs.
TEST_F(ShippedDatabases, FrontEndHasTheSettingsMetadataAndScratchTables) { ExpectColumns(front_, kFrontColumns); }

// Builds three sets of names: the rows of Tables, the front end's linked definitions and the data
// file's tables. Requiring all three to be equal means no data table lacks a row in Tables, no row
// names a table that does not exist, and every listed table has a link. Each listed table is then
// opened through its link.
TEST_F(ShippedDatabases, TablesListsEveryDataTableAndEachLinks) {
  // Sets, so order does not matter and duplicates collapse; a name repeated in Tables would go
  // unnoticed.
  std::set<std::string> listed, linked, data;
  // Reads every row of Tables through front_.
  for (auto rs = front_.OpenRecordset("SELECT TableName FROM Tables"); !rs.Eof(); rs.MoveNext())
    listed.insert(rs[0].ToText());
  // Only linked definitions count; the front end's local tables stay out of `linked`.
  for (const auto& t : front_.TableDefs())
    if (t.IsLinked()) linked.insert(t.name);
  {
    // The block limits `d` to gathering names; the later statements use front_ only.
    Database d = Database::Open(data_path_, false, true, vx::fixtures::ShippedConnect());
    // Every definition the data file reports goes into `data`, and each must then appear in
    // Tables.
    for (const auto& t : d.TableDefs()) data.insert(t.name);
  }
  // A data table missing from Tables, or an extra listed name, fails here.
  EXPECT_EQ(listed, data);
  // A listed table without a link, or a link not listed, fails here.
  EXPECT_EQ(linked, listed);
  // Proves each link resolves, beyond merely existing.
  for (const auto& name : listed) {
    // Names the table on any failure in this iteration.
    SCOPED_TRACE(name);
    // Brackets are needed because some names contain a hyphen, such as "Р-К" and "Б-В".
    // EXPECT_NO_THROW catches any exception type.
    EXPECT_NO_THROW(front_.OpenRecordset("SELECT * FROM [" + name + "]"));
  }
  // The version check and the import question read PCNDB's one row.
  auto rs = front_.OpenRecordset("SELECT * FROM PCNDB");
  // ASSERT, so the field reads below never run on an empty or multi-row PCNDB.
  ASSERT_EQ(rs.RecordCount(), 1);
  // The shipped row must carry exactly this version number.
  EXPECT_EQ(rs["dbver"].ToLong(), 210);
  // The stored flag must read false.
  EXPECT_FALSE(rs["Convert"].ToBool());
  // Demands a stored value, not Null; the ToBool check alone does not establish that.
  EXPECT_FALSE(rs["Convert"].IsNull());
}

// Checks that the front end ships with exactly one settings row of zeros, empty scratch tables and
// the fixed operation list.
TEST_F(ShippedDatabases, SettingsHaveTheirOneRowAndNoOtherFrontEndTableHasData) {
  // The columns are named so that rs[0] to rs[3] follow this order.
  auto rs = front_.OpenRecordset("SELECT ПОРТ_ТМ, ПОРТ_IP, ПОРТ_PR, UseSelvin FROM НАСТРОЙКИ");
  // ASSERT, so the indexed reads below run only on the single row.
  ASSERT_EQ(rs.RecordCount(), 1);
  // All four values must be 0. UseSelvin is a Bit read as a long, so 0 means False.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rs[i].ToLong(), 0) << i;
  // Count(*) returns a row, so 0 means empty and -1 cannot occur here.
  EXPECT_EQ(Long("SELECT Count(*) FROM TmpR"), 0);
  // TMPJK is filled by the journal statements, which must find it empty in the shipped file.
  EXPECT_EQ(Long("SELECT Count(*) FROM TMPJK"), 0);
  // The journal window names the six operation codes that the program writes.
  std::map<long, std::string> ops;
  // Keyed by OperationID; if two rows shared an ID, the later name would replace the earlier.
  for (auto r = front_.OpenRecordset("SELECT * FROM Operation"); !r.Eof(); r.MoveNext())
    ops[r["OperationID"].ToLong()] = r["Name"].ToText();
  // The whole map is compared, so an extra or missing operation row fails as well as a wrong name.
  // The IDs 1, 3, 8, 9, 10 and 14 are not contiguous.
  EXPECT_EQ(ops, (std::map<long, std::string>{{1, "Добавить"},
                                              {3, "Редактировать"},
                                              {8, "Блокировать"},
                                              {9, "Разблокировать"},
                                              {10, "Экспорт"},
                                              {14, "Удалить"}}));
}

// Every relation in the data file must join same-named columns and carry only the DeleteCascade
// attribute. Their set must equal these nine, so an extra relation fails too.
TEST_F(ShippedDatabases, DataFileHoldsExactlyTheNineRelationsOfTheReferenceSync) {
  // Opened directly, because relations belong to the data file and not to its links.
  Database data = Database::Open(data_path_, false, true, vx::fixtures::ShippedConnect());
  // Each relation becomes one string, so the test compares text.
  std::set<std::string> got;
  for (const auto& r : data.Relations()) {
    // Because both sides share a name, the string built below records only r.field.
    EXPECT_EQ(r.field, r.foreignField) << r.name;
    // Compared with `==`, so any attribute besides DeleteCascade fails, not just a missing
    // cascade.
    EXPECT_EQ(r.attributes, vx::db::relation::DeleteCascade) << r.name;
    // Builds, for example, "СИТУАЦИЯРЕАКЦИЯ: СИТУАЦИЯ -> РЕАКЦИЯ on КОД_СИТУАЦИИ". In the expected
    // set, each name is the two table names joined, with Р-З written Р_З.
    got.insert(r.name + ": " + r.table + " -> " + r.foreignTable + " on " + r.field);
  }
  // Set equality; two relations with identical descriptions would collapse into one entry.
  EXPECT_EQ(got, (std::set<std::string>{
                     "ТИП_УСТРОЙСТВАТИП_ФУНКЦИИ: ТИП_УСТРОЙСТВА -> ТИП_ФУНКЦИИ on КОД_ТИПА_УСТРОЙСТВА",
                     "ТИП_ФУНКЦИИТИП_СОСТОЯНИЯ: ТИП_ФУНКЦИИ -> ТИП_СОСТОЯНИЯ on КОД_ТИПА_ФУНКЦИИ",
                     "ТИП_СОСТОЯНИЯТИП_ДЕЙСТВИЯ: ТИП_СОСТОЯНИЯ -> ТИП_ДЕЙСТВИЯ on КОД_ТИПА_СОСТОЯНИЯ",
                     "ТИП_СОСТОЯНИЯТИП_ЗАВИСИМОСТИ: ТИП_СОСТОЯНИЯ -> ТИП_ЗАВИСИМОСТИ on КОД_ТИПА_СОСТОЯНИЯ",
                     "БЛОКУСТРОЙСТВО: БЛОК -> УСТРОЙСТВО on КОД_БЛОКА",
                     "УСТРОЙСТВОФУНКЦИЯ: УСТРОЙСТВО -> ФУНКЦИЯ on КОД_УСТРОЙСТВА",
                     "СИТУАЦИЯРЕАКЦИЯ: СИТУАЦИЯ -> РЕАКЦИЯ on КОД_СИТУАЦИИ",
                     "ФУНКЦИЯРЕАКЦИЯ: ФУНКЦИЯ -> РЕАКЦИЯ on КОД_ФУНКЦИИ",
                     "РАЗДЕЛР_З: РАЗДЕЛ -> Р-З on КОД_РАЗДЕЛА",
                 }));
}

// Columns that the program's INSERTs (and its row sets' AddNew) leave out,
// with the value the program then reads there.
TEST_F(ShippedDatabases, ColumnsThatInsertsLeaveOutTakeTheValuesTheProgramReads) {
  // One check: an INSERT that leaves columns out, a read of the new row through Long, and the long
  // that read must give.
  struct Case {
    // Run with Execute through front_, so it reaches the data copy through the link.
    const char* insert;
    // A column read such as "SELECT НАПРАВЛЕНИЕ FROM СЧИТЫВАТЕЛЬ" takes whichever row comes first,
    // so it depends on the table holding only the row just added. Count(*) reads with an expected
    // 1 need that no shipped row also matches.
    const char* read;  // one value of the row just added
    // For a Count, the number of matching rows; for a column or a sum, the value itself.
    long expected;
  };
  // Several reads fold many defaults into one number. A Count(*) with every default in the WHERE
  // gives 1 only if the new row meets all of them, and a sum gives 0 when each addend is 0. The
  // PCNDB case expects 2: the shipped row, whose Convert was checked False above, plus the
  // inserted one.
  const Case cases[] = {
      // a partition added by its card names no type: a security partition
      {"INSERT INTO РАЗДЕЛ(КОД_ОБЪЕКТА, КОД_ПРИБОРА, НОМЕР_РАЗДЕЛА, НАИМЕНОВАНИЕ, КОД_БЛОКА) VALUES (1,1,1,'Раздел "
       "№1',1)",
       "SELECT КОД_ТИПА_РАЗДЕЛА FROM РАЗДЕЛ", 1},
      {"INSERT INTO РАЗДЕЛ(КОД_ОБЪЕКТА, КОД_ПРИБОРА, НОМЕР_РАЗДЕЛА, НАИМЕНОВАНИЕ, КОД_БЛОКА) VALUES (1,1,1,'Раздел "
       "№1',1)",
       "SELECT CardCollector + УДАЛЕН FROM РАЗДЕЛ", 0},
      // an imported site's root division is a root division
      {"INSERT INTO ПОДРАЗДЕЛЕНИЕ(КОД_ОБЪЕКТА, НАИМЕНОВАНИЕ) VALUES(1,'Персонал')",
       "SELECT КОД_РОДИТЕЛЯ FROM ПОДРАЗДЕЛЕНИЕ", 0},
      // a copied output without a device is a free line
      {"INSERT INTO ВЫХОД (КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА) VALUES (1,1,9,25)",
       "SELECT Count(*) FROM ВЫХОД WHERE КОД_УСТРОЙСТВА=0 AND КОД_РАЗДЕЛА=0 AND ЛОКАЛЬНЫЙ_НОМЕР=0 AND КОД_РЕЖИМА=0", 1},
      // a copied or imported panel carries no marks and keeps version, mode and delay 0
      {"INSERT INTO ПРИБОР (КОД_ОБЪЕКТА, КОД_ТП, НОМЕР_ПРИБОРА) VALUES (1,10,1)",
       "SELECT Count(*) FROM ПРИБОР WHERE ЗАПИСЬ=0 AND ВЕРСИЯ=0 AND РЕЖИМ=0 AND ЗАДЕРЖКА_ОПОВЕЩЕНИЯ=0 AND АТРИБУТ=0 "
       "AND ИДЕНТИФИКАТОР=0 AND ВРЕМЯ_ВЫГРУЗКИ IS NULL",
       1},
      {"INSERT INTO БЛОК (КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА) VALUES (1,9,1)",
       "SELECT Count(*) FROM БЛОК WHERE УДАЛЕН=False AND ВЕРСИЯ=0", 1},
      {"INSERT INTO ЗОНА(КОД_ОБЪЕКТА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТЗ, НОМЕР_ЗОНЫ) VALUES(1,1,1,5,5)",
       "SELECT Count(*) FROM ЗОНА WHERE КРУГЛОСУТОЧНАЯ=False AND КОД_РАЗДЕЛА=0", 1},
      {"INSERT INTO КЛЮЧИ (КОД_ПРИБОРА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА, ИДЕНТИФИКАТОР) VALUES (1,2,1,'0100000000000001')",
       "SELECT Count(*) FROM КЛЮЧИ WHERE БЛОКИРОВКА=False AND ТИХАЯ_ТРЕВОГА=False AND AllowedDirection=0 "
       "AND RunCollector=0 AND КОД_ПЕРСОНАЛА=0",
       1},
      {"INSERT INTO ПОРОГ(IDZone, Num) VALUES(1,1)", "SELECT RelayUp + EventUp + RelayDown + EventDown FROM ПОРОГ", 0},
      {"INSERT INTO СЧИТЫВАТЕЛЬ(КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, НОМЕР) VALUES (1,1,1,1)",
       "SELECT НАПРАВЛЕНИЕ FROM СЧИТЫВАТЕЛЬ", 0},
      {"INSERT INTO PCNDB (dbver) VALUES (210)", "SELECT Count(*) FROM PCNDB WHERE Convert=False", 2},
  };
  // Each case runs in its own transaction on front_ and is rolled back. The two РАЗДЕЛ cases
  // insert identical rows, and each sees only its own.
  for (const auto& c : cases) {
    // Names the INSERT on any failure in this iteration.
    SCOPED_TRACE(c.insert);
    // Opened before the INSERT, so the rollback removes the row.
    front_.BeginTrans();
    // An exception here leaves this loop; the test then fails.
    front_.Execute(c.insert);
    // EXPECT rather than ASSERT, so a mismatch still reaches Rollback and the later cases run.
    EXPECT_EQ(Long(c.read), c.expected);
    // Restores the copy, so later cases start from the shipped rows.
    front_.Rollback();
  }
}

// No transaction here; the rows stay in this test's private copy, which SetUp remakes for the next
// test.
TEST_F(ShippedDatabases, RowsAddedThroughARowSetTakeTheDefaults) {
  // The panel copy adds devices through a row set and leaves Ignor unwritten;
  // the import adds keys and zones the same way.
  front_.Execute("INSERT INTO БЛОК (КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА) VALUES (1,12,1)");
  // A row set over the whole table, opened by its bare name rather than by SQL, as AddNew needs.
  auto rs = front_.OpenRecordset("УСТРОЙСТВО");
  // Starts a new row; only the fields set below are written.
  rs.AddNew();
  // Ties the device to an existing БЛОК row, since the БЛОК -> УСТРОЙСТВО relation checked above
  // joins them on КОД_БЛОКА.
  rs.Set("КОД_БЛОКА", Long("SELECT MAX(КОД_БЛОКА) FROM БЛОК"));
  // The device's number.
  rs.Set("НОМЕР_УСТРОЙСТВА", 1);
  // Writes the row with Ignor never set, so its value comes from the table's default.
  rs.Update();
  // Reads the first row, so it needs УСТРОЙСТВО to hold only this device. 0 is the expected
  // default, and -1 would mean no row.
  EXPECT_EQ(Long("SELECT Ignor FROM УСТРОЙСТВО"), 0);
  // Same path for keys: a row set over КЛЮЧИ with only НОМЕР_КЛЮЧА written.
  auto keys = front_.OpenRecordset("КЛЮЧИ");
  keys.AddNew();
  keys.Set("НОМЕР_КЛЮЧА", 1);
  // Everything but НОМЕР_КЛЮЧА is left to the table's defaults.
  keys.Update();
  // 1 means the new key took БЛОКИРОВКА False and КОД_ПЕРСОНАЛА 0, and that no shipped key also
  // matches.
  EXPECT_EQ(Long("SELECT Count(*) FROM КЛЮЧИ WHERE БЛОКИРОВКА=False AND КОД_ПЕРСОНАЛА=0"), 1);
}

// Statements of the program over the shipped tables, as the program runs
// them through the front end (record codes filled in): each must run.
TEST_F(ShippedDatabases, TheProgramsStatementsRunOnTheShippedTables) {
  // Each statement runs once through front_; only the absence of a DbError is checked, and no
  // results are read. There is no transaction, so writes stay in the copy and feed later
  // statements. For example, the TMPJK INSERT comes before " SELECT * FROM TMPJK ORDER BY DT", and
  // "Delete * From TmpR" before the TmpR query.
  const char* statements[] = {
      // start-up, settings, reference sync, upgrade
      "SELECT * FROM НАСТРОЙКИ",
      "Select UseSelvin from НАСТРОЙКИ",
      "SELECT * FROM PcnDb",
      "UPDATE PCNDB SET Convert=True",
      "Delete * from УСТРОЙСТВО where КОД_БЛОКА not in(Select КОД_БЛОКА from БЛОК)",
      "Update УСТРОЙСТВО set Ignor = 0 where IsNull(Ignor) = true",
      "SELECT  Class.*,TreeID,NodeID,ID,Number,CLevel,Kin,Name,InitialCondition,Condition,Sorted,Description,Grouping,"
      "ChoiseHeader,ChoiseColor,Selected,Suspended FROM Class INNER JOIN ClassesTree ON Class.ClassID = "
      "ClassesTree.ClassID WHERE TreeID=1 ORDER BY Number",
      "SELECT Max(ClassID) FROM Class",
      "SELECT ClassDependences.ClassID, ClassDependences.Kin, ClassDependences.Type, Class.Rang  FROM Class RIGHT JOIN "
      "ClassDependences ON Class.ClassID = ClassDependences.ClassID   WHERE ClassDependences.Kin=2 ORDER BY Class.Rang "
      "DESC",
      "SELECT * FROM ClassesMenu WHERE ClassesMenu.TreeID=1",
      // forms engine
      "SELECT * FROM Form WHERE FormID=2",
      "SELECT Query,Index FROM FormControls WHERE (ControlType=3 OR ControlType=4) AND FormID=2",
      "SELECT * FROM FormControls WHERE ControlType NOT IN(0,9) AND FormID=2",
      "UPDATE FormControls SET Index=3 WHERE FormID=2",
      " SELECT Sum(SizeValue) FROM Parametr WHERE ParametrID<5 AND ClassID IN(SELECT ClassID FROM Parametr WHERE "
      "ParametrID=5)",
      "SELECT * FROM ParametrValues WHERE ParametrID=1",
      "SELECT * FROM МОДЕМ WHERE ПРИОРИТЕТ=1 AND КОД_ТИПА_МОДЕМА IN(3,4) AND КОД_ПРИБОРА=1 AND КОД_МОДЕМА<>1",
      "SELECT * FROM ГОРОД WHERE КОД_ГОРОДА=1",
      // library
      "UPDATE ПРИБОР SET ЗАПИСЬ=1, ВРЕМЯ_ИЗМЕНЕНИЯ=Now WHERE КОД_ПРИБОРА=1",
      "UPDATE ПРИБОР SET ЗАПИСЬ=0, ВРЕМЯ_ВЫГРУЗКИ=Now WHERE КОД_ПРИБОРА=1",
      "SELECT IIF(IsNull(MAX(НОМЕР_ВЫХОДА))=true,1,MAX(НОМЕР_ВЫХОДА)+1) FROM ВЫХОД WHERE КОД_ТИПА_ВЫХОДА=1 AND "
      "КОД_ПРИБОРА=1",
      "Update ВЫХОД set КОД_УСТРОЙСТВА=0, ЛОКАЛЬНЫЙ_НОМЕР=0, ХАРАКТЕРИСТИКА='', ХАРАКТЕРИСТИКА_ЛК='' WHERE "
      "КОД_УСТРОЙСТВА=1",
      "Select Max(ЛИМИТ) from ТИП_УСТРОЙСТВА where КОД_ТИПА_УСТРОЙСТВА In(Select КОД_ТИПА_УСТРОЙСТВА from "
      "ПРИМЕНЯЕМОСТЬ "
      "where КОД_ТИПА_РАЗДЕЛА=3)",
      "Select РАЗДЕЛ.* from [Р-З] left join РАЗДЕЛ on [Р-З].КОД_РАЗДЕЛА=РАЗДЕЛ.КОД_РАЗДЕЛА where КОД_ЗОНЫ=1",
      "INSERT INTO СЧИТЫВАТЕЛЬ(КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, НОМЕР, НАПРАВЛЕНИЕ)  VALUES(1,1,1,1,0)",
      "SELECT НАИМЕНОВАНИЕ, КОД_ДОЛЖНОСТИ,0,0,0,0,0,0,0 FROM ДОЛЖНОСТЬ ORDER BY НАИМЕНОВАНИЕ",
      "SELECT НАИМЕНОВАНИЕ, КОД_ТИПА_ОБЪЕКТА,0,0,0,0,0,0,0 FROM ТИП_ОБЪЕКТА ORDER BY НАИМЕНОВАНИЕ",
      // editors
      "SELECT * FROM ТИП_ПРИБОРА WHERE КОД_ТП IN (8,9,10,11,13,14,15,16,17,22) ORDER BY КОД_ТП",
      "SELECT * FROM ТИП_БЛОКА WHERE КОД_ТБ IN (10,12) ORDER BY НАИМЕНОВАНИЕ",
      "SELECT * FROM ТИП_БЛОКА  WHERE ТИП_БЛОКА.КОД_ТП=10 AND ОБЯЗАТЕЛЬНЫЙ=True",
      "SELECT  ЗОНА.НОМЕР_ЗОНЫ as №, ТИП_ЗОНЫ.НАИМЕНОВАНИЕ as Тип, НОМЕР_РАЗДЕЛА as Раздел, IIf(КРУГЛОСУТОЧНАЯ = True, "
      "' + ', '') as Кругл,  ЗОНА.ХАРАКТЕРИСТИКА as Характеристика  FROM (ЗОНА LEFT JOIN РАЗДЕЛ ON ЗОНА.КОД_РАЗДЕЛА = "
      "РАЗДЕЛ.КОД_РАЗДЕЛА) LEFT JOIN ТИП_ЗОНЫ ON ЗОНА.КОД_ТЗ = ТИП_ЗОНЫ.КОД_ТЗ  Where ЗОНА.КОД_ТЗ<>3 AND "
      "ЗОНА.КОД_ПРИБОРА =1 ORDER BY НОМЕР_ЗОНЫ",
      "SELECT НОМЕР_КЛЮЧА as №, ТИП_КЛЮЧА.НАИМЕНОВАНИЕ as Тип, '' as Раздел,  IIf(БЛОКИРОВКА = True, 'Блокирован', "
      "'Нет') as Блокировкa,  ПЕРСОНАЛ.ФАМИЛИЯ & ' - ' & ДОЛЖНОСТЬ.НАИМЕНОВАНИЕ & ' - ' & ПЕРСОНАЛ.ТЕЛЕФОН & ' - ' & "
      "ПЕРСОНАЛ.АДРЕС as Владелец, КЛЮЧИ.КОД_КЛЮЧА  FROM ((КЛЮЧИ LEFT JOIN ПЕРСОНАЛ ON ПЕРСОНАЛ.КОД_ПЕРСОНАЛА = "
      "КЛЮЧИ.КОД_ПЕРСОНАЛА)  LEFT JOIN ТИП_КЛЮЧА ON ТИП_КЛЮЧА.КОД_ТИПА_КЛЮЧА = КЛЮЧИ.КОД_ТИПА_КЛЮЧА)  LEFT JOIN "
      "ДОЛЖНОСТЬ ON ПЕРСОНАЛ.КОД_ДОЛЖНОСТИ = ДОЛЖНОСТЬ.КОД_ДОЛЖНОСТИ  WHERE КЛЮЧИ.КОД_ПРИБОРА=1 ORDER BY НОМЕР_КЛЮЧА",
      "SELECT   ТИП_ВЫХОДА.НАИМЕНОВАНИЕ & ' ' &  ВЫХОД.НОМЕР_ВЫХОДА AS Выход,  "
      "IIF(ВЫХОД.КОД_ТИПА_ВЫХОДА=1,ТИП_РЕЖИМА.НАИМЕНОВАНИЕ,'') as Режим  FROM (ВЫХОД LEFT JOIN ТИП_ВЫХОДА ON "
      "ВЫХОД.КОД_ТИПА_ВЫХОДА = ТИП_ВЫХОДА.КОД_ТИПА_ВЫХОДА) LEFT JOIN ТИП_РЕЖИМА ON "
      "ВЫХОД.КОД_РЕЖИМА=ТИП_РЕЖИМА.КОД_РЕЖИМА  Where КОД_ВЫХОДА IN (SELECT КОД_ВЫХОДА  FROM ПРИБОР, ВЫХОД  WHERE "
      "ПРИБОР.КОД_ПРИБОРА=1  AND ВЫХОД.КОД_ПРИБОРА=1) AND ВЫХОД.КОД_ТИПА_ВЫХОДА IN(1,9)  ORDER BY  "
      "ВЫХОД.КОД_ТИПА_ВЫХОДА , ВЫХОД.НОМЕР_ВЫХОДА",
      "SELECT * FROM ПОРОГ WHERE IDZone=1",
      // image builder and settings export
      "SELECT ArrayID FROM ТИП_ПРИБОРА WHERE КОД_ТП=10",
      "SELECT * FROM ExportCommand WHERE CommandType=1 AND ArrayID=4",
      "SELECT * FROM ExportPart WHERE CommandID=4",
      "SELECT * FROM ExportByte WHERE PartID=1",
      "SELECT * FROM ExportBit WHERE ByteID=1",
      " SELECT * FROM СОБЫТИЯ_СИСТЕМЫ WHERE IsNull(МЕРКАН)=false and МЕРКАН>0 ORDER BY КОД_СОБЫТИЯ",
      "SELECT IIF(Count(*)>0,1,0) FROM ТИП_ДЕЙСТВИЯ Where ТИП=4 And КОД_ТИПА_СОСТОЯНИЯ=1 And КОД_ТИПА_ФУНКЦИИ "
      "in(Select КОД_ТИПА_ФУНКЦИИ from ТИП_ФУНКЦИИ where УПРАВЛЕНИЕ in(1,3))",
      "Select CardCollector from [Р-К] inner join РАЗДЕЛ on [Р-К].КОД_РАЗДЕЛА=РАЗДЕЛ.КОД_РАЗДЕЛА where "
      "[Р-К].КОД_КЛЮЧА=1",
      // panel links, keys
      "SELECT НАИМЕНОВАНИЕ FROM СОБЫТИЯ_СИСТЕМЫ WHERE ОЛЬМИН=1",
      "SELECT НАИМЕНОВАНИЕ FROM СОБЫТИЯ_СИСТЕМЫ WHERE ПЕЛЬТАН=1",
      " SELECT TOP 1 * FROM Journal  WHERE D=7 AND InStr(F,'C021')>0  AND InStr(G,'0012')>0  AND E<#3/15/2015 9:5:30# "
      "ORDER BY A DESC",
      "SELECT КОЛИЧЕСТВО_КЛЮЧЕЙ FROM ТИП_ПРИБОРА WHERE КОД_ТП=10",
      "SELECT Switch(РЕЖИМ<3,'ТОЧКА ДОСТУПА №1',РЕЖИМ=3,'ШЛЮЗ',РЕЖИМ=4,'ПУНКТ ПРОХОДА',РЕЖИМ=5,'ТУРНИКЕТ') FROM ПРИБОР "
      "WHERE КОД_ПРИБОРА=1",
      // executive devices and scenarios
      "Select Count(*) from СОБЫТИЯ_СИСТЕМЫ where КОД_СОБЫТИЯ In (3,4,24,33) and КОД_СОБЫТИЯ Not In(Select КОД_СОБЫТИЯ "
      "from СИТУАЦИЯ where КОД_РАЗДЕЛА=1)",
      "Select IIF(Isnull(Max(КОД_ТИПА_РАЗДЕЛА))=true,1000,Max(КОД_ТИПА_РАЗДЕЛА)+1) from ТИП_РАЗДЕЛА where "
      "КОД_ТИПА_РАЗДЕЛА>999",
      // journals, reports, event-log files
      "SELECT * FROM Report WHERE ReportID=8",
      "SELECT * FROM ReportCriterion WHERE ReportID=8",
      "SELECT TOP 1 E FROM Journal ORDER BY E",
      "SELECT * FROM СОБЫТИЯ_СИСТЕМЫ WHERE МЕРКАН=1",
      "SELECT ЗОНА.*,ТИП_ЗОНЫ.НАИМЕНОВАНИЕ FROM ЗОНА LEFT JOIN ТИП_ЗОНЫ ON ЗОНА.КОД_ТЗ=ТИП_ЗОНЫ.КОД_ТЗ WHERE "
      "КОД_ПРИБОРА=1 AND НОМЕР_ЗОНЫ=1",
      "INSERT INTO TMPJK(DT,Ev,Block,Part,Inp,DKey,Pers,Obj,Comment) VALUES(#3/15/2015 "
      "9:5:30#,'Тревога','ЦБ','001','001',"
      "'','','','')",
      " SELECT * FROM TMPJK  ORDER BY DT",
      "Delete * From TmpR",
      "SELECT Ключ,Раздел,Владелец FROM TmpR ",
      // the search window
      "SELECT ПОДРАЗДЕЛЕНИЕ.КОД_ПОДРАЗДЕЛЕНИЯ,   ПОДРАЗДЕЛЕНИЕ.НАИМЕНОВАНИЕ as Пoдразделение ,   "
      "IIF(ПОДРАЗДЕЛЕНИЕ_1.НАИМЕНОВАНИЕ='Персонал','',ПОДРАЗДЕЛЕНИЕ_1.НАИМЕНОВАНИЕ) as Родитель    FROM ПОДРАЗДЕЛЕНИЕ "
      "LEFT JOIN ПОДРАЗДЕЛЕНИЕ AS ПОДРАЗДЕЛЕНИЕ_1 ON ПОДРАЗДЕЛЕНИЕ.КОД_РОДИТЕЛЯ = ПОДРАЗДЕЛЕНИЕ_1.КОД_ПОДРАЗДЕЛЕНИЯ    "
      " WHERE ПОДРАЗДЕЛЕНИЕ.КОД_РОДИТЕЛЯ<>0 ",
  };
  // The order of the list is the order of execution.
  for (const char* sql : statements) {
    // Names the statement on any failure in this iteration.
    SCOPED_TRACE(sql);
    try {
      // Copied into a string for find_first_not_of and substr.
      std::string s = sql;
      // Takes the first six characters after any leading spaces, so " SELECT Sum(...)" counts as a
      // query and "Delete * From TmpR" gives "Delete". Each statement needs a non-space character;
      // otherwise find_first_not_of returns npos and substr throws std::out_of_range.
      auto head = s.substr(s.find_first_not_of(' '), 6);
      // Case-sensitive: only these three spellings open a row set, and anything else, such as
      // "Update" or "INSERT", goes to Execute.
      if (head == "SELECT" || head == "Select" || head == "select")
        front_.OpenRecordset(s);
      else
        front_.Execute(s);
    } catch (const vx::db::DbError& e) {
      // Only DbError is caught and turned into a non-fatal failure with its number and
      // description, so the remaining statements still run. Any other exception type ends the
      // test.
      ADD_FAILURE() << "error " << e.Number() << ": " << e.Description();
    }
  }
}

}  // namespace
