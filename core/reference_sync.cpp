#include "core/reference_sync.h"

#include <QCryptographicHash>
#include <exception>
#include <optional>

#include "platform/db/jet_sql.h"
#include "platform/db/recordset.h"
#include "platform/db/script.h"
#include "platform/db/transaction.h"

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

// Executive devices whose block no longer exists; where the relations
// exist, their functions and reactions go with them. (The build runs the
// script on a file without УСТРОЙСТВО, so this one statement is not in it.)
constexpr char kDeleteOrphanDevices[] = "Delete * from УСТРОЙСТВО where КОД_БЛОКА not in(Select КОД_БЛОКА from БЛОК)";
constexpr char kAnyOrphanDevice[] =
    "SELECT TOP 1 КОД_УСТРОЙСТВА FROM УСТРОЙСТВО WHERE КОД_БЛОКА NOT IN (SELECT КОД_БЛОКА FROM БЛОК)";
// The factory commands need 50 characters where older files have 25. (Not
// in the script: where the table is missing the script makes it wide.)
constexpr char kWidenCommand[] = "ALTER TABLE ТИП_СОСТОЯНИЯ ALTER COLUMN КОМАНДА Text(50)";
constexpr int kCommandWidth = 50;

// The fingerprint of the sync the file last ran, in a catalogue table of the
// layer's own (left out of the table-definition walk).
constexpr char kFingerprintTable[] = "vx_reference_sync";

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

// The width of ТИП_СОСТОЯНИЯ.КОМАНДА; 0 when the table is missing.
int CommandWidth(vx::db::Database& db) {
  try {
    vx::db::Recordset rs = db.OpenRecordset("SELECT КОМАНДА FROM ТИП_СОСТОЯНИЯ WHERE False");
    return rs.Fields().at(0).size;
  } catch (const std::exception&) {
    return 0;
  }
}

void WriteFingerprint(vx::db::Database& db) {
  const std::string table = kFingerprintTable;
  try {
    db.OpenRecordset("SELECT fingerprint FROM " + table + " WHERE False");
  } catch (const std::exception&) {
    db.Execute("CREATE TABLE " + table + " (fingerprint Text(64))");
  }
  db.Execute("DELETE * FROM " + table);
  db.Execute("INSERT INTO " + table + " (fingerprint) VALUES (?)", {ReferenceSyncFingerprint()});
}

}  // namespace

std::string ReferenceSyncFingerprint() {
  static const std::string fingerprint = [] {
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (std::string_view part :
         {std::string_view(kDeleteOrphanDevices), std::string_view(kWidenCommand), ReferenceSyncScript()}) {
      h.addData(QByteArrayView(part.data(), static_cast<qsizetype>(part.size())));
      h.addData(QByteArrayView("\n", 1));
    }
    return h.result().toHex().toStdString();
  }();
  return fingerprint;
}

std::string StoredReferenceSyncFingerprint(vx::db::Database& db) {
  try {
    vx::db::Recordset rs = db.OpenRecordset(std::string("SELECT fingerprint FROM ") + kFingerprintTable);
    return rs.Eof() ? std::string() : rs[0].ToText();
  } catch (const std::exception&) {
    return {};
  }
}

bool ReferenceSchemaCurrent(vx::db::Database& db) {
  if (StoredReferenceSyncFingerprint(db) != ReferenceSyncFingerprint()) return false;
  try {
    return db.OpenRecordset(kAnyOrphanDevice).Eof();
  } catch (const std::exception&) {
    return false;
  }
}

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
  // All in one transaction (inside the upgrade's, when an upgrade runs it):
  // a failing statement undoes only itself, and a sync cut short leaves the
  // file as it was.
  std::optional<vx::db::Transaction> transaction;
  try {
    transaction.emplace(db);
  } catch (const std::exception&) {
    report.statements += 1;
    report.skipped += 1;
    return report;
  }
  // The widening first, and only where the column is narrower (or missing:
  // then it fails and the script makes the table wide).
  if (CommandWidth(db) < kCommandWidth) attempt(kWidenCommand);
  attempt(kDeleteOrphanDevices);
  for (const std::string& statement : vx::db::SplitSqlScript(ReferenceSyncScript())) attempt(statement);
  try {
    WriteFingerprint(db);
    transaction->Commit();
  } catch (const std::exception&) {
    // Nothing of the transaction stays: every statement of it counts as skipped.
    report.skipped = report.statements;
  }
  return report;
}

bool SyncReferenceSchemaWhenChanged(vx::db::Database& db) {
  if (ReferenceSchemaCurrent(db)) return false;
  SyncReferenceSchema(db);
  return true;
}

}  // namespace vx::core
