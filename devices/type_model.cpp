/*
 * Implements the device-type rules declared in the header as free functions over one Database.
 * Three local helpers carry most of the work: FirstValue reads a single scalar, Stored cuts a text
 * to its column's width before binding, and RunCascade runs a list of one-parameter statements in
 * order. Every change of more than one statement goes through vx::db::InTransaction, and
 * InTransaction hands back the lambda's result, which is how the Insert functions return their new
 * key. The text and colour helpers at the end read nothing from the database.
 */
#include "devices/type_model.h"

#include <array>
#include <exception>

#include "library/faddscript.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"

namespace vx::devices {

namespace {

using vx::db::Database;
using vx::db::Value;

// Converts through QString::toStdString, which gives UTF-8, so Cyrillic names reach the driver as
// UTF-8 bytes.
std::string Utf8(const QString& s) { return s.toStdString(); }

// The text as stored: cut to the width of its column.
std::string Stored(Database& db, const QString& text, const char* table, const char* column) {
  // The width is looked up again on each call, so a column widened by the start-up, such as
  // КОМАНДА, is honoured without any change here.
  return Utf8(CutToWidth(text, TextColumnWidth(db, table, column)));
}

// The first field of the one row of a query; Null when there is no row.
Value FirstValue(Database& db, const std::string& sql, const std::vector<Value>& params = {}) {
  // Only field 0 of the current row is read, so callers write queries that yield one scalar, such
  // as Count or Max.
  vx::db::Recordset rs = db.OpenRecordset(sql, params);
  // An aggregate over no rows still returns one row holding Null, so callers check IsNull as well
  // as relying on this Eof path.
  if (rs.Eof()) return {};
  return rs.Get(0);
}

}  // namespace

UserTableNames Names(UserTable table) {
  // The array is indexed by the enum's ordinal, so its rows must follow UserTable's order. For
  // example, LineAction is 3 and gets ТИП_ДЕЙСТВИЯ. A new enumerator needs a new row here and a
  // larger array size.
  static constexpr std::array<UserTableNames, 6> kNames{{
      {"ТИП_УСТРОЙСТВА", "КОД_ТИПА_УСТРОЙСТВА"},
      {"ТИП_ФУНКЦИИ", "КОД_ТИПА_ФУНКЦИИ"},
      {"ТИП_СОСТОЯНИЯ", "КОД_ТИПА_СОСТОЯНИЯ"},
      {"ТИП_ДЕЙСТВИЯ", "КОД_ТИПА_ДЕЙСТВИЯ"},
      {"ТИП_ЗАВИСИМОСТИ", "КОД_ТИПА_ЗАВИСИМОСТИ"},
      {"ТИП_РАЗДЕЛА", "КОД_ТИПА_РАЗДЕЛА"},
  }};
  return kNames[static_cast<std::size_t>(table)];
}

std::int32_t NextUserId(Database& db, UserTable table, std::int32_t bound) {
  const UserTableNames n = Names(table);
  return library::NextIdAbove(db, n.table, n.key, bound);
}

bool IsTypeEditable(Database& db, std::int32_t typeId, std::int32_t bound) {
  // Keys at or below the bound return false without a query. With bound 999, key 999 gives false
  // at once, while 1000 goes on to count its devices.
  if (typeId < bound + 1) return false;
  return FirstValue(db, "Select Count(*) from УСТРОЙСТВО where КОД_ТИПА_УСТРОЙСТВА=?", {typeId}).ToLong() == 0;
}

void SetCompletionMark(Database& db, std::int32_t stateId) {
  vx::db::InTransaction(db, [&] {
    // Max of no rows is Null, so a state without line actions leaves the transaction having
    // written nothing.
    const Value last =
        FirstValue(db, "Select Max(КОД_ТИПА_ДЕЙСТВИЯ) from ТИП_ДЕЙСТВИЯ where КОД_ТИПА_СОСТОЯНИЯ=?", {stateId});
    if (last.IsNull()) return;
    const std::int32_t m = last.ToLong();
    // Every other action is cleared first and only then is the largest one set, so exactly one row
    // ends up True even when several were set before.
    db.Execute("Update ТИП_ДЕЙСТВИЯ set ЗАВЕРШЕНИЕ=False where КОД_ТИПА_СОСТОЯНИЯ=? and КОД_ТИПА_ДЕЙСТВИЯ<>?",
               {stateId, m});
    db.Execute("Update ТИП_ДЕЙСТВИЯ set ЗАВЕРШЕНИЕ=True where КОД_ТИПА_ДЕЙСТВИЯ=?", {m});
  });
}

namespace {

// Each statement is bound with `key` as its only parameter, so every entry must hold exactly one
// '?'. Statements run in the order given.
void RunCascade(Database& db, const std::vector<const char*>& statements, std::int32_t key) {
  vx::db::InTransaction(db, [&] {
    for (const char* sql : statements) db.Execute(sql, {key});
  });
}

}  // namespace

void DeleteTypeCascade(Database& db, std::int32_t typeId) {
  RunCascade(db,
             {"Delete * from ТИП_ЗАВИСИМОСТИ where КОД_ТИПА_УСТРОЙСТВА=?",
              "Delete * from ТИП_ДЕЙСТВИЯ where КОД_ТИПА_УСТРОЙСТВА=?",
              "Delete * from ТИП_СОСТОЯНИЯ where КОД_ТИПА_УСТРОЙСТВА=?",
              "Delete * from ТИП_ФУНКЦИИ where КОД_ТИПА_УСТРОЙСТВА=?",
              "Delete * from ПРИМЕНЯЕМОСТЬ where КОД_ТИПА_УСТРОЙСТВА=?",
              "Delete * from ТИП_УСТРОЙСТВА where КОД_ТИПА_УСТРОЙСТВА=?"},
             typeId);
}

void DeleteFunctionCascade(Database& db, std::int32_t functionId) {
  RunCascade(
      db,
      {"Delete * from ТИП_ЗАВИСИМОСТИ where ФУНКЦИЯ=?",
       "Delete * from ТИП_ЗАВИСИМОСТИ where СОСТОЯНИЕ In (Select КОД_ТИПА_СОСТОЯНИЯ from ТИП_СОСТОЯНИЯ where "
       "КОД_ТИПА_ФУНКЦИИ=?)",
       "Delete * from ТИП_ЗАВИСИМОСТИ where КОД_ТИПА_ФУНКЦИИ=?", "Delete * from ТИП_ДЕЙСТВИЯ where КОД_ТИПА_ФУНКЦИИ=?",
       "Delete * from ТИП_СОСТОЯНИЯ where КОД_ТИПА_ФУНКЦИИ=?", "Delete * from ТИП_ФУНКЦИИ where КОД_ТИПА_ФУНКЦИИ=?"},
      functionId);
}

void DeleteStateCascade(Database& db, std::int32_t stateId) {
  RunCascade(
      db,
      {"Delete * from ТИП_ЗАВИСИМОСТИ where СОСТОЯНИЕ=?", "Delete * from ТИП_ЗАВИСИМОСТИ where КОД_ТИПА_СОСТОЯНИЯ=?",
       "Delete * from ТИП_ДЕЙСТВИЯ where КОД_ТИПА_СОСТОЯНИЯ=?",
       "Delete * from ТИП_СОСТОЯНИЯ where КОД_ТИПА_СОСТОЯНИЯ=?",
       "Update ТИП_ФУНКЦИИ set НОРМАЛЬНОЕ_СОСТОЯНИЕ=0 where НОРМАЛЬНОЕ_СОСТОЯНИЕ=?"},
      stateId);
}

int TextColumnWidth(Database& db, const std::string& table, const std::string& column) {
  return library::TextColumnWidth(db, table, column);
}

QString CutToWidth(const QString& text, int width) { return library::CutToWidth(text, width); }

QString TaskDeleteRefusal(Database& db, std::int32_t taskId, std::int32_t typeId) {
  // The checks run in order and the first one that hits decides the message.
  if (FirstValue(db, "Select Count(*) from РАЗДЕЛ where КОД_ТИПА_РАЗДЕЛА=?", {taskId}).ToLong() > 0)
    return QStringLiteral("В базе данных имеются разделы данного типа! Удаление невозможно!");
  if (FirstValue(db, "Select Count(*) from СИТУАЦИЯ where КОД_РАЗДЕЛА=0 and КОД_ТИПА_РАЗДЕЛА=?", {taskId}).ToLong() > 0)
    return QStringLiteral("В базе данных имеются команды оператора данного типа! Удаление невозможно!");
  // The type being edited is excluded, so a tie between this task and `typeId` alone does not
  // block deletion.
  if (FirstValue(db, "Select Count(*) from ПРИМЕНЯЕМОСТЬ where КОД_ТИПА_РАЗДЕЛА=? and КОД_ТИПА_УСТРОЙСТВА<>?",
                 {taskId, typeId})
          .ToLong() > 0)
    return QStringLiteral("Данный тип раздела уже ассоциирован с другими устройствами! Удаление невозможно!");
  return {};
}

void DeleteTask(Database& db, std::int32_t taskId) {
  vx::db::InTransaction(db, [&] {
    // The task's ties are removed before the task row, so no ПРИМЕНЯЕМОСТЬ row is left naming a
    // key that NextUserId may hand out again.
    db.Execute("Delete * from ПРИМЕНЯЕМОСТЬ where КОД_ТИПА_РАЗДЕЛА=?", {taskId});
    db.Execute("Delete * from ТИП_РАЗДЕЛА where КОД_ТИПА_РАЗДЕЛА=?", {taskId});
  });
}

ActionRowTexts ActionRow(std::int32_t kind, std::int32_t state, std::int32_t delay, std::int32_t duration) {
  // The delay and duration start as "-" and only a relay switched on replaces them. Example: kind
  // 4, state 1, delay 0, duration 30 gives "Реле", "включено", "нет", "30".
  ActionRowTexts r{{}, {}, QStringLiteral("-"), QStringLiteral("-")};
  if (kind == 4) {
    r.line = QStringLiteral("Реле");
    if (state == 0) r.state = QStringLiteral("выключено");
    if (state == 1) {
      r.state = QStringLiteral("включено");
      r.delay = delay > 0 ? QString::number(delay) : QStringLiteral("нет");
      r.duration = duration > 0 ? QString::number(duration) : QStringLiteral("постоянно");
    }
  } else {
    r.line = QStringLiteral("Линия контроля");
    if (state == 0) r.state = QStringLiteral("в норме");
    if (state == 1) r.state = QStringLiteral("сработала");
    if (state == 2) r.state = QStringLiteral("неисправна");
  }
  return r;
}

QString OperatorText(std::int32_t condition) {
  static const char* const kOperators[] = {"=", "<", ">", "<=", ">=", "<>"};
  // The range check guards the array index. For example, 3 gives "<=", and both -1 and 6 give an
  // empty text.
  return condition >= 0 && condition <= 5 ? QString::fromUtf8(kOperators[condition]) : QString();
}

QString DependenceStateText(bool reaction, bool stateIsNull, const QString& stateText) {
  if (!stateIsNull) return stateText;
  return reaction ? QStringLiteral("Переопределить!") : QString();
}

QString InstanceLinesText(bool hasLines, std::int32_t lowest, std::int32_t highest) {
  if (!hasLines) return {};
  // Example: (true, 3, 5) gives "3 - 5".
  return QString::number(lowest) + QStringLiteral(" - ") + QString::number(highest);
}

// Example: both boxes ticked gives 1 + 2 = 3, and only the ПЦН box gives 2.
std::int32_t ControlValue(bool fromBiu, bool fromPcn) { return (fromBiu ? 1 : 0) + (fromPcn ? 2 : 0); }

std::int32_t InsertType(Database& db, const TypeRecord& r, std::int32_t bound) {
  return vx::db::InTransaction(db, [&] {
    // The next key is read and the row inserted in the same transaction, so the key chosen is the
    // one that gets written.
    const std::int32_t key = NextUserId(db, UserTable::DeviceType, bound);
    db.Execute("Insert into ТИП_УСТРОЙСТВА (КОД_ТИПА_УСТРОЙСТВА, НАИМЕНОВАНИЕ,ТАЙМАУТ,ЛИМИТ) values (?,?,?,?)",
               {key, Stored(db, r.name, "ТИП_УСТРОЙСТВА", "НАИМЕНОВАНИЕ"), r.timeout, r.limit});
    return key;
  });
}

std::int32_t InsertFunction(Database& db, const FunctionRecord& r, std::int32_t bound) {
  return vx::db::InTransaction(db, [&] {
    const std::int32_t key = NextUserId(db, UserTable::FunctionType, bound);
    db.Execute(
        "Insert into ТИП_ФУНКЦИИ (КОД_ТИПА_ФУНКЦИИ, КОД_ТИПА_УСТРОЙСТВА, "
        "НАИМЕНОВАНИЕ,НОРМАЛЬНОЕ_СОСТОЯНИЕ,АВТОМАТИКА,УПРАВЛЕНИЕ) values (?,?,?,?,?,?)",
        {key, r.typeId, Stored(db, r.name, "ТИП_ФУНКЦИИ", "НАИМЕНОВАНИЕ"), r.defaultState, r.automatic, r.control});
    return key;
  });
}

std::int32_t InsertState(Database& db, const StateRecord& r, bool isDefault, std::int32_t bound) {
  return vx::db::InTransaction(db, [&] {
    const std::int32_t key = NextUserId(db, UserTable::StateType, bound);
    db.Execute(
        "Insert into ТИП_СОСТОЯНИЯ (КОД_ТИПА_СОСТОЯНИЯ, КОД_ТИПА_УСТРОЙСТВА, КОД_ТИПА_ФУНКЦИИ, "
        "НАИМЕНОВАНИЕ,КОМАНДА,СТАТУС,ВЕРИФИКАЦИЯ) values (?,?,?,?,?,?,?)",
        {key, r.typeId, r.functionId, Stored(db, r.name, "ТИП_СОСТОЯНИЯ", "НАИМЕНОВАНИЕ"),
         Stored(db, r.command, "ТИП_СОСТОЯНИЯ", "КОМАНДА"), r.status, r.verification});
    // The tick is applied after the insert so the function's default can point at the key just
    // made.
    ApplyDefaultTick(db, r.functionId, key, isDefault);
    return key;
  });
}

void UpdateType(Database& db, std::int32_t typeId, const TypeRecord& r) {
  // This is a single statement and runs outside any transaction. The type's key is never
  // rewritten.
  db.Execute("Update ТИП_УСТРОЙСТВА set НАИМЕНОВАНИЕ=?, ТАЙМАУТ=?, ЛИМИТ=? where КОД_ТИПА_УСТРОЙСТВА=?",
             {Stored(db, r.name, "ТИП_УСТРОЙСТВА", "НАИМЕНОВАНИЕ"), r.timeout, r.limit, typeId});
}

void UpdateFunction(Database& db, std::int32_t functionId, const FunctionRecord& r) {
  // The default state is written straight from the record, so the caller must already hold a valid
  // state key or 0.
  db.Execute(
      "Update ТИП_ФУНКЦИИ set НАИМЕНОВАНИЕ=?, НОРМАЛЬНОЕ_СОСТОЯНИЕ=?, АВТОМАТИКА=? , УПРАВЛЕНИЕ=? "
      "where КОД_ТИПА_ФУНКЦИИ=?",
      {Stored(db, r.name, "ТИП_ФУНКЦИИ", "НАИМЕНОВАНИЕ"), r.defaultState, r.automatic, r.control, functionId});
}

void UpdateState(Database& db, std::int32_t stateId, const StateRecord& r, bool isDefault) {
  vx::db::InTransaction(db, [&] {
    db.Execute("Update ТИП_СОСТОЯНИЯ set НАИМЕНОВАНИЕ=?, КОМАНДА=?, СТАТУС=?, ВЕРИФИКАЦИЯ=? where КОД_ТИПА_СОСТОЯНИЯ=?",
               {Stored(db, r.name, "ТИП_СОСТОЯНИЯ", "НАИМЕНОВАНИЕ"), Stored(db, r.command, "ТИП_СОСТОЯНИЯ", "КОМАНДА"),
                r.status, r.verification, stateId});
    // Only r.functionId is read from the record's owner keys here. The update itself leaves the
    // type and function columns untouched, but functionId must still be filled for the tick to
    // reach the right function.
    ApplyDefaultTick(db, r.functionId, stateId, isDefault);
  });
}

void ApplyDefaultTick(Database& db, std::int32_t functionId, std::int32_t stateId, bool ticked) {
  if (ticked) {
    // Ticking overwrites whatever default the function held before, so at most one state of a
    // function is its default.
    db.Execute("Update ТИП_ФУНКЦИИ set НОРМАЛЬНОЕ_СОСТОЯНИЕ=? where КОД_ТИПА_ФУНКЦИИ=?", {stateId, functionId});
    return;
  }
  const Value current =
      FirstValue(db, "Select НОРМАЛЬНОЕ_СОСТОЯНИЕ from ТИП_ФУНКЦИИ where КОД_ТИПА_ФУНКЦИИ=?", {functionId});
  // A Null default, or one naming another state, is left as it is.
  if (!current.IsNull() && current.ToLong() == stateId)
    db.Execute("Update ТИП_ФУНКЦИИ set НОРМАЛЬНОЕ_СОСТОЯНИЕ=0 where КОД_ТИПА_ФУНКЦИИ=?", {functionId});
}

void SaveTaskTies(Database& db, std::int32_t typeId, const std::vector<TaskTie>& ties) {
  vx::db::InTransaction(db, [&] {
    for (const TaskTie& t : ties) {
      // Example: ties {5 ticked, not stored} and {7 not ticked, stored} insert (5, typeId) and
      // delete (7, typeId). A row whose tick matches its stored state writes nothing.
      if (t.ticked && !t.stored)
        db.Execute("Insert into ПРИМЕНЯЕМОСТЬ (КОД_ТИПА_РАЗДЕЛА, КОД_ТИПА_УСТРОЙСТВА) values (?,?)", {t.task, typeId});
      else if (!t.ticked && t.stored)
        db.Execute("Delete * from ПРИМЕНЯЕМОСТЬ where КОД_ТИПА_РАЗДЕЛА=? and КОД_ТИПА_УСТРОЙСТВА=?", {t.task, typeId});
    }
  });
}

QString TypeNodeKey(char letter, int nodeKind, std::int32_t id) {
  if (id < 0 || id > 9'999'999) return {};
  // The id is padded with zeros to seven digits, so ('F', 2, 1234) gives "F20001234". A nodeKind
  // of 10 or more gives ten characters, which ParseTypeNodeKey rejects.
  return QString(QChar(letter)) + QString::number(nodeKind) + QStringLiteral("%1").arg(id, 7, 10, QChar('0'));
}

bool ParseTypeNodeKey(const QString& key, ParsedTypeNodeKey& out) {
  // The length check together with the digit check keeps the id to at most seven digits, so toInt
  // cannot overflow.
  if (key.size() != 9) return false;
  const QChar letter = key[0];
  if (letter != 'D' && letter != 'F' && letter != 'C') return false;
  if (key[1] != '1' && key[1] != '2') return false;
  for (int i = 2; i < key.size(); ++i)
    if (key[i] < '0' || key[i] > '9') return false;
  const int id = key.mid(2).toInt();
  // Example: "C20000042" gives {'C', 2, 42}.
  out = {static_cast<char>(letter.unicode()), key[1].digitValue(), id};
  return true;
}

QString FunctionsGroupText(const QString& typeName) {
  return QStringLiteral("Функции устройства <") + typeName.toLower() + QStringLiteral(">");
}

QString StatesGroupText(const QString& functionName) {
  return QStringLiteral("Состояния функции <") + functionName.toLower() + QStringLiteral(">");
}

QString StateNodeText(int position, const QString& name) {
  // Example: (2, "Открыто") gives "2. Открыто".
  return QString::number(position) + QStringLiteral(". ") + name;
}

QColor StateNodeColor(std::int32_t status) {
  switch (status) {
    case 0: return QColor(100, 100, 100);
    case 1: return QColor(50, 120, 50);
    case 2: return QColor(150, 50, 50);
    default: return QColor(0, 0, 0);
  }
}

}  // namespace vx::devices
