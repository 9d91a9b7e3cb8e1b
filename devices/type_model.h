#pragma once
// The executive-device type model: the rules over the device-type tables
// (ТИП_УСТРОЙСТВА, ТИП_ФУНКЦИИ, ТИП_СОСТОЯНИЯ, ТИП_ДЕЙСТВИЯ, ТИП_ЗАВИСИМОСТИ,
// ПРИМЕНЯЕМОСТЬ) that the reference book of device types, the device card
// and the scenario editors share. Plain functions over a connection (the
// front end, whose links reach the data file); no window in sight.
//
// Factory rows have keys up to the bound 999 (the start-up writes them anew
// at every start and nothing here changes them); the user's rows take keys
// from 1000 up through NextUserId. Every child row repeats the keys of all
// its owners (a state carries its type and function, a line action and a
// dependency carry type, function and state): the deletion cascades select
// by those owner columns.
//
// Errors are the database layer's DbError; a multi-statement change runs in
// one transaction, so a failure part-way leaves the tables as they were.
#include <QColor>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/db/database.h"

namespace vx::devices {

// The highest key of a factory row; user rows start at kFactoryBound + 1.
inline constexpr std::int32_t kFactoryBound = 999;

// The tables whose user rows take their keys from NextUserId.
enum class UserTable { DeviceType, FunctionType, StateType, LineAction, Dependency, PartitionType };

struct UserTableNames {
  const char* table;
  const char* key;
};
UserTableNames Names(UserTable table);

// The key of a new user row of `table`: bound + 1 while the table holds no
// key above the bound, else the largest such key + 1. Each table counts by
// itself; gaps are not filled, but the largest key is given again once its
// row is gone.
std::int32_t NextUserId(vx::db::Database& db, UserTable table, std::int32_t bound = kFactoryBound);

// Whether a type may be edited, gain or lose functions, states and their
// rows, or be deleted: a user key (above the bound) of which no executive
// device (УСТРОЙСТВО) exists. The devices are counted only for a user key.
bool IsTypeEditable(vx::db::Database& db, std::int32_t typeId, std::int32_t bound = kFactoryBound);

// Re-establishes the completion mark of a state: of its line actions only
// the one with the largest key has ЗАВЕРШЕНИЕ True. A state without line
// actions is left alone. Runs in one transaction.
void SetCompletionMark(vx::db::Database& db, std::int32_t stateId);

// The deletion cascades, children before owners, each in one transaction:
//  - a type: its dependencies, line actions, states, functions, its
//    ПРИМЕНЯЕМОСТЬ rows and the type row (the tasks themselves stay);
//  - a function: the dependencies of other states that name it or one of
//    its states (ФУНКЦИЯ, СОСТОЯНИЕ), then its own dependencies, line
//    actions, states and the function;
//  - a state: the dependencies of other states that name it (СОСТОЯНИЕ),
//    its own dependencies, line actions and the state, and a function whose
//    default it was falls back to 0 ("Не указано").
// A deleted key is given again to the next row made, so a condition or an
// automatic reaction left naming it would come to name a state or function
// it never meant. (A dependency names only functions of its own type, so a
// type takes all that name it with its own.)
void DeleteTypeCascade(vx::db::Database& db, std::int32_t typeId);
void DeleteFunctionCascade(vx::db::Database& db, std::int32_t functionId);
void DeleteStateCascade(vx::db::Database& db, std::int32_t stateId);

// ---- What the panes store

// Column widths of the stored texts: names are Text(25); КОМАНДА is widened
// to Text(50) by the start-up. TextColumnWidth reads the width of a text
// column from the table itself (0 when it has none).
int TextColumnWidth(vx::db::Database& db, const std::string& table, const std::string& column);
// The first `width` characters of a text (the whole text when it is shorter
// or width is 0 or less).
QString CutToWidth(const QString& text, int width);

struct TypeRecord {
  QString name;
  std::int32_t timeout = 0;  // seconds, 0 "Не задан"
  std::int32_t limit = 1;    // devices of this type per panel
};

struct FunctionRecord {
  std::int32_t typeId = 0;
  QString name;
  std::int32_t defaultState = 0;  // НОРМАЛЬНОЕ_СОСТОЯНИЕ: one of its states, 0 none
  std::int32_t automatic = 0;     // АВТОМАТИКА: 1 may be called in scenarios
  std::int32_t control = 0;       // УПРАВЛЕНИЕ: bit 1 from the БИУ, bit 2 from the ПЦН
};

struct StateRecord {
  std::int32_t typeId = 0;
  std::int32_t functionId = 0;
  QString name;
  QString command;                // КОМАНДА: empty for a state not commanded
  std::int32_t status = 0;        // СТАТУС: StateStatus
  std::int32_t verification = 0;  // ВЕРИФИКАЦИЯ: VerificationMode
};

// УПРАВЛЕНИЕ from the two permission boxes: 1 when commanded from the БИУ,
// plus 2 when commanded from the ПЦН.
std::int32_t ControlValue(bool fromBiu, bool fromPcn);

// A tie of the type pane's task list: the task (a ТИП_РАЗДЕЛА key), whether
// the row is ticked and whether the tie is stored now.
struct TaskTie {
  std::int32_t task = 0;
  bool ticked = false;
  bool stored = false;
};

// Inserts a record with the next user key, the owners' keys repeated, and
// returns that key. Texts are bound and cut to their columns' widths. A new
// type's ties are written afterwards by SaveTaskTies.
std::int32_t InsertType(vx::db::Database& db, const TypeRecord& r, std::int32_t bound = kFactoryBound);
std::int32_t InsertFunction(vx::db::Database& db, const FunctionRecord& r, std::int32_t bound = kFactoryBound);
// A new state is stored; when `isDefault`, it becomes its function's
// default state (ApplyDefaultTick), in the same transaction.
std::int32_t InsertState(vx::db::Database& db, const StateRecord& r, bool isDefault,
                         std::int32_t bound = kFactoryBound);

void UpdateType(vx::db::Database& db, std::int32_t typeId, const TypeRecord& r);
void UpdateFunction(vx::db::Database& db, std::int32_t functionId, const FunctionRecord& r);
void UpdateState(vx::db::Database& db, std::int32_t stateId, const StateRecord& r, bool isDefault);

// The default tick of a state: ticked makes the state its function's
// default; cleared on the function's default sets the default to 0; cleared
// on any other state writes nothing.
void ApplyDefaultTick(vx::db::Database& db, std::int32_t functionId, std::int32_t stateId, bool ticked);

// Writes the ties of a type's task list, row by row: a ticked row not
// stored yet is inserted, a stored row no longer ticked is deleted, any
// other row writes nothing.
void SaveTaskTies(vx::db::Database& db, std::int32_t typeId, const std::vector<TaskTie>& ties);

// ---- The texts of the state pane's and type pane's lists

// The cells of a line action's row: the line kind, the line state, the delay
// and the duration. A relay (ТИП 4) switched on shows its delay ("нет" for
// 0) and duration ("постоянно" for 0) in bare seconds; every other row shows
// "-" for both. Any other ТИП is a control line; a state its kind does not
// have shows an empty text.
struct ActionRowTexts {
  QString line, state, delay, duration;
};
ActionRowTexts ActionRow(std::int32_t kind, std::int32_t state, std::int32_t delay, std::int32_t duration);
// The comparison operator of УСЛОВИЕ 0 .. 5; empty outside.
QString OperatorText(std::int32_t condition);
// The state cell of a condition or automatic reaction: the state's text as
// the query gave it; a reaction without one (0 "Переопределить!", or a state
// that is gone) reads "Переопределить!", a condition without one is empty.
QString DependenceStateText(bool reaction, bool stateIsNull, const QString& stateText);
// The lines cell of an instance: "min - max", or empty without lines.
QString InstanceLinesText(bool hasLines, std::int32_t lowest, std::int32_t highest);

// Why a task (a ТИП_РАЗДЕЛА row) may not be deleted from the book while
// type `typeId` is edited, as the book tells it; empty when it may: while
// reaction zones of the task exist, operator commands were made from it
// (СИТУАЦИЯ rows of no partition, КОД_РАЗДЕЛА 0, with its КОД_ТИПА_РАЗДЕЛА)
// or another device type is tied to it. Reads only.
QString TaskDeleteRefusal(vx::db::Database& db, std::int32_t taskId, std::int32_t typeId);

// Deletes a task (a ТИП_РАЗДЕЛА row) with every tie of it, in one
// transaction.
void DeleteTask(vx::db::Database& db, std::int32_t taskId);

// ---- The reference book's tree

// The key of a node of the reference book's tree: the letter of the record
// kind ('D' type, 'F' function, 'C' state), '1' for a group node or '2' for
// a record node, and one record id of seven digits: "D10000000" is the
// root, "F2" + a function's id its node, "F1" + a type's id that type's
// functions group. Ids outside 0 to 9,999,999 give an empty key.
QString TypeNodeKey(char letter, int nodeKind, std::int32_t id);

// The parts of a key; false when it is not one.
struct ParsedTypeNodeKey {
  char letter = 0;
  int nodeKind = 0;
  std::int32_t id = 0;
};
bool ParseTypeNodeKey(const QString& key, ParsedTypeNodeKey& out);

// The texts of the group nodes: "Функции устройства <name in lower case>"
// and "Состояния функции <name in lower case>".
QString FunctionsGroupText(const QString& typeName);
QString StatesGroupText(const QString& functionName);
// A state's node: its position among the states of its function (from 1),
// ". " and its name; drawn by СТАТУС: 0 grey, 1 green, 2 red, anything
// else black.
QString StateNodeText(int position, const QString& name);
QColor StateNodeColor(std::int32_t status);

}  // namespace vx::devices
