#include "core/upgrade.h"

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>

#include "core/fast_paths.h"
#include "core/reference_sync.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"

namespace vx::core {

namespace {

using vx::db::Database;
using vx::db::Value;

const std::map<std::string_view, std::string_view>& Statements() {
  static const std::map<std::string_view, std::string_view> statements = {
      {"U01", "ALTER TABLE ПРИБОР ADD COLUMN ЗАДЕРЖКА_ОПОВЕЩЕНИЯ LONG"},
      {"U02", "UPDATE ТИП_БЛОКА SET НАИМЕНОВАНИЕ='БР' WHERE КОД_ТБ=12;"},
      {"U03", "INSERT INTO ТИП_ВЫХОДА (КОД_ТИПА_ВЫХОДА,НАИМЕНОВАНИЕ) VALUES(9,'Реле')"},
      {"U04", "CREATE TABLE [Р-К] (КОД_РАЗДЕЛА LONG, КОД_КЛЮЧА LONG)"},
      {"U05", "ALTER TABLE БЛОК ADD COLUMN ХАРАКТЕРИСТИКА TEXT(255)"},
      {"U06", "ALTER TABLE ВЫХОД ADD COLUMN КОД_РАЗДЕЛА LONG"},
      {"U07", "UPDATE ВЫХОД SET КОД_РАЗДЕЛА=0"},
      {"U09", "UPDATE КЛЮЧИ SET КОД_РАЗДЕЛА=0"},
      {"U10", "UPDATE РАЗДЕЛ SET РОДИТЕЛЬ=0"},
      {"U11", "DELETE * FROM РАЗДЕЛ WHERE НОМЕР_РАЗДЕЛА = 0 And КОД_ТИПА_РАЗДЕЛА = 2"},
      {"U13", "ALTER TABLE РАЗДЕЛ DROP COLUMN РОДИТЕЛЬ"},
      {"U14", "DROP INDEX КОД_РАЗДЕЛА ON КЛЮЧИ"},
      {"U15", "ALTER TABLE КЛЮЧИ DROP COLUMN КОД_РАЗДЕЛА"},
      {"U16",
       "CREATE TABLE ПОРОГ (IDThreshold COUNTER, IDZone LONG, Num LONG, Val LONG, RelayUp LONG, EventUp LONG, "
       "RelayDown LONG, EventDown LONG)"},
      {"U17", "ALTER TABLE ПРИБОР ADD COLUMN ВЕРСИЯ LONG"},
      {"U18", "ALTER TABLE ВЫХОД ADD COLUMN ХАРАКТЕРИСТИКА_ЛК TEXT(25)"},
      {"U19", "ALTER TABLE ВЫХОД ADD COLUMN КОД_УСТРОЙСТВА LONG"},
      {"U20", "ALTER TABLE ВЫХОД ADD COLUMN ЛОКАЛЬНЫЙ_НОМЕР LONG"},
      {"U21", "UPDATE ПРИБОР SET ВЕРСИЯ=0"},
      {"U22", "UPDATE ПРИБОР SET ВЕРСИЯ=1 where КОД_ТП=11"},
      {"U23", "UPDATE ПРИБОР SET ВЕРСИЯ=3, РЕЖИМ=0 where КОД_ТП=10 and РЕЖИМ=3"},
      // U23 has just reset the mode of the panels it gave version 3: without the
      // last condition this statement would take them to version 2 as well.
      {"U24", "UPDATE ПРИБОР SET ВЕРСИЯ=2, РЕЖИМ=0 where КОД_ТП=10 and РЕЖИМ<>3 and ВЕРСИЯ<>3"},
      {"U25", "ALTER TABLE БЛОК ADD COLUMN ВЕРСИЯ LONG"},
      {"U26", "UPDATE БЛОК SET ВЕРСИЯ=0"},
      {"U27",
       "UPDATE БЛОК SET ВЕРСИЯ=0 WHERE КОД_ТБ=9 and КОД_ПРИБОРА in(Select КОД_ПРИБОРА from ПРИБОР where ВЕРСИЯ=2)"},
      {"U28",
       "UPDATE БЛОК SET ВЕРСИЯ=1 WHERE КОД_ТБ=9 and КОД_ПРИБОРА in(Select КОД_ПРИБОРА from ПРИБОР where ВЕРСИЯ=3)"},
      {"U29", "UPDATE ПРИБОР SET ЗАДЕРЖКА_ОПОВЕЩЕНИЯ=0"},
      {"U32",
       "Insert Into СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ,ClassID,НАИМЕНОВАНИЕ,ТРЕВОГА,ВЕЛОРИТ,МЕРКАН,ОЛЬМИН,ПЕЛЬТАН) "
       "values(70,5,'Включение реле',False,0,72,48,0)"},
      {"U33",
       "Insert Into СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ,ClassID,НАИМЕНОВАНИЕ,ТРЕВОГА,ВЕЛОРИТ,МЕРКАН,ОЛЬМИН,ПЕЛЬТАН) "
       "values(71,5,'Выключение реле',False,0,73,49,0)"},
      {"U34",
       "Insert Into СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ,ClassID,НАИМЕНОВАНИЕ,ТРЕВОГА,ВЕЛОРИТ,МЕРКАН,ОЛЬМИН,ПЕЛЬТАН) "
       "values(72,5,'Критическое значение параметра',True,0,0,23,0)"},
      {"U35",
       "Insert Into СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ,ClassID,НАИМЕНОВАНИЕ,ТРЕВОГА,ВЕЛОРИТ,МЕРКАН,ОЛЬМИН,ПЕЛЬТАН) "
       "values(73,5,'Параметр норма',False,0,0,23,0)"},
      {"U36",
       "Insert Into СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ,ClassID,НАИМЕНОВАНИЕ,ТРЕВОГА,ВЕЛОРИТ,МЕРКАН,ОЛЬМИН,ПЕЛЬТАН) "
       "values(48,2,'Неизвестный ключ',False,0,0,76,0)"},
      {"U37", "UPDATE PcnDB SET dbVer = 210"},
      {"U38", "ALTER TABLE РАЗДЕЛ ADD COLUMN CardCollector BYTE "},
      {"U39", "UPDATE РАЗДЕЛ SET CardCollector=0"},
      {"U40", "ALTER TABLE КЛЮЧИ ADD COLUMN AllowedDirection BYTE, RunCollector BYTE "},
      {"U41", "UPDATE КЛЮЧИ SET AllowedDirection=0, RunCollector=0"},
  };
  return statements;
}

// The defaults the shipped file declares for the columns the chain adds
// without one: new rows of an upgraded file get 0 there, as on a fresh file
// (the rows already there keep what they hold).
constexpr std::string_view kShippedDefaults[] = {
    "ALTER TABLE ПРИБОР ALTER COLUMN ВЕРСИЯ LONG DEFAULT 0",
    "ALTER TABLE ПРИБОР ALTER COLUMN ЗАДЕРЖКА_ОПОВЕЩЕНИЯ LONG DEFAULT 0",
    "ALTER TABLE БЛОК ALTER COLUMN ВЕРСИЯ LONG DEFAULT 0",
    "ALTER TABLE ВЫХОД ALTER COLUMN КОД_РАЗДЕЛА LONG DEFAULT 0",
    "ALTER TABLE ВЫХОД ALTER COLUMN КОД_УСТРОЙСТВА LONG DEFAULT 0",
    "ALTER TABLE ВЫХОД ALTER COLUMN ЛОКАЛЬНЫЙ_НОМЕР LONG DEFAULT 0",
    "ALTER TABLE РАЗДЕЛ ALTER COLUMN CardCollector BYTE DEFAULT 0",
    "ALTER TABLE КЛЮЧИ ALTER COLUMN AllowedDirection BYTE DEFAULT 0",
    "ALTER TABLE КЛЮЧИ ALTER COLUMN RunCollector BYTE DEFAULT 0",
    "ALTER TABLE ПОРОГ ALTER COLUMN RelayUp LONG DEFAULT 0",
    "ALTER TABLE ПОРОГ ALTER COLUMN EventUp LONG DEFAULT 0",
    "ALTER TABLE ПОРОГ ALTER COLUMN RelayDown LONG DEFAULT 0",
    "ALTER TABLE ПОРОГ ALTER COLUMN EventDown LONG DEFAULT 0",
};

// The step that sets the version; the upgrade runs it last.
constexpr char kVersionStep[] = "U37";

std::string StepId(int n) { return (n < 10 ? "U0" : "U") + std::to_string(n); }

// A whole number of a field, or nullopt for Null.
std::optional<std::int32_t> LongOrNull(const Value& v) {
  if (v.IsNull()) return std::nullopt;
  return v.ToLong();
}

}  // namespace

bool RunUnguarded(const std::function<void()>& step) {
  step();
  return true;
}

std::string_view UpgradeStatement(std::string_view id) {
  const auto& s = Statements();
  auto it = s.find(id);
  return it == s.end() ? std::string_view() : it->second;
}

std::vector<std::string> UpgradeSequence(int version) {
  std::vector<std::string> ids;
  if (version == 201 || version == 202) {
    for (int i = 1; i <= 37; ++i) ids.push_back(StepId(i));
  } else if (version == 203) {
    ids = {"U16", "U17", "U01", "U18", "U19", "U20", "U21", "U22", "U23", "U24", "U25", "U26",
           "U27", "U28", "U30", "U32", "U33", "U34", "U35", "U36", "U29", "U31", "U37"};
  } else if (version == 204) {
    ids = {"U18", "U19", "U20", "U25", "U26", "U27", "U28", "U01", "U29", "U36", "U31", "U37"};
  } else if (version >= 205 && version <= 207) {
    ids = {"U36", "U31", "U37"};
  } else if (version == 208 || version == 209) {
    ids = {"U31", "U37"};
  } else {
    return ids;
  }
  for (int i = 38; i <= 41; ++i) ids.push_back(StepId(i));
  return ids;
}

void MoveKeyPartitions(Database& db) {
  // The keys first, then the inserts: the row set reads its rows at opening.
  struct Key {
    std::int32_t code;
    std::optional<std::int32_t> partition;
  };
  std::vector<Key> keys;
  for (auto rs = db.OpenRecordset("КЛЮЧИ"); !rs.Eof(); rs.MoveNext())
    keys.push_back({rs["КОД_КЛЮЧА"].ToLong(), LongOrNull(rs["КОД_РАЗДЕЛА"])});
  auto link = [&](std::int32_t key, std::int32_t partition) {
    db.Execute("INSERT INTO [Р-К](КОД_КЛЮЧА,КОД_РАЗДЕЛА) VALUES(?,?)", {key, partition});
  };
  for (const Key& key : keys) {
    if (!key.partition) continue;  // a key of no partition gets no link
    auto part = db.OpenRecordset("SELECT * FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=?", {*key.partition});
    if (part.Eof()) continue;  // its partition is gone
    const bool group = LongOrNull(part["НОМЕР_РАЗДЕЛА"]) == 0 && LongOrNull(part["КОД_ТИПА_РАЗДЕЛА"]) == 2;
    if (!group) {
      link(key.code, *key.partition);
      continue;
    }
    auto members = db.OpenRecordset("SELECT * FROM РАЗДЕЛ WHERE КОД_ТИПА_РАЗДЕЛА = 2 AND РОДИТЕЛЬ=?",
                                    {part["КОД_РАЗДЕЛА"].ToLong()});
    for (; !members.Eof(); members.MoveNext()) link(key.code, members["КОД_РАЗДЕЛА"].ToLong());
  }
}

void WidenPanelData(Database& db) {
  constexpr size_t kOld = 29, kNew = 34;
  for (auto rs = db.OpenRecordset("Select * from ПРИБОР"); !rs.Eof(); rs.MoveNext()) {
    const Value& data = rs["ДАННЫЕ"];
    if (data.kind() != Value::Kind::Binary) continue;  // Null: no parameters stored
    const vx::db::Bytes& old = data.AsBytes();
    vx::db::Bytes wide(kNew, 0);
    std::copy_n(old.begin(), std::min(old.size(), kOld), wide.begin());
    rs.Edit();
    rs.Set("ДАННЫЕ", Value(std::move(wide)));
    rs.Update();
  }
}

void RunUpgradeStep(DataFile& file, std::string_view id) {
  if (id == "U08") {
    MoveKeyPartitions(file.db);
  } else if (id == "U12") {
    file.db.DeleteRelation("РАЗДЕЛКЛЮЧИ");
    // Inside the upgrade's transaction the file is held exclusively already.
    if (!file.db.InTransaction()) {
      file.db.Close();
      file.db = Database::Open(file.path, true, false, file.connect);
    }
  } else if (id == "U30") {
    WidenPanelData(file.db);
  } else if (id == "U31") {
    SyncReferenceSchema(file.db);
  } else {
    const std::string_view sql = UpgradeStatement(id);
    if (sql.empty()) throw std::invalid_argument("no upgrade step " + std::string(id));
    file.db.Execute(sql);
  }
}

void RestoreShippedDefaults(Database& db) {
  for (std::string_view sql : kShippedDefaults) db.Execute(sql);
}

bool HasVersionTable(const Database& db) {
  const std::vector<std::string> names = db.TableNames();
  return std::find(names.begin(), names.end(), "PCNDB") != names.end();
}

int ReadSchemaVersion(Database& db) {
  auto rs = db.OpenRecordset("SELECT * FROM PcnDb");
  rs.MoveFirst();
  const Value& v = rs["dbver"];
  return v.IsNull() ? kCurrentSchemaVersion : v.ToLong();
}

namespace {

// The upgrade of a data file of version 201 to 209, in one transaction: the
// steps of its sequence, the shipped defaults, and the version last of all,
// so that a start that breaks off leaves the file as it was.
VersionOutcome RunUpgrade(DataFile& file, const std::vector<std::string>& steps, const StepGuard& guard,
                          vx::db::Transaction& transaction) {
  for (const std::string& id : steps) {
    if (id == kVersionStep) continue;
    if (!guard([&] { RunUpgradeStep(file, id); })) return VersionOutcome::Ended;
  }
  if (!guard([&] { RestoreShippedDefaults(file.db); })) return VersionOutcome::Ended;
  if (!guard([&] { RunUpgradeStep(file, kVersionStep); })) return VersionOutcome::Ended;
  // A commit that fails has undone the whole upgrade; its error is shown as
  // any step's, and shown again for as long as the handling tries again.
  std::optional<vx::db::DbError> commitFailure;
  if (!guard([&] {
        if (commitFailure) throw *commitFailure;
        try {
          transaction.Commit();
        } catch (const vx::db::DbError& e) {
          commitFailure = e;
          throw;
        }
      }))
    return VersionOutcome::Ended;
  return VersionOutcome::Upgraded;
}

VersionOutcome Upgrade(DataFile& file, const std::vector<std::string>& steps, const StepGuard& guard) {
  // U12 holds the file exclusively; a connection cannot change its hold in
  // a transaction, so it takes it before.
  if (std::find(steps.begin(), steps.end(), "U12") != steps.end() && !guard([&] {
        if (!file.db.Exclusive()) {
          file.db.Close();
          file.db = Database::Open(file.path, true, false, file.connect);
        }
      }))
    return VersionOutcome::Ended;
  // Whatever ends the upgrade short (a step the handling gave up on, or a
  // failure it let through) leaves the transaction to roll back.
  std::optional<vx::db::Transaction> transaction;
  if (!guard([&] { transaction.emplace(file.db); })) return VersionOutcome::Ended;
  return RunUpgrade(file, steps, guard, *transaction);
}

}  // namespace

VersionCheck CheckSchemaVersion(DataFile& file, const StepGuard& guard) {
  VersionCheck check;
  bool present = false;
  if (!guard([&] { present = HasVersionTable(file.db); })) return {VersionOutcome::Ended, {}};
  if (!present) return check;
  int version = 0;
  if (!guard([&] { version = ReadSchemaVersion(file.db); })) return {VersionOutcome::Ended, {}};
  check.version = version;
  if (version == kCurrentSchemaVersion) {
    if (StartupFastPaths().skipCurrentSync)
      SyncReferenceSchemaWhenChanged(file.db);
    else
      SyncReferenceSchema(file.db);
    check.outcome = VersionOutcome::Synced;
    return check;
  }
  const std::vector<std::string> steps = UpgradeSequence(version);
  if (steps.empty()) {
    check.outcome = VersionOutcome::WrongVersion;
    return check;
  }
  check.outcome = Upgrade(file, steps, guard);
  return check;
}

}  // namespace vx::core
