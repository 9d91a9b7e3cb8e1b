#pragma once
// The reference-schema sync: at every start whose schema version is valid,
// the data file gets the tables of the executive-device model and of the
// scenarios where they are missing, their nine cascading relations, the
// columns older files lack, and the factory reference rows afresh.
#include <string>
#include <string_view>

#include "platform/db/database.h"

namespace vx::core {

// The statements of the sync after its first one, as data/reference_sync.sql
// holds them (the build compiles the script into the program).
std::string_view ReferenceSyncScript();

// Makes the relation `name` from `primaryTable` to `foreignTable` on `field`
// (the same name in both) with the attributes given (every caller passes
// 4096, deletes cascading). No handling of its own: a failure (the name
// exists, a table or field is missing, rows break the relation) raises
// DbError and nothing of the relation is made.
void CreateCascadeRelation(vx::db::Database& db, const std::string& name, const std::string& primaryTable,
                           const std::string& foreignTable, const std::string& field, long attributes);

// What one run of the sync did: how many statements ran and how many failed
// and were skipped.
struct SyncReport {
  int statements = 0;
  int skipped = 0;
};

// Runs the sync on the data connection: first removes the executive devices
// whose block is gone, then every statement of the script in order. A
// statement that fails is skipped without a message and the next one runs;
// nothing is retried or undone. Raises nothing.
SyncReport SyncReferenceSchema(vx::db::Database& db);

}  // namespace vx::core
