#pragma once
// A data file's record of how far a once-per-file check of one of its tables
// has got: the highest code of the table's rows the check has read, kept in
// a catalogue table of the layer's own (one column, one row; left out of the
// table-definition walk, copied with the file). The table's codes are a
// counter that never gives a code twice, so a start reads only the rows
// above the record, and a file without the record is checked whole.
#include <cstdint>
#include <optional>

#include "platform/db/database.h"

namespace vx::core {

struct CheckedCodes {
  const char* table;   // the catalogue table
  const char* column;  // its one column, the highest code checked

  // The highest code `db` records as checked; nullopt when it has no
  // record. `db` is the data file, or a front end linked to it (the
  // catalogue table is found in the linked file by its name).
  std::optional<std::int32_t> Read(vx::db::Database& db) const;

  // Whether the data file holds the catalogue table (asked before the
  // check's transaction begins).
  bool Exists(vx::db::Database& dataFile) const;

  // Records `last` as the highest code checked, in the caller's
  // transaction; the table is made first where `exists` is false. Errors
  // reach the caller.
  void Write(vx::db::Database& dataFile, std::int32_t last, bool exists) const;
};

}  // namespace vx::core
