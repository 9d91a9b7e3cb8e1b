#include "core/reference_sync.h"

#include <exception>

#include "platform/db/jet_sql.h"
#include "platform/db/script.h"

namespace vx::core {

void CreateCascadeRelation(vx::db::Database& db, const std::string& name, const std::string& primaryTable,
                           const std::string& foreignTable, const std::string& field, long attributes) {
  vx::db::Relation r;
  r.name = name;
  r.table = primaryTable;
  r.foreignTable = foreignTable;
  r.field = field;
  r.foreignField = field;
  r.attributes = attributes;
  db.CreateRelation(r);
}

namespace {

// Runs one statement of the script: a foreign-key constraint becomes a
// cascading relation, anything else runs as it stands.
void RunSyncStatement(vx::db::Database& db, const std::string& text) {
  const vx::db::TranslatedSql translated = vx::db::TranslateJetSql(text);
  if (translated.foreignKey) {
    const auto& fk = *translated.foreignKey;
    CreateCascadeRelation(db, fk.name, fk.table, fk.foreignTable, fk.field, vx::db::relation::DeleteCascade);
    return;
  }
  db.Execute(text);
}

}  // namespace

SyncReport SyncReferenceSchema(vx::db::Database& db) {
  SyncReport report;
  auto attempt = [&](const std::string& text) {
    ++report.statements;
    try {
      RunSyncStatement(db, text);
    } catch (const std::exception&) {
      ++report.skipped;  // skipped without a message; the next statement runs
    }
  };
  // Executive devices whose block no longer exists; where the relations
  // exist, their functions and reactions go with them. (The build runs the
  // script on a file without УСТРОЙСТВО, so this one statement is not in it.)
  attempt("Delete * from УСТРОЙСТВО where КОД_БЛОКА not in(Select КОД_БЛОКА from БЛОК)");
  // The factory commands need 50 characters where older files have 25. (A
  // column's type cannot change inside the build's transaction, so this is
  // not in the script either; where the table is missing the script makes it
  // wide.)
  attempt("ALTER TABLE ТИП_СОСТОЯНИЯ ALTER COLUMN КОМАНДА Text(50)");
  for (const std::string& statement : vx::db::SplitSqlScript(ReferenceSyncScript())) attempt(statement);
  return report;
}

}  // namespace vx::core
