#include "core/data_file_recognition.h"

#include <QString>
#include <algorithm>
#include <string>
#include <vector>

#include "core/connect_failures.h"
#include "core/data_file_schema.h"
#include "core/fast_paths.h"
#include "core/reference_sync.h"
#include "core/upgrade.h"
#include "platform/db/engine_file.h"
#include "platform/db/error.h"
#include "platform/db/recordset.h"

namespace vx::core {

namespace {

// Whether a file has no log mode in its header (a copy): the opening then
// writes it.
bool WithoutLogMode(const std::string& path) {
  char mode[2] = {};
  return vx::db::ReadDatabaseFileBytes(path, 18, mode, sizeof mode) == 2 && mode[0] != 2 && mode[1] != 2;
}

// The version the data file records (the check reads the first row of
// PCNDB); a page of the table that cannot be read is damage when the file
// fails SQLite's check.
int RecordedVersion(vx::db::Database& db) {
  try {
    if (db.FirstLong("SELECT Count(*) FROM PcnDb") == 0)
      throw NotADataFile("в таблице 'PCNDB' нет строки с номером версии");
    return ReadSchemaVersion(db);
  } catch (const vx::db::DbError& e) {
    if (e.Number() == vx::db::err::UnrecognizedFormat && !db.PassesCheck(true)) vx::db::Raise(vx::db::err::Damaged);
    throw;
  }
}

}  // namespace

void RecogniseDataFile(vx::db::Database& db) {
  const std::vector<vx::db::TableDef> tables = db.TableDefs();
  if (std::none_of(tables.begin(), tables.end(), [](const vx::db::TableDef& t) {
        return !t.IsLinked() && QString::fromStdString(t.name).toUpper() == QStringLiteral("PCNDB");
      }))
    throw NotADataFile("в нем нет таблицы 'PCNDB'");
  // What every version has (the version's own column among it), then what
  // the version has.
  if (std::string cause = DataFileSchemaMismatch(tables, 0, false); !cause.empty()) throw NotADataFile(cause);
  const bool versioned = HasVersionTable(db);
  const int version = versioned ? RecordedVersion(db) : 0;
  if (versioned && version != kCurrentSchemaVersion && UpgradeSequence(version).empty()) throw WrongVersionRefusal{};
  const bool synced =
      version == kCurrentSchemaVersion && StoredReferenceSyncFingerprint(db) == ReferenceSyncFingerprint();
  if (std::string cause = DataFileSchemaMismatch(tables, version, synced); !cause.empty()) throw NotADataFile(cause);
  // What the check writes: an upgrade, or a sync of a reference schema the
  // file has not had.
  const bool written = (versioned && (version != kCurrentSchemaVersion || !StartupFastPaths().skipCurrentSync ||
                                      !ReferenceSchemaCurrent(db))) ||
                       WithoutLogMode(db.Name());
  if (written && !db.PassesCheck(true)) vx::db::Raise(vx::db::err::Damaged);
}

}  // namespace vx::core
