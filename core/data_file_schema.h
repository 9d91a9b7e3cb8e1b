#pragma once
// The tables and columns of the data file at each schema version (201 to
// 210): what the program reads and writes, what the upgrade of each version
// changes and what the reference-schema sync makes where it is missing. The
// start-up takes a file only when its tables are those of its version, so
// that nothing is written to a file that is not a data file of this program.
#include <string>
#include <vector>

#include "platform/db/database.h"

namespace vx::core {

struct SchemaTable {
  std::string name;
  std::vector<std::string> columns;
};

// Every table and column a data file of `version` has (0: a file without a
// version table, whose version is not known: what every version has). With
// `synced` (the file ran this program's reference-schema sync last) the
// sync's tables and columns too; without it they are made by the sync where
// they are missing.
std::vector<SchemaTable> DataFileSchema(int version, bool synced);

// What keeps `tables` (a file's own tables with their fields) from being the
// tables of a data file of `version` that this program takes, as the cause
// the user is told ("в нем нет таблицы 'ОБЪЕКТ'"); "" when nothing does: a
// table or a column of the version is missing, a table made by the sync has
// not the columns the sync gives it, or the file has a table or a column that
// the upgrade of its version adds (the upgrade would fail on it). Names are
// compared as the engine finds them, whatever their case; tables and columns
// beside those of the schema are let be.
std::string DataFileSchemaMismatch(const std::vector<vx::db::TableDef>& tables, int version, bool synced);

}  // namespace vx::core
