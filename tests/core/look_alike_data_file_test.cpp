// Files in the data file's place that carry this program's mark but are not
// a data file it can take: another schema under our application id, our
// data file of each version with a table or a column gone, or with what the
// upgrade of its version adds already there, in either log mode and with a
// log of committed changes beside them. Each is refused with one box that
// says it is no data file of this program and why, and the file and
// everything beside it stay byte for byte as they were. The tables and
// columns the start-up asks of each version are those of the files of that
// version, no more and no fewer.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "core/data_file_recognition.h"
#include "core/data_file_schema.h"
#include "core/reference_sync.h"
#include "legacy_fixture.h"
#include "platform/db/recordset.h"
#include "program_start_fixture.h"
#include "support/child_process.h"
#include "support/print_qstring.h"

namespace vx::core {
namespace {

namespace fs = std::filesystem;
using testing::FileBytes;
using vx::db::Database;
using vx::db::TableDef;

constexpr int kVersions[] = {201, 202, 203, 204, 205, 206, 207, 208, 209, 210};

// The data file and the files beside it (its log, the log's index, its
// journal, its lock file), each with the SHA-256 of its bytes.
std::map<std::string, std::string> DataFiles(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name.rfind("Integrity.", 0) == 0)
      files[name] = QCryptographicHash::hash(QByteArray::fromStdString(FileBytes(entry.path().string())),
                                             QCryptographicHash::Sha256)
                        .toHex()
                        .toStdString();
  }
  return files;
}

class LookAlikeDataFile : public testing::ProgramStart {
 protected:
  QString NotADataFile(const std::string& cause) const {
    return QStringLiteral("Файл '") + QString::fromStdString(DataPath()) +
           QStringLiteral("' не является файлом базы данных АРМ Администратора: ") + QString::fromStdString(cause) +
           QStringLiteral(".");
  }
  // Another program's schema under this program's mark and password, with
  // a version table of `version`.
  void MakeOtherSchema(int version) {
    Database db = Database::Create(DataPath(), vx::fixtures::ShippedConnect());
    db.Execute("CREATE TABLE PCNDB (dbver Long, Convert Bit)");
    db.Execute("INSERT INTO PCNDB (dbver, Convert) VALUES (?, False)", {version});
    db.Execute("CREATE TABLE Заметки (Код Counter, Текст Text(255))");
    db.Execute("INSERT INTO Заметки (Текст) VALUES ('чужие данные')");
  }
  // A start that must refuse the file: one box `told`, Сервис disabled
  // (no copy kept), and the data file and everything beside it as they were.
  void StartRefuses(const QString& told) {
    const auto before = DataFiles(Dl());
    EXPECT_EQ(Start(), std::vector<QString>{told});
    EXPECT_FALSE(testing::MenuEnabled("MService"));
    Closed();
    const auto after = DataFiles(Dl());
    std::vector<std::string> changed;
    for (const auto& [name, bytes] : after)
      if (!before.count(name) || before.at(name) != bytes) changed.push_back(name);
    for (const auto& [name, bytes] : before)
      if (!after.count(name)) changed.push_back(name + " (gone)");
    EXPECT_EQ(changed, std::vector<std::string>{}) << "changed by a refused start";
  }
};

// Our data file of every version, in log mode as the program leaves it and
// in the journal mode of a copy, with a table gone, a column gone, or a
// column of a later version: refused unchanged, one box naming the cause.
TEST_F(LookAlikeDataFile, OurFileWithAnotherSchemaIsRefusedUnchangedAtEveryVersion) {
  vx::fixtures::CopyShipped("LocalBase.qdx", FrontPath());
  struct Change {
    const char* what;
    const char* sql;
    std::string cause;
    bool beforeTheLatest;  // only for files older than 210
  };
  for (const int version : kVersions) {
    const std::vector<Change> changes = {
        {"a table dropped", "DROP TABLE ЗОНА", "в нем нет таблицы 'ЗОНА'", false},
        {"a column dropped", "ALTER TABLE ОБЪЕКТ DROP COLUMN АДРЕС", "в таблице 'ОБЪЕКТ' нет поля 'АДРЕС'", false},
        {"a column of a later version", "ALTER TABLE КЛЮЧИ ADD COLUMN AllowedDirection INTEGER",
         "в таблице 'КЛЮЧИ' есть поле 'AllowedDirection', которого нет в файлах версии " + std::to_string(version),
         true},
    };
    for (const Change& c : changes) {
      if (c.beforeTheLatest && version == 210) continue;
      for (const bool copyMode : {false, true}) {
        SCOPED_TRACE(std::to_string(version) + ", " + c.what + (copyMode ? ", without log mode" : ""));
        for (const char* side : {"-wal", "-shm", "-journal"}) fs::remove(DataPath() + side);
        vx::fixtures::MakeDataFile(DataPath(), version);
        testing::RawExec(DataPath(), c.sql);
        if (copyMode) testing::RawExec(DataPath(), "PRAGMA journal_mode = DELETE");
        StartRefuses(NotADataFile(c.cause));
      }
    }
  }
}

// Another program's tables under our mark, at the current version and at
// an older one (whose upgrade would write the file).
TEST_F(LookAlikeDataFile, AnotherSchemaUnderOurMarkIsRefusedUnchanged) {
  vx::fixtures::CopyShipped("LocalBase.qdx", FrontPath());
  for (const int version : {210, 205}) {
    for (const bool copyMode : {false, true}) {
      SCOPED_TRACE(std::to_string(version) + (copyMode ? ", without log mode" : ""));
      fs::remove(DataPath());
      MakeOtherSchema(version);
      if (copyMode) testing::RawExec(DataPath(), "PRAGMA journal_mode = DELETE");
      StartRefuses(NotADataFile("в нем нет таблицы 'ОБЪЕКТ'"));
    }
  }
}

// A file that comes with a log of committed changes (a program killed
// before it wrote them into the file): what the log holds is what is
// recognised, and neither the file nor the log nor its index is written,
// whether the index is there or not.
TEST_F(LookAlikeDataFile, AFileWithALogIsRecognisedWithItsLogAndLeftUnchanged) {
  vx::fixtures::CopyShipped("LocalBase.qdx", FrontPath());
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* inLog;
    std::string cause;
  };
  const std::vector<Case> cases = {
      {"our file, a table dropped in the log", [this] { vx::fixtures::MakeDataFile(DataPath(), 210); },
       "DROP TABLE ЗОНА", "в нем нет таблицы 'ЗОНА'"},
      {"our file of version 205, a column dropped in the log", [this] { vx::fixtures::MakeDataFile(DataPath(), 205); },
       "ALTER TABLE ОБЪЕКТ DROP COLUMN АДРЕС", "в таблице 'ОБЪЕКТ' нет поля 'АДРЕС'"},
      {"another schema, its version in the log", [this] { MakeOtherSchema(210); }, "UPDATE PCNDB SET dbver = 205",
       "в нем нет таблицы 'ОБЪЕКТ'"},
  };
  for (const Case& c : cases) {
    for (const bool index : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (index ? "" : ", the log's index gone"));
      for (const char* side : {"-wal", "-shm", "-journal"}) fs::remove(DataPath() + side);
      fs::remove(DataPath());
      c.make();
      testing::LeaveInLog(DataPath(), c.inLog, index);
      StartRefuses(NotADataFile(c.cause));
    }
  }
  // Our file whose log holds a good change: taken, the change read.
  for (const char* side : {"-wal", "-shm", "-journal"}) fs::remove(DataPath() + side);
  vx::fixtures::MakeDataFile(DataPath(), 210);
  testing::LeaveInLog(DataPath(), "INSERT INTO ОБЪЕКТ (НОМЕР_ОБЪЕКТА, НАИМЕНОВАНИЕ) VALUES (7, 'Из журнала')", false);
  EXPECT_EQ(Start(), std::vector<QString>{});
  EXPECT_EQ(Shared().IntegrityBase.FirstLong("SELECT Count(*) FROM ОБЪЕКТ WHERE НАИМЕНОВАНИЕ = 'Из журнала'"), 1);
}

// Every kind of file that looks like a data file but is none (another
// schema under our mark, our data file with a table dropped, a 1.0.2 file,
// the front end, another program's database), alone and with a log of
// committed changes beside it (with and without the log's index), in the
// place of a data file the front end is linked to (as every start leaves
// it) and of one it is not: one box says what it is, and the file, its log
// and the log's index hash the same after the start as before it.
TEST_F(LookAlikeDataFile, EveryLookAlikeAndItsLogHashTheSameAfterTheRefusedStart) {
  struct Kind {
    const char* what;
    std::function<void()> make;
    std::string cause;
  };
  const std::vector<Kind> kinds = {
      {"another schema under our mark", [this] { MakeOtherSchema(210); }, "в нем нет таблицы 'ОБЪЕКТ'"},
      {"our data file with a table dropped",
       [this] {
         vx::fixtures::MakeDataFile(DataPath(), 210);
         testing::RawExec(DataPath(), "DROP TABLE ЗОНА");
       },
       "в нем нет таблицы 'ЗОНА'"},
      {"a 1.0.2 file", [this] { testing::MakeLegacyFile(DataPath()).Close(); }, "в нем нет таблицы 'PCNDB'"},
      {"the front end", [this] { vx::fixtures::CopyShipped("LocalBase.qdx", DataPath()); },
       "в нем нет таблицы 'PCNDB'"},
      {"another program's database",
       [this] {
         sqlite3* db = nullptr;
         ASSERT_EQ(sqlite3_open(DataPath().c_str(), &db), SQLITE_OK);
         EXPECT_EQ(sqlite3_exec(db,
                                "CREATE TABLE PCNDB (dbver INTEGER); INSERT INTO PCNDB VALUES (210); "
                                "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('чужие данные')",
                                nullptr, nullptr, nullptr),
                   SQLITE_OK);
         sqlite3_close(db);
       },
       "это база данных другой программы"},
  };
  enum class Log { None, WithIndex, WithoutIndex };
  for (const bool linked : {false, true}) {
    vx::fixtures::CopyShipped("LocalBase.qdx", FrontPath());
    if (linked) {
      vx::fixtures::MakeDataFile(DataPath(), 210);
      Database front = Database::Open(FrontPath(), false, false, vx::fixtures::ShippedConnect());
      vx::fixtures::LinkDataTables(front, DataPath());
    }
    for (const Kind& k : kinds) {
      for (const Log log : {Log::None, Log::WithIndex, Log::WithoutIndex}) {
        SCOPED_TRACE(std::string(k.what) +
                     (log == Log::None        ? ""
                      : log == Log::WithIndex ? ", a log beside it"
                                              : ", a log without its index beside it") +
                     (linked ? ", the front end linked to its place" : ""));
        for (const char* side : {"-wal", "-shm", "-journal"}) fs::remove(DataPath() + side);
        fs::remove(DataPath());
        k.make();
        if (log != Log::None)
          testing::LeaveInLog(DataPath(), "CREATE TABLE Запись (Текст TEXT); INSERT INTO Запись VALUES ('в журнале')",
                              log == Log::WithIndex);
        StartRefuses(NotADataFile(k.cause));
        if (log != Log::None) {
          std::error_code ec;
          EXPECT_GT(fs::file_size(DataPath() + "-wal", ec), 0u) << "the log was emptied or removed";
        }
      }
    }
  }
}

// With the start-up's copy of the last start kept, a look-alike is refused
// as well, the way back to the copy offered, and the roll-back takes it.
TEST_F(LookAlikeDataFile, WithAKeptCopyTheRollBackIsOffered) {
  vx::fixtures::CopyShipped("LocalBase.qdx", FrontPath());
  vx::fixtures::MakeDataFile(DataPath(), 210);
  ASSERT_TRUE(Start().empty());
  Closed();
  fs::remove(DataPath());
  MakeOtherSchema(210);
  const std::string other = FileBytes(DataPath());
  EXPECT_EQ(Start(), std::vector<QString>{NotADataFile("в нем нет таблицы 'ОБЪЕКТ'") + QStringLiteral(" ") +
                                          QString::fromUtf8(kKeptCopyText)});
  EXPECT_TRUE(testing::MenuEnabled("MService"));
  EXPECT_TRUE(FileBytes(DataPath()) == other);
  EXPECT_EQ(RollBack(), (std::vector<QString>{testing::kRollbackQuestion, QString::fromUtf8(kRollbackDoneText)}));
  EXPECT_TRUE(testing::MenuEnabled("MFindComponent"));
}

// ------------------------------------------------------ the schema itself

using Names = std::set<std::pair<std::string, std::string>>;  // (table, "") and (table, column)

Names Listed(const std::vector<SchemaTable>& schema) {
  Names names;
  for (const SchemaTable& t : schema) {
    names.insert({t.name, ""});
    for (const std::string& c : t.columns) names.insert({t.name, c});
  }
  return names;
}

Names OfFile(const std::vector<TableDef>& defs) {
  Names names;
  for (const TableDef& t : defs) {
    names.insert({t.name, ""});
    for (const auto& f : t.fields) names.insert({t.name, f.name});
  }
  return names;
}

std::vector<TableDef> DefsOf(const std::string& path) {
  Database db = Database::Open(path, true, true, vx::fixtures::ShippedConnect());
  return db.TableDefs();
}

class DataFileSchemaTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  std::string Path() const { return dir_.path().toStdString() + "/Integrity.qdx"; }
  QTemporaryDir dir_;
};

// The files of every version, as the upgrade chain implies them, with and
// without what the sync makes, have exactly the tables and columns the
// schema lists for their version; a file that ran the sync has those of the
// sync too; and each is taken.
TEST_F(DataFileSchemaTest, IsExactlyWhatTheFilesOfEachVersionHave) {
  for (const int version : kVersions) {
    for (const bool model : {true, false}) {
      SCOPED_TRACE(std::to_string(version) + (model ? "" : ", without the reference model"));
      vx::fixtures::MakeDataFile(Path(), version, {.referenceModel = model});
      const auto defs = DefsOf(Path());
      const Names file = OfFile(defs);
      const Names bare = Listed(DataFileSchema(version, false));
      const Names whole = Listed(DataFileSchema(version, true));
      std::vector<std::pair<std::string, std::string>> missing, extra;
      std::set_difference(bare.begin(), bare.end(), file.begin(), file.end(), std::back_inserter(missing));
      std::set_difference(file.begin(), file.end(), whole.begin(), whole.end(), std::back_inserter(extra));
      EXPECT_TRUE(missing.empty()) << missing.front().first << "." << missing.front().second;
      EXPECT_TRUE(extra.empty()) << extra.front().first << "." << extra.front().second;
      if (model) {
        EXPECT_EQ(file, whole);
      }
      EXPECT_EQ(DataFileSchemaMismatch(defs, version, false), "");
      Database db = Database::Open(Path(), true, true, vx::fixtures::ShippedConnect());
      EXPECT_NO_THROW(RecogniseDataFile(db));
    }
  }
}

// Every table and every column of every version (and of what every version
// has, for a file of no known version) taken away in turn is named; every
// table and column that the upgrade of a version adds, there already, is
// named too.
TEST_F(DataFileSchemaTest, NamesEveryMissingTableAndColumnAndEveryOneTheUpgradeAdds) {
  int swept = 0;
  struct Sweep {
    int version;
    bool synced;
  };
  std::vector<Sweep> sweeps = {{0, false}, {210, true}};
  for (const int version : kVersions) sweeps.push_back({version, false});
  for (const Sweep& s : sweeps) {
    SCOPED_TRACE(std::to_string(s.version) + (s.synced ? ", synced" : ""));
    vx::fixtures::MakeDataFile(Path(), s.version == 0 ? 210 : s.version);
    const std::vector<TableDef> defs = DefsOf(Path());
    ASSERT_EQ(DataFileSchemaMismatch(defs, s.version, s.synced), "");
    for (const SchemaTable& t : DataFileSchema(s.version, s.synced)) {
      auto without = defs;
      without.erase(std::remove_if(without.begin(), without.end(), [&](const TableDef& d) { return d.name == t.name; }),
                    without.end());
      EXPECT_EQ(DataFileSchemaMismatch(without, s.version, s.synced), "в нем нет таблицы '" + t.name + "'");
      ++swept;
      for (const std::string& column : t.columns) {
        auto lacking = defs;
        for (TableDef& d : lacking)
          if (d.name == t.name)
            d.fields.erase(std::remove_if(d.fields.begin(), d.fields.end(),
                                          [&](const vx::db::FieldInfo& f) { return f.name == column; }),
                           d.fields.end());
        EXPECT_EQ(DataFileSchemaMismatch(lacking, s.version, s.synced),
                  "в таблице '" + t.name + "' нет поля '" + column + "'");
        ++swept;
      }
    }
    if (s.version == 0 || s.version == 210) continue;
    // What the upgrade of the version adds: what the latest version has
    // beside what this one has.
    const Names here = Listed(DataFileSchema(s.version, false));
    for (const SchemaTable& t : DataFileSchema(210, false)) {
      const bool tableHere = here.count({t.name, ""}) > 0;
      if (!tableHere) {
        auto with = defs;
        TableDef added;
        added.name = t.name;
        with.push_back(added);
        EXPECT_EQ(DataFileSchemaMismatch(with, s.version, false),
                  "в нем есть таблица '" + t.name + "', которой нет в файлах версии " + std::to_string(s.version));
        ++swept;
        continue;
      }
      for (const std::string& column : t.columns) {
        if (here.count({t.name, column})) continue;
        auto with = defs;
        for (TableDef& d : with)
          if (d.name == t.name) d.fields.push_back(vx::db::FieldInfoFromDeclared(column, "Long"));
        EXPECT_EQ(DataFileSchemaMismatch(with, s.version, false), "в таблице '" + t.name + "' есть поле '" + column +
                                                                      "', которого нет в файлах версии " +
                                                                      std::to_string(s.version));
        ++swept;
      }
    }
  }
  RecordProperty("cases", swept);
}

// A file that ran this program's sync is asked the sync's tables too; one
// that has not is not (the sync makes them), but a table of the sync that
// is there must have the sync's columns, as the sync leaves a table that
// is there as it is.
TEST_F(DataFileSchemaTest, TheSyncsTablesAreAskedOfAFileThatRanIt) {
  vx::fixtures::MakeDataFile(Path(), 210);
  {
    Database db = Database::Open(Path(), true, false, vx::fixtures::ShippedConnect());
    SyncReferenceSchema(db);
    ASSERT_TRUE(ReferenceSchemaCurrent(db));
    db.Execute("DROP TABLE РЕАКЦИЯ");
  }
  {
    Database db = Database::Open(Path(), true, true, vx::fixtures::ShippedConnect());
    EXPECT_EQ(DataFileSchemaMismatch(db.TableDefs(), 210, true), "в нем нет таблицы 'РЕАКЦИЯ'");
    EXPECT_EQ(DataFileSchemaMismatch(db.TableDefs(), 210, false), "");
    try {
      RecogniseDataFile(db);
      ADD_FAILURE() << "taken";
    } catch (const NotADataFile& e) {
      EXPECT_EQ(e.Cause(), "в нем нет таблицы 'РЕАКЦИЯ'");
    }
  }
  // A file the sync has not run on yet.
  vx::fixtures::MakeDataFile(Path(), 210);
  testing::RawExec(Path(), "ALTER TABLE ФУНКЦИЯ DROP COLUMN ВРЕМЯ_СОСТОЯНИЯ");
  Database db = Database::Open(Path(), true, true, vx::fixtures::ShippedConnect());
  EXPECT_EQ(DataFileSchemaMismatch(db.TableDefs(), 210, false), "в таблице 'ФУНКЦИЯ' нет поля 'ВРЕМЯ_СОСТОЯНИЯ'");
}

}  // namespace
}  // namespace vx::core
