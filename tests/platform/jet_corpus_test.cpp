// The program's own SQL texts run through the database layer against a small
// site database: the search window's list queries, the parameter dependence
// query, the schema upgrade chain from versions 201 to 209, the
// reference-schema sync, the journal report, the card section prints, the
// device-type and scenario queries, and the Jet expressions they lean on.
// Each case checks what comes back (rows, values, column names), not only
// that the text runs. Where the program fills a value into a text (a record
// code of the current selection, a parameter's current code), the case fills
// it in as the program does and says so in its name.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/jet_sql.h"
#include "platform/db/ole_date.h"
#include "platform/db/recordset.h"
#include "platform/db/script.h"
#include "platform/db/value.h"

namespace vx::db {
namespace {

namespace fs = std::filesystem;

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

// How a Null field is written in the expected rows, and a cell whose value
// the case does not fix.
constexpr const char* kNull = "NULL";
constexpr const char* kAny = "*";

const std::string kCrLf = "\r\n";

// ------------------------------------------------------------------ helpers

// A folder of its own under the system's temporary folder, removed with it.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "vx-corpus-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string File(std::string_view name) const { return (path_ / std::string(name)).string(); }

 private:
  fs::path path_;
};

// The text a value shows in a result: numbers in decimal, dates as
// "yyyy-mm-dd hh:mm:ss", Null as NULL (distinct from the empty text).
std::string Show(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null: return kNull;
    case Value::Kind::Integer: return std::to_string(std::get<std::int64_t>(v.raw()));
    case Value::Kind::Double: return NumberToText(std::get<double>(v.raw()));
    case Value::Kind::Date: {
      const DateParts p = FromOleDate(std::get<DateValue>(v.raw()).ole);
      char buf[48];
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                    p.second);
      return buf;
    }
    case Value::Kind::Text: return std::get<std::string>(v.raw());
    case Value::Kind::Binary: return "<" + std::to_string(v.AsBytes().size()) + " bytes>";
  }
  return "?";
}

struct Result {
  std::vector<std::string> columns;
  Rows rows;
};

// Reads every row of a query, as the program's list fillers do.
Result Read(Database& db, std::string_view sql, const std::vector<Value>& params = {}) {
  Recordset rs = db.OpenRecordset(sql, params);
  Result r;
  for (const FieldInfo& f : rs.Fields()) r.columns.push_back(f.name);
  while (!rs.Eof()) {
    Row row;
    for (int i = 0; i < rs.FieldCount(); ++i) row.push_back(Show(rs[i]));
    r.rows.push_back(std::move(row));
    rs.MoveNext();
  }
  return r;
}

// The first field of the first row ("<no row>" for an empty result).
std::string Scalar(Database& db, std::string_view sql, const std::vector<Value>& params = {}) {
  Result r = Read(db, sql, params);
  if (r.rows.empty() || r.rows.front().empty()) return "<no row>";
  return r.rows.front().front();
}

std::string Dump(const Rows& rows) {
  std::string out;
  for (const Row& row : rows) {
    out += "  {";
    for (std::size_t i = 0; i < row.size(); ++i) out += (i ? " | " : "") + row[i];
    out += "}\n";
  }
  return out.empty() ? "  (no rows)\n" : out;
}

bool RowsMatch(const Rows& expected, const Rows& actual) {
  if (expected.size() != actual.size()) return false;
  for (std::size_t r = 0; r < expected.size(); ++r) {
    if (expected[r].size() != actual[r].size()) return false;
    for (std::size_t c = 0; c < expected[r].size(); ++c)
      if (expected[r][c] != kAny && expected[r][c] != actual[r][c]) return false;
  }
  return true;
}

::testing::AssertionResult SameRows(Rows expected, Rows actual, bool ordered) {
  if (!ordered) {
    std::sort(expected.begin(), expected.end());
    std::sort(actual.begin(), actual.end());
  }
  if (RowsMatch(expected, actual)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected rows:\n" << Dump(expected) << "actual rows:\n" << Dump(actual);
}

// The engine error number a call raises; 0 when it raises none.
int ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const DbError& e) {
    return e.Number();
  }
  return 0;
}

// Runs one statement of a fixture script; a failure names the statement.
void Exec(Database& db, const std::string& sql) {
  try {
    db.Execute(sql);
  } catch (const DbError& e) {
    throw std::runtime_error("fixture statement failed with " + std::to_string(e.Number()) + " (" + e.Description() +
                             "): " + sql);
  }
}

void ExecAll(Database& db, const std::vector<std::string>& script) {
  for (const std::string& sql : script) Exec(db, sql);
}

std::string Num(long long n) { return std::to_string(n); }

// Format(n, "000…") of the program: n in decimal, zero-padded to `width`.
std::string Padded(long long n, int width) {
  std::string s = std::to_string(n);
  while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
  return s;
}

// A text of `n` Cyrillic letters (two bytes each in UTF-8).
std::string CyrillicText(int n) {
  static const char* const kLetters[] = {"Д", "о", "л", "ж", "н", "ы", "й"};
  std::string s;
  for (int i = 0; i < n; ++i) s += kLetters[i % 7];
  return s;
}

// ------------------------------------------------ reference-schema sync texts

// The tables of the executive-device model and of the scenarios, created by
// the reference-schema sync where they are missing, in the sync's order.
const std::vector<std::string>& DeviceModelCreates() {
  static const std::vector<std::string> kCreates = {
      "Create table ПРИМЕНЯЕМОСТЬ (КОД_ТИПА_УСТРОЙСТВА Long, КОД_ТИПА_РАЗДЕЛА Long)",
      "Create table ТИП_УСТРОЙСТВА (КОД_ТИПА_УСТРОЙСТВА Counter, ТАЙМАУТ Long, НАИМЕНОВАНИЕ Text(25), ЛИМИТ Long, "
      "Constraint КОД_ТИПА_УСТРОЙСТВА Primary key (КОД_ТИПА_УСТРОЙСТВА))",
      "Create table ТИП_ФУНКЦИИ (КОД_ТИПА_ФУНКЦИИ Counter, КОД_ТИПА_УСТРОЙСТВА Long, НОРМАЛЬНОЕ_СОСТОЯНИЕ "
      "Long,НАИМЕНОВАНИЕ Text(25), УПРАВЛЕНИЕ Byte, АВТОМАТИКА Byte, Constraint КОД_ТИПА_ФУНКЦИИ Primary key "
      "(КОД_ТИПА_ФУНКЦИИ))",
      "Create table ТИП_СОСТОЯНИЯ (КОД_ТИПА_СОСТОЯНИЯ Counter, КОД_ТИПА_УСТРОЙСТВА Long, КОД_ТИПА_ФУНКЦИИ Long, "
      "ВЕРИФИКАЦИЯ Byte, НАИМЕНОВАНИЕ Text(25),КОМАНДА Text(25),СТАТУС Byte, Constraint КОД_ТИПА_СОСТОЯНИЯ "
      "Primary key (КОД_ТИПА_СОСТОЯНИЯ))",
      "Create table ТИП_ДЕЙСТВИЯ (КОД_ТИПА_ДЕЙСТВИЯ Counter, КОД_ТИПА_УСТРОЙСТВА Long, КОД_ТИПА_ФУНКЦИИ Long, "
      "КОД_ТИПА_СОСТОЯНИЯ Long, ЛИНИЯ Long, СОСТОЯНИЕ Long, ТИП Long, ЗАВЕРШЕНИЕ Bit, ЗАДЕРЖКА Long, ДЛИТЕЛЬНОСТЬ "
      "Long, Constraint КОД_ТИПА_ДЕЙСТВИЯ Primary key (КОД_ТИПА_ДЕЙСТВИЯ))",
      "Create table ТИП_ЗАВИСИМОСТИ (КОД_ТИПА_ЗАВИСИМОСТИ Counter, КОД_ТИПА_УСТРОЙСТВА Long, КОД_ТИПА_ФУНКЦИИ "
      "Long, КОД_ТИПА_СОСТОЯНИЯ Long, ФУНКЦИЯ Long, СОСТОЯНИЕ long, ТИП Byte, УСЛОВИЕ Byte, Constraint "
      "КОД_ТИПА_ЗАВИСИМОСТИ Primary key (КОД_ТИПА_ЗАВИСИМОСТИ))",
      "Create table УСТРОЙСТВО (КОД_УСТРОЙСТВА Counter, КОД_БЛОКА Long, НАИМЕНОВАНИЕ Text(25), НОМЕР_УСТРОЙСТВА "
      "Long, СОСТОЯНИЕ long, ВРЕМЯ_СОСТОЯНИЯ Datetime, КОД_ТИПА_УСТРОЙСТВА Long, КОД_ПРИБОРА Long, УПРАВЛЕНИЕ "
      "Byte, ТАЙМАУТ Long, Constraint КОД_УСТРОЙСТВА Primary key (КОД_УСТРОЙСТВА))",
      "Create table ФУНКЦИЯ (КОД_ФУНКЦИИ Counter, КОД_УСТРОЙСТВА Long, КОД_ТИПА_ФУНКЦИИ Long, КОД_ТИПА_СОСТОЯНИЯ "
      "long, ВРЕМЯ_СОСТОЯНИЯ Datetime, Constraint КОД_ФУНКЦИИ Primary key (КОД_ФУНКЦИИ))",
      "Create table СИТУАЦИЯ (КОД_СИТУАЦИИ Counter, КОД_РАЗДЕЛА Long, КОД_СОБЫТИЯ Long, НОМЕР_СИТУАЦИИ Long, "
      "НАИМЕНОВАНИЕ Text(25), КОД_ПРИБОРА Long, КОД_ТИПА_РАЗДЕЛА long, УПРАВЛЕНИЕ Byte, Constraint КОД_СИТУАЦИИ "
      "Primary key (КОД_СИТУАЦИИ))",
      "Create table РЕАКЦИЯ (КОД_РЕАКЦИИ Counter, КОД_СИТУАЦИИ Long, КОД_ФУНКЦИИ Long, КОД_ТИПА_СОСТОЯНИЯ Long, "
      "ЗАДЕРЖКА Long, Constraint КОД_РЕАКЦИИ Primary key (КОД_РЕАКЦИИ))",
      "Create table [Р-З] (КОД_ЗАПИСИ Counter, КОД_ЗОНЫ Long, КОД_РАЗДЕЛА Long, Constraint КОД_ЗАПИСИ Primary key "
      "(КОД_ЗАПИСИ))",
  };
  return kCreates;
}

// The number of characters of a UTF-8 text.
std::size_t Characters(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The factory tables of the device model, in the order the sync fills them,
// with the label of an insert in failure lists and the fixed text each of
// their inserts begins with.
struct FactoryTable {
  const char* table;
  const char* label;
  const char* prefix;
};
const FactoryTable kFactoryTables[] = {
    {"ТИП_РАЗДЕЛА", "partition type",
     "Insert into ТИП_РАЗДЕЛА (КОД_ТИПА_РАЗДЕЛА,НАИМЕНОВАНИЕ, УПРАВЛЕНИЕ, НАИМЕНОВАНИЕ_ПОДСИСТЕМЫ) values "},
    {"ТИП_УСТРОЙСТВА", "device type",
     "Insert into ТИП_УСТРОЙСТВА (КОД_ТИПА_УСТРОЙСТВА,ТАЙМАУТ,НАИМЕНОВАНИЕ, ЛИМИТ) values "},
    {"ПРИМЕНЯЕМОСТЬ", "applicability", "Insert into ПРИМЕНЯЕМОСТЬ (КОД_ТИПА_УСТРОЙСТВА,КОД_ТИПА_РАЗДЕЛА) values "},
    {"ТИП_ФУНКЦИИ", "function type",
     "Insert into ТИП_ФУНКЦИИ "
     "(КОД_ТИПА_ФУНКЦИИ,КОД_ТИПА_УСТРОЙСТВА,НОРМАЛЬНОЕ_СОСТОЯНИЕ,НАИМЕНОВАНИЕ,УПРАВЛЕНИЕ,АВТОМАТИКА) values "},
    {"ТИП_СОСТОЯНИЯ", "state type",
     "Insert into ТИП_СОСТОЯНИЯ "
     "(КОД_ТИПА_СОСТОЯНИЯ,КОД_ТИПА_УСТРОЙСТВА,КОД_ТИПА_ФУНКЦИИ,ВЕРИФИКАЦИЯ,НАИМЕНОВАНИЕ,КОМАНДА,СТАТУС) values "},
    {"ТИП_ДЕЙСТВИЯ", "line action",
     "Insert into ТИП_ДЕЙСТВИЯ "
     "(КОД_ТИПА_ДЕЙСТВИЯ,КОД_ТИПА_УСТРОЙСТВА,КОД_ТИПА_ФУНКЦИИ,КОД_ТИПА_СОСТОЯНИЯ,ЛИНИЯ,СОСТОЯНИЕ,ТИП,ЗАВЕРШЕНИЕ, "
     "ЗАДЕРЖКА, ДЛИТЕЛЬНОСТЬ) values "},
    {"ТИП_ЗАВИСИМОСТИ", "dependence",
     "Insert into ТИП_ЗАВИСИМОСТИ "
     "(КОД_ТИПА_ЗАВИСИМОСТИ,КОД_ТИПА_УСТРОЙСТВА,КОД_ТИПА_ФУНКЦИИ,КОД_ТИПА_СОСТОЯНИЯ,ФУНКЦИЯ,СОСТОЯНИЕ,ТИП,УСЛОВИЕ) "
     "values "},
};

// One factory insert: its table, its text and the values it writes, as a
// read shows them (texts without their quotes, True -1, False 0).
struct FactoryInsert {
  const FactoryTable* table;
  std::string sql;
  Row values;
};

// The values of "(1,'a, b',True)".
Row InsertValues(std::string_view list) {
  if (list.size() < 2 || list.front() != '(' || list.back() != ')') throw std::runtime_error("no value list");
  list = list.substr(1, list.size() - 2);
  Row values;
  std::string value;
  bool quoted = false, inQuotes = false;
  auto finish = [&] {
    if (!quoted && value == "True") value = "-1";
    if (!quoted && value == "False") value = "0";
    values.push_back(value);
    value.clear();
    quoted = false;
  };
  for (std::size_t i = 0; i < list.size(); ++i) {
    const char c = list[i];
    if (inQuotes) {
      if (c != '\'') {
        value += c;
      } else if (i + 1 < list.size() && list[i + 1] == '\'') {
        value += c;
        ++i;
      } else {
        inQuotes = false;
      }
    } else if (c == '\'') {
      inQuotes = quoted = true;
    } else if (c == ',') {
      finish();
    } else if (c != ' ') {
      value += c;
    }
  }
  finish();
  return values;
}

// The factory inserts of the reference-schema script the program ships, in
// its order. An insert of a factory table that does not begin with its
// table's text is an error.
const std::vector<FactoryInsert>& FactoryInserts() {
  static const std::vector<FactoryInsert> inserts = [] {
    std::ifstream in(VX_SOURCE_DIR "/data/reference_sync.sql", std::ios::binary);
    if (!in) throw std::runtime_error("cannot read data/reference_sync.sql");
    const std::string script{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<FactoryInsert> out;
    for (const std::string& sql : SplitSqlScript(script)) {
      for (const FactoryTable& t : kFactoryTables) {
        if (sql.rfind(std::string("Insert into ") + t.table + " ", 0) != 0) continue;
        const std::string_view prefix = t.prefix;
        if (sql.compare(0, prefix.size(), prefix) != 0) throw std::runtime_error("an insert of another form: " + sql);
        out.push_back({&t, sql, InsertValues(std::string_view(sql).substr(prefix.size()))});
      }
    }
    return out;
  }();
  return inserts;
}

// The rows a factory table holds after the sync, in code order; state types
// whose command is longer than the column's 25 characters are refused and
// absent.
Rows FactoryRows(std::string_view table) {
  Rows rows;
  for (const FactoryInsert& f : FactoryInserts())
    if (f.table->table == table && !(table == "ТИП_СОСТОЯНИЯ" && Characters(f.values.at(5)) > 25))
      rows.push_back(f.values);
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return std::stoi(a[0]) < std::stoi(b[0]); });
  return rows;
}

// One statement of the sync with a label that names it in failure lists.
struct SyncStatement {
  std::string label;
  std::string sql;
};

// The statements of the reference-schema sync in their order, its factory
// inserts those of the shipped script. The nine cascade relations are made
// through the layer's relation objects between these statements and are not
// SQL texts, so they are not listed here.
std::vector<SyncStatement> SyncStatements() {
  std::vector<SyncStatement> s;
  s.push_back({"orphan devices", "Delete * from УСТРОЙСТВО where КОД_БЛОКА not in(Select КОД_БЛОКА from БЛОК)"});
  const auto& creates = DeviceModelCreates();
  const char* const kCreated[] = {"ПРИМЕНЯЕМОСТЬ",   "ТИП_УСТРОЙСТВА", "ТИП_ФУНКЦИИ", "ТИП_СОСТОЯНИЯ", "ТИП_ДЕЙСТВИЯ",
                                  "ТИП_ЗАВИСИМОСТИ", "УСТРОЙСТВО",     "ФУНКЦИЯ",     "СИТУАЦИЯ",      "РЕАКЦИЯ"};
  for (std::size_t i = 0; i + 1 < creates.size(); ++i) s.push_back({std::string("create ") + kCreated[i], creates[i]});
  s.push_back({"partition type columns",
               "Alter table ТИП_РАЗДЕЛА Add column УПРАВЛЕНИЕ Byte, НАИМЕНОВАНИЕ_ПОДСИСТЕМЫ Text (20)"});
  s.push_back({"device Ignor column", "Alter table УСТРОЙСТВО Add column Ignor Byte "});
  s.push_back({"device Ignor fill", "Update УСТРОЙСТВО set Ignor = 0 where IsNull(Ignor) = true"});
  s.push_back({"create Р-З", creates.back()});
  s.push_back({"delete factory device types", "Delete * from ТИП_УСТРОЙСТВА where КОД_ТИПА_УСТРОЙСТВА<1000"});
  s.push_back({"delete factory function types", "Delete * from ТИП_ФУНКЦИИ where КОД_ТИПА_ФУНКЦИИ<1000"});
  s.push_back({"delete factory state types", "Delete * from ТИП_СОСТОЯНИЯ where КОД_ТИПА_СОСТОЯНИЯ<1000"});
  s.push_back({"delete factory line actions", "Delete * from ТИП_ДЕЙСТВИЯ where КОД_ТИПА_ДЕЙСТВИЯ<1000"});
  s.push_back({"delete factory dependences", "Delete * from ТИП_ЗАВИСИМОСТИ where КОД_ТИПА_ЗАВИСИМОСТИ<1000"});
  s.push_back({"delete factory applicability", "Delete * from ПРИМЕНЯЕМОСТЬ where КОД_ТИПА_УСТРОЙСТВА<1000"});
  s.push_back({"delete factory partition types", "Delete * from ТИП_РАЗДЕЛА where КОД_ТИПА_РАЗДЕЛА<1000"});
  s.push_back({"panel type 22",
               "Insert into ТИП_ПРИБОРА (КОД_ТП,НАИМЕНОВАНИЕ, КОЛИЧЕСТВО_КЛЮЧЕЙ, ArrayID) values "
               "(22,'Велорит-24 с БИУ TFT',250,4)"});
  s.push_back({"block type 22",
               "Insert into ТИП_БЛОКА (КОД_ТБ,КОД_ТП,НАИМЕНОВАНИЕ, ЕМКОСТЬ_ЗОН, ЕМКОСТЬ_РАЗДЕЛОВ, "
               "ОБЯЗАТЕЛЬНЫЙ) values (22,22,'ЦБ',24,1,True)"});
  s.push_back({"outputs of block type 22", "Insert into [Б-В] (КОД_ТБ,КОД_ТИПА_ВЫХОДА, КОЛИЧЕСТВО) values (22,1,4)"});
  for (const FactoryInsert& f : FactoryInserts())
    s.push_back({std::string(f.table->label) + " " + f.values.at(0), f.sql});
  return s;
}

// Runs the sync as the program does: every statement once, a failure
// skipped. Returns the failures as "label: number", in order.
std::vector<std::string> RunSync(Database& db) {
  std::vector<std::string> failures;
  for (const SyncStatement& s : SyncStatements()) {
    const int n = ErrorOf([&] { db.Execute(s.sql); });
    if (n != 0) failures.push_back(s.label + ": " + Num(n));
  }
  return failures;
}

// ------------------------------------------------------------ site database

// A small site database: the data file's tables at version 210 with the
// front end's metadata and scratch tables beside them, and a few rows in
// each. Two sites (5, 6) and a garage (8); panels 12 and 13 on site 5,
// panel 14 on site 6; partitions, zones, outputs, keys with their owners,
// executive devices, one reaction zone with two scenarios, and a journal.
std::vector<std::string> SiteSchema() {
  std::vector<std::string> s = {
      "CREATE TABLE ТИП_ОБЪЕКТА (КОД_ТИПА_ОБЪЕКТА Counter, НАИМЕНОВАНИЕ Text(50), "
      "Constraint КОД_ТИПА_ОБЪЕКТА Primary key (КОД_ТИПА_ОБЪЕКТА))",
      "CREATE TABLE ОБЪЕКТ (КОД_ОБЪЕКТА Counter, НОМЕР_ОБЪЕКТА Long, НАИМЕНОВАНИЕ Text(50), КОД_ТИПА_ОБЪЕКТА Long, "
      "АДРЕС Text(100), Constraint КОД_ОБЪЕКТА Primary key (КОД_ОБЪЕКТА))",
      "CREATE TABLE ТИП_ПРИБОРА (КОД_ТП Long, НАИМЕНОВАНИЕ Text(50), КОЛИЧЕСТВО_КЛЮЧЕЙ Long, ArrayID Long, "
      "Constraint КОД_ТП Primary key (КОД_ТП))",
      "CREATE TABLE ПРИБОР (КОД_ПРИБОРА Counter, КОД_ОБЪЕКТА Long, НОМЕР_ПРИБОРА Long, КОД_ТП Long, РЕЖИМ Long, "
      "ХАРАКТЕРИСТИКА Text(50), ДАННЫЕ LongBinary, ЗАДЕРЖКА_ОПОВЕЩЕНИЯ Long, ВЕРСИЯ Long, "
      "Constraint КОД_ПРИБОРА Primary key (КОД_ПРИБОРА))",
      "CREATE TABLE ТИП_БЛОКА (КОД_ТБ Long, КОД_ТП Long, НАИМЕНОВАНИЕ Text(50), ЕМКОСТЬ_ЗОН Long, "
      "ЕМКОСТЬ_РАЗДЕЛОВ Long, ОБЯЗАТЕЛЬНЫЙ Bit, Constraint КОД_ТБ Primary key (КОД_ТБ))",
      "CREATE TABLE БЛОК (КОД_БЛОКА Counter, КОД_ПРИБОРА Long, КОД_ОБЪЕКТА Long, КОД_ТБ Long, НОМЕР_БЛОКА Long, "
      "ХАРАКТЕРИСТИКА Text(255), ВЕРСИЯ Long, Constraint КОД_БЛОКА Primary key (КОД_БЛОКА))",
      "CREATE TABLE ТИП_РАЗДЕЛА (КОД_ТИПА_РАЗДЕЛА Counter, НАИМЕНОВАНИЕ Text(50), УПРАВЛЕНИЕ Byte, "
      "НАИМЕНОВАНИЕ_ПОДСИСТЕМЫ Text(20), Constraint КОД_ТИПА_РАЗДЕЛА Primary key (КОД_ТИПА_РАЗДЕЛА))",
      "CREATE TABLE РАЗДЕЛ (КОД_РАЗДЕЛА Counter, КОД_ПРИБОРА Long, КОД_ОБЪЕКТА Long, КОД_БЛОКА Long, "
      "НОМЕР_РАЗДЕЛА Long, КОД_ТИПА_РАЗДЕЛА Long, НАИМЕНОВАНИЕ Text(50), CardCollector Byte, "
      "Constraint КОД_РАЗДЕЛА Primary key (КОД_РАЗДЕЛА))",
      "CREATE TABLE ТИП_ЗОНЫ (КОД_ТЗ Long, НАИМЕНОВАНИЕ Text(50), Constraint КОД_ТЗ Primary key (КОД_ТЗ))",
      "CREATE TABLE ЗОНА (КОД_ЗОНЫ Counter, КОД_ПРИБОРА Long, КОД_БЛОКА Long, КОД_РАЗДЕЛА Long, КОД_ТЗ Long, "
      "НОМЕР_ЗОНЫ Long, КРУГЛОСУТОЧНАЯ Bit, ХАРАКТЕРИСТИКА Text(50), ДАННЫЕ LongBinary, "
      "Constraint КОД_ЗОНЫ Primary key (КОД_ЗОНЫ))",
      "CREATE TABLE ДОЛЖНОСТЬ (КОД_ДОЛЖНОСТИ Counter, НАИМЕНОВАНИЕ Text(50), "
      "Constraint КОД_ДОЛЖНОСТИ Primary key (КОД_ДОЛЖНОСТИ))",
      "CREATE TABLE ПОДРАЗДЕЛЕНИЕ (КОД_ПОДРАЗДЕЛЕНИЯ Counter, КОД_ОБЪЕКТА Long, КОД_РОДИТЕЛЯ Long, "
      "НАИМЕНОВАНИЕ Text(50), Constraint КОД_ПОДРАЗДЕЛЕНИЯ Primary key (КОД_ПОДРАЗДЕЛЕНИЯ))",
      "CREATE TABLE ПЕРСОНАЛ (КОД_ПЕРСОНАЛА Counter, КОД_ОБЪЕКТА Long, КОД_ПОДРАЗДЕЛЕНИЯ Long, КОД_ДОЛЖНОСТИ Long, "
      "ФАМИЛИЯ Text(50), ИМЯ Text(50), ОТЧЕСТВО Text(50), АДРЕС Text(100), ТЕЛЕФОН Text(20), "
      "Constraint КОД_ПЕРСОНАЛА Primary key (КОД_ПЕРСОНАЛА))",
      "CREATE TABLE ТИП_КЛЮЧА (КОД_ТИПА_КЛЮЧА Long, НАИМЕНОВАНИЕ Text(50), "
      "Constraint КОД_ТИПА_КЛЮЧА Primary key (КОД_ТИПА_КЛЮЧА))",
      "CREATE TABLE КЛЮЧИ (КОД_КЛЮЧА Counter, КОД_ПРИБОРА Long, КОД_ПЕРСОНАЛА Long, КОД_ТИПА_КЛЮЧА Long, "
      "НОМЕР_КЛЮЧА Long, ИДЕНТИФИКАТОР Text(16), ДАННЫЕ LongBinary, AllowedDirection Byte, RunCollector Byte, "
      "Constraint КОД_КЛЮЧА Primary key (КОД_КЛЮЧА))",
      "CREATE TABLE [Р-К] (КОД_РАЗДЕЛА Long, КОД_КЛЮЧА Long)",
      "CREATE TABLE ТИП_ВЫХОДА (КОД_ТИПА_ВЫХОДА Long, НАИМЕНОВАНИЕ Text(50), "
      "Constraint КОД_ТИПА_ВЫХОДА Primary key (КОД_ТИПА_ВЫХОДА))",
      "CREATE TABLE ТИП_РЕЖИМА (КОД_РЕЖИМА Long, НАИМЕНОВАНИЕ Text(50), Constraint КОД_РЕЖИМА Primary key "
      "(КОД_РЕЖИМА))",
      "CREATE TABLE ВЫХОД (КОД_ВЫХОДА Counter, КОД_ПРИБОРА Long, КОД_БЛОКА Long, КОД_ТИПА_ВЫХОДА Long, "
      "НОМЕР_ВЫХОДА Long, КОД_РЕЖИМА Long, ХАРАКТЕРИСТИКА Text(50), КОД_РАЗДЕЛА Long, ХАРАКТЕРИСТИКА_ЛК Text(25), "
      "КОД_УСТРОЙСТВА Long, ЛОКАЛЬНЫЙ_НОМЕР Long, Constraint КОД_ВЫХОДА Primary key (КОД_ВЫХОДА))",
      "CREATE TABLE СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ Long, ClassID Long, НАИМЕНОВАНИЕ Text(50), ТРЕВОГА Bit, "
      "ВЕЛОРИТ Long, МЕРКАН Long, ОЛЬМИН Long, ПЕЛЬТАН Long, Constraint КОД_СОБЫТИЯ Primary key (КОД_СОБЫТИЯ))",
      "CREATE TABLE Journal (A Counter, B Byte, C Long, D Long, E Datetime, F Memo, G Text(255), H Text(255), "
      "I Text(255), J Text(255), Constraint A Primary key (A))",
      "CREATE TABLE Operation (OperationID Long, Name Text(50), Constraint OperationID Primary key (OperationID))",
      "CREATE TABLE Class (ClassID Long, ClassName Text(50), TableID Text(50), "
      "Constraint ClassID Primary key (ClassID))",
      "CREATE TABLE Parametr (ParametrID Long, ClassID Long, Name Text(50), SizeValue Long, TypeValue Long, "
      "Dependence Memo, Constraint ParametrID Primary key (ParametrID))",
      "CREATE TABLE TmpR (Ключ Text(50), ПРИБОР Text(50), Раздел Text(255), Владелец Text(100))",
      "CREATE TABLE TMPJK (ID COUNTER, DT DATETIME, Ev TEXT, Block TEXT, Part TEXT, Inp TEXT, DKey TEXT, Pers TEXT, "
      "Obj TEXT, Comment TEXT)",
      "CREATE TABLE ГОРОД (КОД_ГОРОДА Counter, НАИМЕНОВАНИЕ Text(50), ДЛИНА_ГТС Byte, ДЛИНА_GSM Byte, "
      "Constraint КОД_ГОРОДА Primary key (КОД_ГОРОДА))",
  };
  for (const std::string& create : DeviceModelCreates()) s.push_back(create);
  s.push_back("Alter table УСТРОЙСТВО Add column Ignor Byte ");
  return s;
}

// The parameter dependences of the fixture's panel parameters.
const char* const kDependence062 = "SELECT IIF(?Parametr061=1,1,0) FROM ПРИБОР WHERE КОД_ПРИБОРА=?0200";
const char* const kDependence063 = "SELECT IIF(?Parametr061=2,1,0) FROM ПРИБОР WHERE КОД_ПРИБОРА=?0200";
const char* const kDependence064 = "SELECT IIF(?Parametr045>0,1,0) FROM ПРИБОР WHERE КОД_ПРИБОРА=?0200";
const char* const kDependence611 = "SELECT IIF(?Parametr610<>0,1,0) FROM ПРИБОР WHERE КОД_ПРИБОРА=?0200";

std::vector<std::string> SiteRows() {
  return {
      "INSERT INTO ТИП_ОБЪЕКТА (КОД_ТИПА_ОБЪЕКТА, НАИМЕНОВАНИЕ) VALUES (1, 'Банк')",
      "INSERT INTO ТИП_ОБЪЕКТА (КОД_ТИПА_ОБЪЕКТА, НАИМЕНОВАНИЕ) VALUES (2, 'Склад')",
      "INSERT INTO ОБЪЕКТ (КОД_ОБЪЕКТА, НОМЕР_ОБЪЕКТА, НАИМЕНОВАНИЕ, КОД_ТИПА_ОБЪЕКТА, АДРЕС) "
      "VALUES (5, 7, 'Отделение банка  ', 1, '  ул. Ленина, 1')",
      "INSERT INTO ОБЪЕКТ (КОД_ОБЪЕКТА, НОМЕР_ОБЪЕКТА, НАИМЕНОВАНИЕ, КОД_ТИПА_ОБЪЕКТА, АДРЕС) "
      "VALUES (6, 12, 'Склад №2', 2, Null)",
      "INSERT INTO ОБЪЕКТ (КОД_ОБЪЕКТА, НОМЕР_ОБЪЕКТА, НАИМЕНОВАНИЕ, КОД_ТИПА_ОБЪЕКТА, АДРЕС) "
      "VALUES (8, 30, 'Гараж', Null, 'пр. Мира, 5')",
      "INSERT INTO ТИП_ПРИБОРА (КОД_ТП, НАИМЕНОВАНИЕ, КОЛИЧЕСТВО_КЛЮЧЕЙ, ArrayID) VALUES (10, 'Меркан-16', 64, 1)",
      "INSERT INTO ТИП_ПРИБОРА (КОД_ТП, НАИМЕНОВАНИЕ, КОЛИЧЕСТВО_КЛЮЧЕЙ, ArrayID) VALUES (11, 'Велорит-8', 250, 2)",
      "INSERT INTO ТИП_ПРИБОРА (КОД_ТП, НАИМЕНОВАНИЕ, КОЛИЧЕСТВО_КЛЮЧЕЙ, ArrayID) VALUES (17, 'Ольмин-100', 1000, 3)",
      "INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, НОМЕР_ПРИБОРА, КОД_ТП, РЕЖИМ, ХАРАКТЕРИСТИКА, ВЕРСИЯ) "
      "VALUES (12, 5, 1, 11, 1, 'Касса  ', 1)",
      "INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, НОМЕР_ПРИБОРА, КОД_ТП, РЕЖИМ, ХАРАКТЕРИСТИКА, ВЕРСИЯ) "
      "VALUES (13, 5, 2, 10, 0, 'Хранилище  ', 2)",
      "INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, НОМЕР_ПРИБОРА, КОД_ТП, РЕЖИМ, ХАРАКТЕРИСТИКА, ВЕРСИЯ) "
      "VALUES (14, 6, 4, 17, 0, Null, 0)",
      "INSERT INTO ТИП_БЛОКА (КОД_ТБ, КОД_ТП, НАИМЕНОВАНИЕ, ЕМКОСТЬ_ЗОН, ЕМКОСТЬ_РАЗДЕЛОВ, ОБЯЗАТЕЛЬНЫЙ) "
      "VALUES (8, 11, 'ЦБ', 8, 4, True)",
      "INSERT INTO ТИП_БЛОКА (КОД_ТБ, КОД_ТП, НАИМЕНОВАНИЕ, ЕМКОСТЬ_ЗОН, ЕМКОСТЬ_РАЗДЕЛОВ, ОБЯЗАТЕЛЬНЫЙ) "
      "VALUES (9, 11, 'БИУ', 0, 0, False)",
      "INSERT INTO ТИП_БЛОКА (КОД_ТБ, КОД_ТП, НАИМЕНОВАНИЕ, ЕМКОСТЬ_ЗОН, ЕМКОСТЬ_РАЗДЕЛОВ, ОБЯЗАТЕЛЬНЫЙ) "
      "VALUES (12, 11, 'БР', 0, 0, False)",
      "INSERT INTO БЛОК (КОД_БЛОКА, КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТБ, НОМЕР_БЛОКА, ХАРАКТЕРИСТИКА, ВЕРСИЯ) "
      "VALUES (20, 12, 5, 9, 1, '', 3)",
      "INSERT INTO БЛОК (КОД_БЛОКА, КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТБ, НОМЕР_БЛОКА, ХАРАКТЕРИСТИКА, ВЕРСИЯ) "
      "VALUES (21, 12, 5, 12, 2, '', 0)",
      "INSERT INTO БЛОК (КОД_БЛОКА, КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТБ, НОМЕР_БЛОКА, ХАРАКТЕРИСТИКА, ВЕРСИЯ) "
      "VALUES (22, 13, 5, 12, 1, '', 0)",
      "INSERT INTO БЛОК (КОД_БЛОКА, КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_ТБ, НОМЕР_БЛОКА, ХАРАКТЕРИСТИКА, ВЕРСИЯ) "
      "VALUES (23, 12, 5, 8, 0, '', 0)",
      "INSERT INTO ТИП_РАЗДЕЛА (КОД_ТИПА_РАЗДЕЛА, НАИМЕНОВАНИЕ, УПРАВЛЕНИЕ, НАИМЕНОВАНИЕ_ПОДСИСТЕМЫ) "
      "VALUES (1, 'Охранно-пожарный', 0, '')",
      "INSERT INTO ТИП_РАЗДЕЛА (КОД_ТИПА_РАЗДЕЛА, НАИМЕНОВАНИЕ, УПРАВЛЕНИЕ, НАИМЕНОВАНИЕ_ПОДСИСТЕМЫ) "
      "VALUES (2, 'Пункт прохода', 0, '')",
      "INSERT INTO ТИП_РАЗДЕЛА (КОД_ТИПА_РАЗДЕЛА, НАИМЕНОВАНИЕ, УПРАВЛЕНИЕ, НАИМЕНОВАНИЕ_ПОДСИСТЕМЫ) "
      "VALUES (3, 'Зона оповещения', 1, 'Оповещение')",
      "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_БЛОКА, НОМЕР_РАЗДЕЛА, КОД_ТИПА_РАЗДЕЛА, "
      "НАИМЕНОВАНИЕ, CardCollector) VALUES (40, 12, 5, 23, 1, 1, 'Операционный зал', 0)",
      "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_БЛОКА, НОМЕР_РАЗДЕЛА, КОД_ТИПА_РАЗДЕЛА, "
      "НАИМЕНОВАНИЕ, CardCollector) VALUES (41, 12, 5, 23, 3, 1, 'Касса', 0)",
      "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_БЛОКА, НОМЕР_РАЗДЕЛА, КОД_ТИПА_РАЗДЕЛА, "
      "НАИМЕНОВАНИЕ, CardCollector) VALUES (42, 12, 5, 23, 12, 1, 'Хранилище ценностей', 0)",
      "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_БЛОКА, НОМЕР_РАЗДЕЛА, КОД_ТИПА_РАЗДЕЛА, "
      "НАИМЕНОВАНИЕ, CardCollector) VALUES (43, 12, 5, 23, 2, 2, 'Вход', 0)",
      "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_БЛОКА, НОМЕР_РАЗДЕЛА, КОД_ТИПА_РАЗДЕЛА, "
      "НАИМЕНОВАНИЕ, CardCollector) VALUES (44, 0, 6, 0, 2, 1, 'Периметр', 0)",
      "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ПРИБОРА, КОД_ОБЪЕКТА, КОД_БЛОКА, НОМЕР_РАЗДЕЛА, КОД_ТИПА_РАЗДЕЛА, "
      "НАИМЕНОВАНИЕ, CardCollector) VALUES (45, 12, 5, 20, 1, 3, 'Склад', 0)",
      "INSERT INTO ТИП_ЗОНЫ (КОД_ТЗ, НАИМЕНОВАНИЕ) VALUES (1, 'Охранная')",
      "INSERT INTO ТИП_ЗОНЫ (КОД_ТЗ, НАИМЕНОВАНИЕ) VALUES (2, 'Пожарная')",
      "INSERT INTO ТИП_ЗОНЫ (КОД_ТЗ, НАИМЕНОВАНИЕ) VALUES (3, 'ТД')",
      "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ, КРУГЛОСУТОЧНАЯ, "
      "ХАРАКТЕРИСТИКА) VALUES (50, 12, 23, 40, 1, 1, True, ' Окно ')",
      "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ, КРУГЛОСУТОЧНАЯ, "
      "ХАРАКТЕРИСТИКА) VALUES (51, 12, 23, 41, 2, 2, False, 'Дым')",
      "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ, КРУГЛОСУТОЧНАЯ, "
      "ХАРАКТЕРИСТИКА) VALUES (52, 12, 23, 0, 1, 3, False, Null)",
      "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ, КРУГЛОСУТОЧНАЯ, "
      "ХАРАКТЕРИСТИКА) VALUES (53, 12, 23, 40, 3, 4, False, 'Дверь')",
      "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ, КРУГЛОСУТОЧНАЯ, "
      "ХАРАКТЕРИСТИКА) VALUES (54, 12, 23, 40, Null, 5, False, 'Без типа')",
      "INSERT INTO ЗОНА (КОД_ЗОНЫ, КОД_ПРИБОРА, КОД_БЛОКА, КОД_РАЗДЕЛА, КОД_ТЗ, НОМЕР_ЗОНЫ, КРУГЛОСУТОЧНАЯ, "
      "ХАРАКТЕРИСТИКА) VALUES (55, 13, 22, 0, 1, 1, True, 'Чужая')",
      "INSERT INTO ДОЛЖНОСТЬ (КОД_ДОЛЖНОСТИ, НАИМЕНОВАНИЕ) VALUES (1, 'Кассир')",
      "INSERT INTO ДОЛЖНОСТЬ (КОД_ДОЛЖНОСТИ, НАИМЕНОВАНИЕ) VALUES (2, 'Охранник')",
      "INSERT INTO ПОДРАЗДЕЛЕНИЕ (КОД_ПОДРАЗДЕЛЕНИЯ, КОД_ОБЪЕКТА, КОД_РОДИТЕЛЯ, НАИМЕНОВАНИЕ) VALUES (1, 5, 0, "
      "'Персонал')",
      "INSERT INTO ПОДРАЗДЕЛЕНИЕ (КОД_ПОДРАЗДЕЛЕНИЯ, КОД_ОБЪЕКТА, КОД_РОДИТЕЛЯ, НАИМЕНОВАНИЕ) VALUES (2, 5, 1, "
      "'Бухгалтерия')",
      "INSERT INTO ПОДРАЗДЕЛЕНИЕ (КОД_ПОДРАЗДЕЛЕНИЯ, КОД_ОБЪЕКТА, КОД_РОДИТЕЛЯ, НАИМЕНОВАНИЕ) VALUES (3, 5, 2, "
      "'Касса')",
      "INSERT INTO ПОДРАЗДЕЛЕНИЕ (КОД_ПОДРАЗДЕЛЕНИЯ, КОД_ОБЪЕКТА, КОД_РОДИТЕЛЯ, НАИМЕНОВАНИЕ) VALUES (4, 6, 0, "
      "'Персонал')",
      "INSERT INTO ПОДРАЗДЕЛЕНИЕ (КОД_ПОДРАЗДЕЛЕНИЯ, КОД_ОБЪЕКТА, КОД_РОДИТЕЛЯ, НАИМЕНОВАНИЕ) VALUES (5, 6, 4, "
      "'Охрана')",
      "INSERT INTO ПОДРАЗДЕЛЕНИЕ (КОД_ПОДРАЗДЕЛЕНИЯ, КОД_ОБЪЕКТА, КОД_РОДИТЕЛЯ, НАИМЕНОВАНИЕ) VALUES (6, 6, 99, "
      "'Склад ГСМ')",
      "INSERT INTO ПОДРАЗДЕЛЕНИЕ (КОД_ПОДРАЗДЕЛЕНИЯ, КОД_ОБЪЕКТА, КОД_РОДИТЕЛЯ, НАИМЕНОВАНИЕ) VALUES (7, 8, 0, "
      "'ПЕРСОНАЛ')",
      "INSERT INTO ПЕРСОНАЛ (КОД_ПЕРСОНАЛА, КОД_ОБЪЕКТА, КОД_ПОДРАЗДЕЛЕНИЯ, КОД_ДОЛЖНОСТИ, ФАМИЛИЯ, ИМЯ, ОТЧЕСТВО, "
      "АДРЕС, ТЕЛЕФОН) VALUES (1, 5, 3, 1, 'ПЕТРОВ', 'Иван', 'Сергеевич', ' ул. Садовая, 3 ', '555-12-34')",
      "INSERT INTO ПЕРСОНАЛ (КОД_ПЕРСОНАЛА, КОД_ОБЪЕКТА, КОД_ПОДРАЗДЕЛЕНИЯ, КОД_ДОЛЖНОСТИ, ФАМИЛИЯ, ИМЯ, ОТЧЕСТВО, "
      "АДРЕС, ТЕЛЕФОН) VALUES (2, 5, 2, Null, 'абрамова', 'Анна', Null, Null, Null)",
      "INSERT INTO ПЕРСОНАЛ (КОД_ПЕРСОНАЛА, КОД_ОБЪЕКТА, КОД_ПОДРАЗДЕЛЕНИЯ, КОД_ДОЛЖНОСТИ, ФАМИЛИЯ, ИМЯ, ОТЧЕСТВО, "
      "АДРЕС, ТЕЛЕФОН) VALUES (3, 6, 5, 2, 'Яковлев', 'Олег', 'Петрович', Null, '222-33-44')",
      "INSERT INTO ПЕРСОНАЛ (КОД_ПЕРСОНАЛА, КОД_ОБЪЕКТА, КОД_ПОДРАЗДЕЛЕНИЯ, КОД_ДОЛЖНОСТИ, ФАМИЛИЯ, ИМЯ, ОТЧЕСТВО, "
      "АДРЕС, ТЕЛЕФОН) VALUES (4, 6, 0, 2, 'Борисов', 'Егор', 'Ильич', 'пер. Тихий, 7', Null)",
      "INSERT INTO ТИП_КЛЮЧА (КОД_ТИПА_КЛЮЧА, НАИМЕНОВАНИЕ) VALUES (1, 'Touch Memory')",
      "INSERT INTO ТИП_КЛЮЧА (КОД_ТИПА_КЛЮЧА, НАИМЕНОВАНИЕ) VALUES (2, 'Proximity')",
      "INSERT INTO ТИП_КЛЮЧА (КОД_ТИПА_КЛЮЧА, НАИМЕНОВАНИЕ) VALUES (3, 'Пароль')",
      "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ПРИБОРА, КОД_ПЕРСОНАЛА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА, ИДЕНТИФИКАТОР, "
      "AllowedDirection, RunCollector) VALUES (60, 12, 1, 2, 1, '8B00000012345601', 0, 0)",
      "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ПРИБОРА, КОД_ПЕРСОНАЛА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА, ИДЕНТИФИКАТОР, "
      "AllowedDirection, RunCollector) VALUES (61, 12, 0, 2, 2, '5C00000A1B2C3D01', 0, 0)",
      "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ПРИБОРА, КОД_ПЕРСОНАЛА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА, ИДЕНТИФИКАТОР, "
      "AllowedDirection, RunCollector) VALUES (62, 12, 2, 3, 3, '1234', 0, 0)",
      "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ПРИБОРА, КОД_ПЕРСОНАЛА, КОД_ТИПА_КЛЮЧА, НОМЕР_КЛЮЧА, ИДЕНТИФИКАТОР, "
      "AllowedDirection, RunCollector) VALUES (63, 14, 3, 1, 1, 'FF00000012345601', 0, 0)",
      "INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (42, 60)",
      "INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (40, 60)",
      "INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (41, 60)",
      "INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (40, 62)",
      "INSERT INTO [Р-К] (КОД_РАЗДЕЛА, КОД_КЛЮЧА) VALUES (44, 63)",
      "INSERT INTO ТИП_ВЫХОДА (КОД_ТИПА_ВЫХОДА, НАИМЕНОВАНИЕ) VALUES (1, 'Выход')",
      "INSERT INTO ТИП_ВЫХОДА (КОД_ТИПА_ВЫХОДА, НАИМЕНОВАНИЕ) VALUES (2, 'ОК')",
      "INSERT INTO ТИП_РЕЖИМА (КОД_РЕЖИМА, НАИМЕНОВАНИЕ) VALUES (1, 'Постоянный')",
      "INSERT INTO ТИП_РЕЖИМА (КОД_РЕЖИМА, НАИМЕНОВАНИЕ) VALUES (2, 'Мигающий')",
      "INSERT INTO ВЫХОД (КОД_ВЫХОДА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА, КОД_РЕЖИМА, "
      "ХАРАКТЕРИСТИКА, КОД_РАЗДЕЛА, КОД_УСТРОЙСТВА, ЛОКАЛЬНЫЙ_НОМЕР) VALUES (70, 12, 23, 1, 2, 1, 'Сирена', 0, 0, 0)",
      "INSERT INTO ВЫХОД (КОД_ВЫХОДА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА, КОД_РЕЖИМА, "
      "ХАРАКТЕРИСТИКА, КОД_РАЗДЕЛА, КОД_УСТРОЙСТВА, ЛОКАЛЬНЫЙ_НОМЕР) VALUES (71, 12, 23, 1, 1, 2, 'Табло', 0, 0, 0)",
      "INSERT INTO ВЫХОД (КОД_ВЫХОДА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА, КОД_РЕЖИМА, "
      "ХАРАКТЕРИСТИКА, КОД_РАЗДЕЛА, КОД_УСТРОЙСТВА, ЛОКАЛЬНЫЙ_НОМЕР) VALUES (72, 12, 23, 2, Null, 1, 'ОК', 0, 0, 0)",
      "INSERT INTO ВЫХОД (КОД_ВЫХОДА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА, КОД_РЕЖИМА, "
      "ХАРАКТЕРИСТИКА, КОД_РАЗДЕЛА, КОД_УСТРОЙСТВА, ЛОКАЛЬНЫЙ_НОМЕР) VALUES (73, 12, 23, 1, 3, Null, 'Лампа', 0, 0, 0)",
      "INSERT INTO ВЫХОД (КОД_ВЫХОДА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА, КОД_РЕЖИМА, "
      "ХАРАКТЕРИСТИКА, КОД_РАЗДЕЛА, КОД_УСТРОЙСТВА, ЛОКАЛЬНЫЙ_НОМЕР) VALUES (74, 13, 22, 1, 1, 1, 'Вентилятор', 0, 32, "
      "1)",
      "INSERT INTO СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ, ClassID, НАИМЕНОВАНИЕ, ТРЕВОГА, ВЕЛОРИТ, МЕРКАН, ОЛЬМИН, ПЕЛЬТАН) "
      "VALUES (3, 4, 'Тревога', True, 1, 1, 1, 1)",
      "INSERT INTO СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ, ClassID, НАИМЕНОВАНИЕ, ТРЕВОГА, ВЕЛОРИТ, МЕРКАН, ОЛЬМИН, ПЕЛЬТАН) "
      "VALUES (4, 4, 'Неисправность ШС', False, 2, 2, 2, 2)",
      "INSERT INTO СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ, ClassID, НАИМЕНОВАНИЕ, ТРЕВОГА, ВЕЛОРИТ, МЕРКАН, ОЛЬМИН, ПЕЛЬТАН) "
      "VALUES (24, 4, 'Внимание', True, 3, 3, 3, 3)",
      "INSERT INTO СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ, ClassID, НАИМЕНОВАНИЕ, ТРЕВОГА, ВЕЛОРИТ, МЕРКАН, ОЛЬМИН, ПЕЛЬТАН) "
      "VALUES (33, 4, 'Пожар', True, 4, 4, 4, 4)",
      // Device model: two factory types with some of their rows, and a user
      // type 1000 with one function, two states, three line actions of
      // state 1001 (the completion mark wrongly on 1000) and a dependence.
      "INSERT INTO ТИП_УСТРОЙСТВА (КОД_ТИПА_УСТРОЙСТВА, ТАЙМАУТ, НАИМЕНОВАНИЕ, ЛИМИТ) VALUES (1, 20, 'Дентар', 27)",
      "INSERT INTO ТИП_УСТРОЙСТВА (КОД_ТИПА_УСТРОЙСТВА, ТАЙМАУТ, НАИМЕНОВАНИЕ, ЛИМИТ) VALUES (3, 120, "
      "'Клапан огнезадерживающий', 27)",
      "INSERT INTO ТИП_УСТРОЙСТВА (КОД_ТИПА_УСТРОЙСТВА, ТАЙМАУТ, НАИМЕНОВАНИЕ, ЛИМИТ) VALUES (1000, 30, "
      "'Вентилятор', 5)",
      "INSERT INTO ПРИМЕНЯЕМОСТЬ (КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_РАЗДЕЛА) VALUES (1, 3)",
      "INSERT INTO ПРИМЕНЯЕМОСТЬ (КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_РАЗДЕЛА) VALUES (3, 4)",
      "INSERT INTO ПРИМЕНЯЕМОСТЬ (КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_РАЗДЕЛА) VALUES (1000, 3)",
      "INSERT INTO ТИП_ФУНКЦИИ (КОД_ТИПА_ФУНКЦИИ, КОД_ТИПА_УСТРОЙСТВА, НОРМАЛЬНОЕ_СОСТОЯНИЕ, НАИМЕНОВАНИЕ, "
      "УПРАВЛЕНИЕ, АВТОМАТИКА) VALUES (1, 1, 1, 'Оповещение', 3, 1)",
      "INSERT INTO ТИП_ФУНКЦИИ (КОД_ТИПА_ФУНКЦИИ, КОД_ТИПА_УСТРОЙСТВА, НОРМАЛЬНОЕ_СОСТОЯНИЕ, НАИМЕНОВАНИЕ, "
      "УПРАВЛЕНИЕ, АВТОМАТИКА) VALUES (3, 1, 7, 'Состояние', 0, 0)",
      "INSERT INTO ТИП_ФУНКЦИИ (КОД_ТИПА_ФУНКЦИИ, КОД_ТИПА_УСТРОЙСТВА, НОРМАЛЬНОЕ_СОСТОЯНИЕ, НАИМЕНОВАНИЕ, "
      "УПРАВЛЕНИЕ, АВТОМАТИКА) VALUES (7, 3, 15, 'Клапан', 3, 1)",
      "INSERT INTO ТИП_ФУНКЦИИ (КОД_ТИПА_ФУНКЦИИ, КОД_ТИПА_УСТРОЙСТВА, НОРМАЛЬНОЕ_СОСТОЯНИЕ, НАИМЕНОВАНИЕ, "
      "УПРАВЛЕНИЕ, АВТОМАТИКА) VALUES (1000, 1000, 1000, 'Вращение', 3, 1)",
      "INSERT INTO ТИП_СОСТОЯНИЯ (КОД_ТИПА_СОСТОЯНИЯ, КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, ВЕРИФИКАЦИЯ, "
      "НАИМЕНОВАНИЕ, КОМАНДА, СТАТУС) VALUES (1, 1, 1, 1, 'Отключено', 'Отключить оповещение', 0)",
      "INSERT INTO ТИП_СОСТОЯНИЯ (КОД_ТИПА_СОСТОЯНИЯ, КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, ВЕРИФИКАЦИЯ, "
      "НАИМЕНОВАНИЕ, КОМАНДА, СТАТУС) VALUES (3, 1, 1, 1, 'Включено', 'Включить оповещение', 1)",
      "INSERT INTO ТИП_СОСТОЯНИЯ (КОД_ТИПА_СОСТОЯНИЯ, КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, ВЕРИФИКАЦИЯ, "
      "НАИМЕНОВАНИЕ, КОМАНДА, СТАТУС) VALUES (7, 1, 3, 1, 'Норма', '', 1)",
      "INSERT INTO ТИП_СОСТОЯНИЯ (КОД_ТИПА_СОСТОЯНИЯ, КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, ВЕРИФИКАЦИЯ, "
      "НАИМЕНОВАНИЕ, КОМАНДА, СТАТУС) VALUES (15, 3, 7, 0, 'Открыт', 'Открыть клапан', 0)",
      "INSERT INTO ТИП_СОСТОЯНИЯ (КОД_ТИПА_СОСТОЯНИЯ, КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, ВЕРИФИКАЦИЯ, "
      "НАИМЕНОВАНИЕ, КОМАНДА, СТАТУС) VALUES (16, 3, 7, 0, 'Закрыт', 'Закрыть клапан', 1)",
      "INSERT INTO ТИП_СОСТОЯНИЯ (КОД_ТИПА_СОСТОЯНИЯ, КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, ВЕРИФИКАЦИЯ, "
      "НАИМЕНОВАНИЕ, КОМАНДА, СТАТУС) VALUES (1000, 1000, 1000, 0, 'Стоп', 'Остановить', 0)",
      "INSERT INTO ТИП_СОСТОЯНИЯ (КОД_ТИПА_СОСТОЯНИЯ, КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, ВЕРИФИКАЦИЯ, "
      "НАИМЕНОВАНИЕ, КОМАНДА, СТАТУС) VALUES (1001, 1000, 1000, 0, 'Пуск', 'Запустить', 1)",
      "INSERT INTO ТИП_ДЕЙСТВИЯ (КОД_ТИПА_ДЕЙСТВИЯ, КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ, "
      "ЛИНИЯ, СОСТОЯНИЕ, ТИП, ЗАВЕРШЕНИЕ, ЗАДЕРЖКА, ДЛИТЕЛЬНОСТЬ) VALUES (1, 1, 1, 1, 3, 0, 4, False, 0, 0)",
      "INSERT INTO ТИП_ДЕЙСТВИЯ (КОД_ТИПА_ДЕЙСТВИЯ, КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ, "
      "ЛИНИЯ, СОСТОЯНИЕ, ТИП, ЗАВЕРШЕНИЕ, ЗАДЕРЖКА, ДЛИТЕЛЬНОСТЬ) VALUES (2, 1, 1, 1, 2, 0, 4, True, 0, 0)",
      "INSERT INTO ТИП_ДЕЙСТВИЯ (КОД_ТИПА_ДЕЙСТВИЯ, КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ, "
      "ЛИНИЯ, СОСТОЯНИЕ, ТИП, ЗАВЕРШЕНИЕ, ЗАДЕРЖКА, ДЛИТЕЛЬНОСТЬ) VALUES (5, 1, 1, 3, 2, 1, 4, False, 0, 0)",
      "INSERT INTO ТИП_ДЕЙСТВИЯ (КОД_ТИПА_ДЕЙСТВИЯ, КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ, "
      "ЛИНИЯ, СОСТОЯНИЕ, ТИП, ЗАВЕРШЕНИЕ, ЗАДЕРЖКА, ДЛИТЕЛЬНОСТЬ) VALUES (6, 1, 1, 3, 3, 1, 4, True, 0, 0)",
      "INSERT INTO ТИП_ДЕЙСТВИЯ (КОД_ТИПА_ДЕЙСТВИЯ, КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ, "
      "ЛИНИЯ, СОСТОЯНИЕ, ТИП, ЗАВЕРШЕНИЕ, ЗАДЕРЖКА, ДЛИТЕЛЬНОСТЬ) VALUES (1000, 1000, 1000, 1001, 1, 1, 4, True, 0, "
      "0)",
      "INSERT INTO ТИП_ДЕЙСТВИЯ (КОД_ТИПА_ДЕЙСТВИЯ, КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ, "
      "ЛИНИЯ, СОСТОЯНИЕ, ТИП, ЗАВЕРШЕНИЕ, ЗАДЕРЖКА, ДЛИТЕЛЬНОСТЬ) VALUES (1001, 1000, 1000, 1001, 2, 1, 4, False, "
      "0, 0)",
      "INSERT INTO ТИП_ДЕЙСТВИЯ (КОД_ТИПА_ДЕЙСТВИЯ, КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ, "
      "ЛИНИЯ, СОСТОЯНИЕ, ТИП, ЗАВЕРШЕНИЕ, ЗАДЕРЖКА, ДЛИТЕЛЬНОСТЬ) VALUES (1002, 1000, 1000, 1001, 1, 1, 5, False, "
      "0, 0)",
      "INSERT INTO ТИП_ЗАВИСИМОСТИ (КОД_ТИПА_ЗАВИСИМОСТИ, КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, "
      "КОД_ТИПА_СОСТОЯНИЯ, ФУНКЦИЯ, СОСТОЯНИЕ, ТИП, УСЛОВИЕ) VALUES (1000, 1000, 1000, 1000, 1000, 1001, 0, 0)",
      "INSERT INTO УСТРОЙСТВО (КОД_УСТРОЙСТВА, КОД_БЛОКА, НАИМЕНОВАНИЕ, НОМЕР_УСТРОЙСТВА, СОСТОЯНИЕ, "
      "ВРЕМЯ_СОСТОЯНИЯ, КОД_ТИПА_УСТРОЙСТВА, КОД_ПРИБОРА, УПРАВЛЕНИЕ, ТАЙМАУТ, Ignor) "
      "VALUES (30, 21, '', 2, 0, #1/15/2015 10:0:0#, 1, 12, 1, 20, 0)",
      "INSERT INTO УСТРОЙСТВО (КОД_УСТРОЙСТВА, КОД_БЛОКА, НАИМЕНОВАНИЕ, НОМЕР_УСТРОЙСТВА, СОСТОЯНИЕ, "
      "ВРЕМЯ_СОСТОЯНИЯ, КОД_ТИПА_УСТРОЙСТВА, КОД_ПРИБОРА, УПРАВЛЕНИЕ, ТАЙМАУТ, Ignor) "
      "VALUES (31, 21, '', 1, 0, #1/15/2015 10:0:0#, 3, 12, 0, 120, 0)",
      "INSERT INTO УСТРОЙСТВО (КОД_УСТРОЙСТВА, КОД_БЛОКА, НАИМЕНОВАНИЕ, НОМЕР_УСТРОЙСТВА, СОСТОЯНИЕ, "
      "ВРЕМЯ_СОСТОЯНИЯ, КОД_ТИПА_УСТРОЙСТВА, КОД_ПРИБОРА, УПРАВЛЕНИЕ, ТАЙМАУТ, Ignor) "
      "VALUES (32, 22, '', 1, 0, #1/15/2015 10:0:0#, 1, 13, 1, 20, 0)",
      "INSERT INTO УСТРОЙСТВО (КОД_УСТРОЙСТВА, КОД_БЛОКА, НАИМЕНОВАНИЕ, НОМЕР_УСТРОЙСТВА, СОСТОЯНИЕ, "
      "ВРЕМЯ_СОСТОЯНИЯ, КОД_ТИПА_УСТРОЙСТВА, КОД_ПРИБОРА, УПРАВЛЕНИЕ, ТАЙМАУТ, Ignor) "
      "VALUES (33, 99, '', 5, 0, #1/15/2015 10:0:0#, 3, 13, 1, 120, Null)",
      "INSERT INTO УСТРОЙСТВО (КОД_УСТРОЙСТВА, КОД_БЛОКА, НАИМЕНОВАНИЕ, НОМЕР_УСТРОЙСТВА, СОСТОЯНИЕ, "
      "ВРЕМЯ_СОСТОЯНИЯ, КОД_ТИПА_УСТРОЙСТВА, КОД_ПРИБОРА, УПРАВЛЕНИЕ, ТАЙМАУТ, Ignor) "
      "VALUES (34, 21, '', 3, 0, #1/15/2015 10:0:0#, 1, 12, 1, 20, 1)",
      "INSERT INTO ФУНКЦИЯ (КОД_ФУНКЦИИ, КОД_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ) VALUES (300, 30, 1, 1)",
      "INSERT INTO ФУНКЦИЯ (КОД_ФУНКЦИИ, КОД_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ) VALUES (302, 30, 3, 7)",
      "INSERT INTO ФУНКЦИЯ (КОД_ФУНКЦИИ, КОД_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ) VALUES (310, 31, 7, "
      "15)",
      "INSERT INTO ФУНКЦИЯ (КОД_ФУНКЦИИ, КОД_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ) VALUES (320, 32, 1, 1)",
      "INSERT INTO ФУНКЦИЯ (КОД_ФУНКЦИИ, КОД_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ) VALUES (340, 34, 1, 1)",
      "INSERT INTO СИТУАЦИЯ (КОД_СИТУАЦИИ, КОД_РАЗДЕЛА, КОД_СОБЫТИЯ, НОМЕР_СИТУАЦИИ, НАИМЕНОВАНИЕ, КОД_ПРИБОРА, "
      "КОД_ТИПА_РАЗДЕЛА, УПРАВЛЕНИЕ) VALUES (80, 45, 33, 1, 'ПОЖАР, Склад', 12, 3, 1)",
      "INSERT INTO СИТУАЦИЯ (КОД_СИТУАЦИИ, КОД_РАЗДЕЛА, КОД_СОБЫТИЯ, НОМЕР_СИТУАЦИИ, НАИМЕНОВАНИЕ, КОД_ПРИБОРА, "
      "КОД_ТИПА_РАЗДЕЛА, УПРАВЛЕНИЕ) VALUES (81, 45, 3, 2, 'ТРЕВ., Склад', 12, 3, 1)",
      "INSERT INTO РЕАКЦИЯ (КОД_РЕАКЦИИ, КОД_СИТУАЦИИ, КОД_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ, ЗАДЕРЖКА) VALUES (90, 80, "
      "300, 3, 75)",
      "INSERT INTO РЕАКЦИЯ (КОД_РЕАКЦИИ, КОД_СИТУАЦИИ, КОД_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ, ЗАДЕРЖКА) VALUES (91, 80, "
      "300, 1, 0)",
      "INSERT INTO [Р-З] (КОД_ЗАПИСИ, КОД_ЗОНЫ, КОД_РАЗДЕЛА) VALUES (1, 50, 45)",
      // Journal rows: a day of June 2024 around the report's example, and
      // the edges of January 2015.
      "INSERT INTO Journal (A, B, C, D, E, F, G, J) VALUES (1, 1, 15, 2, #6/5/2024 9:0:0#, 'C015C0215', "
      "'Прибор 0002', 'создан')",
      "INSERT INTO Journal (A, B, C, D, E, F, G, J) VALUES (2, 3, 40, 3, #6/5/2024 23:59:59#, 'C015C0215C0340', "
      "'Раздел 1', 'строка1" +
          kCrLf + "строка2')",
      "INSERT INTO Journal (A, B, C, D, E, F, G, J) VALUES (3, 3, 150, 2, #6/5/2024 12:0:0#, 'C016C02150', "
      "'Прибор 0150', Null)",
      "INSERT INTO Journal (A, B, C, D, E, F, G, J) VALUES (4, 14, 15, 2, #6/5/2024 13:0:0#, 'C015C0215', "
      "'Прибор 0002', '')",
      "INSERT INTO Journal (A, B, C, D, E, F, G, J) VALUES (5, 1, 15, 2, #6/6/2024 0:0:0#, 'C015C0215', "
      "'Прибор 0002', Null)",
      "INSERT INTO Journal (A, B, C, D, E, F, G, J) VALUES (6, 3, 7, 1, #6/4/2024 23:59:59#, 'C017', 'Объект', Null)",
      "INSERT INTO Journal (A, B, C, D, E, F, G, J) VALUES (7, 1, 9, 0, #6/5/2024 8:0:0#, 'C019', 'Без класса', Null)",
      "INSERT INTO Journal (A, B, C, D, E, F, G, J) VALUES (8, 10, 12, 2, #1/31/2015 23:59:59#, 'C015C0212', "
      "'Прибор 0001', Null)",
      "INSERT INTO Journal (A, B, C, D, E, F, G, J) VALUES (9, 10, 12, 2, #2/1/2015 0:0:0#, 'C015C0212', "
      "'Прибор 0001', Null)",
      "INSERT INTO Journal (A, B, C, D, E, F, G, J) VALUES (10, 1, 12, 2, #1/1/2015 0:0:0#, 'C015C0212', "
      "'Прибор 0001', Null)",
      "INSERT INTO Operation (OperationID, Name) VALUES (1, 'Добавить')",
      "INSERT INTO Operation (OperationID, Name) VALUES (3, 'Редактировать')",
      "INSERT INTO Operation (OperationID, Name) VALUES (10, 'Запись')",
      "INSERT INTO Operation (OperationID, Name) VALUES (14, 'Удалить')",
      "INSERT INTO Class (ClassID, ClassName, TableID) VALUES (1, 'Объект', 'КОД_ОБЪЕКТА')",
      "INSERT INTO Class (ClassID, ClassName, TableID) VALUES (2, 'Прибор', 'КОД_ПРИБОРА')",
      "INSERT INTO Class (ClassID, ClassName, TableID) VALUES (3, 'Раздел', 'КОД_РАЗДЕЛА')",
      "INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, Dependence) VALUES (61, 2, "
      "'Тип связи', 1, 2, Null)",
      "INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, Dependence) VALUES (62, 2, "
      "'Номер телефона', 15, 1, '" +
          std::string(kDependence062) + "')",
      "INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, Dependence) VALUES (63, 2, "
      "'Скорость', 1, 2, '" +
          std::string(kDependence063) + "')",
      "INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, Dependence) VALUES (64, 2, "
      "'Задержка', 4, 4, '" +
          std::string(kDependence064) + "')",
      "INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, Dependence) VALUES (610, 6, "
      "'Приоритет', 1, 2, '0')",
      "INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, Dependence) VALUES (611, 6, "
      "'Дозвон', 1, 2, '" +
          std::string(kDependence611) + "')",
      "INSERT INTO TMPJK(DT,Ev,Block,Part,Inp,DKey,Pers,Obj,Comment) VALUES(#1/31/2015 10:0:0#,'Тревога','1','2',"
      "'3','','','Склад №2','')",
      "INSERT INTO TMPJK(DT,Ev,Block,Part,Inp,DKey,Pers,Obj,Comment) VALUES(#1/31/2015 23:59:59#,'Норма','1','2',"
      "'3','','','Склад №2','')",
      "INSERT INTO TMPJK(DT,Ev,Block,Part,Inp,DKey,Pers,Obj,Comment) VALUES(#2/1/2015 0:0:0#,'Взятие','1','2','',"
      "'0007','Яковлев','Склад №2','')",
      "INSERT INTO ГОРОД (КОД_ГОРОДА, НАИМЕНОВАНИЕ, ДЛИНА_ГТС, ДЛИНА_GSM) VALUES (1, 'Екатеринбург', 7, 10)",
      "INSERT INTO ГОРОД (КОД_ГОРОДА, НАИМЕНОВАНИЕ, ДЛИНА_ГТС, ДЛИНА_GSM) VALUES (2, 'ёлкино', 5, 10)",
      "INSERT INTO ГОРОД (КОД_ГОРОДА, НАИМЕНОВАНИЕ, ДЛИНА_ГТС, ДЛИНА_GSM) VALUES (3, 'Жуковский', 7, 10)",
      "INSERT INTO ГОРОД (КОД_ГОРОДА, НАИМЕНОВАНИЕ, ДЛИНА_ГТС, ДЛИНА_GSM) VALUES (4, 'архангельск', 6, 10)",
      "INSERT INTO ГОРОД (КОД_ГОРОДА, НАИМЕНОВАНИЕ, ДЛИНА_ГТС, ДЛИНА_GSM) VALUES (5, 'Ярославль', 7, 10)",
      "INSERT INTO ГОРОД (КОД_ГОРОДА, НАИМЕНОВАНИЕ, ДЛИНА_ГТС, ДЛИНА_GSM) VALUES (6, 'Ейск', 5, 10)",
  };
}

// The site database, built once per run; tests that write work on a copy.
struct SiteTemplate {
  TempFolder folder;
  std::string path;
  std::string error;  // why it could not be built
};

const SiteTemplate& Site() {
  static SiteTemplate t;
  static const bool built = [] {
    t.path = t.folder.File("site.qdx");
    try {
      Database db = Database::Create(t.path);
      ExecAll(db, SiteSchema());
      ExecAll(db, SiteRows());
      db.Close();
    } catch (const std::exception& e) {
      t.error = e.what();
    }
    return true;
  }();
  (void)built;
  return t;
}

// A fresh copy of the site database in `folder`, open.
Database OpenSiteCopy(const TempFolder& folder, std::string_view name = "copy.qdx") {
  const std::string to = folder.File(name);
  fs::copy_file(Site().path, to, fs::copy_options::overwrite_existing);
  return Database::Open(to);
}

// --------------------------------------------------- query cases (read only)

struct QueryCase {
  std::string name;
  std::string sql;
  std::vector<std::string> columns;  // empty: not checked; an empty entry: that column not checked
  Rows rows;
  bool ordered = true;  // false: the text imposes no order
};

void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.name; }

// The search window's list texts per class, as BuildSearchQuery joins its
// fragments (without the "{" and the widths, which the list filler strips).
std::string SearchSite() {
  return std::string("SELECT КОД_ОБЪЕКТА, ") + " Format(НОМЕР_ОБЪЕКТА,'0000') as Номер,  " +
         " Trim(ОБЪЕКТ.НАИМЕНОВАНИЕ) as Объект,  " + " ТИП_ОБЪЕКТА.НАИМЕНОВАНИЕ as Тип,  " + " Trim(АДРЕС) as Aдрес " +
         " FROM ОБЪЕКТ  " + " LEFT JOIN ТИП_ОБЪЕКТА ON ОБЪЕКТ.КОД_ТИПА_ОБЪЕКТА=ТИП_ОБЪЕКТА.КОД_ТИПА_ОБЪЕКТА  " + " ";
}
std::string SearchPanel() {
  return std::string("SELECT КОД_ПРИБОРА,  ") + " Format(НОМЕР_ПРИБОРА,'0000') as Номер,  " +
         " Trim(ТИП_ПРИБОРА.НАИМЕНОВАНИЕ) as Тип,  " + " Trim(ПРИБОР.ХАРАКТЕРИСТИКА) as Хaрактеристика " +
         " FROM ПРИБОР LEFT JOIN ТИП_ПРИБОРА ON ПРИБОР.КОД_ТП=ТИП_ПРИБОРА.КОД_ТП  ";
}
std::string SearchPartition() {
  return std::string("SELECT КОД_РАЗДЕЛА,  ") + " Format(НОМЕР_РАЗДЕЛА,'0000') as Номер,  " +
         " Trim(РАЗДЕЛ.НАИМЕНОВАНИЕ) as Раздел,  " +
         " Trim(Format(ОБЪЕКТ.НОМЕР_ОБЪЕКТА,'0000') & '  ' & ОБЪЕКТ.НАИМЕНОВАНИЕ) as Oбъект, "
         "Trim(Format(ПРИБОР.НОМЕР_ПРИБОРА,'0000') & ' - ' & ТИП_ПРИБОРА.НАИМЕНОВАНИЕ) as Прибор " +
         " FROM ((ПРИБОР LEFT JOIN ТИП_ПРИБОРА ON ПРИБОР.КОД_ТП=ТИП_ПРИБОРА.КОД_ТП)  " +
         " RIGHT JOIN РАЗДЕЛ ON ПРИБОР.КОД_ПРИБОРА=РАЗДЕЛ.КОД_ПРИБОРА)  " +
         " LEFT JOIN ОБЪЕКТ ON  РАЗДЕЛ.КОД_ОБЪЕКТА=ОБЪЕКТ.КОД_ОБЪЕКТА  " + " WHERE КОД_ТИПА_РАЗДЕЛА=1";
}
std::string SearchEmployee() {
  return std::string("SELECT КОД_ПЕРСОНАЛА,  ") +
         " ПЕРСОНАЛ.ФАМИЛИЯ & ' ' & ПЕРСОНАЛ.ИМЯ &  ' ' & ПЕРСОНАЛ.ОТЧЕСТВО as Cотрудник,  " +
         " ДОЛЖНОСТЬ.НАИМЕНОВАНИЕ as Дoлжность, " +
         "  trim(ПЕРСОНАЛ.АДРЕС) & ' ' & trim(ПЕРСОНАЛ.ТЕЛЕФОН) as AдрТел,  " + " ОБЪЕКТ.НАИМЕНОВАНИЕ as Объект,   " +
         " ПОДРАЗДЕЛЕНИЕ.НАИМЕНОВАНИЕ as Подразделение  " +
         " FROM ((ПОДРАЗДЕЛЕНИЕ RIGHT JOIN ПЕРСОНАЛ ON ПОДРАЗДЕЛЕНИЕ.КОД_ПОДРАЗДЕЛЕНИЯ = "
         "ПЕРСОНАЛ.КОД_ПОДРАЗДЕЛЕНИЯ)  " +
         " LEFT JOIN ДОЛЖНОСТЬ ON ПЕРСОНАЛ.КОД_ДОЛЖНОСТИ=ДОЛЖНОСТЬ.КОД_ДОЛЖНОСТИ)  " +
         " LEFT JOIN ОБЪЕКТ ON ПЕРСОНАЛ.КОД_ОБЪЕКТА=ОБЪЕКТ.КОД_ОБЪЕКТА  ";
}
std::string SearchDivision() {
  return std::string("SELECT ПОДРАЗДЕЛЕНИЕ.КОД_ПОДРАЗДЕЛЕНИЯ,  ") + " ПОДРАЗДЕЛЕНИЕ.НАИМЕНОВАНИЕ as Пoдразделение ,  " +
         " IIF(ПОДРАЗДЕЛЕНИЕ_1.НАИМЕНОВАНИЕ='Персонал','',ПОДРАЗДЕЛЕНИЕ_1.НАИМЕНОВАНИЕ) as Родитель   " +
         " FROM ПОДРАЗДЕЛЕНИЕ LEFT JOIN ПОДРАЗДЕЛЕНИЕ AS ПОДРАЗДЕЛЕНИЕ_1 ON ПОДРАЗДЕЛЕНИЕ.КОД_РОДИТЕЛЯ = "
         "ПОДРАЗДЕЛЕНИЕ_1.КОД_ПОДРАЗДЕЛЕНИЯ   " +
         " WHERE ПОДРАЗДЕЛЕНИЕ.КОД_РОДИТЕЛЯ<>0 ";
}
std::string SearchDevice() {
  return std::string("SELECT КОД_УСТРОЙСТВА, ") +
         " Trim(Format(ПРИБОР.НОМЕР_ПРИБОРА,'0000') & '  ' & ТИП_ПРИБОРА.НАИМЕНОВАНИЕ) as Прибор, " +
         " НОМЕР_УСТРОЙСТВА as Номер,  " + " Trim(ТИП_УСТРОЙСТВА.НАИМЕНОВАНИЕ) as Тип, " +
         " Trim(Format(БЛОК.НОМЕР_БЛОКА,'000') & '  ' & ТИП_БЛОКА.НАИМЕНОВАНИЕ) as Блок, "
         "IiF(УСТРОЙСТВО.УПРАВЛЕНИЕ=0,'нет','да') as Управлениe " +
         " FROM ((((УСТРОЙСТВО " + " LEFT JOIN БЛОК ON УСТРОЙСТВО.КОД_БЛОКА=БЛОК.КОД_БЛОКА) " +
         " LEFT JOIN ПРИБОР ON БЛОК.КОД_ПРИБОРА=ПРИБОР.КОД_ПРИБОРА) " +
         " LEFT JOIN ТИП_УСТРОЙСТВА ON УСТРОЙСТВО.КОД_ТИПА_УСТРОЙСТВА=ТИП_УСТРОЙСТВА.КОД_ТИПА_УСТРОЙСТВА)  " +
         " LEFT JOIN ТИП_ПРИБОРА ON ПРИБОР.КОД_ТП=ТИП_ПРИБОРА.КОД_ТП)  " +
         " LEFT JOIN ТИП_БЛОКА ON БЛОК.КОД_ТБ=ТИП_БЛОКА.КОД_ТБ  " + "  ";
}

// The journal report's text for report 8: the SELECT fragments joined by
// CR LF, the selection part W when there is one, and the order.
std::string JournalReport(const std::string& where) {
  const char* const kFragments[] = {"SELECT  ",
                                    " Journal.E AS ДатаВремя,  ",
                                    " Operation.Name AS Операция,  ",
                                    " IIF(Class.ClassID<>0,Class.ClassName,'') AS Компонент,  ",
                                    " Journal.G AS Описание,  ",
                                    " Journal.J AS Комментарии  ",
                                    " FROM (Journal  ",
                                    " LEFT JOIN Operation ON Journal.B = Operation.OperationID)  ",
                                    " LEFT JOIN Class ON Journal.D = Class.ClassID  "};
  std::string sql;
  for (const char* fragment : kFragments) sql += (sql.empty() ? "" : kCrLf) + fragment;
  if (!where.empty()) sql += kCrLf + " WHERE " + where;
  return sql + " ORDER BY Journal.A";
}

// The card section prints, with the panel's or the site's code filled in.
std::string ZonesOfPanel(int panel) {
  return std::string("SELECT ") + " ЗОНА.НОМЕР_ЗОНЫ AS №, " + " ТИП_ЗОНЫ.НАИМЕНОВАНИЕ AS Тип, " +
         " IIf(ЗОНА.КРУГЛОСУТОЧНАЯ=True,'Круглосуточная',' ') AS Режим, " +
         " '      ' & (Format(РАЗДЕЛ.НОМЕР_РАЗДЕЛА,'<')) AS Раздел, " +
         " Trim(ЗОНА.Характеристика) As Характеристика " +
         " FROM РАЗДЕЛ RIGHT JOIN (ТИП_ЗОНЫ RIGHT JOIN ЗОНА ON ТИП_ЗОНЫ.КОД_ТЗ = ЗОНА.КОД_ТЗ) ON "
         "РАЗДЕЛ.КОД_РАЗДЕЛА = ЗОНА.КОД_РАЗДЕЛА " +
         " Where ЗОНА.КОД_ПРИБОРА = " + Num(panel) + " AND ЗОНА.КОД_ТЗ<>3 " + " ORDER BY ЗОНА.НОМЕР_ЗОНЫ";
}
std::string KeysOfPanel(int panel) {
  return std::string(" SELECT Format(КЛЮЧИ.НОМЕР_КЛЮЧА,'0000') & ' ' & ТИП_КЛЮЧА.НАИМЕНОВАНИЕ AS Ключ, ") +
         " Format(ПРИБОР.НОМЕР_ПРИБОРА,'0000') & ' ' & ТИП_ПРИБОРА.НАИМЕНОВАНИЕ AS Прибор, " + " КЛЮЧИ.КОД_КЛЮЧА," +
         " ПЕРСОНАЛ.ФАМИЛИЯ & ' ' & Left(ПЕРСОНАЛ.ИМЯ,1) & '. ' & Left(ПЕРСОНАЛ.ОТЧЕСТВО,1) & '.' AS Владелец " +
         " FROM ((((КЛЮЧИ " + " LEFT JOIN ПЕРСОНАЛ ON КЛЮЧИ.КОД_ПЕРСОНАЛА = ПЕРСОНАЛ.КОД_ПЕРСОНАЛА) " +
         " LEFT JOIN ДОЛЖНОСТЬ ON ПЕРСОНАЛ.КОД_ДОЛЖНОСТИ = ДОЛЖНОСТЬ.КОД_ДОЛЖНОСТИ) " +
         " LEFT JOIN ТИП_КЛЮЧА ON КЛЮЧИ.КОД_ТИПА_КЛЮЧА = ТИП_КЛЮЧА.КОД_ТИПА_КЛЮЧА) " +
         " LEFT JOIN ПРИБОР ON КЛЮЧИ.КОД_ПРИБОРА = ПРИБОР.КОД_ПРИБОРА) " +
         " LEFT JOIN ТИП_ПРИБОРА ON ПРИБОР.КОД_ТП = ТИП_ПРИБОРА.КОД_ТП " + " WHERE КЛЮЧИ.КОД_ПРИБОРА=" + Num(panel) +
         " ORDER BY ПРИБОР.НОМЕР_ПРИБОРА, КЛЮЧИ.НОМЕР_КЛЮЧА";
}
std::string PartitionsOfKey(long long key) {
  return "SELECT * FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА IN(SELECT КОД_РАЗДЕЛА FROM [Р-К] WHERE КОД_КЛЮЧА=" + Num(key) +
         ") ORDER BY НОМЕР_РАЗДЕЛА";
}
std::string OutputsOfPanel(int panel) {
  return std::string("SELECT ") + " ТИП_ВЫХОДА.НАИМЕНОВАНИЕ as Тип, " +
         " IIF(IsNull(ВЫХОД.НОМЕР_ВЫХОДА)=True,' ',ВЫХОД.НОМЕР_ВЫХОДА) as №, " +
         " IIF(ВЫХОД.КОД_ТИПА_ВЫХОДА=1,ТИП_РЕЖИМА.НАИМЕНОВАНИЕ,'') as Режим " +
         " FROM (ТИП_РЕЖИМА RIGHT JOIN ВЫХОД ON ТИП_РЕЖИМА.КОД_РЕЖИМА = ВЫХОД.КОД_РЕЖИМА) LEFT JOIN ТИП_ВЫХОДА ON "
         "ВЫХОД.КОД_ТИПА_ВЫХОДА=ТИП_ВЫХОДА.КОД_ТИПА_ВЫХОДА Where ВЫХОД.КОД_ПРИБОРА =" +
         Num(panel) + " ORDER BY ВЫХОД.КОД_ТИПА_ВЫХОДА,ВЫХОД.НОМЕР_ВЫХОДА";
}
std::string PartitionsOfPanel(int panel) {
  return std::string("SELECT ") + " РАЗДЕЛ.НОМЕР_РАЗДЕЛА as №, " + " РАЗДЕЛ.НАИМЕНОВАНИЕ as Наименование, " +
         " format(ОБЪЕКТ.НОМЕР_ОБЪЕКТА,'0000') & ' '& ОБЪЕКТ.НАИМЕНОВАНИЕ as Объект, " +
         " (SELECT Count(*) FROM ЗОНА WHERE КОД_РАЗДЕЛА=[РАЗДЕЛ].[КОД_РАЗДЕЛА]) as КоличествоЗон, " +
         " (SELECT Count(*) FROM КЛЮЧИ WHERE КОД_КЛЮЧА IN (SELECT КОД_КЛЮЧА FROM [Р-К] WHERE "
         "КОД_РАЗДЕЛА=[РАЗДЕЛ].[КОД_РАЗДЕЛА])) as КоличествоКлючей " +
         " FROM РАЗДЕЛ LEFT JOIN ОБЪЕКТ ON РАЗДЕЛ.КОД_ОБЪЕКТА=ОБЪЕКТ.КОД_ОБЪЕКТА Where КОД_ТИПА_РАЗДЕЛА=1 AND "
         "РАЗДЕЛ.КОД_ПРИБОРА=" +
         Num(panel) + " ORDER BY РАЗДЕЛ.НОМЕР_РАЗДЕЛА ";
}
std::string EquipmentOfSite(int site) {
  return std::string(" SELECT Format(ПРИБОР.НОМЕР_ПРИБОРА,'0000') & ' ' &  ТИП_ПРИБОРА.НАИМЕНОВАНИЕ as Прибор, ") +
         " Format(РАЗДЕЛ.НОМЕР_РАЗДЕЛА,'0000') & ' ' & РАЗДЕЛ.НАИМЕНОВАНИЕ as Раздел, " +
         " (SELECT Count(*) FROM ЗОНА WHERE КОД_РАЗДЕЛА=[РАЗДЕЛ].[КОД_РАЗДЕЛА]) as КоличествоЗон," +
         " (SELECT Count(*) FROM КЛЮЧИ WHERE КОД_КЛЮЧА IN (SELECT КОД_КЛЮЧА FROM [Р-К] WHERE "
         "КОД_РАЗДЕЛА=[РАЗДЕЛ].[КОД_РАЗДЕЛА])) as КоличествоКлючей " +
         " FROM (ПРИБОР LEFT JOIN ТИП_ПРИБОРА ON ПРИБОР.КОД_ТП = ТИП_ПРИБОРА.КОД_ТП) " +
         " RIGHT JOIN РАЗДЕЛ ON ПРИБОР.КОД_ПРИБОРА = РАЗДЕЛ.КОД_ПРИБОРА WHERE РАЗДЕЛ.КОД_ТИПА_РАЗДЕЛА<3 AND "
         "РАЗДЕЛ.КОД_ОБЪЕКТА=" +
         Num(site) + " " + " ORDER BY ПРИБОР.НОМЕР_ПРИБОРА,РАЗДЕЛ.НОМЕР_РАЗДЕЛА";
}
std::string KeysOfSite(int site) {
  return std::string(" SELECT Format(КЛЮЧИ.НОМЕР_КЛЮЧА,'0000') & ' ' & ТИП_КЛЮЧА.НАИМЕНОВАНИЕ AS Ключ, ") +
         " Format(ПРИБОР.НОМЕР_ПРИБОРА,'0000') & ' ' & ТИП_ПРИБОРА.НАИМЕНОВАНИЕ AS Прибор, " +
         " (Select TOP 1 Format(НОМЕР_РАЗДЕЛА,'0000') & ' ' & НАИМЕНОВАНИЕ from РАЗДЕЛ where КОД_РАЗДЕЛА "
         "in(Select КОД_РАЗДЕЛА from [Р-К] where КОД_КЛЮЧА=[КЛЮЧИ].[КОД_КЛЮЧА])) AS Раздел, " +
         " ПЕРСОНАЛ.ФАМИЛИЯ & ' ' & Left(ПЕРСОНАЛ.ИМЯ,1) & '. ' & Left(ПЕРСОНАЛ.ОТЧЕСТВО,1) & '. - ' & "
         "ДОЛЖНОСТЬ.НАИМЕНОВАНИЕ AS Владелец " +
         " FROM (((КЛЮЧИ LEFT JOIN ПЕРСОНАЛ ON КЛЮЧИ.КОД_ПЕРСОНАЛА = ПЕРСОНАЛ.КОД_ПЕРСОНАЛА) " +
         " LEFT JOIN ДОЛЖНОСТЬ ON ПЕРСОНАЛ.КОД_ДОЛЖНОСТИ = ДОЛЖНОСТЬ.КОД_ДОЛЖНОСТИ) " +
         " LEFT JOIN ТИП_КЛЮЧА ON КЛЮЧИ.КОД_ТИПА_КЛЮЧА = ТИП_КЛЮЧА.КОД_ТИПА_КЛЮЧА) " + " LEFT JOIN (ПРИБОР " +
         " LEFT JOIN ТИП_ПРИБОРА ON ПРИБОР.КОД_ТП = ТИП_ПРИБОРА.КОД_ТП) ON КЛЮЧИ.КОД_ПРИБОРА = ПРИБОР.КОД_ПРИБОРА" +
         " WHERE ПРИБОР.КОД_ОБЪЕКТА=" + Num(site) + " ORDER BY ПРИБОР.НОМЕР_ПРИБОРА, КЛЮЧИ.НОМЕР_КЛЮЧА";
}
std::string PersonnelOfSite(int site) {
  return std::string(" SELECT ПЕРСОНАЛ.ФАМИЛИЯ & ' ' & ПЕРСОНАЛ.ИМЯ  & ' ' & ПЕРСОНАЛ.ОТЧЕСТВО as ФИО, ") +
         " ДОЛЖНОСТЬ.НАИМЕНОВАНИЕ AS Должность, " + " ПОДРАЗДЕЛЕНИЕ.НАИМЕНОВАНИЕ as Подразделение, " +
         " (SELECT Count(*) FROM КЛЮЧИ WHERE КОД_ПЕРСОНАЛА=[ПЕРСОНАЛ].[КОД_ПЕРСОНАЛА]) as КоличествоКлючей" +
         " FROM (ПЕРСОНАЛ LEFT JOIN ДОЛЖНОСТЬ ON ПЕРСОНАЛ.КОД_ДОЛЖНОСТИ = ДОЛЖНОСТЬ.КОД_ДОЛЖНОСТИ) " +
         " LEFT JOIN ПОДРАЗДЕЛЕНИЕ ON ПЕРСОНАЛ.КОД_ПОДРАЗДЕЛЕНИЯ = ПОДРАЗДЕЛЕНИЕ.КОД_ПОДРАЗДЕЛЕНИЯ " +
         " WHERE ПЕРСОНАЛ.КОД_ОБЪЕКТА=" + Num(site) + " ORDER BY ПЕРСОНАЛ.ФАМИЛИЯ,ПЕРСОНАЛ.ИМЯ,ПЕРСОНАЛ.ОТЧЕСТВО ";
}

// The function list of the scenario value-entry dialog for panel P and
// scenario type T; for a new reaction of scenario S it leaves out the
// functions that S already drives into every state.
std::string ScenarioFunctions(int panel, int scenarioType, int newReactionOf) {
  std::string sql = std::string(
                        " Select ФУНКЦИЯ.КОД_ФУНКЦИИ, '(Устр.' & format(УСТРОЙСТВО.НОМЕР_УСТРОЙСТВА,'000') & "
                        "') ' & ТИП_ФУНКЦИИ.НАИМЕНОВАНИЕ ") +
                    " from ((ФУНКЦИЯ " +
                    " left join ТИП_ФУНКЦИИ on ФУНКЦИЯ.КОД_ТИПА_ФУНКЦИИ=ТИП_ФУНКЦИИ.КОД_ТИПА_ФУНКЦИИ) " +
                    " left join УСТРОЙСТВО on ФУНКЦИЯ.КОД_УСТРОЙСТВА=УСТРОЙСТВО.КОД_УСТРОЙСТВА) " +
                    " left join ТИП_УСТРОЙСТВА on ТИП_УСТРОЙСТВА.КОД_ТИПА_УСТРОЙСТВА=УСТРОЙСТВО.КОД_ТИПА_УСТРОЙСТВА " +
                    " where УСТРОЙСТВО.КОД_ПРИБОРА=" + Num(panel) + " " +
                    " and ТИП_УСТРОЙСТВА.КОД_ТИПА_УСТРОЙСТВА In (Select КОД_ТИПА_УСТРОЙСТВА from ПРИМЕНЯЕМОСТЬ where "
                    "КОД_ТИПА_РАЗДЕЛА=" +
                    Num(scenarioType) + ") " + " and ТИП_ФУНКЦИИ.АВТОМАТИКА=1 " + " ";
  if (newReactionOf != 0)
    sql += " and ФУНКЦИЯ.КОД_ФУНКЦИИ not in (Select КОД_ФУНКЦИИ from РЕАКЦИЯ where КОД_СИТУАЦИИ=" + Num(newReactionOf) +
           " group by КОД_ФУНКЦИИ having count(КОД_ТИПА_СОСТОЯНИЯ)=(Select Count(*) from ТИП_СОСТОЯНИЯ where "
           "КОД_ТИПА_ФУНКЦИИ in(Select КОД_ТИПА_ФУНКЦИИ from ФУНКЦИЯ where КОД_ФУНКЦИИ =[РЕАКЦИЯ].[КОД_ФУНКЦИИ])))";
  return sql + " ORDER BY УСТРОЙСТВО.НОМЕР_УСТРОЙСТВА";
}
std::string OpenFunctionCount(int panel, int scenarioType, int scenario) {
  return std::string(" Select Count(*) ") + " from ((ФУНКЦИЯ " +
         " left join ТИП_ФУНКЦИИ on ФУНКЦИЯ.КОД_ТИПА_ФУНКЦИИ=ТИП_ФУНКЦИИ.КОД_ТИПА_ФУНКЦИИ) " +
         " left join УСТРОЙСТВО on ФУНКЦИЯ.КОД_УСТРОЙСТВА=УСТРОЙСТВО.КОД_УСТРОЙСТВА) " +
         " left join ТИП_УСТРОЙСТВА on УСТРОЙСТВО.КОД_ТИПА_УСТРОЙСТВА=ТИП_УСТРОЙСТВА.КОД_ТИПА_УСТРОЙСТВА " +
         " where УСТРОЙСТВО.КОД_ПРИБОРА=" + Num(panel) + " " +
         " and ТИП_УСТРОЙСТВА.КОД_ТИПА_УСТРОЙСТВА In (Select КОД_ТИПА_УСТРОЙСТВА from ПРИМЕНЯЕМОСТЬ where "
         "КОД_ТИПА_РАЗДЕЛА=" +
         Num(scenarioType) + ") " + " and ТИП_ФУНКЦИИ.АВТОМАТИКА=1 " +
         " and ФУНКЦИЯ.КОД_ФУНКЦИИ not in (Select КОД_ФУНКЦИИ from РЕАКЦИЯ where КОД_СИТУАЦИИ=" + Num(scenario) +
         " group by КОД_ФУНКЦИИ having count(КОД_ТИПА_СОСТОЯНИЯ)=(Select Count(*) from ТИП_СОСТОЯНИЯ where "
         "КОД_ТИПА_ФУНКЦИИ in(Select КОД_ТИПА_ФУНКЦИИ from ФУНКЦИЯ where КОД_ФУНКЦИИ =[РЕАКЦИЯ].[КОД_ФУНКЦИИ])))";
}
std::string ReactionsOf(int scenario) {
  return std::string("SELECT") +
         " '(Устр.' & format(НОМЕР_УСТРОЙСТВА,'000') & ') ' & ТИП_ФУНКЦИИ.НАИМЕНОВАНИЕ as "
         "Функция, " +
         " ТИП_СОСТОЯНИЯ.КОМАНДА as Команда, " + " ЗАДЕРЖКА , КОД_РЕАКЦИИ " + " From (((РЕАКЦИЯ " +
         " left join ФУНКЦИЯ on РЕАКЦИЯ.КОД_ФУНКЦИИ=ФУНКЦИЯ.КОД_ФУНКЦИИ) " +
         " left join ТИП_ФУНКЦИИ on ТИП_ФУНКЦИИ.КОД_ТИПА_ФУНКЦИИ=ФУНКЦИЯ.КОД_ТИПА_ФУНКЦИИ) " +
         " left join УСТРОЙСТВО on УСТРОЙСТВО.КОД_УСТРОЙСТВА=ФУНКЦИЯ.КОД_УСТРОЙСТВА) " +
         " left join ТИП_СОСТОЯНИЯ on ТИП_СОСТОЯНИЯ.КОД_ТИПА_СОСТОЯНИЯ=РЕАКЦИЯ.КОД_ТИПА_СОСТОЯНИЯ " +
         " WHERE КОД_СИТУАЦИИ=" + Num(scenario) + " Order By ЗАДЕРЖКА, НОМЕР_УСТРОЙСТВА ";
}

// The partition card's zone list of a block (its list text without the
// container braces and widths); the bracketed fragment only on panel type 11.
std::string ZoneListOfBlock(int block, bool panelType11) {
  return std::string("SELECT ") + " НОМЕР_ЗОНЫ  as №," +
         " Switch(КОД_ТЗ=1,'Охранная',КОД_ТЗ=2,'Пожарная',КОД_ТЗ=3,'ТД',КОД_ТЗ=4,'Отключена',КОД_ТЗ=5,"
         "'Температурный датчик') AS Тип," +
         " РАЗДЕЛ.НОМЕР_РАЗДЕЛА as Рзд," + " ЗОНА.ХАРАКТЕРИСТИКА as Характеристика," +
         " ЗОНА.КОД_РАЗДЕЛА, ЗОНА.КОД_ЗОНЫ " +
         " From РАЗДЕЛ  RIGHT JOIN ЗОНА ON РАЗДЕЛ.КОД_РАЗДЕЛА = ЗОНА.КОД_РАЗДЕЛА" + " WHERE КОД_ТЗ<>3 " +
         (panelType11 ? " AND НОМЕР_ЗОНЫ Not in(3,4)" : "") + " AND ЗОНА.КОД_БЛОКА=" + Num(block) +
         " Order By ЗОНА.НОМЕР_ЗОНЫ";
}
// The partition card's key list: keys of KeyType 2 of the panel.
std::string KeyListOfPanel(int panel) {
  return std::string("SELECT") + " КЛЮЧИ.НОМЕР_КЛЮЧА as №," + " ТИП_КЛЮЧА.НАИМЕНОВАНИЕ  as Тип," +
         " UCase(Left(ФАМИЛИЯ,1)) & LCase(Mid(ФАМИЛИЯ,2)) & ' ' & UCase(Left(ИМЯ,1)) & '. ' & "
         "UCase(Left(ОТЧЕСТВО,1)) & '. -  ' & Trim(ДОЛЖНОСТЬ.НАИМЕНОВАНИЕ)  as Владелец," +
         " КЛЮЧИ.КОД_КЛЮЧА, КЛЮЧИ.ИДЕНТИФИКАТОР " + " From ((КЛЮЧИ" +
         " LEFT JOIN ТИП_КЛЮЧА ON КЛЮЧИ.КОД_ТИПА_КЛЮЧА = ТИП_КЛЮЧА.КОД_ТИПА_КЛЮЧА)" +
         " LEFT JOIN ПЕРСОНАЛ ON КЛЮЧИ.КОД_ПЕРСОНАЛА = ПЕРСОНАЛ.КОД_ПЕРСОНАЛА)" +
         " LEFT JOIN ДОЛЖНОСТЬ ON ДОЛЖНОСТЬ.КОД_ДОЛЖНОСТИ = ПЕРСОНАЛ.КОД_ДОЛЖНОСТИ " +
         " WHERE КЛЮЧИ.КОД_ПРИБОРА=" + Num(panel) + " AND КЛЮЧИ.КОД_ТИПА_КЛЮЧА=2 " + " Order By НОМЕР_КЛЮЧА";
}

// The parameter editor's dependence lookup for a changed parameter.
std::string DependentParameters(int parametrId) {
  return std::string("SELECT * FROM Parametr ") + " WHERE Dependence Like '*Parametr" + Padded(parametrId, 3) + "*'";
}
// GetParametrOffset's query.
std::string ParametrOffset(int parametrId) {
  return std::string(" SELECT Sum(SizeValue) FROM Parametr WHERE ParametrID<") + Num(parametrId) +
         " AND ClassID IN(SELECT ClassID FROM Parametr WHERE ParametrID=" + Num(parametrId) + ")";
}
// A dependence text with its placeholders filled as the editor fills them:
// each "?Parametr" + three digits by the parameter's current code (1000000
// when it has none), then each context placeholder by the selection.
std::string ExpandDependence(std::string text, const std::map<int, long long>& codes,
                             const std::map<std::string, long long>& selection) {
  for (std::size_t at; (at = text.find("?Parametr")) != std::string::npos;) {
    const int id = std::stoi(text.substr(at + 9, 3));
    const auto it = codes.find(id);
    text.replace(at, 12, Num(it == codes.end() ? 1000000 : it->second));
  }
  for (std::size_t at; (at = text.find('?')) != std::string::npos;)
    text.replace(at, 5, Num(selection.at(text.substr(at + 1, 4))));
  return text;
}

// The panel image builder's line lists of a panel.
std::string ZoneLinesOfPanel(int panel) {
  return "SELECT Switch(КОД_ТБ = 8, 0, КОД_ТБ = 9, 1, КОД_ТБ > 9, 5 + НОМЕР_БЛОКА) as IDModule,ЗОНА.НОМЕР_ЗОНЫ as "
         "LineNumber,ЗОНА.ХАРАКТЕРИСТИКА as Caption, 0 as Status, Now as StatusTime, 0 as IDDevice, 0 as "
         "LocalNumber, ЗОНА.КОД_ТЗ as LineType FROM ЗОНА LEFT JOIN БЛОК ON ЗОНА.КОД_БЛОКА=БЛОК.КОД_БЛОКА WHERE "
         "ЗОНА.КОД_ПРИБОРА=" +
         Num(panel);
}
std::string OutputLinesOfPanel(int panel) {
  return "SELECT Switch(КОД_ТБ = 8, 0, КОД_ТБ = 9, 1, КОД_ТБ > 9, 5 + НОМЕР_БЛОКА) as IDModule,ВЫХОД.НОМЕР_ВЫХОДА as "
         "LineNumber,ВЫХОД.ХАРАКТЕРИСТИКА as Caption, 0 as Status, Now as StatusTime, (Select "
         "IIF(ISNULL(КОД_УСТРОЙСТВА)=true,0,КОД_УСТРОЙСТВА) from УСТРОЙСТВО where "
         "КОД_УСТРОЙСТВА=[ВЫХОД].[КОД_УСТРОЙСТВА]) as IDDevice, ВЫХОД.ЛОКАЛЬНЫЙ_НОМЕР as LocalNumber, 4 as LineType "
         "FROM ВЫХОД LEFT JOIN БЛОК ON ВЫХОД.КОД_БЛОКА=БЛОК.КОД_БЛОКА WHERE ВЫХОД.КОД_ПРИБОРА=" +
         Num(panel);
}

std::vector<QueryCase> SiteQueryCases() {
  const std::string kSiteOrders[] = {"", " ORDER BY Format(НОМЕР_ОБЪЕКТА,'0000')", " ORDER BY ОБЪЕКТ.НАИМЕНОВАНИЕ",
                                     " ORDER BY ТИП_ОБЪЕКТА.НАИМЕНОВАНИЕ "};
  const Row site5 = {"5", "0007", "Отделение банка", "Банк", "ул. Ленина, 1"};
  const Row site6 = {"6", "0012", "Склад №2", "Склад", kNull};
  const Row site8 = {"8", "0030", "Гараж", kNull, "пр. Мира, 5"};
  const std::vector<std::string> siteColumns = {"КОД_ОБЪЕКТА", "Номер", "Объект", "Тип", "Aдрес"};

  const Row panel12 = {"12", "0001", "Велорит-8", "Касса"};
  const Row panel13 = {"13", "0002", "Меркан-16", "Хранилище"};
  const Row panel14 = {"14", "0004", "Ольмин-100", kNull};
  const std::vector<std::string> panelColumns = {"КОД_ПРИБОРА", "Номер", "Тип", "Хaрактеристика"};

  const Row part40 = {"40", "0001", "Операционный зал", "0007  Отделение банка", "0001 - Велорит-8"};
  const Row part41 = {"41", "0003", "Касса", "0007  Отделение банка", "0001 - Велорит-8"};
  const Row part42 = {"42", "0012", "Хранилище ценностей", "0007  Отделение банка", "0001 - Велорит-8"};
  const Row part44 = {"44", "0002", "Периметр", "0012  Склад №2", "-"};
  const std::vector<std::string> partitionColumns = {"КОД_РАЗДЕЛА", "Номер", "Раздел", "Oбъект", "Прибор"};

  const Row person1 = {"1",    "ПЕТРОВ Иван Сергеевич", "Кассир", "ул. Садовая, 3 555-12-34", "Отделение банка  ",
                       "Касса"};
  const Row person2 = {"2", "абрамова Анна ", kNull, " ", "Отделение банка  ", "Бухгалтерия"};
  const Row person3 = {"3", "Яковлев Олег Петрович", "Охранник", " 222-33-44", "Склад №2", "Охрана"};
  const Row person4 = {"4", "Борисов Егор Ильич", "Охранник", "пер. Тихий, 7 ", "Склад №2", kNull};
  const std::vector<std::string> employeeColumns = {"КОД_ПЕРСОНАЛА", "Cотрудник", "Дoлжность",
                                                    "AдрТел",        "Объект",    "Подразделение"};

  const Row device30 = {"30", "0001  Велорит-8", "2", "Дентар", "002  БР", "да"};
  const Row device31 = {"31", "0001  Велорит-8", "1", "Клапан огнезадерживающий", "002  БР", "нет"};
  const Row device32 = {"32", "0002  Меркан-16", "1", "Дентар", "001  БР", "да"};
  const Row device33 = {"33", "", "5", "Клапан огнезадерживающий", "", "да"};
  const Row device34 = {"34", "0001  Велорит-8", "3", "Дентар", "002  БР", "да"};
  const std::vector<std::string> deviceColumns = {"КОД_УСТРОЙСТВА", "Прибор", "Номер", "Тип", "Блок", "Управлениe"};

  const std::vector<std::string> journalColumns = {"ДатаВремя", "Операция", "Компонент", "Описание", "Комментарии"};
  const Row journal1 = {"2024-06-05 09:00:00", "Добавить", "Прибор", "Прибор 0002", "создан"};
  const Row journal2 = {"2024-06-05 23:59:59", "Редактировать", "Раздел", "Раздел 1", "строка1" + kCrLf + "строка2"};
  const Row journal3 = {"2024-06-05 12:00:00", "Редактировать", "Прибор", "Прибор 0150", kNull};
  const Row journal4 = {"2024-06-05 13:00:00", "Удалить", "Прибор", "Прибор 0002", ""};
  const Row journal5 = {"2024-06-06 00:00:00", "Добавить", "Прибор", "Прибор 0002", kNull};
  const Row journal6 = {"2024-06-04 23:59:59", "Редактировать", "Объект", "Объект", kNull};
  const Row journal7 = {"2024-06-05 08:00:00", "Добавить", "", "Без класса", kNull};
  const Row journal8 = {"2015-01-31 23:59:59", "Запись", "Прибор", "Прибор 0001", kNull};
  const Row journal9 = {"2015-02-01 00:00:00", "Запись", "Прибор", "Прибор 0001", kNull};
  const Row journal10 = {"2015-01-01 00:00:00", "Добавить", "Прибор", "Прибор 0001", kNull};

  // The parameter editor's state for the dependence cases: parameter 61
  // holds code 1, parameter 610 code 0; the current panel is 12.
  const std::map<int, long long> codes = {{61, 1}, {610, 0}};
  const std::map<std::string, long long> selection = {{"0200", 12}};

  return {
      // Search window: one case per class, in the database's order and by
      // the columns whose order is fixed.
      {"SearchQuerySite", SearchSite() + kSiteOrders[0], siteColumns, {site5, site6, site8}, false},
      {"SearchQuerySiteByNumber", SearchSite() + kSiteOrders[1], siteColumns, {site5, site6, site8}},
      {"SearchQuerySiteByName", SearchSite() + kSiteOrders[2], siteColumns, {site8, site5, site6}},
      {"SearchQuerySiteByType", SearchSite() + kSiteOrders[3], siteColumns, {site8, site5, site6}},
      {"SearchQueryPanel", SearchPanel(), panelColumns, {panel12, panel13, panel14}, false},
      {"SearchQueryPanelByNumber",
       SearchPanel() + " ORDER BY Format(НОМЕР_ПРИБОРА,'0000')",
       panelColumns,
       {panel12, panel13, panel14}},
      {"SearchQueryPanelByCharacteristic",
       SearchPanel() + " ORDER BY ПРИБОР.ХАРАКТЕРИСТИКА",
       panelColumns,
       {panel14, panel12, panel13}},
      {"SearchQueryPartition", SearchPartition(), partitionColumns, {part40, part41, part42, part44}, false},
      {"SearchQueryPartitionByNumber",
       SearchPartition() + " ORDER BY Format(НОМЕР_РАЗДЕЛА,'0000')",
       partitionColumns,
       {part40, part44, part41, part42}},
      {"SearchQueryPartitionByName",
       SearchPartition() + " ORDER BY РАЗДЕЛ.НАИМЕНОВАНИЕ",
       partitionColumns,
       {part41, part40, part44, part42}},
      {"SearchQueryEmployee", SearchEmployee(), employeeColumns, {person1, person2, person3, person4}, false},
      {"SearchQueryEmployeeBySurname",
       SearchEmployee() + " ORDER BY ПЕРСОНАЛ.ФАМИЛИЯ",
       employeeColumns,
       {person2, person4, person1, person3}},
      {"SearchQueryEmployeeByDivision",
       SearchEmployee() + " ORDER BY ПОДРАЗДЕЛЕНИЕ.НАИМЕНОВАНИЕ",
       employeeColumns,
       {person4, person2, person1, person3}},
      {"SearchQueryDivision",
       SearchDivision() + " ORDER BY ПОДРАЗДЕЛЕНИЕ.НАИМЕНОВАНИЕ",
       {"", "Пoдразделение", "Родитель"},
       {{"2", "Бухгалтерия", ""}, {"3", "Касса", "Бухгалтерия"}, {"5", "Охрана", ""}, {"6", "Склад ГСМ", kNull}}},
      {"SearchQueryDevice",
       SearchDevice() + " ORDER BY ПРИБОР.НОМЕР_ПРИБОРА, УСТРОЙСТВО.НОМЕР_УСТРОЙСТВА ",
       deviceColumns,
       {device33, device31, device30, device34, device32}},
      {"SearchQueryDeviceByNumber",
       SearchDevice() + " ORDER BY УСТРОЙСТВО.НОМЕР_УСТРОЙСТВА, ПРИБОР.НОМЕР_ПРИБОРА ",
       deviceColumns,
       {device31, device32, device30, device34, device33}},
      // What a row click reads first.
      {"SearchHitPanelSite", "SELECT КОД_ОБЪЕКТА FROM ПРИБОР WHERE КОД_ПРИБОРА=13", {}, {{"5"}}},
      {"SearchHitDeviceBlock",
       "SELECT БЛОК.* FROM УСТРОЙСТВО LEFT JOIN БЛОК ON УСТРОЙСТВО.КОД_БЛОКА=БЛОК.КОД_БЛОКА WHERE КОД_УСТРОЙСТВА=32",
       {},
       {{"22", "13", "5", "12", "1", "", "0"}}},

      // Parameter editor: the dependence lookup of parameter 61 and the
      // dependence texts with the current codes filled in.
      {"DependenceQueryParametr061",
       DependentParameters(61),
       {"ParametrID", "ClassID", "Name", "SizeValue", "TypeValue", "Dependence"},
       {{"62", "2", "Номер телефона", "15", "1", kDependence062}, {"63", "2", "Скорость", "1", "2", kDependence063}},
       false},
      {"DependenceQueryParametr610", DependentParameters(610), {}, {{"611", "6", "Дозвон", "1", "2", kDependence611}}},
      {"DependenceOf062With061Is1", ExpandDependence(kDependence062, codes, selection), {}, {{"1"}}},
      {"DependenceOf063With061Is1", ExpandDependence(kDependence063, codes, selection), {}, {{"0"}}},
      {"DependenceOf064WithUnset045", ExpandDependence(kDependence064, codes, selection), {}, {{"1"}}},
      {"DependenceOf611With610Is0", ExpandDependence(kDependence611, codes, selection), {}, {{"0"}}},
      {"ParametrOffsetOf063", ParametrOffset(63), {}, {{"16"}}},
      {"ParametrOffsetOfFirstOfClass", ParametrOffset(61), {}, {{kNull}}},
      {"ParametrOffsetOf611", ParametrOffset(611), {}, {{"1"}}},

      // Journal report 8.
      {"JournalReportAll",
       JournalReport(""),
       journalColumns,
       {journal1, journal2, journal3, journal4, journal5, journal6, journal7, journal8, journal9, journal10}},
      {"JournalReportDayOperationsComponentWithChildren",
       JournalReport("((Journal.E BETWEEN #6/5/2024 0:0:0# AND #6/5/2024 23:59:59#))" + kCrLf +
                     " AND ((Journal.B=1) OR (Journal.B=3))" + kCrLf +
                     " AND ((Journal.D=2 AND Journal.C=15) OR (InStr(F,'C0215')<>0))"),
       journalColumns,
       {journal1, journal2, journal3}},
      {"JournalReportJanuary2015",
       JournalReport("((Journal.E BETWEEN #1/1/2015 0:0:0# AND #1/31/2015 23:59:59#))"),
       journalColumns,
       {journal8, journal10}},
      {"JournalReportOperation", JournalReport("((Journal.B=10))"), journalColumns, {journal8, journal9}},
      {"JournalReportComponent",
       JournalReport("((Journal.D=2 AND Journal.C=12))"),
       journalColumns,
       {journal8, journal9, journal10}},
      {"JournalEarliestEntry", "SELECT TOP 1 E FROM Journal ORDER BY E", {"E"}, {{"2015-01-01 00:00:00"}}},
      {"JournalMaxClass", "SELECT Max(ClassID) FROM Class", {}, {{"3"}}},

      // Card sections of panel 12 and of sites 5 and 6.
      {"SectionZonesOfPanel12",
       ZonesOfPanel(12),
       {"№", "Тип", "Режим", "Раздел", "Характеристика"},
       {{"1", "Охранная", "Круглосуточная", "      1", "Окно"},
        {"2", "Пожарная", " ", "      3", "Дым"},
        {"3", "Охранная", " ", "      ", kNull}}},
      {"SectionKeysOfPanel12",
       KeysOfPanel(12),
       {"Ключ", "Прибор", "КОД_КЛЮЧА", "Владелец"},
       {{"0001 Proximity", "0001 Велорит-8", "60", "ПЕТРОВ И. С."},
        {"0002 Proximity", "0001 Велорит-8", "61", " . ."},
        {"0003 Пароль", "0001 Велорит-8", "62", "абрамова А. ."}}},
      {"SectionKeyPartitionsOfKey60",
       PartitionsOfKey(60),
       {},
       {{"40", "12", "5", "23", "1", "1", "Операционный зал", "0"},
        {"41", "12", "5", "23", "3", "1", "Касса", "0"},
        {"42", "12", "5", "23", "12", "1", "Хранилище ценностей", "0"}}},
      {"SectionOutputsOfPanel12",
       OutputsOfPanel(12),
       {"Тип", "№", "Режим"},
       {{"Выход", "1", "Мигающий"}, {"Выход", "2", "Постоянный"}, {"Выход", "3", kNull}, {"ОК", " ", ""}}},
      {"SectionPartitionsOfPanel12",
       PartitionsOfPanel(12),
       {"№", "Наименование", "Объект", "КоличествоЗон", "КоличествоКлючей"},
       {{"1", "Операционный зал", "0007 Отделение банка  ", "3", "2"},
        {"3", "Касса", "0007 Отделение банка  ", "1", "1"},
        {"12", "Хранилище ценностей", "0007 Отделение банка  ", "0", "1"}}},
      {"SectionEquipmentOfSite5",
       EquipmentOfSite(5),
       {"Прибор", "Раздел", "КоличествоЗон", "КоличествоКлючей"},
       {{"0001 Велорит-8", "0001 Операционный зал", "3", "2"},
        {"0001 Велорит-8", "0002 Вход", "0", "0"},
        {"0001 Велорит-8", "0003 Касса", "1", "1"},
        {"0001 Велорит-8", "0012 Хранилище ценностей", "0", "1"}}},
      {"SectionEquipmentOfSite6", EquipmentOfSite(6), {}, {{" ", "0002 Периметр", "0", "1"}}},
      {"SectionKeysOfSite5",
       KeysOfSite(5),
       {"Ключ", "Прибор", "Раздел", "Владелец"},
       {{"0001 Proximity", "0001 Велорит-8", kAny, "ПЕТРОВ И. С. - Кассир"},
        {"0002 Proximity", "0001 Велорит-8", kNull, " . . - "},
        {"0003 Пароль", "0001 Велорит-8", "0001 Операционный зал", "абрамова А. . - "}}},
      {"SectionKeysOfSite6",
       KeysOfSite(6),
       {},
       {{"0001 Touch Memory", "0004 Ольмин-100", "0002 Периметр", "Яковлев О. П. - Охранник"}}},
      {"SectionPersonnelOfSite5",
       PersonnelOfSite(5),
       {"ФИО", "Должность", "Подразделение", "КоличествоКлючей"},
       {{"абрамова Анна ", kNull, "Бухгалтерия", "1"}, {"ПЕТРОВ Иван Сергеевич", "Кассир", "Касса", "1"}}},
      {"SectionPersonnelOfSite6",
       PersonnelOfSite(6),
       {},
       {{"Борисов Егор Ильич", "Охранник", kNull, "0"}, {"Яковлев Олег Петрович", "Охранник", "Охрана", "1"}}},

      // Partition card lists of block 23 (panel 12 is of type 11) and of
      // panel 12's keys.
      {"PartitionCardZoneListPanelType11",
       ZoneListOfBlock(23, true),
       {"№", "Тип", "Рзд", "Характеристика", "КОД_РАЗДЕЛА", "КОД_ЗОНЫ"},
       {{"1", "Охранная", "1", " Окно ", "40", "50"}, {"2", "Пожарная", "3", "Дым", "41", "51"}}},
      {"PartitionCardZoneListOtherPanelType",
       ZoneListOfBlock(23, false),
       {},
       {{"1", "Охранная", "1", " Окно ", "40", "50"},
        {"2", "Пожарная", "3", "Дым", "41", "51"},
        {"3", "Охранная", kNull, kNull, "0", "52"}}},
      {"PartitionCardKeyList",
       KeyListOfPanel(12),
       {"№", "Тип", "Владелец", "КОД_КЛЮЧА", "ИДЕНТИФИКАТОР"},
       {{"1", "Proximity", "Петров И. С. -  Кассир", "60", "8B00000012345601"},
        {"2", "Proximity", " . . -  ", "61", "5C00000A1B2C3D01"}}},

      // Panel image builder's line lists (panel 13: block type 12, number 1).
      {"PanelImageZoneLinesOfPanel13",
       ZoneLinesOfPanel(13),
       {"IDModule", "LineNumber", "Caption", "Status", "StatusTime", "IDDevice", "LocalNumber", "LineType"},
       {{"6", "1", "Чужая", "0", kAny, "0", "0", "1"}}},
      {"PanelImageOutputLinesOfPanel13",
       OutputLinesOfPanel(13),
       {"IDModule", "LineNumber", "Caption", "Status", "StatusTime", "IDDevice", "LocalNumber", "LineType"},
       {{"6", "1", "Вентилятор", "0", kAny, "32", "1", "4"}}},
      {"PanelImageZoneLinesOfPanel12CentralBlock",
       ZoneLinesOfPanel(12) + " AND ЗОНА.НОМЕР_ЗОНЫ=1",
       {},
       {{"0", "1", " Окно ", "0", kAny, "0", "0", "1"}}},

      // Device-type model: new user keys, the editable test, the
      // completion mark's maximum.
      {"NextUserIdDeviceType",
       "Select IIF(Isnull(Max(КОД_ТИПА_УСТРОЙСТВА))=true,1000,Max(КОД_ТИПА_УСТРОЙСТВА)+1) from ТИП_УСТРОЙСТВА where "
       "КОД_ТИПА_УСТРОЙСТВА>999",
       {},
       {{"1001"}}},
      {"NextUserIdPartitionTypeNoUserRows",
       "Select IIF(Isnull(Max(КОД_ТИПА_РАЗДЕЛА))=true,1000,Max(КОД_ТИПА_РАЗДЕЛА)+1) from ТИП_РАЗДЕЛА where "
       "КОД_ТИПА_РАЗДЕЛА>999",
       {},
       {{"1000"}}},
      {"DeviceTypeWithDevicesIsNotEditable",
       "Select Count(*) from УСТРОЙСТВО where КОД_ТИПА_УСТРОЙСТВА=1",
       {},
       {{"3"}}},
      {"DeviceTypeWithoutDevicesIsEditable",
       "Select Count(*) from УСТРОЙСТВО where КОД_ТИПА_УСТРОЙСТВА=1000",
       {},
       {{"0"}}},
      {"CompletionMarkMaximumOfState1001",
       "Select Max(КОД_ТИПА_ДЕЙСТВИЯ) from ТИП_ДЕЙСТВИЯ where КОД_ТИПА_СОСТОЯНИЯ=1001",
       {},
       {{"1002"}}},
      {"CompletionMarkMaximumOfStateWithoutActions",
       "Select Max(КОД_ТИПА_ДЕЙСТВИЯ) from ТИП_ДЕЙСТВИЯ where КОД_ТИПА_СОСТОЯНИЯ=1000",
       {},
       {{kNull}}},

      // Scenarios of reaction zone 45 (scenario type 3) on panel 12.
      {"DisplayUnitOfPanel12",
       "Select * from БЛОК where КОД_ТБ=9 and КОД_ПРИБОРА=12",
       {},
       {{"20", "12", "5", "9", "1", "", "3"}}},
      {"OfferedEventCountOfZone45",
       "Select Count(*) from СОБЫТИЯ_СИСТЕМЫ where КОД_СОБЫТИЯ In (3,4,24,33) and КОД_СОБЫТИЯ Not In(Select "
       "КОД_СОБЫТИЯ from СИТУАЦИЯ where КОД_РАЗДЕЛА=45)",
       {},
       {{"2"}}},
      {"ScenarioFunctionsForNewReactionOf80", ScenarioFunctions(12, 3, 80), {}, {{"340", "(Устр.003) Оповещение"}}},
      {"ScenarioFunctionsForEditedReaction",
       ScenarioFunctions(12, 3, 0),
       {},
       {{"300", "(Устр.002) Оповещение"}, {"340", "(Устр.003) Оповещение"}}},
      {"ScenarioOpenFunctionCountOf80", OpenFunctionCount(12, 3, 80), {}, {{"1"}}},
      {"ScenarioOpenFunctionCountOf81", OpenFunctionCount(12, 3, 81), {}, {{"2"}}},
      {"ScenarioReactionsOf80",
       ReactionsOf(80),
       {"Функция", "Команда", "ЗАДЕРЖКА", "КОД_РЕАКЦИИ"},
       {{"(Устр.002) Оповещение", "Отключить оповещение", "0", "91"},
        {"(Устр.002) Оповещение", "Включить оповещение", "75", "90"}}},

      // Numbering and maxima.
      {"NextSiteNumber",
       "SELECT IIF(IsNull(MAX(НОМЕР_ОБЪЕКТА))=True,1,MAX(НОМЕР_ОБЪЕКТА)+1) FROM ОБЪЕКТ",
       {},
       {{"31"}}},
      {"NextPartitionNumberOfPanel12",
       "SELECT IIF(IsNull(Max(НОМЕР_РАЗДЕЛА))=True,1, Max(НОМЕР_РАЗДЕЛА)+1) FROM РАЗДЕЛ WHERE КОД_ПРИБОРА=12",
       {},
       {{"13"}}},
      {"NextPartitionNumberOfPanelWithoutPartitions",
       "SELECT IIF(IsNull(Max(НОМЕР_РАЗДЕЛА))=True,1, Max(НОМЕР_РАЗДЕЛА)+1) FROM РАЗДЕЛ WHERE КОД_ПРИБОРА=14",
       {},
       {{"1"}}},
      {"MaxPartitionCode", "Select Iif(IsNull(Max(КОД_РАЗДЕЛА))=True,0,Max(КОД_РАЗДЕЛА)) from РАЗДЕЛ ", {}, {{"45"}}},

      // Event-log viewer over its scratch table.
      {"EventLogDays",
       "SELECT DISTINCT Format(DT,'dd\\.mm\\.yyyy')  FROM TMPJK",
       {},
       {{"31.01.2015"}, {"01.02.2015"}},
       false},
      {"EventLogOneDay",
       " SELECT * FROM TMPJK  WHERE  (DT BETWEEN #1/31/2015 0:0:0# AND #1/31/2015 23:59:59#)  ORDER BY DT",
       {"ID", "DT", "Ev", "Block", "Part", "Inp", "DKey", "Pers", "Obj", "Comment"},
       {{"1", "2015-01-31 10:00:00", "Тревога", "1", "2", "3", "", "", "Склад №2", ""},
        {"2", "2015-01-31 23:59:59", "Норма", "1", "2", "3", "", "", "Склад №2", ""}}},

      // Key search by the right fourteen characters of an identifier.
      {"KeysByRight14",
       "SELECT КОД_КЛЮЧА,ИДЕНТИФИКАТОР  FROM КЛЮЧИ WHERE   right(ИДЕНТИФИКАТОР,14)='00000012345601'",
       {},
       {{"60", "8B00000012345601"}, {"63", "FF00000012345601"}},
       false},

      // Jet expressions the texts lean on.
      {"ConcatTextAndNull", "SELECT 'a' & Null AS X FROM ОБЪЕКТ WHERE КОД_ОБЪЕКТА=5", {}, {{"a"}}},
      {"ConcatNullAndNull", "SELECT Null & Null AS X FROM ОБЪЕКТ WHERE КОД_ОБЪЕКТА=5", {}, {{kNull}}},
      {"ConcatColumnWithNullColumn",
       "SELECT ФАМИЛИЯ & ОТЧЕСТВО AS X FROM ПЕРСОНАЛ WHERE КОД_ПЕРСОНАЛА=2",
       {},
       {{"абрамова"}}},
      {"ConcatTwoNullColumns", "SELECT ОТЧЕСТВО & АДРЕС AS X FROM ПЕРСОНАЛ WHERE КОД_ПЕРСОНАЛА=2", {}, {{kNull}}},
      {"ConcatNumberAndText", "SELECT НОМЕР_ОБЪЕКТА & '' AS X FROM ОБЪЕКТ WHERE КОД_ОБЪЕКТА=5", {}, {{"7"}}},
      {"FormatNumberFourDigits", "SELECT Format(НОМЕР_ОБЪЕКТА,'0000') FROM ОБЪЕКТ WHERE КОД_ОБЪЕКТА=5", {}, {{"0007"}}},
      {"FormatDateDayMonthYear", "SELECT Format(E,'dd\\.mm\\.yyyy') FROM Journal WHERE A=8", {}, {{"31.01.2015"}}},
      {"SwitchWithoutTrueConditionIsNull",
       "SELECT Switch(КОД_ТЗ=1,'Охранная',КОД_ТЗ=2,'Пожарная',КОД_ТЗ=3,'ТД',КОД_ТЗ=4,'Отключена',КОД_ТЗ=5,"
       "'Температурный датчик') AS Тип FROM ЗОНА WHERE КОД_ЗОНЫ=54",
       {},
       {{kNull}}},
      {"IIfMaxOfEmptySetIsZero",
       "Select Iif(IsNull(Max(КОД_РАЗДЕЛА))=True,0,Max(КОД_РАЗДЕЛА)) from РАЗДЕЛ WHERE КОД_ПРИБОРА=14",
       {},
       {{"0"}}},
      {"CyrillicOrderByIsAlphabeticalIgnoringCase",
       "SELECT НАИМЕНОВАНИЕ FROM ГОРОД ORDER BY НАИМЕНОВАНИЕ",
       {},
       {{"архангельск"}, {"Ейск"}, {"Екатеринбург"}, {"ёлкино"}, {"Жуковский"}, {"Ярославль"}}},
      {"CyrillicEqualityIgnoresCaseUpper", "SELECT КОД_ПЕРСОНАЛА FROM ПЕРСОНАЛ WHERE ФАМИЛИЯ='петров'", {}, {{"1"}}},
      {"CyrillicEqualityIgnoresCaseLower", "SELECT КОД_ПЕРСОНАЛА FROM ПЕРСОНАЛ WHERE ФАМИЛИЯ='АБРАМОВА'", {}, {{"2"}}},
      {"CyrillicDistinctIgnoresCase",
       "SELECT Count(*) FROM (SELECT DISTINCT НАИМЕНОВАНИЕ FROM ПОДРАЗДЕЛЕНИЕ WHERE КОД_РОДИТЕЛЯ=0)",
       {},
       {{"1"}}},
      {"CyrillicGroupByIgnoresCase",
       "SELECT НАИМЕНОВАНИЕ, Count(*) FROM ПОДРАЗДЕЛЕНИЕ WHERE КОД_РОДИТЕЛЯ=0 GROUP BY НАИМЕНОВАНИЕ",
       {},
       {{kAny, "3"}}},
      {"CyrillicNamesIgnoreCase", "SELECT наименование FROM объект WHERE Код_Объекта=6", {}, {{"Склад №2"}}},
      {"CyrillicUCaseLCase",
       "SELECT UCase(ФАМИЛИЯ), LCase(ФАМИЛИЯ) FROM ПЕРСОНАЛ WHERE КОД_ПЕРСОНАЛА=3",
       {},
       {{"ЯКОВЛЕВ", "яковлев"}}},
      {"LikeStarIsCaseInsensitive", "SELECT КОД_ОБЪЕКТА FROM ОБЪЕКТ WHERE НАИМЕНОВАНИЕ Like 'с*'", {}, {{"6"}}},
      {"LikeDigitWildcard", "SELECT КОД_КЛЮЧА FROM КЛЮЧИ WHERE ИДЕНТИФИКАТОР Like '####'", {}, {{"62"}}},
      {"LikeCharacterSet",
       "SELECT КОД_КЛЮЧА FROM КЛЮЧИ WHERE ИДЕНТИФИКАТОР Like '[5-9]*'",
       {},
       {{"60"}, {"61"}},
       false},
      {"LikeOneCharacter", "SELECT КОД_ГОРОДА FROM ГОРОД WHERE НАИМЕНОВАНИЕ Like 'Е?ск'", {}, {{"6"}}},
      {"BitTrueReadsMinusOne", "SELECT КРУГЛОСУТОЧНАЯ FROM ЗОНА WHERE КОД_ЗОНЫ=50", {}, {{"-1"}}},
      {"BitFalseReadsZero", "SELECT КРУГЛОСУТОЧНАЯ FROM ЗОНА WHERE КОД_ЗОНЫ=51", {}, {{"0"}}},
      {"BitComparedWithTrue", "SELECT КОД_ЗОНЫ FROM ЗОНА WHERE КРУГЛОСУТОЧНАЯ=True", {}, {{"50"}, {"55"}}, false},
      {"BitComparedWithFalse",
       "SELECT КОД_ЗОНЫ FROM ЗОНА WHERE КРУГЛОСУТОЧНАЯ=False AND КОД_ПРИБОРА=12",
       {},
       {{"51"}, {"52"}, {"53"}, {"54"}},
       false},
      {"BitTrueInArithmetic", "SELECT КРУГЛОСУТОЧНАЯ + 1 FROM ЗОНА WHERE КОД_ЗОНЫ=50", {}, {{"0"}}},
      {"BetweenDateLiteralsTakesLastSecond",
       "SELECT A FROM Journal WHERE E BETWEEN #1/1/2015 0:0:0# AND #1/31/2015 23:59:59# ORDER BY A",
       {},
       {{"8"}, {"10"}}},
      {"DateLiteralEquality", "SELECT A FROM Journal WHERE E=#2/1/2015 0:0:0#", {}, {{"9"}}},
      {"DistinctRowOverOneTable",
       "SELECT DISTINCTROW КОД_ТП FROM ПРИБОР WHERE КОД_ОБЪЕКТА=5 ORDER BY КОД_ТП",
       {},
       {{"10"}, {"11"}}},
      {"TopOneOfOrderedRows", "SELECT TOP 1 НАИМЕНОВАНИЕ FROM ГОРОД ORDER BY ДЛИНА_ГТС, НАИМЕНОВАНИЕ", {}, {{"Ейск"}}},
      {"InStrFindsComponentInPath", "SELECT InStr(F,'C0215') FROM Journal WHERE A=3", {}, {{"5"}}},
      {"InStrWithStart", "SELECT InStr(6,F,'C') FROM Journal WHERE A=2", {}, {{"10"}}},
      {"NzOfNull", "SELECT Nz(J,'пусто') FROM Journal WHERE A=3", {}, {{"пусто"}}},
      {"LenMidOfCyrillic",
       "SELECT Len(НАИМЕНОВАНИЕ), Mid(НАИМЕНОВАНИЕ,3,4) FROM ГОРОД WHERE КОД_ГОРОДА=1",
       {},
       {{"12", "атер"}}},
      {"ValOfDigits", "SELECT Val(ИДЕНТИФИКАТОР) + 1 FROM КЛЮЧИ WHERE КОД_КЛЮЧА=62", {}, {{"1235"}}},
  };
}

class SiteQueryTest : public ::testing::TestWithParam<QueryCase> {
 protected:
  // One shared connection to a copy of the site database; these cases only
  // read.
  static Database& Db() {
    static TempFolder folder;
    static Database db = OpenSiteCopy(folder, "queries.qdx");
    return db;
  }
};

TEST_P(SiteQueryTest, ReturnsTheProgramsRows) {
  ASSERT_TRUE(Site().error.empty()) << Site().error;
  const QueryCase& c = GetParam();
  SCOPED_TRACE(c.sql);
  Result r;
  try {
    r = Read(Db(), c.sql);
  } catch (const DbError& e) {
    FAIL() << "DbError " << e.Number() << ": " << e.Description();
  }
  if (!c.columns.empty()) {
    ASSERT_EQ(r.columns.size(), c.columns.size());
    for (std::size_t i = 0; i < c.columns.size(); ++i)
      if (!c.columns[i].empty()) {
        EXPECT_EQ(r.columns[i], c.columns[i]) << "column " << i;
      }
  }
  EXPECT_TRUE(SameRows(c.rows, r.rows, c.ordered));
}

INSTANTIATE_TEST_SUITE_P(Corpus, SiteQueryTest, ::testing::ValuesIn(SiteQueryCases()),
                         [](const ::testing::TestParamInfo<QueryCase>& info) { return info.param.name; });

// ----------------------------------------- action cases (each on a copy)

struct Step {
  Step(std::string text, std::vector<Value> values = {}) : sql(std::move(text)), params(std::move(values)) {}
  std::string sql;
  std::vector<Value> params;
};
struct Check {
  std::string sql;
  Rows rows;
};
struct ActionCase {
  std::string name;
  std::vector<Step> steps;  // run in order through Execute
  long affected;            // rows the last step changed; -1: not checked
  std::vector<Check> checks;
};

void PrintTo(const ActionCase& c, std::ostream* os) { *os << c.name; }

std::vector<ActionCase> SiteActionCases() {
  return {
      {"KeySearchStoresFullIdentifierByRight14",
       {{"UPDATE КЛЮЧИ SET КЛЮЧИ.ИДЕНТИФИКАТОР=" + QuoteText("8B00000012345601") +
         " WHERE right(ИДЕНТИФИКАТОР,14)=" + QuoteText("00000012345601")}},
       2,
       {{"SELECT КОД_КЛЮЧА, ИДЕНТИФИКАТОР FROM КЛЮЧИ ORDER BY КОД_КЛЮЧА",
         {{"60", "8B00000012345601"}, {"61", "5C00000A1B2C3D01"}, {"62", "1234"}, {"63", "8B00000012345601"}}}}},
      {"CompletionMarkMovesToLastActionOfState1001",
       {{"Update ТИП_ДЕЙСТВИЯ set ЗАВЕРШЕНИЕ=False where КОД_ТИПА_СОСТОЯНИЯ=1001 and КОД_ТИПА_ДЕЙСТВИЯ<>1002"},
        {"Update ТИП_ДЕЙСТВИЯ set ЗАВЕРШЕНИЕ=True where КОД_ТИПА_ДЕЙСТВИЯ=1002"}},
       1,
       {{"SELECT КОД_ТИПА_ДЕЙСТВИЯ, ЗАВЕРШЕНИЕ FROM ТИП_ДЕЙСТВИЯ WHERE КОД_ТИПА_СОСТОЯНИЯ=1001 ORDER BY "
         "КОД_ТИПА_ДЕЙСТВИЯ",
         {{"1000", "0"}, {"1001", "0"}, {"1002", "-1"}}},
        {"SELECT КОД_ТИПА_ДЕЙСТВИЯ FROM ТИП_ДЕЙСТВИЯ WHERE ЗАВЕРШЕНИЕ=True ORDER BY КОД_ТИПА_ДЕЙСТВИЯ",
         {{"2"}, {"6"}, {"1002"}}}}},
      {"DeviceTypeDeletionCascade1000",
       {{"Delete * from ТИП_ЗАВИСИМОСТИ where КОД_ТИПА_УСТРОЙСТВА=1000"},
        {"Delete * from ТИП_ДЕЙСТВИЯ where КОД_ТИПА_УСТРОЙСТВА=1000"},
        {"Delete * from ТИП_СОСТОЯНИЯ where КОД_ТИПА_УСТРОЙСТВА=1000"},
        {"Delete * from ТИП_ФУНКЦИИ where КОД_ТИПА_УСТРОЙСТВА=1000"},
        {"Delete * from ПРИМЕНЯЕМОСТЬ where КОД_ТИПА_УСТРОЙСТВА=1000"},
        {"Delete * from ТИП_УСТРОЙСТВА where КОД_ТИПА_УСТРОЙСТВА=1000"}},
       1,
       {{"SELECT Count(*) FROM ТИП_ДЕЙСТВИЯ", {{"4"}}},
        {"SELECT Count(*) FROM ТИП_СОСТОЯНИЯ", {{"5"}}},
        {"SELECT Count(*) FROM ТИП_ФУНКЦИИ", {{"3"}}},
        {"SELECT Count(*) FROM ТИП_ЗАВИСИМОСТИ", {{"0"}}},
        {"SELECT КОД_ТИПА_УСТРОЙСТВА FROM ПРИМЕНЯЕМОСТЬ ORDER BY КОД_ТИПА_УСТРОЙСТВА", {{"1"}, {"3"}}},
        {"SELECT КОД_ТИПА_УСТРОЙСТВА FROM ТИП_УСТРОЙСТВА ORDER BY КОД_ТИПА_УСТРОЙСТВА", {{"1"}, {"3"}}}}},
      {"StateDeletionResetsDefaultState",
       {{"Delete * from ТИП_ЗАВИСИМОСТИ where КОД_ТИПА_СОСТОЯНИЯ=1000"},
        {"Delete * from ТИП_ДЕЙСТВИЯ where КОД_ТИПА_СОСТОЯНИЯ=1000"},
        {"Delete * from ТИП_СОСТОЯНИЯ where КОД_ТИПА_СОСТОЯНИЯ=1000"},
        {"Update ТИП_ФУНКЦИИ set НОРМАЛЬНОЕ_СОСТОЯНИЕ=0 where НОРМАЛЬНОЕ_СОСТОЯНИЕ=1000"}},
       1,
       {{"SELECT НОРМАЛЬНОЕ_СОСТОЯНИЕ FROM ТИП_ФУНКЦИИ WHERE КОД_ТИПА_ФУНКЦИИ=1000", {{"0"}}},
        {"SELECT КОД_ТИПА_СОСТОЯНИЯ FROM ТИП_СОСТОЯНИЯ WHERE КОД_ТИПА_ФУНКЦИИ=1000", {{"1001"}}}}},
      {"NewUserRowTakesNextUserId",
       {{"Insert into ТИП_УСТРОЙСТВА (КОД_ТИПА_УСТРОЙСТВА,ТАЙМАУТ,НАИМЕНОВАНИЕ, ЛИМИТ) values (1001,0,'Насос',1)"}},
       1,
       {{"Select IIF(Isnull(Max(КОД_ТИПА_УСТРОЙСТВА))=true,1000,Max(КОД_ТИПА_УСТРОЙСТВА)+1) from ТИП_УСТРОЙСТВА "
         "where КОД_ТИПА_УСТРОЙСТВА>999",
         {{"1002"}}}}},
      {"SectionScratchTableEmptiedByDeleteStar",
       {{"INSERT INTO TmpR (Ключ, ПРИБОР, Раздел, Владелец) VALUES ('0001 Proximity', '0001 Велорит-8', '1, 3', "
         "'ПЕТРОВ И. С.')"},
        {"INSERT INTO TmpR (Ключ) VALUES ('0002 Proximity')"},
        {"Delete * From TmpR"}},
       2,
       {{"SELECT Count(*) FROM TmpR", {{"0"}}}}},
      {"DeleteStarWithCondition",
       {{"DELETE * FROM РАЗДЕЛ WHERE НОМЕР_РАЗДЕЛА = 1 And КОД_ТИПА_РАЗДЕЛА = 3"}},
       1,
       {{"SELECT Count(*) FROM РАЗДЕЛ", {{"5"}}}}},
      {"MaxCodeOfEmptiedTable",
       {{"DELETE * FROM РАЗДЕЛ"}},
       6,
       {{"Select Iif(IsNull(Max(КОД_РАЗДЕЛА))=True,0,Max(КОД_РАЗДЕЛА)) from РАЗДЕЛ ", {{"0"}}},
        {"SELECT IIF(IsNull(Max(НОМЕР_РАЗДЕЛА))=True,1, Max(НОМЕР_РАЗДЕЛА)+1) FROM РАЗДЕЛ WHERE КОД_ПРИБОРА=12",
         {{"1"}}}}},
      {"NextSiteNumberOfEmptiedTable",
       {{"DELETE * FROM ОБЪЕКТ"}},
       3,
       {{"SELECT IIF(IsNull(MAX(НОМЕР_ОБЪЕКТА))=True,1,MAX(НОМЕР_ОБЪЕКТА)+1) FROM ОБЪЕКТ", {{"1"}}}}},
      {"BitSetTrueStoredAsMinusOne",
       {{"UPDATE ЗОНА SET КРУГЛОСУТОЧНАЯ=True WHERE КОД_ЗОНЫ=51"}},
       1,
       {{"SELECT КРУГЛОСУТОЧНАЯ FROM ЗОНА WHERE КОД_ЗОНЫ=51", {{"-1"}}},
        {"SELECT Count(*) FROM ЗОНА WHERE КРУГЛОСУТОЧНАЯ=True", {{"3"}}},
        {"SELECT Count(*) FROM ЗОНА WHERE КРУГЛОСУТОЧНАЯ=-1", {{"3"}}}}},
      {"BitBoundTrueStoredAsMinusOne",
       {{"UPDATE ЗОНА SET КРУГЛОСУТОЧНАЯ=? WHERE КОД_ЗОНЫ=?", {Value(true), Value(52)}}},
       1,
       {{"SELECT КРУГЛОСУТОЧНАЯ FROM ЗОНА WHERE КОД_ЗОНЫ=52", {{"-1"}}},
        {"SELECT КОД_ЗОНЫ FROM ЗОНА WHERE КРУГЛОСУТОЧНАЯ=True ORDER BY КОД_ЗОНЫ", {{"50"}, {"52"}, {"55"}}}}},
      {"CounterTakesExplicitCodeAndContinuesAfterIt",
       {{"INSERT INTO ОБЪЕКТ (КОД_ОБЪЕКТА, НОМЕР_ОБЪЕКТА, НАИМЕНОВАНИЕ) VALUES (1000, 40, 'Новый')"},
        {"INSERT INTO ОБЪЕКТ (НОМЕР_ОБЪЕКТА, НАИМЕНОВАНИЕ) VALUES (41, 'Следующий')"}},
       1,
       {{"SELECT КОД_ОБЪЕКТА, НАИМЕНОВАНИЕ FROM ОБЪЕКТ WHERE НОМЕР_ОБЪЕКТА>=40 ORDER BY НОМЕР_ОБЪЕКТА",
         {{"1000", "Новый"}, {"1001", "Следующий"}}}}},
      {"JournalRowWithBoundDate",
       {{"INSERT INTO Journal (B, C, D, E, F, G, H, I, J) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
         {Value(3), Value(12), Value(2), Value::Date(ToOleDate({2015, 1, 31, 23, 59, 59})), Value("C015C0212"),
          Value("Прибор 0001"), Value(), Value("Отделение банка"), Value("")}}},
       1,
       {{"SELECT A, E FROM Journal WHERE E BETWEEN #1/1/2015 0:0:0# AND #1/31/2015 23:59:59# ORDER BY A",
         {{"8", "2015-01-31 23:59:59"}, {"10", "2015-01-01 00:00:00"}, {"11", "2015-01-31 23:59:59"}}}}},
      {"EventLogScratchTableRecreated",
       {{"DROP TABLE TMPJK"},
        {"CREATE TABLE TMPJK (ID COUNTER, DT DATETIME, Ev TEXT, Block TEXT, Part TEXT, Inp TEXT, DKey TEXT, Pers "
         "TEXT, Obj TEXT, Comment TEXT)"},
        {"INSERT INTO TMPJK(DT,Ev,Block,Part,Inp,DKey,Pers,Obj,Comment) VALUES(#3/5/2011 9:7:5#,'Снятие','1','1',"
         "'','0012','ПЕТРОВ','Отделение банка','')"}},
       1,
       {{"SELECT ID, DT, Ev, Pers FROM TMPJK", {{"1", "2011-03-05 09:07:05", "Снятие", "ПЕТРОВ"}}}}},
      {"OrphanDevicesRemovedBySync",
       {{"Delete * from УСТРОЙСТВО where КОД_БЛОКА not in(Select КОД_БЛОКА from БЛОК)"},
        {"Update УСТРОЙСТВО set Ignor = 0 where IsNull(Ignor) = true"}},
       0,
       {{"SELECT КОД_УСТРОЙСТВА, Ignor FROM УСТРОЙСТВО ORDER BY КОД_УСТРОЙСТВА",
         {{"30", "0"}, {"31", "0"}, {"32", "0"}, {"34", "1"}}}}},
      {"DeviceIgnorFilledWhereNull",
       {{"Update УСТРОЙСТВО set Ignor = 0 where IsNull(Ignor) = true"}},
       1,
       {{"SELECT КОД_УСТРОЙСТВА, Ignor FROM УСТРОЙСТВО ORDER BY КОД_УСТРОЙСТВА",
         {{"30", "0"}, {"31", "0"}, {"32", "0"}, {"33", "0"}, {"34", "1"}}}}},
  };
}

class SiteActionTest : public ::testing::TestWithParam<ActionCase> {};

TEST_P(SiteActionTest, ChangesWhatTheProgramExpects) {
  ASSERT_TRUE(Site().error.empty()) << Site().error;
  const ActionCase& c = GetParam();
  TempFolder folder;
  Database db = OpenSiteCopy(folder);
  for (const Step& step : c.steps) {
    SCOPED_TRACE(step.sql);
    try {
      db.Execute(step.sql, step.params);
    } catch (const DbError& e) {
      FAIL() << "DbError " << e.Number() << ": " << e.Description();
    }
  }
  if (c.affected >= 0) {
    EXPECT_EQ(db.RecordsAffected(), c.affected);
  }
  for (const Check& check : c.checks) {
    SCOPED_TRACE(check.sql);
    try {
      EXPECT_TRUE(SameRows(check.rows, Read(db, check.sql).rows, true));
    } catch (const DbError& e) {
      ADD_FAILURE() << "DbError " << e.Number() << ": " << e.Description();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, SiteActionTest, ::testing::ValuesIn(SiteActionCases()),
                         [](const ::testing::TestParamInfo<ActionCase>& info) { return info.param.name; });

// ------------------------------------------------- key section through TmpR

// The panel card's key section: the key query's rows are copied into the
// scratch table with the numbers of all partitions of each key joined by
// ", ", printed from there, and the table is emptied again.
TEST(CardSectionPrint, KeySectionFillsAndEmptiesTheScratchTable) {
  ASSERT_TRUE(Site().error.empty()) << Site().error;
  TempFolder folder;
  Database db = OpenSiteCopy(folder);
  try {
    Recordset keys = db.OpenRecordset(KeysOfPanel(12));
    db.Execute("Delete * From TmpR");
    Recordset tmp = db.OpenRecordset("TmpR");
    for (; !keys.Eof(); keys.MoveNext()) {
      tmp.AddNew();
      tmp.Set("Ключ", keys["Ключ"]);
      tmp.Set("ПРИБОР", keys["ПРИБОР"]);  // the query's column is "Прибор"
      tmp.Set("Владелец", keys["Владелец"]);
      Recordset partitions = db.OpenRecordset(PartitionsOfKey(keys["КОД_КЛЮЧА"].ToInt64()));
      for (; !partitions.Eof(); partitions.MoveNext()) {
        const std::string held = tmp["Раздел"].ToText();
        tmp.Set("Раздел", Value(held + (held.empty() ? "" : ", ") + partitions["НОМЕР_РАЗДЕЛА"].ToText()));
      }
      tmp.Update();
    }
    EXPECT_TRUE(SameRows({{"0001 Proximity", "1, 3, 12", "ПЕТРОВ И. С."},
                          {"0002 Proximity", kNull, " . ."},
                          {"0003 Пароль", "1", "абрамова А. ."}},
                         Read(db, "SELECT Ключ,Раздел,Владелец FROM TmpR ").rows, true));
    EXPECT_EQ(Scalar(db, "SELECT ПРИБОР FROM TmpR WHERE Ключ='0003 Пароль'"), "0001 Велорит-8");
    db.Execute("Delete * From TmpR");
    EXPECT_EQ(db.RecordsAffected(), 3);
    EXPECT_EQ(Scalar(db, "SELECT Count(*) FROM TmpR"), "0");
  } catch (const DbError& e) {
    FAIL() << "DbError " << e.Number() << ": " << e.Description();
  }
}

// ------------------------------------------------------------ upgrade chain

// The parameter image of a panel of the version-201 file: 29 bytes, or a
// short image of 10 bytes for panel 4.
Bytes PanelImage201(int panel) {
  Bytes b(panel == 4 ? 10 : 29);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(panel * 40 + static_cast<int>(i) + 1);
  return b;
}

// A data file at schema version 201, shaped like the tables that the
// upgrade statements alter: panels of types 11, 10 (modes 3 and 2) and 17
// with 29-byte parameter images (the last one a short image), display
// blocks, outputs, a group partition (number 0, type 2) with two access
// points under it, and keys in a partition, in the group, in a partition
// that no longer exists and in a plain access point.
void BuildVersion201(Database& db) {
  ExecAll(
      db,
      {
          "CREATE TABLE PCNDB (dbver Long, Convert Bit)",
          "CREATE TABLE ТИП_ПРИБОРА (КОД_ТП Long, НАИМЕНОВАНИЕ Text(50), КОЛИЧЕСТВО_КЛЮЧЕЙ Long, ArrayID Long, "
          "Constraint КОД_ТП Primary key (КОД_ТП))",
          "CREATE TABLE ПРИБОР (КОД_ПРИБОРА Counter, КОД_ОБЪЕКТА Long, НОМЕР_ПРИБОРА Long, КОД_ТП Long, РЕЖИМ Long, "
          "ХАРАКТЕРИСТИКА Text(50), ДАННЫЕ LongBinary, Constraint КОД_ПРИБОРА Primary key (КОД_ПРИБОРА))",
          "CREATE TABLE ТИП_БЛОКА (КОД_ТБ Long, КОД_ТП Long, НАИМЕНОВАНИЕ Text(50), ЕМКОСТЬ_ЗОН Long, "
          "ЕМКОСТЬ_РАЗДЕЛОВ Long, ОБЯЗАТЕЛЬНЫЙ Bit, Constraint КОД_ТБ Primary key (КОД_ТБ))",
          "CREATE TABLE ТИП_ВЫХОДА (КОД_ТИПА_ВЫХОДА Long, НАИМЕНОВАНИЕ Text(50), "
          "Constraint КОД_ТИПА_ВЫХОДА Primary key (КОД_ТИПА_ВЫХОДА))",
          "CREATE TABLE [Б-В] (КОД_ТБ Long, КОД_ТИПА_ВЫХОДА Long, КОЛИЧЕСТВО Long, "
          "Constraint [Б-В] Primary key (КОД_ТБ, КОД_ТИПА_ВЫХОДА))",
          "CREATE TABLE БЛОК (КОД_БЛОКА Counter, КОД_ПРИБОРА Long, КОД_ТБ Long, НОМЕР_БЛОКА Long, "
          "Constraint КОД_БЛОКА Primary key (КОД_БЛОКА))",
          "CREATE TABLE ВЫХОД (КОД_ВЫХОДА Counter, КОД_ПРИБОРА Long, КОД_БЛОКА Long, КОД_ТИПА_ВЫХОДА Long, "
          "НОМЕР_ВЫХОДА Long, Constraint КОД_ВЫХОДА Primary key (КОД_ВЫХОДА))",
          "CREATE TABLE РАЗДЕЛ (КОД_РАЗДЕЛА Counter, КОД_ПРИБОРА Long, НОМЕР_РАЗДЕЛА Long, КОД_ТИПА_РАЗДЕЛА Long, "
          "НАИМЕНОВАНИЕ Text(50), РОДИТЕЛЬ Long, Constraint КОД_РАЗДЕЛА Primary key (КОД_РАЗДЕЛА))",
          "CREATE TABLE КЛЮЧИ (КОД_КЛЮЧА Counter, КОД_ПРИБОРА Long, КОД_РАЗДЕЛА Long, НОМЕР_КЛЮЧА Long, "
          "ИДЕНТИФИКАТОР Text(16), Constraint КОД_КЛЮЧА Primary key (КОД_КЛЮЧА))",
          "CREATE INDEX КОД_РАЗДЕЛА ON КЛЮЧИ (КОД_РАЗДЕЛА)",
          "CREATE TABLE СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ Long, ClassID Long, НАИМЕНОВАНИЕ Text(50), ТРЕВОГА Bit, "
          "ВЕЛОРИТ Long, МЕРКАН Long, ОЛЬМИН Long, ПЕЛЬТАН Long, Constraint КОД_СОБЫТИЯ Primary key (КОД_СОБЫТИЯ))",
          "CREATE TABLE ТИП_РАЗДЕЛА (КОД_ТИПА_РАЗДЕЛА Counter, НАИМЕНОВАНИЕ Text(50), "
          "Constraint КОД_ТИПА_РАЗДЕЛА Primary key (КОД_ТИПА_РАЗДЕЛА))",
          "INSERT INTO PCNDB (dbver, Convert) VALUES (201, False)",
          "INSERT INTO ТИП_ПРИБОРА (КОД_ТП, НАИМЕНОВАНИЕ, КОЛИЧЕСТВО_КЛЮЧЕЙ, ArrayID) VALUES (10, 'Меркан-16', 64, 1)",
          "INSERT INTO ТИП_ПРИБОРА (КОД_ТП, НАИМЕНОВАНИЕ, КОЛИЧЕСТВО_КЛЮЧЕЙ, ArrayID) VALUES (11, 'Велорит-8', 250, 2)",
          "INSERT INTO ТИП_ПРИБОРА (КОД_ТП, НАИМЕНОВАНИЕ, КОЛИЧЕСТВО_КЛЮЧЕЙ, ArrayID) VALUES (17, 'Ольмин-100', 1000, "
          "3)",
          "INSERT INTO ТИП_БЛОКА (КОД_ТБ, КОД_ТП, НАИМЕНОВАНИЕ, ЕМКОСТЬ_ЗОН, ЕМКОСТЬ_РАЗДЕЛОВ, ОБЯЗАТЕЛЬНЫЙ) "
          "VALUES (9, 11, 'БИУ', 0, 0, False)",
          "INSERT INTO ТИП_БЛОКА (КОД_ТБ, КОД_ТП, НАИМЕНОВАНИЕ, ЕМКОСТЬ_ЗОН, ЕМКОСТЬ_РАЗДЕЛОВ, ОБЯЗАТЕЛЬНЫЙ) "
          "VALUES (12, 11, 'РБ', 0, 0, False)",
          "INSERT INTO ТИП_ВЫХОДА (КОД_ТИПА_ВЫХОДА, НАИМЕНОВАНИЕ) VALUES (1, 'Выход')",
          "INSERT INTO [Б-В] (КОД_ТБ, КОД_ТИПА_ВЫХОДА, КОЛИЧЕСТВО) VALUES (12, 1, 8)",
          "INSERT INTO БЛОК (КОД_БЛОКА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА) VALUES (1, 1, 9, 1)",
          "INSERT INTO БЛОК (КОД_БЛОКА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА) VALUES (2, 2, 9, 1)",
          "INSERT INTO БЛОК (КОД_БЛОКА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА) VALUES (3, 3, 9, 1)",
          "INSERT INTO БЛОК (КОД_БЛОКА, КОД_ПРИБОРА, КОД_ТБ, НОМЕР_БЛОКА) VALUES (4, 2, 12, 2)",
          "INSERT INTO ВЫХОД (КОД_ВЫХОДА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА) VALUES (1, 2, 4, 1, "
          "1)",
          "INSERT INTO ВЫХОД (КОД_ВЫХОДА, КОД_ПРИБОРА, КОД_БЛОКА, КОД_ТИПА_ВЫХОДА, НОМЕР_ВЫХОДА) VALUES (2, 2, 4, 1, "
          "2)",
          "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ПРИБОРА, НОМЕР_РАЗДЕЛА, КОД_ТИПА_РАЗДЕЛА, НАИМЕНОВАНИЕ, РОДИТЕЛЬ) "
          "VALUES (1, 1, 1, 1, 'Зал', 0)",
          "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ПРИБОРА, НОМЕР_РАЗДЕЛА, КОД_ТИПА_РАЗДЕЛА, НАИМЕНОВАНИЕ, РОДИТЕЛЬ) "
          "VALUES (2, 1, 0, 2, 'Группа', 0)",
          "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ПРИБОРА, НОМЕР_РАЗДЕЛА, КОД_ТИПА_РАЗДЕЛА, НАИМЕНОВАНИЕ, РОДИТЕЛЬ) "
          "VALUES (3, 1, 1, 2, 'Дверь 1', 2)",
          "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ПРИБОРА, НОМЕР_РАЗДЕЛА, КОД_ТИПА_РАЗДЕЛА, НАИМЕНОВАНИЕ, РОДИТЕЛЬ) "
          "VALUES (4, 1, 2, 2, 'Дверь 2', 2)",
          "INSERT INTO РАЗДЕЛ (КОД_РАЗДЕЛА, КОД_ПРИБОРА, НОМЕР_РАЗДЕЛА, КОД_ТИПА_РАЗДЕЛА, НАИМЕНОВАНИЕ, РОДИТЕЛЬ) "
          "VALUES (5, 1, 3, 2, 'Дверь 3', 0)",
          "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ПРИБОРА, КОД_РАЗДЕЛА, НОМЕР_КЛЮЧА, ИДЕНТИФИКАТОР) "
          "VALUES (1, 1, 1, 1, '0100000000000001')",
          "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ПРИБОРА, КОД_РАЗДЕЛА, НОМЕР_КЛЮЧА, ИДЕНТИФИКАТОР) "
          "VALUES (2, 1, 2, 2, '0200000000000002')",
          "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ПРИБОРА, КОД_РАЗДЕЛА, НОМЕР_КЛЮЧА, ИДЕНТИФИКАТОР) "
          "VALUES (3, 1, 99, 3, '0300000000000003')",
          "INSERT INTO КЛЮЧИ (КОД_КЛЮЧА, КОД_ПРИБОРА, КОД_РАЗДЕЛА, НОМЕР_КЛЮЧА, ИДЕНТИФИКАТОР) "
          "VALUES (4, 1, 5, 4, '1234')",
          "INSERT INTO СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ, ClassID, НАИМЕНОВАНИЕ, ТРЕВОГА, ВЕЛОРИТ, МЕРКАН, ОЛЬМИН, ПЕЛЬТАН) "
          "VALUES (3, 4, 'Тревога', True, 1, 1, 1, 1)",
          "INSERT INTO СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ, ClassID, НАИМЕНОВАНИЕ, ТРЕВОГА, ВЕЛОРИТ, МЕРКАН, ОЛЬМИН, ПЕЛЬТАН) "
          "VALUES (33, 4, 'Пожар', True, 4, 4, 4, 4)",
          "INSERT INTO ТИП_РАЗДЕЛА (КОД_ТИПА_РАЗДЕЛА, НАИМЕНОВАНИЕ) VALUES (1, 'Охранный')",
          "INSERT INTO ТИП_РАЗДЕЛА (КОД_ТИПА_РАЗДЕЛА, НАИМЕНОВАНИЕ) VALUES (2, 'Пункт прохода')",
          "INSERT INTO ТИП_РАЗДЕЛА (КОД_ТИПА_РАЗДЕЛА, НАИМЕНОВАНИЕ) VALUES (1000, 'Зона вентиляции')",
      });
  struct Panel {
    int code, type, mode;
    const char* characteristic;
  };
  const Panel kPanels[] = {{1, 11, 1, "'Касса'"}, {2, 10, 3, "'Склад'"}, {3, 10, 2, "'Цех'"}, {4, 17, 2, "Null"}};
  for (const Panel& p : kPanels) {
    const std::string sql =
        "INSERT INTO ПРИБОР (КОД_ПРИБОРА, КОД_ОБЪЕКТА, НОМЕР_ПРИБОРА, КОД_ТП, РЕЖИМ, "
        "ХАРАКТЕРИСТИКА, ДАННЫЕ) VALUES (" +
        Num(p.code) + ", 1, " + Num(p.code) + ", " + Num(p.type) + ", " + Num(p.mode) + ", " + p.characteristic +
        ", ?)";
    try {
      db.Execute(sql, {Value(PanelImage201(p.code))});
    } catch (const DbError& e) {
      throw std::runtime_error("fixture statement failed with " + Num(e.Number()) + ": " + sql);
    }
  }
}

// The upgrade chain's statements, and the steps that are procedures.
enum class Procedure { None, MovePartitionsToLinks, Reopen, WidenPanelData, SyncReferenceSchema };
struct UpgradeStatement {
  int id;
  const char* sql;
  Procedure procedure;
};
const UpgradeStatement kUpgrade[] = {
    {1, "ALTER TABLE ПРИБОР ADD COLUMN ЗАДЕРЖКА_ОПОВЕЩЕНИЯ LONG", Procedure::None},
    {2, "UPDATE ТИП_БЛОКА SET НАИМЕНОВАНИЕ='БР' WHERE КОД_ТБ=12;", Procedure::None},
    {3, "INSERT INTO ТИП_ВЫХОДА (КОД_ТИПА_ВЫХОДА,НАИМЕНОВАНИЕ) VALUES(9,'Реле')", Procedure::None},
    {4, "CREATE TABLE [Р-К] (КОД_РАЗДЕЛА LONG, КОД_КЛЮЧА LONG)", Procedure::None},
    {5, "ALTER TABLE БЛОК ADD COLUMN ХАРАКТЕРИСТИКА TEXT(255)", Procedure::None},
    {6, "ALTER TABLE ВЫХОД ADD COLUMN КОД_РАЗДЕЛА LONG", Procedure::None},
    {7, "UPDATE ВЫХОД SET КОД_РАЗДЕЛА=0", Procedure::None},
    {8, nullptr, Procedure::MovePartitionsToLinks},
    {9, "UPDATE КЛЮЧИ SET КОД_РАЗДЕЛА=0", Procedure::None},
    {10, "UPDATE РАЗДЕЛ SET РОДИТЕЛЬ=0", Procedure::None},
    {11, "DELETE * FROM РАЗДЕЛ WHERE НОМЕР_РАЗДЕЛА = 0 And КОД_ТИПА_РАЗДЕЛА = 2", Procedure::None},
    {12, nullptr, Procedure::Reopen},
    {13, "ALTER TABLE РАЗДЕЛ DROP COLUMN РОДИТЕЛЬ", Procedure::None},
    {14, "DROP INDEX КОД_РАЗДЕЛА ON КЛЮЧИ", Procedure::None},
    {15, "ALTER TABLE КЛЮЧИ DROP COLUMN КОД_РАЗДЕЛА", Procedure::None},
    {16,
     "CREATE TABLE ПОРОГ (IDThreshold COUNTER, IDZone LONG, Num LONG, Val LONG, RelayUp LONG, EventUp LONG, "
     "RelayDown LONG, EventDown LONG)",
     Procedure::None},
    {17, "ALTER TABLE ПРИБОР ADD COLUMN ВЕРСИЯ LONG", Procedure::None},
    {18, "ALTER TABLE ВЫХОД ADD COLUMN ХАРАКТЕРИСТИКА_ЛК TEXT(25)", Procedure::None},
    {19, "ALTER TABLE ВЫХОД ADD COLUMN КОД_УСТРОЙСТВА LONG", Procedure::None},
    {20, "ALTER TABLE ВЫХОД ADD COLUMN ЛОКАЛЬНЫЙ_НОМЕР LONG", Procedure::None},
    {21, "UPDATE ПРИБОР SET ВЕРСИЯ=0", Procedure::None},
    {22, "UPDATE ПРИБОР SET ВЕРСИЯ=1 where КОД_ТП=11", Procedure::None},
    {23, "UPDATE ПРИБОР SET ВЕРСИЯ=3, РЕЖИМ=0 where КОД_ТП=10 and РЕЖИМ=3", Procedure::None},
    {24, "UPDATE ПРИБОР SET ВЕРСИЯ=2, РЕЖИМ=0 where КОД_ТП=10 and РЕЖИМ<>3", Procedure::None},
    {25, "ALTER TABLE БЛОК ADD COLUMN ВЕРСИЯ LONG", Procedure::None},
    {26, "UPDATE БЛОК SET ВЕРСИЯ=0", Procedure::None},
    {27,
     "UPDATE БЛОК SET ВЕРСИЯ=0 WHERE КОД_ТБ=9 and КОД_ПРИБОРА in(Select КОД_ПРИБОРА from ПРИБОР where "
     "ВЕРСИЯ=2)",
     Procedure::None},
    {28,
     "UPDATE БЛОК SET ВЕРСИЯ=1 WHERE КОД_ТБ=9 and КОД_ПРИБОРА in(Select КОД_ПРИБОРА from ПРИБОР where "
     "ВЕРСИЯ=3)",
     Procedure::None},
    {29, "UPDATE ПРИБОР SET ЗАДЕРЖКА_ОПОВЕЩЕНИЯ=0", Procedure::None},
    {30, nullptr, Procedure::WidenPanelData},
    {31, nullptr, Procedure::SyncReferenceSchema},
    {32,
     "Insert Into СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ,ClassID,НАИМЕНОВАНИЕ,ТРЕВОГА,ВЕЛОРИТ,МЕРКАН,ОЛЬМИН,ПЕЛЬТАН) "
     "values(70,5,'Включение реле',False,0,72,48,0)",
     Procedure::None},
    {33,
     "Insert Into СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ,ClassID,НАИМЕНОВАНИЕ,ТРЕВОГА,ВЕЛОРИТ,МЕРКАН,ОЛЬМИН,ПЕЛЬТАН) "
     "values(71,5,'Выключение реле',False,0,73,49,0)",
     Procedure::None},
    {34,
     "Insert Into СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ,ClassID,НАИМЕНОВАНИЕ,ТРЕВОГА,ВЕЛОРИТ,МЕРКАН,ОЛЬМИН,ПЕЛЬТАН) "
     "values(72,5,'Критическое значение параметра',True,0,0,23,0)",
     Procedure::None},
    {35,
     "Insert Into СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ,ClassID,НАИМЕНОВАНИЕ,ТРЕВОГА,ВЕЛОРИТ,МЕРКАН,ОЛЬМИН,ПЕЛЬТАН) "
     "values(73,5,'Параметр норма',False,0,0,23,0)",
     Procedure::None},
    {36,
     "Insert Into СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ,ClassID,НАИМЕНОВАНИЕ,ТРЕВОГА,ВЕЛОРИТ,МЕРКАН,ОЛЬМИН,ПЕЛЬТАН) "
     "values(48,2,'Неизвестный ключ',False,0,0,76,0)",
     Procedure::None},
    {37, "UPDATE PcnDB SET dbVer = 210", Procedure::None},
    {38, "ALTER TABLE РАЗДЕЛ ADD COLUMN CardCollector BYTE ", Procedure::None},
    {39, "UPDATE РАЗДЕЛ SET CardCollector=0", Procedure::None},
    {40, "ALTER TABLE КЛЮЧИ ADD COLUMN AllowedDirection BYTE, RunCollector BYTE ", Procedure::None},
    {41, "UPDATE КЛЮЧИ SET AllowedDirection=0, RunCollector=0", Procedure::None},
};

// The statements each starting version runs, before the common tail.
std::vector<int> UpgradeSequence(int version) {
  std::vector<int> all(37);
  for (int i = 0; i < 37; ++i) all[static_cast<std::size_t>(i)] = i + 1;
  switch (version) {
    case 201:
    case 202: return all;
    case 203: return {16, 17, 1, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 30, 32, 33, 34, 35, 36, 29, 31, 37};
    case 204: return {18, 19, 20, 25, 26, 27, 28, 1, 29, 36, 31, 37};
    case 205:
    case 206:
    case 207: return {36, 31, 37};
    default: return {31, 37};
  }
}
const int kUpgradeTail[] = {38, 39, 40, 41};

// The move of the keys' partitions into [Р-К]: a key of a group partition
// (number 0, type 2) is linked to every access point of the group; a key
// whose partition is gone gets no link.
void MovePartitionsToLinks(Database& db) {
  Recordset keys = db.OpenRecordset("КЛЮЧИ");
  for (; !keys.Eof(); keys.MoveNext()) {
    const Value& partition = keys["КОД_РАЗДЕЛА"];
    if (partition.IsNull()) continue;
    const std::string key = keys["КОД_КЛЮЧА"].ToText();
    Recordset found = db.OpenRecordset("SELECT * FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=" + partition.ToText());
    if (found.Eof()) continue;
    if (found["НОМЕР_РАЗДЕЛА"].ToLong() == 0 && found["КОД_ТИПА_РАЗДЕЛА"].ToLong() == 2) {
      Recordset members = db.OpenRecordset("SELECT * FROM РАЗДЕЛ WHERE КОД_ТИПА_РАЗДЕЛА = 2 AND РОДИТЕЛЬ=" +
                                           found["КОД_РАЗДЕЛА"].ToText());
      for (; !members.Eof(); members.MoveNext())
        db.Execute("INSERT INTO [Р-К](КОД_КЛЮЧА,КОД_РАЗДЕЛА) VALUES(" + key + "," + members["КОД_РАЗДЕЛА"].ToText() +
                   ")");
    } else {
      db.Execute("INSERT INTO [Р-К](КОД_КЛЮЧА,КОД_РАЗДЕЛА) VALUES(" + key + "," + partition.ToText() + ")");
    }
  }
  keys.Close();
}

// The widening of the panels' parameter images to 34 bytes: the first 29
// bytes kept (no byte past a shorter image read), the rest zero.
void WidenPanelData(Database& db) {
  Recordset panels = db.OpenRecordset("Select * from ПРИБОР");
  for (; !panels.Eof(); panels.MoveNext()) {
    Bytes widened(34, 0);
    const Value& old = panels["ДАННЫЕ"];
    if (old.kind() == Value::Kind::Binary) {
      const Bytes& b = old.AsBytes();
      std::copy_n(b.begin(), std::min<std::size_t>(b.size(), 29), widened.begin());
    }
    panels.Edit();
    panels.Set("ДАННЫЕ", Value(std::move(widened)));
    panels.Update();
  }
  panels.Close();
}

void RunUpgradeStep(Database& db, const std::string& path, int id) {
  const UpgradeStatement& s = kUpgrade[id - 1];
  switch (s.procedure) {
    case Procedure::None: db.Execute(s.sql); break;
    case Procedure::MovePartitionsToLinks: MovePartitionsToLinks(db); break;
    case Procedure::Reopen:
      // The fixture has no relation to delete; the data file is closed and
      // opened again exclusively, as the step does after the deletion.
      db.Close();
      db = Database::Open(path, true);
      break;
    case Procedure::WidenPanelData: WidenPanelData(db); break;
    case Procedure::SyncReferenceSchema: RunSync(db); break;
  }
}

// Makes a data file at `version` as the upgrade chain describes it: the
// version-201 file with every statement that the version's own sequence
// does not run already applied.
void BuildVersion(const std::string& path, int version) {
  Database db = Database::Create(path);
  BuildVersion201(db);
  const std::vector<int> own = UpgradeSequence(version);
  for (int id = 1; id <= 37; ++id) {
    if (id == 31 || id == 37 || std::find(own.begin(), own.end(), id) != own.end()) continue;
    try {
      RunUpgradeStep(db, path, id);
    } catch (const DbError& e) {
      throw std::runtime_error("making the version " + Num(version) + " file, U" + Padded(id, 2) + " failed with " +
                               Num(e.Number()) + " (" + e.Description() + ")");
    }
  }
  Exec(db, "UPDATE PCNDB SET dbver=" + Num(version));
  db.Close();
}

// Rows of the factory tables as the sync leaves them, for comparison with
// "SELECT * … ORDER BY key".
Rows FactoryFunctionTypes() { return FactoryRows("ТИП_ФУНКЦИИ"); }
Rows FactoryStateTypes() { return FactoryRows("ТИП_СОСТОЯНИЯ"); }
Rows FactoryLineActionRows() { return FactoryRows("ТИП_ДЕЙСТВИЯ"); }
Rows FactoryDependenceRows() { return FactoryRows("ТИП_ЗАВИСИМОСТИ"); }
Rows FactoryPartitionTypes(bool withUserType) {
  Rows rows = FactoryRows("ТИП_РАЗДЕЛА");
  if (withUserType) rows.push_back({"1000", "Зона вентиляции", kNull, kNull});
  return rows;
}
Rows FactoryDeviceTypes() { return FactoryRows("ТИП_УСТРОЙСТВА"); }

// What every data file holds after the chain, whatever version it came from.
void ExpectVersion210(Database& db) {
  const std::vector<Check> checks = {
      {"SELECT dbver FROM PCNDB", {{"210"}}},
      // U23 sets the mode of a type-10 panel in mode 3 to 0 before U24 runs,
      // so U24 takes that panel too: every type-10 panel ends at version 2,
      // and U28 finds no display block of a version-3 panel.
      {"SELECT КОД_ПРИБОРА, КОД_ТП, РЕЖИМ, ВЕРСИЯ, ЗАДЕРЖКА_ОПОВЕЩЕНИЯ, ХАРАКТЕРИСТИКА FROM ПРИБОР ORDER BY "
       "КОД_ПРИБОРА",
       {{"1", "11", "1", "1", "0", "Касса"},
        {"2", "10", "0", "2", "0", "Склад"},
        {"3", "10", "0", "2", "0", "Цех"},
        {"4", "17", "2", "0", "0", kNull}}},
      {"SELECT КОД_БЛОКА, ВЕРСИЯ, ХАРАКТЕРИСТИКА FROM БЛОК ORDER BY КОД_БЛОКА",
       {{"1", "0", kNull}, {"2", "0", kNull}, {"3", "0", kNull}, {"4", "0", kNull}}},
      {"SELECT КОД_ВЫХОДА, КОД_РАЗДЕЛА, ХАРАКТЕРИСТИКА_ЛК, КОД_УСТРОЙСТВА, ЛОКАЛЬНЫЙ_НОМЕР FROM ВЫХОД ORDER BY "
       "КОД_ВЫХОДА",
       {{"1", "0", kNull, kNull, kNull}, {"2", "0", kNull, kNull, kNull}}},
      {"SELECT КОД_РАЗДЕЛА, НОМЕР_РАЗДЕЛА, КОД_ТИПА_РАЗДЕЛА, НАИМЕНОВАНИЕ, CardCollector FROM РАЗДЕЛ ORDER BY "
       "КОД_РАЗДЕЛА",
       {{"1", "1", "1", "Зал", "0"},
        {"3", "1", "2", "Дверь 1", "0"},
        {"4", "2", "2", "Дверь 2", "0"},
        {"5", "3", "2", "Дверь 3", "0"}}},
      {"SELECT КОД_КЛЮЧА, КОД_РАЗДЕЛА FROM [Р-К] ORDER BY КОД_КЛЮЧА, КОД_РАЗДЕЛА",
       {{"1", "1"}, {"2", "3"}, {"2", "4"}, {"4", "5"}}},
      {"SELECT КОД_КЛЮЧА, НОМЕР_КЛЮЧА, ИДЕНТИФИКАТОР, AllowedDirection, RunCollector FROM КЛЮЧИ ORDER BY КОД_КЛЮЧА",
       {{"1", "1", "0100000000000001", "0", "0"},
        {"2", "2", "0200000000000002", "0", "0"},
        {"3", "3", "0300000000000003", "0", "0"},
        {"4", "4", "1234", "0", "0"}}},
      {"SELECT КОД_ТБ, НАИМЕНОВАНИЕ FROM ТИП_БЛОКА ORDER BY КОД_ТБ", {{"9", "БИУ"}, {"12", "БР"}, {"22", "ЦБ"}}},
      {"SELECT КОД_ТИПА_ВЫХОДА, НАИМЕНОВАНИЕ FROM ТИП_ВЫХОДА ORDER BY КОД_ТИПА_ВЫХОДА",
       {{"1", "Выход"}, {"9", "Реле"}}},
      {"SELECT КОД_СОБЫТИЯ, ClassID, НАИМЕНОВАНИЕ, ТРЕВОГА, ВЕЛОРИТ, МЕРКАН, ОЛЬМИН, ПЕЛЬТАН FROM СОБЫТИЯ_СИСТЕМЫ "
       "ORDER BY КОД_СОБЫТИЯ",
       {{"3", "4", "Тревога", "-1", "1", "1", "1", "1"},
        {"33", "4", "Пожар", "-1", "4", "4", "4", "4"},
        {"48", "2", "Неизвестный ключ", "0", "0", "0", "76", "0"},
        {"70", "5", "Включение реле", "0", "0", "72", "48", "0"},
        {"71", "5", "Выключение реле", "0", "0", "73", "49", "0"},
        {"72", "5", "Критическое значение параметра", "-1", "0", "0", "23", "0"},
        {"73", "5", "Параметр норма", "0", "0", "0", "23", "0"}}},
      {"SELECT IDThreshold, IDZone, Num, Val, RelayUp, EventUp, RelayDown, EventDown FROM ПОРОГ", {}},
      {"SELECT * FROM ТИП_РАЗДЕЛА ORDER BY КОД_ТИПА_РАЗДЕЛА", FactoryPartitionTypes(true)},
      {"SELECT * FROM ТИП_УСТРОЙСТВА ORDER BY КОД_ТИПА_УСТРОЙСТВА", FactoryDeviceTypes()},
      {"SELECT Count(*) FROM ПРИМЕНЯЕМОСТЬ", {{"10"}}},
      {"SELECT * FROM ТИП_ФУНКЦИИ ORDER BY КОД_ТИПА_ФУНКЦИИ", FactoryFunctionTypes()},
      {"SELECT * FROM ТИП_СОСТОЯНИЯ ORDER BY КОД_ТИПА_СОСТОЯНИЯ", FactoryStateTypes()},
      {"SELECT * FROM ТИП_ДЕЙСТВИЯ ORDER BY КОД_ТИПА_ДЕЙСТВИЯ", FactoryLineActionRows()},
      {"SELECT * FROM ТИП_ЗАВИСИМОСТИ ORDER BY КОД_ТИПА_ЗАВИСИМОСТИ", FactoryDependenceRows()},
      {"SELECT КОД_ТП, НАИМЕНОВАНИЕ, КОЛИЧЕСТВО_КЛЮЧЕЙ, ArrayID FROM ТИП_ПРИБОРА WHERE КОД_ТП=22",
       {{"22", "Велорит-24 с БИУ TFT", "250", "4"}}},
      {"SELECT КОД_ТБ, КОД_ТИПА_ВЫХОДА, КОЛИЧЕСТВО FROM [Б-В] ORDER BY КОД_ТБ", {{"12", "1", "8"}, {"22", "1", "4"}}},
      {"SELECT ОБЯЗАТЕЛЬНЫЙ FROM ТИП_БЛОКА WHERE КОД_ТБ=22", {{"-1"}}},
  };
  for (const Check& check : checks) {
    SCOPED_TRACE(check.sql);
    try {
      EXPECT_TRUE(SameRows(check.rows, Read(db, check.sql).rows, true));
    } catch (const DbError& e) {
      ADD_FAILURE() << "DbError " << e.Number() << ": " << e.Description();
    }
  }
  // Columns that the chain removed are unknown names now.
  EXPECT_EQ(ErrorOf([&] { Read(db, "SELECT РОДИТЕЛЬ FROM РАЗДЕЛ"); }), err::TooFewParameters);
  EXPECT_EQ(ErrorOf([&] { Read(db, "SELECT КОД_РАЗДЕЛА FROM КЛЮЧИ"); }), err::TooFewParameters);
  // A column added by ALTER keeps its text length.
  EXPECT_EQ(ErrorOf([&] { db.Execute("UPDATE ВЫХОД SET ХАРАКТЕРИСТИКА_ЛК='" + CyrillicText(26) + "'"); }),
            err::ValueTooLong);
  // Panel images: 34 bytes, the old bytes (at most 29) first, zeros after.
  try {
    Recordset panels = db.OpenRecordset("SELECT КОД_ПРИБОРА, ДАННЫЕ FROM ПРИБОР ORDER BY КОД_ПРИБОРА");
    int seen = 0;
    for (; !panels.Eof(); panels.MoveNext(), ++seen) {
      const int code = panels[0].ToLong();
      SCOPED_TRACE("panel " + Num(code));
      ASSERT_EQ(panels[1].kind(), Value::Kind::Binary);
      const Bytes& now = panels[1].AsBytes();
      Bytes expected(34, 0);
      const Bytes old = PanelImage201(code);
      std::copy(old.begin(), old.end(), expected.begin());
      EXPECT_EQ(now, expected);
    }
    EXPECT_EQ(seen, 4);
  } catch (const DbError& e) {
    ADD_FAILURE() << "DbError " << e.Number() << ": " << e.Description();
  }
}

class UpgradeChainTest : public ::testing::TestWithParam<int> {};

TEST_P(UpgradeChainTest, BringsTheDataFileToVersion210) {
  const int version = GetParam();
  TempFolder folder;
  const std::string path = folder.File("Integrity.qdx");
  try {
    BuildVersion(path, version);
  } catch (const std::exception& e) {
    FAIL() << e.what();
  }
  Database db = Database::Open(path, true);
  ASSERT_EQ(Scalar(db, "SELECT * FROM PcnDb"), Num(version));
  std::vector<int> steps = UpgradeSequence(version);
  steps.insert(steps.end(), std::begin(kUpgradeTail), std::end(kUpgradeTail));
  for (int id : steps) {
    SCOPED_TRACE("U" + Padded(id, 2) + (kUpgrade[id - 1].sql ? std::string(": ") + kUpgrade[id - 1].sql : ""));
    try {
      RunUpgradeStep(db, path, id);
    } catch (const DbError& e) {
      ADD_FAILURE() << "DbError " << e.Number() << ": " << e.Description();
    }
  }
  ExpectVersion210(db);
  // A file left at 210 fails at the first statement whose effect exists.
  EXPECT_EQ(ErrorOf([&] { db.Execute(kUpgrade[37].sql); }), err::FieldExists);
  EXPECT_EQ(ErrorOf([&] { db.Execute(kUpgrade[15].sql); }), err::TableExists);
}

INSTANTIATE_TEST_SUITE_P(Corpus, UpgradeChainTest, ::testing::Values(201, 202, 203, 204, 205, 206, 207, 208, 209),
                         [](const ::testing::TestParamInfo<int>& info) { return "FromVersion" + Num(info.param); });

// ------------------------------------------------------ reference-schema sync

// A data file at version 210 that has never been synced: the upgrade chain
// from 201 without its sync step.
void BuildUnsyncedVersion210(const std::string& path) {
  Database db = Database::Create(path);
  BuildVersion201(db);
  for (int id = 1; id <= 41; ++id) {
    if (id == 31) continue;
    try {
      RunUpgradeStep(db, path, id);
    } catch (const DbError& e) {
      throw std::runtime_error("making the unsynced file, U" + Padded(id, 2) + " failed with " + Num(e.Number()) +
                               " (" + e.Description() + ")");
    }
  }
  db.Close();
}

// The factory state types whose command is longer than the 25 characters
// of КОМАНДА: their inserts are refused with 3163 at every sync.
std::vector<std::string> TooLongFactoryCommands() {
  std::vector<std::string> out;
  for (const FactoryInsert& f : FactoryInserts())
    if (std::string_view(f.table->table) == "ТИП_СОСТОЯНИЯ" && Characters(f.values.at(5)) > 25)
      out.push_back("state type " + f.values.at(0) + ": 3163");
  return out;
}

// The shipped factory rows are the system's: six partition types, ten device
// types each followed by its applicability, then 20 function types, 48
// state types, 78 line actions and 25 dependences, each table in ascending
// code order.
TEST(ReferenceSchemaSync, TheFactoryRowsComeInTheSystemsOrder) {
  std::vector<std::string> tables;
  std::map<std::string, int> counts;
  std::map<std::string, int> lastCode;
  std::string lastDeviceType;
  for (const FactoryInsert& f : FactoryInserts()) {
    SCOPED_TRACE(f.sql);
    const std::string table = f.table->table;
    if (tables.empty() || tables.back() != table) tables.push_back(table);
    ++counts[table];
    const int code = std::stoi(f.values.at(0));
    if (table != "ПРИМЕНЯЕМОСТЬ") {
      EXPECT_GT(code, lastCode[table]) << "codes ascend";
      lastCode[table] = code;
    }
    if (table == "ТИП_УСТРОЙСТВА") lastDeviceType = f.values.at(0);
    if (table == "ПРИМЕНЯЕМОСТЬ") {
      EXPECT_EQ(f.values.at(0), lastDeviceType) << "right after its device type";
    }
  }
  std::vector<std::string> order = {"ТИП_РАЗДЕЛА"};
  for (int i = 0; i < 10; ++i) order.insert(order.end(), {"ТИП_УСТРОЙСТВА", "ПРИМЕНЯЕМОСТЬ"});
  order.insert(order.end(), {"ТИП_ФУНКЦИИ", "ТИП_СОСТОЯНИЯ", "ТИП_ДЕЙСТВИЯ", "ТИП_ЗАВИСИМОСТИ"});
  EXPECT_EQ(tables, order);
  EXPECT_EQ(counts, (std::map<std::string, int>{{"ТИП_РАЗДЕЛА", 6},
                                                {"ТИП_УСТРОЙСТВА", 10},
                                                {"ПРИМЕНЯЕМОСТЬ", 10},
                                                {"ТИП_ФУНКЦИИ", 20},
                                                {"ТИП_СОСТОЯНИЯ", 48},
                                                {"ТИП_ДЕЙСТВИЯ", 78},
                                                {"ТИП_ЗАВИСИМОСТИ", 25}}));
}

TEST(ReferenceSchemaSync, CreatesTablesAndWritesFactoryRowsOnAFileWithoutThem) {
  TempFolder folder;
  const std::string path = folder.File("Integrity.qdx");
  try {
    BuildUnsyncedVersion210(path);
  } catch (const std::exception& e) {
    FAIL() << e.what();
  }
  Database db = Database::Open(path, true);
  std::vector<std::string> expected = {"orphan devices: 3078"};
  for (const std::string& f : TooLongFactoryCommands()) expected.push_back(f);
  EXPECT_EQ(RunSync(db), expected);
  // The two refused commands are those of states 2 and 4.
  EXPECT_EQ(TooLongFactoryCommands(), (std::vector<std::string>{"state type 2: 3163", "state type 4: 3163"}));

  const std::vector<Check> checks = {
      {"SELECT * FROM ТИП_РАЗДЕЛА ORDER BY КОД_ТИПА_РАЗДЕЛА", FactoryPartitionTypes(true)},
      {"SELECT * FROM ТИП_УСТРОЙСТВА ORDER BY КОД_ТИПА_УСТРОЙСТВА", FactoryDeviceTypes()},
      {"SELECT КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_РАЗДЕЛА FROM ПРИМЕНЯЕМОСТЬ ORDER BY КОД_ТИПА_УСТРОЙСТВА",
       {{"1", "3"},
        {"2", "4"},
        {"3", "4"},
        {"4", "4"},
        {"5", "4"},
        {"6", "5"},
        {"7", "6"},
        {"8", "6"},
        {"9", "4"},
        {"10", "4"}}},
      {"SELECT * FROM ТИП_ФУНКЦИИ ORDER BY КОД_ТИПА_ФУНКЦИИ", FactoryFunctionTypes()},
      {"SELECT * FROM ТИП_СОСТОЯНИЯ ORDER BY КОД_ТИПА_СОСТОЯНИЯ", FactoryStateTypes()},
      {"SELECT * FROM ТИП_ДЕЙСТВИЯ ORDER BY КОД_ТИПА_ДЕЙСТВИЯ", FactoryLineActionRows()},
      {"SELECT * FROM ТИП_ЗАВИСИМОСТИ ORDER BY КОД_ТИПА_ЗАВИСИМОСТИ", FactoryDependenceRows()},
      {"SELECT Count(*) FROM ТИП_ДЕЙСТВИЯ WHERE ЗАВЕРШЕНИЕ=True", {{"46"}}},
      // A line action carries the device and function type of its state,
      // and a function's normal state is one of its own states.
      {"SELECT Count(*) FROM ТИП_ДЕЙСТВИЯ AS a INNER JOIN ТИП_СОСТОЯНИЯ AS s ON "
       "a.КОД_ТИПА_СОСТОЯНИЯ=s.КОД_ТИПА_СОСТОЯНИЯ WHERE a.КОД_ТИПА_УСТРОЙСТВА<>s.КОД_ТИПА_УСТРОЙСТВА OR "
       "a.КОД_ТИПА_ФУНКЦИИ<>s.КОД_ТИПА_ФУНКЦИИ",
       {{"0"}}},
      {"SELECT Count(*) FROM ТИП_ФУНКЦИИ AS f INNER JOIN ТИП_СОСТОЯНИЯ AS s ON "
       "f.НОРМАЛЬНОЕ_СОСТОЯНИЕ=s.КОД_ТИПА_СОСТОЯНИЯ WHERE f.КОД_ТИПА_ФУНКЦИИ<>s.КОД_ТИПА_ФУНКЦИИ",
       {{"0"}}},
      // States 5 and 25 have no line action.
      {"SELECT КОД_ТИПА_СОСТОЯНИЯ FROM ТИП_СОСТОЯНИЯ WHERE КОД_ТИПА_СОСТОЯНИЯ NOT IN (SELECT КОД_ТИПА_СОСТОЯНИЯ "
       "FROM ТИП_ДЕЙСТВИЯ) ORDER BY КОД_ТИПА_СОСТОЯНИЯ",
       {{"5"}, {"25"}}},
      {"SELECT КОД_УСТРОЙСТВА, КОД_БЛОКА, НАИМЕНОВАНИЕ, НОМЕР_УСТРОЙСТВА, СОСТОЯНИЕ, ВРЕМЯ_СОСТОЯНИЯ, "
       "КОД_ТИПА_УСТРОЙСТВА, КОД_ПРИБОРА, УПРАВЛЕНИЕ, ТАЙМАУТ, Ignor FROM УСТРОЙСТВО",
       {}},
      {"SELECT КОД_ФУНКЦИИ, КОД_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ, ВРЕМЯ_СОСТОЯНИЯ FROM ФУНКЦИЯ", {}},
      {"SELECT КОД_СИТУАЦИИ, КОД_РАЗДЕЛА, КОД_СОБЫТИЯ, НОМЕР_СИТУАЦИИ, НАИМЕНОВАНИЕ, КОД_ПРИБОРА, КОД_ТИПА_РАЗДЕЛА, "
       "УПРАВЛЕНИЕ FROM СИТУАЦИЯ",
       {}},
      {"SELECT КОД_РЕАКЦИИ, КОД_СИТУАЦИИ, КОД_ФУНКЦИИ, КОД_ТИПА_СОСТОЯНИЯ, ЗАДЕРЖКА FROM РЕАКЦИЯ", {}},
      {"SELECT КОД_ЗАПИСИ, КОД_ЗОНЫ, КОД_РАЗДЕЛА FROM [Р-З]", {}},
  };
  for (const Check& check : checks) {
    SCOPED_TRACE(check.sql);
    try {
      EXPECT_TRUE(SameRows(check.rows, Read(db, check.sql).rows, true));
    } catch (const DbError& e) {
      ADD_FAILURE() << "DbError " << e.Number() << ": " << e.Description();
    }
  }
}

TEST(ReferenceSchemaSync, SecondRunRestoresFactoryRowsAndKeepsUserRows) {
  TempFolder folder;
  const std::string path = folder.File("Integrity.qdx");
  try {
    BuildUnsyncedVersion210(path);
  } catch (const std::exception& e) {
    FAIL() << e.what();
  }
  Database db = Database::Open(path, true);
  RunSync(db);
  try {
    ExecAll(
        db,
        {
            "UPDATE ТИП_УСТРОЙСТВА SET НАИМЕНОВАНИЕ='Сирена', ТАЙМАУТ=5 WHERE КОД_ТИПА_УСТРОЙСТВА=1",
            "Insert into ТИП_УСТРОЙСТВА (КОД_ТИПА_УСТРОЙСТВА,ТАЙМАУТ,НАИМЕНОВАНИЕ, ЛИМИТ) values "
            "(1000,30,'Вентилятор',5)",
            "Insert into ПРИМЕНЯЕМОСТЬ (КОД_ТИПА_УСТРОЙСТВА,КОД_ТИПА_РАЗДЕЛА) values (1000,3)",
            "Insert into ПРИМЕНЯЕМОСТЬ (КОД_ТИПА_УСТРОЙСТВА,КОД_ТИПА_РАЗДЕЛА) values (1,1000)",
            "UPDATE ТИП_СОСТОЯНИЯ SET КОМАНДА='Открыть' WHERE КОД_ТИПА_СОСТОЯНИЯ=15",
            "INSERT INTO УСТРОЙСТВО (КОД_УСТРОЙСТВА, КОД_БЛОКА, НОМЕР_УСТРОЙСТВА, КОД_ТИПА_УСТРОЙСТВА, КОД_ПРИБОРА, "
            "УПРАВЛЕНИЕ, ТАЙМАУТ, Ignor) VALUES (1, 4, 1, 1000, 2, 1, 30, Null)",
            "INSERT INTO УСТРОЙСТВО (КОД_УСТРОЙСТВА, КОД_БЛОКА, НОМЕР_УСТРОЙСТВА, КОД_ТИПА_УСТРОЙСТВА, КОД_ПРИБОРА, "
            "УПРАВЛЕНИЕ, ТАЙМАУТ, Ignor) VALUES (2, 77, 2, 1000, 2, 1, 30, Null)",
            "INSERT INTO УСТРОЙСТВО (КОД_УСТРОЙСТВА, КОД_БЛОКА, НОМЕР_УСТРОЙСТВА, КОД_ТИПА_УСТРОЙСТВА, КОД_ПРИБОРА, "
            "УПРАВЛЕНИЕ, ТАЙМАУТ, Ignor) VALUES (3, 4, 3, 1000, 2, 1, 30, 1)",
        });
  } catch (const std::exception& e) {
    FAIL() << e.what();
  }

  std::vector<std::string> expected;
  for (const char* table : {"ПРИМЕНЯЕМОСТЬ", "ТИП_УСТРОЙСТВА", "ТИП_ФУНКЦИИ", "ТИП_СОСТОЯНИЯ", "ТИП_ДЕЙСТВИЯ",
                            "ТИП_ЗАВИСИМОСТИ", "УСТРОЙСТВО", "ФУНКЦИЯ", "СИТУАЦИЯ", "РЕАКЦИЯ"})
    expected.push_back(std::string("create ") + table + ": 3010");
  expected.push_back("partition type columns: 3380");
  expected.push_back("device Ignor column: 3380");
  expected.push_back("create Р-З: 3010");
  expected.push_back("panel type 22: 3022");
  expected.push_back("block type 22: 3022");
  expected.push_back("outputs of block type 22: 3022");
  for (const std::string& f : TooLongFactoryCommands()) expected.push_back(f);
  EXPECT_EQ(RunSync(db), expected);

  Rows deviceTypes = FactoryDeviceTypes();
  deviceTypes.push_back({"1000", "30", "Вентилятор", "5"});
  const std::vector<Check> checks = {
      {"SELECT * FROM ТИП_УСТРОЙСТВА ORDER BY КОД_ТИПА_УСТРОЙСТВА", deviceTypes},
      {"SELECT Count(*) FROM ПРИМЕНЯЕМОСТЬ", {{"11"}}},
      {"SELECT КОД_ТИПА_РАЗДЕЛА FROM ПРИМЕНЯЕМОСТЬ WHERE КОД_ТИПА_УСТРОЙСТВА IN (1, 1000) ORDER BY "
       "КОД_ТИПА_УСТРОЙСТВА",
       {{"3"}, {"3"}}},
      {"SELECT * FROM ТИП_СОСТОЯНИЯ ORDER BY КОД_ТИПА_СОСТОЯНИЯ", FactoryStateTypes()},
      {"SELECT * FROM ТИП_ДЕЙСТВИЯ ORDER BY КОД_ТИПА_ДЕЙСТВИЯ", FactoryLineActionRows()},
      {"SELECT * FROM ТИП_РАЗДЕЛА ORDER BY КОД_ТИПА_РАЗДЕЛА", FactoryPartitionTypes(true)},
      {"SELECT Count(*) FROM ТИП_ПРИБОРА WHERE КОД_ТП=22", {{"1"}}},
      {"SELECT Count(*) FROM [Б-В] WHERE КОД_ТБ=22", {{"1"}}},
      {"SELECT КОД_УСТРОЙСТВА, Ignor FROM УСТРОЙСТВО ORDER BY КОД_УСТРОЙСТВА", {{"1", "0"}, {"3", "1"}}},
  };
  for (const Check& check : checks) {
    SCOPED_TRACE(check.sql);
    try {
      EXPECT_TRUE(SameRows(check.rows, Read(db, check.sql).rows, true));
    } catch (const DbError& e) {
      ADD_FAILURE() << "DbError " << e.Number() << ": " << e.Description();
    }
  }
}

// ------------------------------------------------------------------ safety

class SafetyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Site().error.empty()) << Site().error;
    db_ = OpenSiteCopy(folder_);
  }
  long Count(const std::string& table) { return std::stol(Scalar(db_, "SELECT Count(*) FROM " + table)); }

  TempFolder folder_;
  Database db_;
};

const char* const kTypedName = "x'); DELETE FROM ОБЪЕКТ; --";

TEST_F(SafetyTest, TypedNameBoundAsParameterIsStoredAsTyped) {
  db_.Execute("INSERT INTO ОБЪЕКТ (НОМЕР_ОБЪЕКТА, НАИМЕНОВАНИЕ) VALUES (50, ?)", {Value(kTypedName)});
  EXPECT_EQ(Count("ОБЪЕКТ"), 4);
  EXPECT_EQ(Scalar(db_, "SELECT НАИМЕНОВАНИЕ FROM ОБЪЕКТ WHERE НОМЕР_ОБЪЕКТА=50"), kTypedName);
  EXPECT_EQ(Scalar(db_, "SELECT НОМЕР_ОБЪЕКТА FROM ОБЪЕКТ WHERE НАИМЕНОВАНИЕ=?", {Value(kTypedName)}), "50");
  db_.Execute("UPDATE ПЕРСОНАЛ SET ФАМИЛИЯ=? WHERE КОД_ПЕРСОНАЛА=?", {Value(kTypedName), Value(3)});
  EXPECT_EQ(Scalar(db_, "SELECT ФАМИЛИЯ FROM ПЕРСОНАЛ WHERE КОД_ПЕРСОНАЛА=3"), kTypedName);
  EXPECT_EQ(Count("ОБЪЕКТ"), 4);
  EXPECT_EQ(Count("ПЕРСОНАЛ"), 4);
}

TEST_F(SafetyTest, TypedNameQuotedIsStoredAsTyped) {
  const std::vector<std::string> names = {kTypedName, "Склад [№1] #2 ?* 'О''Нил'", "?0100 ?Parametr061"};
  int number = 60;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    db_.Execute("INSERT INTO ОБЪЕКТ (НОМЕР_ОБЪЕКТА, НАИМЕНОВАНИЕ) VALUES (" + Num(number) + ", " + QuoteText(name) +
                ")");
    EXPECT_EQ(Scalar(db_, "SELECT НАИМЕНОВАНИЕ FROM ОБЪЕКТ WHERE НОМЕР_ОБЪЕКТА=" + Num(number)), name);
    EXPECT_EQ(Scalar(db_, "SELECT НОМЕР_ОБЪЕКТА FROM ОБЪЕКТ WHERE НАИМЕНОВАНИЕ=" + QuoteText(name)), Num(number));
    ++number;
  }
  EXPECT_EQ(Count("ОБЪЕКТ"), 6);
}

TEST_F(SafetyTest, SecondStatementInOneTextIsRefusedAndNothingRuns) {
  const long sites = Count("ОБЪЕКТ"), panels = Count("ПРИБОР");
  EXPECT_EQ(ErrorOf([&] { db_.Execute("DELETE FROM ОБЪЕКТ; DELETE FROM ПРИБОР"); }), err::TooManyStatements);
  EXPECT_EQ(ErrorOf([&] { db_.Execute("DELETE * FROM ОБЪЕКТ WHERE КОД_ОБЪЕКТА=5; DROP TABLE ПРИБОР"); }),
            err::TooManyStatements);
  EXPECT_EQ(ErrorOf([&] { db_.Execute("UPDATE ОБЪЕКТ SET НАИМЕНОВАНИЕ='x' WHERE КОД_ОБЪЕКТА=5;DELETE FROM ПРИБОР;"); }),
            err::TooManyStatements);
  EXPECT_EQ(ErrorOf([&] { db_.OpenRecordset("SELECT * FROM ОБЪЕКТ; DELETE FROM ОБЪЕКТ"); }), err::TooManyStatements);
  EXPECT_EQ(Count("ОБЪЕКТ"), sites);
  EXPECT_EQ(Count("ПРИБОР"), panels);
  EXPECT_EQ(Scalar(db_, "SELECT НАИМЕНОВАНИЕ FROM ОБЪЕКТ WHERE КОД_ОБЪЕКТА=5"), "Отделение банка  ");
  // One statement with a closing semicolon, or a semicolon inside a text, runs.
  db_.Execute("UPDATE ОБЪЕКТ SET АДРЕС='Ленина, 1; офис 2' WHERE КОД_ОБЪЕКТА=5;");
  EXPECT_EQ(Scalar(db_, "SELECT АДРЕС FROM ОБЪЕКТ WHERE КОД_ОБЪЕКТА=5"), "Ленина, 1; офис 2");
}

// ------------------------------------------------------------------ errors

TEST(TextLength, Text25TakesExactly25CyrillicCharactersAndRefuses26) {
  ASSERT_TRUE(Site().error.empty()) << Site().error;
  TempFolder folder;
  Database db = OpenSiteCopy(folder);
  const std::string ok = CyrillicText(25), tooLong = CyrillicText(26);
  db.Execute("UPDATE СИТУАЦИЯ SET НАИМЕНОВАНИЕ='" + ok + "' WHERE КОД_СИТУАЦИИ=80");
  EXPECT_EQ(Scalar(db, "SELECT НАИМЕНОВАНИЕ FROM СИТУАЦИЯ WHERE КОД_СИТУАЦИИ=80"), ok);
  db.Execute("INSERT INTO СИТУАЦИЯ (КОД_СИТУАЦИИ, НАИМЕНОВАНИЕ) VALUES (82, ?)", {Value(ok)});
  EXPECT_EQ(Scalar(db, "SELECT НАИМЕНОВАНИЕ FROM СИТУАЦИЯ WHERE КОД_СИТУАЦИИ=82"), ok);

  const std::vector<std::pair<std::string, std::function<void()>>> refusals = {
      {"literal insert",
       [&] { db.Execute("INSERT INTO СИТУАЦИЯ (КОД_СИТУАЦИИ, НАИМЕНОВАНИЕ) VALUES (83, '" + tooLong + "')"); }},
      {"bound insert",
       [&] { db.Execute("INSERT INTO СИТУАЦИЯ (КОД_СИТУАЦИИ, НАИМЕНОВАНИЕ) VALUES (84, ?)", {Value(tooLong)}); }},
      {"update", [&] { db.Execute("UPDATE СИТУАЦИЯ SET НАИМЕНОВАНИЕ='" + tooLong + "' WHERE КОД_СИТУАЦИИ=81"); }},
      {"concatenating update",
       [&] { db.Execute("UPDATE СИТУАЦИЯ SET НАИМЕНОВАНИЕ=НАИМЕНОВАНИЕ & 'й' WHERE КОД_СИТУАЦИИ=80"); }},
      {"recordset edit",
       [&] {
         Recordset rs = db.OpenRecordset("SELECT * FROM СИТУАЦИЯ WHERE КОД_СИТУАЦИИ=81");
         rs.Edit();
         rs.Set("НАИМЕНОВАНИЕ", Value(tooLong));
         rs.Update();
       }},
      {"17 characters into an identifier of 16",
       [&] { db.Execute("UPDATE КЛЮЧИ SET ИДЕНТИФИКАТОР='8B000000123456017' WHERE КОД_КЛЮЧА=60"); }}};
  for (const auto& [what, call] : refusals) {
    SCOPED_TRACE(what);
    EXPECT_EQ(ErrorOf(call), err::ValueTooLong);
  }
  EXPECT_EQ(Scalar(db, "SELECT Count(*) FROM СИТУАЦИЯ"), "3");
  EXPECT_EQ(Scalar(db, "SELECT НАИМЕНОВАНИЕ FROM СИТУАЦИЯ WHERE КОД_СИТУАЦИИ=81"), "ТРЕВ., Склад");
  EXPECT_EQ(Scalar(db, "SELECT НАИМЕНОВАНИЕ FROM СИТУАЦИЯ WHERE КОД_СИТУАЦИИ=80"), ok);
  EXPECT_EQ(Scalar(db, "SELECT ИДЕНТИФИКАТОР FROM КЛЮЧИ WHERE КОД_КЛЮЧА=60"), "8B00000012345601");
}

struct ErrorCase {
  std::string name;
  std::function<void(Database&, const TempFolder&)> act;
  int number;
};
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

std::vector<ErrorCase> ErrorCases() {
  auto exec = [](std::string sql) { return [sql](Database& db, const TempFolder&) { db.Execute(sql); }; };
  auto query = [](std::string sql) { return [sql](Database& db, const TempFolder&) { Read(db, sql); }; };
  return {
      {"DuplicateKeyOnLongKey", exec("INSERT INTO ТИП_ПРИБОРА (КОД_ТП, НАИМЕНОВАНИЕ) VALUES (11, 'Дубль')"),
       err::DuplicateKey},
      {"DuplicateKeyOnCounter", exec("INSERT INTO ОБЪЕКТ (КОД_ОБЪЕКТА, НОМЕР_ОБЪЕКТА) VALUES (5, 99)"),
       err::DuplicateKey},
      {"DuplicateKeyChangingKey", exec("UPDATE ТИП_ЗОНЫ SET КОД_ТЗ=1 WHERE КОД_ТЗ=2"), err::DuplicateKey},
      {"DuplicateKeyThroughRecordset",
       [](Database& db, const TempFolder&) {
         Recordset rs = db.OpenRecordset("ТИП_ЗОНЫ");
         rs.AddNew();
         rs.Set("КОД_ТЗ", Value(3));
         rs.Set("НАИМЕНОВАНИЕ", Value("Дубль"));
         rs.Update();
       },
       err::DuplicateKey},
      {"OpenMissingFile", [](Database&, const TempFolder& f) { Database::Open(f.File("Нет.qdx")); }, err::FileNotFound},
      {"OpenFileInMissingFolder", [](Database&, const TempFolder& f) { Database::Open(f.File("DL/Integrity.qdx")); },
       err::PathNotFound},
      {"OpenFolder", [](Database&, const TempFolder& f) { Database::Open(f.File("")); }, err::InvalidPath},
      {"CreateOverExistingFile", [](Database&, const TempFolder& f) { Database::Create(f.File("copy.qdx")); },
       err::DatabaseExists},
      {"UnclosedText", query("SELECT * FROM ОБЪЕКТ WHERE НАИМЕНОВАНИЕ='Склад"), err::SyntaxError},
      {"UnclosedBracket", query("SELECT * FROM [ОБЪЕКТ WHERE КОД_ОБЪЕКТА=5"), err::SyntaxError},
      {"UnclosedParenthesis", query("SELECT * FROM ОБЪЕКТ WHERE (КОД_ОБЪЕКТА=5"), err::SyntaxError},
      {"UnclosedDateLiteral", query("SELECT * FROM Journal WHERE E > #1/31/2015"), err::SyntaxError},
      {"BadDateLiteral", query("SELECT * FROM Journal WHERE E > #13/45/2015#"), err::SyntaxError},
      {"IncompleteCondition", query("SELECT * FROM ОБЪЕКТ WHERE"), err::SyntaxError},
      {"SelectWithoutColumns", query("SELECT FROM ОБЪЕКТ"), err::SyntaxError},
      {"UpdateWithoutAssignment", exec("UPDATE ОБЪЕКТ SET WHERE КОД_ОБЪЕКТА=5"), err::SyntaxError},
      {"UnknownColumn", query("SELECT НЕТ_ТАКОГО FROM ОБЪЕКТ"), err::TooFewParameters},
      {"UnknownTable", query("SELECT * FROM НЕТ_ТАКОЙ"), err::InputTableNotFound},
      {"UnknownFunctionInQuery", query("SELECT Foo(НОМЕР_ОБЪЕКТА) FROM ОБЪЕКТ"), err::UndefinedFunction},
      {"UnknownFunctionInUpdate", exec("UPDATE ОБЪЕКТ SET НОМЕР_ОБЪЕКТА=Bar(1) WHERE КОД_ОБЪЕКТА=5"),
       err::UndefinedFunction},
      {"UnexpandedPlaceholder", query("SELECT * FROM ПРИБОР WHERE КОД_ПРИБОРА=?0200"), err::TooFewParameters},
      {"MoveFirstOnEmptyRows",
       [](Database& db, const TempFolder&) {
         Recordset rs = db.OpenRecordset("SELECT * FROM ОБЪЕКТ WHERE КОД_ОБЪЕКТА=0");
         rs.MoveFirst();
       },
       err::NoCurrentRecord},
      {"MoveNextPastTheEnd",
       [](Database& db, const TempFolder&) {
         Recordset rs = db.OpenRecordset("SELECT * FROM ОБЪЕКТ WHERE КОД_ОБЪЕКТА=5");
         rs.MoveNext();
         rs.MoveNext();
       },
       err::NoCurrentRecord},
      {"UnknownFieldName",
       [](Database& db, const TempFolder&) { db.OpenRecordset("SELECT * FROM ОБЪЕКТ").Get("НЕТ_ТАКОГО"); },
       err::ItemNotFound},
  };
}

class ErrorNumberTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorNumberTest, RaisesTheEnginesNumber) {
  ASSERT_TRUE(Site().error.empty()) << Site().error;
  TempFolder folder;
  Database db = OpenSiteCopy(folder);
  int number = 0;
  try {
    GetParam().act(db, folder);
  } catch (const DbError& e) {
    number = e.Number();
    EXPECT_FALSE(e.Description().empty());
  }
  EXPECT_EQ(number, GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(Corpus, ErrorNumberTest, ::testing::ValuesIn(ErrorCases()),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

TEST(NotADatabase, IsRefusedWith3343AndLeftUntouched) {
  TempFolder folder;
  const std::string path = folder.File("Local.qdx");
  std::string bytes = std::string("\0\1\0\0Standard Jet DB\0", 20);
  for (int i = 0; i < 4000; ++i) bytes += static_cast<char>((i * 37) & 0xFF);
  {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  for (bool exclusive : {false, true}) {
    SCOPED_TRACE(exclusive ? "exclusive" : "shared");
    EXPECT_EQ(ErrorOf([&] { Database::Open(path, exclusive); }), err::UnrecognizedFormat);
  }
  EXPECT_EQ(ErrorOf([&] { Database::Open(path, false, true); }), err::UnrecognizedFormat);
  std::ifstream in(path, std::ios::binary);
  const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(after, bytes);
  EXPECT_FALSE(fs::exists(path + "-wal"));
  EXPECT_FALSE(fs::exists(path + "-shm"));
  EXPECT_FALSE(fs::exists(path + "-journal"));
}

// Another program's SQLite file, in either journal mode: refused as a file of
// an unknown format before the engine touches it, so its header (journal
// mode, change counter) stays as it was and nothing is made beside it.
TEST(NotADatabase, AnotherProgramsDatabaseIsRefusedWith3343AndLeftUntouched) {
  for (const char* mode : {"DELETE", "WAL"}) {
    SCOPED_TRACE(mode);
    TempFolder folder;
    const std::string path = folder.File("other.db");
    {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
      const std::string sql = std::string("PRAGMA journal_mode=") + mode +
                              "; CREATE TABLE PCNDB (dbver INTEGER); INSERT INTO PCNDB VALUES (210)";
      ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
      sqlite3_close(db);
    }
    const auto bytes = [&] {
      std::ifstream in(path, std::ios::binary);
      return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string before = bytes();
    for (bool exclusive : {false, true})
      EXPECT_EQ(ErrorOf([&] { Database::Open(path, exclusive); }), err::UnrecognizedFormat);
    EXPECT_EQ(ErrorOf([&] { Database::Open(path, false, true); }), err::UnrecognizedFormat);
    EXPECT_TRUE(bytes() == before);
    for (const char* side : {"-wal", "-shm", "-journal"}) EXPECT_FALSE(fs::exists(path + side)) << side;
  }
}

TEST(NotADatabase, EmptyFileIsRefusedToo) {
  TempFolder folder;
  const std::string path = folder.File("Empty.qdx");
  { std::ofstream out(path, std::ios::binary); }
  EXPECT_EQ(ErrorOf([&] { Database::Open(path); }), err::UnrecognizedFormat);
  EXPECT_EQ(fs::file_size(path), 0u);
  EXPECT_FALSE(fs::exists(path + "-wal"));
}

// ------------------------------------------------------ keys and indexes

TEST(CounterKeys, NewKeyFromMaxAndFromLastInsertAgree) {
  ASSERT_TRUE(Site().error.empty()) << Site().error;
  TempFolder folder;
  Database db = OpenSiteCopy(folder);
  db.Execute("INSERT INTO ПЕРСОНАЛ (КОД_ОБЪЕКТА, ФАМИЛИЯ, ИМЯ) VALUES (5, 'Сидорова', 'Мария')");
  EXPECT_EQ(Num(db.LastInsertId()), Scalar(db, "SELECT Max(КОД_ПЕРСОНАЛА) FROM ПЕРСОНАЛ"));
  EXPECT_EQ(db.LastInsertId(), 5);
  Recordset rs = db.OpenRecordset("ПЕРСОНАЛ");
  rs.AddNew();
  rs.Set("ФАМИЛИЯ", Value("Кузнецов"));
  rs.Update();
  EXPECT_EQ(Num(db.LastInsertId()), Scalar(db, "SELECT Max(КОД_ПЕРСОНАЛА) FROM ПЕРСОНАЛ"));
  EXPECT_EQ(Scalar(db, "SELECT ФАМИЛИЯ FROM ПЕРСОНАЛ WHERE КОД_ПЕРСОНАЛА=6"), "Кузнецов");
}

// Index names belong to their table, as in the engine the data files come
// from: two tables may each have an index of the same name, and dropping
// one leaves the other.
TEST(Indexes, SameIndexNameOnTwoTables) {
  ASSERT_TRUE(Site().error.empty()) << Site().error;
  TempFolder folder;
  Database db = OpenSiteCopy(folder);
  db.Execute("CREATE INDEX КОД_ПРИБОРА ON РАЗДЕЛ (КОД_ПРИБОРА)");
  EXPECT_EQ(ErrorOf([&] { db.Execute("CREATE INDEX КОД_ПРИБОРА ON КЛЮЧИ (КОД_ПРИБОРА)"); }), 0);
  EXPECT_EQ(ErrorOf([&] { db.Execute("DROP INDEX КОД_ПРИБОРА ON КЛЮЧИ"); }), 0);
  EXPECT_EQ(ErrorOf([&] { db.Execute("DROP INDEX КОД_ПРИБОРА ON РАЗДЕЛ"); }), 0);
  EXPECT_NE(ErrorOf([&] { db.Execute("DROP INDEX КОД_ПРИБОРА ON РАЗДЕЛ"); }), 0);
}

}  // namespace
}  // namespace vx::db
