#pragma once
// The reference-schema sync: at a start whose schema version is valid and
// whose file has not run this program's sync yet, the data file gets the tables of the executive-device model and of
// the scenarios where they are missing, their nine cascading relations, the columns older files lack, and the factory
// reference rows afresh.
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

// Runs the sync on the data connection, in one transaction (nested in the
// caller's when one is open): widens ТИП_СОСТОЯНИЯ.КОМАНДА where it is
// narrower than 50 characters, removes the executive devices whose block is
// gone, runs every statement of the script in order and records the sync's
// fingerprint in the file. A statement that fails is
// skipped without a message (it undoes only itself) and the next one runs.
// Raises nothing.
SyncReport SyncReferenceSchema(vx::db::Database& db);

// The fingerprint of this program's sync: a SHA-256 (hex) of the script and
// of the statements that run before it.
std::string ReferenceSyncFingerprint();
// The fingerprint the file recorded at its last sync; "" when none.
std::string StoredReferenceSyncFingerprint(vx::db::Database& db);
// Whether the sync would change nothing: the file ran this program's sync
// last and no executive device lacks its block. Reads only.
bool ReferenceSchemaCurrent(vx::db::Database& db);
// The start-up's sync: runs SyncReferenceSchema unless the file is current,
// and so writes nothing to a current file. Returns whether it ran.
bool SyncReferenceSchemaWhenChanged(vx::db::Database& db);

}  // namespace vx::core
