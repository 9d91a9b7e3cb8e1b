#pragma once
// A row set: the rows of a query or a table, read at opening, with a current
// row, moves, and (for a table or a single-table query) AddNew, Edit, Update
// and Delete written straight through to the table.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/value.h"

namespace vx::db {

struct Connection;

// Field types, numbered as DAO numbers them.
enum class FieldType {
  Boolean = 1,
  Byte = 2,
  Integer = 3,
  Long = 4,
  Currency = 5,
  Single = 6,
  Double = 7,
  Date = 8,
  Binary = 9,
  Text = 10,
  LongBinary = 11,
  Memo = 12,
};

struct FieldInfo {
  std::string name;
  FieldType type = FieldType::Text;
  int size = 0;  // Text(n): n; other types: their byte size
  bool autoIncrement = false;
  // Where the column comes from, when it is a plain table column.
  std::string originSchema, originTable, originColumn;
};

// The type of a column from its declared type ("Text(25)", "LONG INTEGER" …).
FieldInfo FieldInfoFromDeclared(std::string_view name, std::string_view declared);

class Recordset {
 public:
  Recordset();
  ~Recordset();
  Recordset(Recordset&&) noexcept;
  Recordset& operator=(Recordset&&) noexcept;

  bool IsOpen() const;
  void Close();
  // A row set of its own over the same rows (read at opening, so no query
  // runs again), on its first row; the original stays where it is.
  Recordset Copy() const;

  bool Eof() const;
  bool Bof() const;
  void MoveFirst();     // 3021 on an empty row set
  void MoveLast();      // 3021 on an empty row set
  void MoveNext();      // 3021 past the end
  void MovePrevious();  // 3021 before the start
  long RecordCount() const;
  long AbsolutePosition() const;  // -1 at EOF or BOF

  int FieldCount() const;
  const std::vector<FieldInfo>& Fields() const;
  // The index of a field by case-insensitive name; -1 when absent.
  int FieldIndex(std::string_view name) const;

  // Values of the current row (or of the row being edited). 3021 without a
  // current row, 3265 for an unknown name or index.
  const Value& operator[](std::string_view name) const { return Get(name); }
  const Value& operator[](int index) const { return Get(index); }
  const Value& Get(std::string_view name) const;
  const Value& Get(int index) const;

  bool Updatable() const;
  void AddNew();                             // starts a new row; fields hold their defaults
  void Edit();                               // starts editing the current row (3021 without one)
  void Set(std::string_view name, Value v);  // 3020 outside AddNew/Edit
  void Set(int index, Value v);
  void Update();  // writes the row; the current row stays where it was
  void CancelUpdate();
  void Delete();  // deletes the current row; it stays current but deleted

 public:
  struct Impl;

 private:
  friend class Database;
  std::unique_ptr<Impl> d_;
};

}  // namespace vx::db
