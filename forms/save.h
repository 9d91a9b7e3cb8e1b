#pragma once
// Saving a card back to its record: one INSERT (StateNew) or UPDATE
// (StateEdit) assembled from the same metadata that loaded it.
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/db/value.h"

namespace vx::forms {

// One column of the statement: a value written in decimal (numbers), as
// Null, or bound (every text: what a user typed never becomes SQL).
struct SaveColumn {
  std::string column;
  vx::db::Value value;
};

// A statement with its bound values, in the order of their "?" markers.
struct SaveStatement {
  std::string sql;
  std::vector<vx::db::Value> params;
  bool empty() const { return sql.empty(); }
};

// "INSERT INTO t (a,b) VALUES(?,5)" or "UPDATE t SET a=?,b=5 WHERE key=code":
// whole numbers inline in decimal, Null as Null, everything else bound.
// With no column there is no statement (empty).
SaveStatement BuildSaveStatement(bool insert, const std::string& table, const std::string& tableId, std::int32_t code,
                                 const std::vector<SaveColumn>& columns);

// The value a text row writes: DataType 100 the first `restrictions`
// characters (all when it is empty or not above 0), trimmed, as text; any
// other DataType a number (an empty text is Null; a text that is not a
// number raises DbError 13, so nothing reaches the database).
vx::db::Value TextColumnValue(const QString& text, int dataType, const vx::db::Value& restrictions);

// The columns of the current card as its FormControls rows (DataType not
// 108 and not empty, in ControlId order), the parent keys of the classes
// above it (ClassDependences, highest Rang first) and its type and number
// columns from CurrentSelection, each left out when a row of the card binds
// that column itself. `extra` receives the "#" combo box's statement on
// another table (its WHERE code left for the caller); `parameters` whether
// the card has a parameter list to store. Rows whose control the card lacks
// are left out, as the load leaves them out.
std::vector<SaveColumn> CollectSaveColumns(std::int32_t classId, SaveStatement& extra, bool& parameters);

// Saves CurrentForm into the current record of CurrentClassId: 0 when not
// in StateNew or StateEdit, and 0 after "Поля зеленого цвета обязательны
// для заполнения!" when a required field is empty. Otherwise runs, in one
// transaction, the INSERT or UPDATE, the "#" combo box's statement for the
// saved record (for a new record: the new one), and the parameters
// (SaveClassParametrs); a failure rolls all of it back and reaches the
// caller. Returns the record's code (a new record's is the largest key of
// the table), also put into CurrentSelection(0, CurrentClassId).
std::int32_t SaveClassForm(std::int32_t classId);

// The statements the last SaveClassForm ran, in order (tests and the
// architecture note read them).
const std::vector<SaveStatement>& LastSaveStatements();

}  // namespace vx::forms
