// The connection: opening and creating files, running statements, binding
// values, transactions.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "db_fixture.h"
#include "platform/db/connect_text.h"
#include "platform/db/engine_check.h"
#include "platform/db/jet_sql.h"
#include "platform/db/lock_file.h"
#include "support/child_process.h"

namespace vx::db {
namespace {

using testing::TempDatabase;

class DatabaseTest : public TempDatabase {
 protected:
  void SetUp() override {
    TempDatabase::SetUp();
    db_.Execute(
        "CREATE TABLE ОБЪЕКТ (КОД_ОБЪЕКТА Counter, НАИМЕНОВАНИЕ Text(25), "
        "Constraint КОД_ОБЪЕКТА Primary key (КОД_ОБЪЕКТА))");
    db_.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES ('Склад')");
    db_.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES ('Офис')");
  }
  long Count(const std::string& table) {
    auto rs = db_.OpenRecordset("SELECT Count(*) AS N FROM " + table);
    return rs["N"].ToLong();
  }
};

TEST_F(DatabaseTest, OpenFailuresCarryTheEngineNumbers) {
  std::filesystem::create_directory(Path("folder"));
  struct Case {
    const char* what;
    std::string path;
    int number;
  } cases[] = {
      {"missing file", Path("absent.qdx"), err::FileNotFound},
      {"missing folder", Path("nofolder/Integrity.qdx"), err::PathNotFound},
      {"empty path", "", err::InvalidPath},
      {"a folder", Path("folder"), err::InvalidPath},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ErrorOf([&] { Database::Open(c.path); }), c.number);
  }
  EXPECT_EQ(ErrorOf([&] { Database::Create(path_); }), err::DatabaseExists);
  EXPECT_EQ(ErrorOf([&] { Database::Create(Path("nofolder/x.qdx")); }), err::PathNotFound);
}

TEST_F(DatabaseTest, AFileThatIsNotADatabaseIsRefusedAndLeftAsItWas) {
  for (std::string content : {std::string("plain text, not a database\n"), std::string()}) {
    const std::string p = Path("notes.qdx");
    { std::ofstream(p, std::ios::binary) << content; }
    EXPECT_EQ(ErrorOf([&] { Database::Open(p); }), err::UnrecognizedFormat);
    std::ifstream in(p, std::ios::binary);
    std::string after((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(after, content);
    EXPECT_FALSE(std::filesystem::exists(p + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(p + "-shm"));
  }
}

TEST_F(DatabaseTest, AWriteProtectedFileIsRefusedAtOpeningAndLeavesNoSideFiles) {
  db_.Close();
  std::filesystem::permissions(dir_.path().toStdString(), std::filesystem::perms::all);
  std::filesystem::permissions(path_, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                          std::filesystem::perms::others_read);
  // Run as a user whom the permission binds (root is not bound by it).
  const pid_t child = vx::testing::ForkAlone();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    int number = 0;
    try {
      Database::Open(path_);
    } catch (const DbError& e) {
      number = e.Number();
    }
    _exit(number == err::PermissionDenied ? 0 : 1);
  }
  const int status = vx::testing::WaitForChild(child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 2) << "cannot change to another user";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the opening was not refused with 70";
  for (const char* side : {"-wal", "-shm"}) EXPECT_FALSE(std::filesystem::exists(path_ + side)) << side;
  EXPECT_FALSE(std::filesystem::exists(LockFilePath(path_)));
  // Asked for read-only, the same file opens.
  db_ = Database::Open(path_, false, true);
  EXPECT_EQ(Count("ОБЪЕКТ"), 2);
}

TEST_F(DatabaseTest, ANumberBeyondTheDateRangeInADateColumnIsAnOverflowWhenShown) {
  db_.Execute("CREATE TABLE ПРИБОР (ДАТА_ВВОДА DateTime)");
  db_.Execute("INSERT INTO ПРИБОР (ДАТА_ВВОДА) VALUES (#3/5/2011#)");
  auto rs = db_.OpenRecordset("SELECT ДАТА_ВВОДА FROM ПРИБОР UNION ALL SELECT 1e300");
  ASSERT_EQ(rs.RecordCount(), 2);
  EXPECT_EQ(rs[0].ToText(), "05.03.2011");
  rs.MoveNext();
  EXPECT_EQ(ErrorOf([&] { rs[0].ToText(); }), err::Overflow);
}

TEST_F(DatabaseTest, ExecuteRefusesAttachVacuumAndPragmas) {
  const std::string elsewhere = Path("elsewhere.qdx");
  struct Case {
    std::string sql;
    int number;
  } cases[] = {
      {"ATTACH DATABASE " + QuoteText(elsewhere) + " AS x", err::InvalidStatement},
      {"  attach " + QuoteText(elsewhere) + " as x", err::InvalidStatement},
      {"VACUUM INTO " + QuoteText(elsewhere), err::InvalidStatement},
      {"vacuum main INTO " + QuoteText(elsewhere), err::InvalidStatement},
      {"DETACH DATABASE x", err::InvalidStatement},
      {"PRAGMA writable_schema = ON", err::InvalidStatement},
      {"PRAGMA journal_mode = DELETE", err::InvalidStatement},
      {"pragma main.user_version = 7", err::InvalidStatement},
      {"/* copy */ VACUUM INTO " + QuoteText(elsewhere), err::SyntaxError},  // no comments in Jet SQL
      {"VACUUM", err::Generic},                                              // a bare name is a table to select from
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(ErrorOf([&] { db_.Execute(c.sql); }), c.number);
  }
  EXPECT_FALSE(std::filesystem::exists(elsewhere));
  sqlite3_stmt* q = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db_.Handle(), "PRAGMA user_version", -1, &q, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(q, 0), 0);
  sqlite3_finalize(q);
  db_.Execute("UPDATE ОБЪЕКТ SET НАИМЕНОВАНИЕ = 'Pragma' WHERE КОД_ОБЪЕКТА = 1");  // ordinary statements run
  EXPECT_EQ(Count("ОБЪЕКТ WHERE НАИМЕНОВАНИЕ = 'pragma'"), 1);
}

TEST_F(DatabaseTest, ReopensWhatItWroteAndKeepsTheConnectText) {
  db_.Close();
  EXPECT_FALSE(db_.IsOpen());
  EXPECT_EQ(ErrorOf([&] { db_.Execute("DELETE * FROM ОБЪЕКТ"); }), err::ObjectClosed);
  db_ = Database::Open(path_, false, false, ";pwd=secret");
  EXPECT_EQ(db_.Connect(), ";pwd=secret");
  EXPECT_EQ(Count("ОБЪЕКТ"), 2);
  EXPECT_EQ(ConnectValue("MS Access;PWD=x1;DATABASE=/p/Integrity.qdx", "database"), "/p/Integrity.qdx");
  EXPECT_EQ(ConnectValue(";pwd=secret", "PWD"), "secret");
  EXPECT_EQ(ConnectValue(";pwd=secret", "database"), "");
}

TEST(ConnectText, AValueIsReadWholeAndCanNeverAddAKey) {
  // Every value comes back as it went in, whatever separators it holds.
  for (const std::string value : {"secret", "", "a;b", "pw;DATABASE=/elsewhere/x.qdx", "{x}", "}", "}}{",
                                  " blank at both ends ", "/tmp/a;b=c/DL/Integrity.qdx", "=;=;"}) {
    SCOPED_TRACE(value);
    const std::string connect = "MS Access" + ConnectPart("PWD", value) + ConnectPart("DATABASE", "/real/x.qdx");
    EXPECT_EQ(ConnectValue(connect, "pwd"), value);
    EXPECT_EQ(ConnectValue(connect, "DATABASE"), "/real/x.qdx");
  }
  EXPECT_EQ(ConnectPart("pwd", "plain"), ";pwd=plain");
  EXPECT_EQ(ConnectPart("pwd", "a;b}"), ";pwd={a;b}}}");
  // Texts written by hand or by earlier versions read as before.
  EXPECT_EQ(ConnectValue("MS Access;PWD=x1;DATABASE=/p/Integrity.qdx", "database"), "/p/Integrity.qdx");
  EXPECT_EQ(ConnectValue(" ; pwd =secret", "PWD"), "secret");
  // An unclosed brace takes the rest of the text: it adds no key either.
  EXPECT_EQ(ConnectValue(";pwd={a;DATABASE=/x", "database"), "");
}

// Nothing is written to a file, nor made beside it, before it is known to
// be one the caller takes: a file with another password, and one the
// caller's recogniser refuses (held alone or shared), stay byte for byte;
// a file read alone and read-only is read as it stands. Each file is tried
// without a log (as a copy is) and with one.
TEST_F(DatabaseTest, AFileIsKnownToBeOursBeforeAnythingIsWrittenToIt) {
  db_.Execute("CREATE TABLE Пароль (N Long)");
  db_.Close();
  const std::string locked = Path("locked.qdx");
  Database::Create(locked, ";pwd=секрет").Close();
  const auto bytes = [](const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  const auto sideFiles = [](const std::string& path) {
    std::vector<std::string> found;
    for (const std::string& side : {path + "-wal", path + "-shm", path + "-journal", LockFilePath(path)})
      if (std::filesystem::exists(side)) found.push_back(side);
    return found;
  };
  const auto refuse = [](Database&) { throw DbError(err::UnrecognizedFormat, "не тот файл"); };
  struct Case {
    const char* what;
    std::string path;
    std::function<void()> open;
    int refused;  // 0: opened, and closed again
  };
  const std::vector<Case> cases = {
      {"another password", locked, [&] { Database::Open(locked, true, false, ";pwd=другой"); }, err::InvalidPassword},
      {"another password, shared", locked, [&] { Database::Open(locked, false, false, ";pwd=другой"); },
       err::InvalidPassword},
      {"refused by its recogniser", path_, [&] { Database::Open(path_, true, false, {}, refuse); },
       err::UnrecognizedFormat},
      {"refused by its recogniser, shared", path_, [&] { Database::Open(path_, false, false, {}, refuse); },
       err::UnrecognizedFormat},
      {"read alone and read-only", path_,
       [&] {
         Database read = Database::Open(path_, true, true);
         EXPECT_EQ(read.OpenRecordset("SELECT Count(*) FROM ОБЪЕКТ")[0].ToLong(), 2);
       },
       0},
  };
  for (const char* mode : {"DELETE", "WAL"}) {
    for (const std::string& file : {path_, locked}) {
      sqlite3* raw = nullptr;
      ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(raw, (std::string("PRAGMA journal_mode = ") + mode).c_str(), nullptr, nullptr, nullptr),
                SQLITE_OK);
      sqlite3_close(raw);
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", journal mode " + mode);
      const std::string before = bytes(c.path);
      ASSERT_EQ(sideFiles(c.path), std::vector<std::string>{});
      EXPECT_EQ(ErrorOf(c.open), c.refused);
      EXPECT_TRUE(bytes(c.path) == before) << "the file was written";
      EXPECT_EQ(sideFiles(c.path), std::vector<std::string>{});
    }
  }
}

// A file whose path holds what a URI reads otherwise ('%', '?', '#') is
// read as it stands, by the layer's reading of a file held alone and
// read-only and by the quick check of a kept copy: the file itself, its
// rows, nothing made beside it.
TEST_F(DatabaseTest, AFileWhosePathHoldsUriCharactersIsReadAsItStands) {
  db_.Close();
  const std::string folder = Path("копии %41?x=1#2");
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/Integrity.qdx";
  std::filesystem::copy_file(path_, path);
  {
    Database read = Database::Open(path, true, true);
    EXPECT_EQ(read.OpenRecordset("SELECT Count(*) FROM ОБЪЕКТ")[0].ToLong(), 2);
  }
  EXPECT_EQ(QuickCheckFileAsItStands(path), CheckVerdict::Passes);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"Integrity.qdx"});
}

TEST_F(DatabaseTest, ReadOnlyConnectionRefusesWrites) {
  db_.Close();
  db_ = Database::Open(path_, false, true);
  EXPECT_TRUE(db_.ReadOnly());
  EXPECT_EQ(Count("ОБЪЕКТ"), 2);
  EXPECT_EQ(ErrorOf([&] { db_.Execute("DELETE FROM ОБЪЕКТ"); }), err::NotUpdatable);
}

TEST_F(DatabaseTest, ExecuteRunsExactlyOneStatement) {
  db_.Execute("UPDATE ОБЪЕКТ SET НАИМЕНОВАНИЕ = 'Цех' WHERE КОД_ОБЪЕКТА = 1;  \n");
  EXPECT_EQ(db_.RecordsAffected(), 1);
  EXPECT_EQ(ErrorOf([&] { db_.Execute("DELETE FROM ОБЪЕКТ WHERE КОД_ОБЪЕКТА = 1; DELETE FROM ОБЪЕКТ"); }),
            err::TooManyStatements);
  EXPECT_EQ(Count("ОБЪЕКТ"), 2);
  EXPECT_EQ(ErrorOf([&] { db_.Execute("SELECT * FROM ОБЪЕКТ"); }), err::Generic);
}

TEST_F(DatabaseTest, OutsideTextIsStoredAsTypedAndRunsNothing) {
  const std::string evil = "x'); DELETE FROM ОБЪЕКТ; --";  // 27 characters
  db_.Execute("ALTER TABLE ОБЪЕКТ ADD COLUMN ИМЯ Text(50)");
  db_.Execute("INSERT INTO ОБЪЕКТ (ИМЯ) VALUES (?)", {Value(evil)});
  db_.Execute("INSERT INTO ОБЪЕКТ (ИМЯ) VALUES (" + QuoteText(evil) + ")");
  EXPECT_EQ(Count("ОБЪЕКТ"), 4);
  auto rs = db_.OpenRecordset("SELECT ИМЯ FROM ОБЪЕКТ WHERE ИМЯ = ?", {Value(evil)});
  EXPECT_EQ(rs.RecordCount(), 2);
  EXPECT_EQ(rs[0].ToText(), evil);
}

TEST_F(DatabaseTest, MissingValuesForMarkersOrPlaceholdersAreRefused) {
  EXPECT_EQ(ErrorOf([&] { db_.Execute("DELETE FROM ОБЪЕКТ WHERE КОД_ОБЪЕКТА = ?"); }), err::TooFewParameters);
  // A context placeholder left unexpanded must not run as if it were a value.
  EXPECT_EQ(ErrorOf([&] { db_.OpenRecordset("SELECT * FROM ОБЪЕКТ WHERE КОД_ОБЪЕКТА = ?0102"); }),
            err::TooFewParameters);
  EXPECT_EQ(Count("ОБЪЕКТ"), 2);
}

TEST_F(DatabaseTest, TransactionsRollBackAndNest) {
  db_.BeginTrans();
  db_.Execute("DELETE * FROM ОБЪЕКТ");
  EXPECT_EQ(Count("ОБЪЕКТ"), 0);
  db_.Rollback();
  EXPECT_EQ(Count("ОБЪЕКТ"), 2);

  db_.BeginTrans();
  db_.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES ('Гараж')");
  db_.BeginTrans();
  db_.Execute("DELETE FROM ОБЪЕКТ WHERE НАИМЕНОВАНИЕ = 'Склад'");
  db_.Rollback();
  db_.CommitTrans();
  EXPECT_FALSE(db_.InTransaction());
  EXPECT_EQ(Count("ОБЪЕКТ"), 3);
  EXPECT_EQ(ErrorOf([&] { db_.CommitTrans(); }), err::Generic);
}

// The statements of the layer's savepoints are prepared once and kept: a
// transaction of a few reads, begun and ended again and again (a panel
// image's build), parses none of them anew.
TEST_F(DatabaseTest, SavepointStatementsArePreparedOnceAndKept) {
  const auto kept = [&] {
    std::map<std::string, sqlite3_stmt*> statements;
    for (sqlite3_stmt* s = sqlite3_next_stmt(db_.Handle(), nullptr); s; s = sqlite3_next_stmt(db_.Handle(), s))
      if (const char* sql = sqlite3_sql(s)) statements.emplace(sql, s);
    return statements;
  };
  const auto round = [&] {
    db_.BeginTrans();
    db_.BeginTrans();
    db_.Execute("DELETE FROM ОБЪЕКТ WHERE НАИМЕНОВАНИЕ = 'Склад'");
    db_.Rollback();
    db_.CommitTrans();
  };
  round();
  const auto first = kept();
  for (const char* sql : {"SAVEPOINT vx_trans0", "SAVEPOINT vx_trans1", "ROLLBACK TO vx_trans1", "RELEASE vx_trans1",
                          "RELEASE vx_trans0"})
    EXPECT_TRUE(first.count(sql)) << sql << " is not kept prepared";
  round();
  EXPECT_EQ(kept(), first) << "a second transaction prepared statements anew";
  EXPECT_FALSE(db_.InTransaction());
  EXPECT_EQ(Count("ОБЪЕКТ"), 2);
}

TEST_F(DatabaseTest, ConstraintFailuresMapToEngineNumbers) {
  EXPECT_EQ(ErrorOf([&] { db_.Execute("INSERT INTO ОБЪЕКТ (КОД_ОБЪЕКТА, НАИМЕНОВАНИЕ) VALUES (1, 'x')"); }),
            err::DuplicateKey);
  const std::string t25(25, 'z');
  // Twenty-five Cyrillic letters are 50 bytes: the limit counts characters.
  std::string cyr;
  for (int i = 0; i < 25; ++i) cyr += "Ж";
  db_.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES (?)", {Value(t25)});
  db_.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES (?)", {Value(cyr)});
  EXPECT_EQ(ErrorOf([&] { db_.Execute("INSERT INTO ОБЪЕКТ (НАИМЕНОВАНИЕ) VALUES (?)", {Value(t25 + "z")}); }),
            err::ValueTooLong);
  EXPECT_EQ(
      ErrorOf([&] { db_.Execute("UPDATE ОБЪЕКТ SET НАИМЕНОВАНИЕ = ? WHERE КОД_ОБЪЕКТА = 1", {Value(cyr + "Ж")}); }),
      err::ValueTooLong);
}

TEST_F(DatabaseTest, BadSqlGivesNumberedErrors) {
  struct Case {
    const char* sql;
    int number;
  } cases[] = {
      {"SELEKT * FROM ОБЪЕКТ", err::InvalidStatement},
      {"SELECT * FROM НЕТ_ТАКОЙ", err::InputTableNotFound},
      {"SELECT НЕТ_ПОЛЯ FROM ОБЪЕКТ", err::TooFewParameters},
      {"SELECT Foo(1) FROM ОБЪЕКТ", err::UndefinedFunction},
      {"SELECT * FROM ОБЪЕКТ WHERE НАИМЕНОВАНИЕ = 'open", err::SyntaxError},
      {"SELECT * FROM (ОБЪЕКТ", err::SyntaxError},
      {"", err::SyntaxError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(ErrorOf([&] { db_.OpenRecordset(c.sql); }), c.number);
  }
  EXPECT_EQ(ErrorOf([&] { db_.Execute("SELEKT * FROM ОБЪЕКТ"); }), err::SyntaxError);
  EXPECT_EQ(ErrorOf([&] { db_.Execute("INSERT INTO ОБЪЕКТ (НЕТ_ПОЛЯ) VALUES (1)"); }), err::UnknownField);
  EXPECT_EQ(ErrorOf([&] { db_.Execute("CREATE TABLE ОБЪЕКТ (A Long)"); }), err::TableExists);
  EXPECT_EQ(ErrorOf([&] { db_.Execute("ALTER TABLE ОБЪЕКТ ADD COLUMN НАИМЕНОВАНИЕ Long"); }), err::FieldExists);
}

TEST_F(DatabaseTest, ATableThatExistsIsNamedOnceInTheMessage) {
  db_.Execute("CREATE TABLE [Тип функции] (A Long)");
  for (const char* sql : {"CREATE TABLE ОБЪЕКТ (A Long)", "create table [ОБЪЕКТ] (A Long)"}) {
    SCOPED_TRACE(sql);
    try {
      db_.Execute(sql);
      ADD_FAILURE() << "created";
    } catch (const DbError& e) {
      EXPECT_EQ(e.Number(), err::TableExists);
      EXPECT_EQ(e.Description(), "Таблица 'ОБЪЕКТ' уже существует.");
    }
  }
  try {
    db_.Execute("CREATE TABLE [Тип функции] (B Long)");
    ADD_FAILURE() << "created";
  } catch (const DbError& e) {
    EXPECT_EQ(e.Description(), "Таблица 'Тип функции' уже существует.");
  }
}

// What reaches a message box is Russian, whether the layer, a Jet function,
// a relation's trigger or SQLite itself raised it; a trigger of a file made
// by an older build keeps its own text.
TEST_F(DatabaseTest, ErrorTextsSpeakRussianWhoeverRaisesThem) {
  db_.Execute("CREATE TABLE Родитель (К Long PRIMARY KEY)");
  db_.Execute("CREATE TABLE Ребенок (К Long)");
  db_.CreateRelation({"РодительРебенок", "Родитель", "Ребенок", "К", "К", 0});
  db_.Execute("CREATE TABLE Старый (A Long)");
  db_.Execute("CREATE TABLE Журнал (A Long)");
  // As an older build wrote a trigger: the text itself after the number.
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw,
                           "CREATE TRIGGER old_text BEFORE INSERT ON \"Старый\" BEGIN "
                           "SELECT RAISE(ABORT, 'vxerr:3201:Old text.'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // A check of SQLite's own that the layer has no engine number for.
    ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE Положительные (A INTEGER CHECK (A > 0))", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
  }
  const struct {
    const char* name;
    std::function<void()> run;
    int number;
    const char* text;
  } cases[] = {
      {"the layer", [&] { db_.OpenRecordset("SELECT * FROM НЕТ_ТАКОЙ"); }, err::InputTableNotFound,
       "Ядру базы данных не удается найти входную таблицу или запрос 'НЕТ_ТАКОЙ'."},
      {"a missing value", [&] { db_.OpenRecordset("SELECT НЕТ_ПОЛЯ FROM ОБЪЕКТ"); }, err::TooFewParameters,
       "Слишком мало параметров. Требуется 1."},
      {"a Jet function", [&] { db_.OpenRecordset("SELECT CInt(40000)"); }, err::Overflow, "Переполнение"},
      {"a relation", [&] { db_.Execute("INSERT INTO Ребенок (К) VALUES (7)"); }, err::RelatedRecordRequired,
       "Невозможно добавить или изменить запись, поскольку требуется связанная запись в таблице 'Родитель'."},
      {"an older trigger", [&] { db_.Execute("INSERT INTO Старый (A) VALUES (1)"); }, err::RelatedRecordRequired,
       "Old text."},
      {"a transaction", [&] { db_.CommitTrans(); }, err::Generic, "CommitTrans или Rollback без BeginTrans."},
      // SQLite failures without an engine number: the kind in Russian and
      // SQLite's code for whoever must find the cause.
      {"a sub-query of two columns",
       [&] { db_.OpenRecordset("SELECT * FROM ОБЪЕКТ WHERE КОД_ОБЪЕКТА IN (SELECT 1, 2)"); }, err::Generic,
       "Ошибка в инструкции SQL (код SQLite 1)."},
      {"a check of SQLite's own", [&] { db_.Execute("INSERT INTO Положительные (A) VALUES (0)"); }, err::Generic,
       "Значение нарушает условие, заданное для таблицы (код SQLite 275)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.run();
      ADD_FAILURE() << "no error";
    } catch (const DbError& e) {
      EXPECT_EQ(e.Number(), c.number);
      EXPECT_EQ(e.Description(), c.text);
    }
  }
}

// Every number the layer names has a Russian text of its own, also without
// a detail; a name left empty drops its quotes.
TEST(ErrorTexts, EveryNumberOfTheLayerHasARussianText) {
  std::ifstream in(std::string(VX_SOURCE_DIR) + "/platform/db/error.h");
  ASSERT_TRUE(in.good());
  std::string line;
  int numbers = 0;
  while (std::getline(in, line)) {
    const std::string head = "inline constexpr int ";
    const auto at = line.find(head);
    const auto eq = line.find(" = ");
    if (at == std::string::npos || eq == std::string::npos) continue;
    const int number = std::stoi(line.substr(eq + 3));
    const std::string text = ErrorText(number);
    SCOPED_TRACE(line);
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text.find("\xD0"), std::string::npos) << text;  // a Cyrillic letter
    EXPECT_EQ(text.find(" ''"), std::string::npos) << text;   // no empty name inside a sentence
    EXPECT_EQ(text.find('|'), std::string::npos) << text;
    ++numbers;
  }
  EXPECT_GE(numbers, 40);
  EXPECT_EQ(ErrorText(err::FileNotFound), "Не удается найти файл.");
  EXPECT_EQ(ErrorText(err::FileNotFound, "/a/b.qdx"), "Не удается найти файл '/a/b.qdx'.");
  EXPECT_EQ(ErrorText(err::Generic), "Зарезервированная ошибка (3000); для этой ошибки отсутствует сообщение.");
  EXPECT_EQ(ErrorText(err::Generic, "Своя ошибка."), "Своя ошибка.");
  EXPECT_EQ(ErrorText(12345), "Ошибка, определяемая приложением или объектом");
}

TEST_F(DatabaseTest, MultiColumnAddColumnIsAllOrNothing) {
  db_.Execute("ALTER TABLE ОБЪЕКТ ADD COLUMN AllowedDirection BYTE, RunCollector BYTE ");
  auto rs = db_.OpenRecordset("SELECT AllowedDirection, RunCollector FROM ОБЪЕКТ");
  EXPECT_EQ(rs.FieldCount(), 2);
  EXPECT_EQ(rs.Fields()[0].type, FieldType::Byte);
  // The second column exists already: the first must not be left behind.
  EXPECT_EQ(ErrorOf([&] { db_.Execute("ALTER TABLE ОБЪЕКТ ADD COLUMN Extra LONG, RunCollector BYTE"); }),
            err::FieldExists);
  EXPECT_EQ(ErrorOf([&] { db_.OpenRecordset("SELECT Extra FROM ОБЪЕКТ"); }), err::TooFewParameters);
}

}  // namespace
}  // namespace vx::db

namespace vx::db {
namespace {

class AlterColumnTest : public testing::TempDatabase {
 protected:
  void SetUp() override {
    TempDatabase::SetUp();
    db_.Execute(
        "Create table ТИП_СОСТОЯНИЯ (КОД_ТИПА_СОСТОЯНИЯ Counter, НАИМЕНОВАНИЕ Text(25), КОМАНДА Text(25), "
        "СТАТУС Byte, Constraint КОД_ТИПА_СОСТОЯНИЯ Primary key (КОД_ТИПА_СОСТОЯНИЯ))");
    db_.Execute("INSERT INTO ТИП_СОСТОЯНИЯ (НАИМЕНОВАНИЕ, КОМАНДА, СТАТУС) VALUES ('Открыт', 'Открыть', 1)");
  }
};

TEST_F(AlterColumnTest, WideningATextColumnKeepsRowsAndTakesLongerTexts) {
  const std::string longCommand = "Перевести в режим охраны всех";  // 29 characters
  EXPECT_EQ(ErrorOf([&] { db_.Execute("UPDATE ТИП_СОСТОЯНИЯ SET КОМАНДА = ?", {Value(longCommand)}); }),
            err::ValueTooLong);
  db_.Execute("ALTER TABLE ТИП_СОСТОЯНИЯ ALTER COLUMN КОМАНДА Text(50)");
  db_.Execute("UPDATE ТИП_СОСТОЯНИЯ SET КОМАНДА = ?", {Value(longCommand)});
  db_.Execute("INSERT INTO ТИП_СОСТОЯНИЯ (НАИМЕНОВАНИЕ, КОМАНДА) VALUES ('б', 'в')");
  auto rs = db_.OpenRecordset("SELECT * FROM ТИП_СОСТОЯНИЯ WHERE КОМАНДА = 'ПЕРЕВЕСТИ В РЕЖИМ ОХРАНЫ ВСЕХ'");
  ASSERT_EQ(rs.RecordCount(), 1);
  EXPECT_EQ(rs["НАИМЕНОВАНИЕ"].ToText(), "Открыт");
  EXPECT_EQ(rs.Fields()[2].size, 50);
  EXPECT_EQ(rs["КОД_ТИПА_СОСТОЯНИЯ"].ToLong(), 1);
  EXPECT_EQ(ErrorOf([&] { db_.Execute("UPDATE ТИП_СОСТОЯНИЯ SET КОМАНДА = ?", {Value(std::string(51, 'x'))}); }),
            err::ValueTooLong);
  // The change survives reopening the file.
  db_.Close();
  db_ = Database::Open(path_);
  EXPECT_EQ(db_.OpenRecordset("ТИП_СОСТОЯНИЯ").Fields()[2].size, 50);
}

// The statement may spell the column in another case than the table does;
// an index names the column in the table's spelling, so the rewritten
// declaration must keep that spelling or the file no longer opens.
TEST_F(AlterColumnTest, AColumnNamedInAnotherCaseKeepsTheTablesSpelling) {
  db_.Execute("CREATE TABLE t (Имя Text(10), n Long)");
  db_.Execute("CREATE INDEX i ON t (Имя)");
  db_.Execute("ALTER TABLE t ALTER COLUMN иМЯ Text(20)");
  db_.Close();
  db_ = Database::Open(path_);
  db_.Execute("INSERT INTO t (Имя, n) VALUES ('Двадцать знаков ровн', 1)");
  auto rs = db_.OpenRecordset("SELECT * FROM t WHERE имя = 'двадцать знаков ровн'");
  ASSERT_EQ(rs.RecordCount(), 1);
  EXPECT_EQ(rs.Fields()[0].name, "Имя");
  EXPECT_EQ(rs.Fields()[0].size, 20);
  EXPECT_EQ(ErrorOf([&] { db_.Execute("UPDATE t SET Имя = ?", {Value(std::string(21, 'x'))}); }), err::ValueTooLong);
}

TEST_F(AlterColumnTest, ADeclarationTheSchemaCannotReadIsRefusedAndTheFileStillOpens) {
  // A UNIQUE written into the declaration needs an index the file lacks,
  // and a default that names a column is no constant: SQLite would refuse
  // to read either schema at the next opening.
  for (const char* sql : {"ALTER TABLE ТИП_СОСТОЯНИЯ ALTER COLUMN СТАТУС Long UNIQUE",
                          "ALTER TABLE ТИП_СОСТОЯНИЯ ALTER COLUMN СТАТУС Long DEFAULT (КОМАНДА)"}) {
    SCOPED_TRACE(sql);
    EXPECT_EQ(ErrorOf([&] { db_.Execute(sql); }), err::Unsupported);
  }
  db_.Close();
  db_ = Database::Open(path_);
  EXPECT_EQ(db_.OpenRecordset("ТИП_СОСТОЯНИЯ").Fields()[3].type, FieldType::Byte);
  EXPECT_EQ(db_.OpenRecordset("SELECT СТАТУС FROM ТИП_СОСТОЯНИЯ")[0].ToLong(), 1);
}

TEST_F(AlterColumnTest, ChangesThatWouldLoseDataOrStorageAreRefused) {
  db_.Execute("UPDATE ТИП_СОСТОЯНИЯ SET КОМАНДА = 'Снять с охраны'");
  struct Case {
    const char* sql;
    int number;
  } cases[] = {
      {"ALTER TABLE ТИП_СОСТОЯНИЯ ALTER COLUMN КОМАНДА Text(5)", err::ValueTooLong},
      {"ALTER TABLE ТИП_СОСТОЯНИЯ ALTER COLUMN КОМАНДА Long", err::Unsupported},
      {"ALTER TABLE ТИП_СОСТОЯНИЯ ALTER COLUMN КОД_ТИПА_СОСТОЯНИЯ Long", err::Unsupported},
      {"ALTER TABLE ТИП_СОСТОЯНИЯ ALTER COLUMN НЕТ Text(5)", err::ItemNotFound},
      {"ALTER TABLE НЕТ ALTER COLUMN КОМАНДА Text(50)", err::InputTableNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(ErrorOf([&] { db_.Execute(c.sql); }), c.number);
  }
  EXPECT_EQ(db_.OpenRecordset("SELECT КОМАНДА FROM ТИП_СОСТОЯНИЯ")[0].ToText(), "Снять с охраны");
  db_.Execute("ALTER TABLE ТИП_СОСТОЯНИЯ ALTER COLUMN СТАТУС Long");  // same storage: allowed
  EXPECT_EQ(db_.OpenRecordset("ТИП_СОСТОЯНИЯ").Fields()[3].type, FieldType::Long);
}

}  // namespace
}  // namespace vx::db

namespace vx::db {
namespace {

TEST_F(DatabaseTest, YesNoColumnsHoldOnlyTrueOrFalse) {
  db_.Execute("ALTER TABLE ОБЪЕКТ ADD COLUMN БЛОКИРОВКА Bit");
  db_.Execute("CREATE TABLE КЛЮЧИ (КОД_КЛЮЧА Counter, ЗАБЛОКИРОВАН YesNo)");
  struct Case {
    const char* write;
    long stored;
  } cases[] = {{"1", -1}, {"-1", -1}, {"5", -1}, {"0", 0}, {"True", -1}, {"False", 0}, {"Null", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.write);
    db_.Execute(std::string("UPDATE ОБЪЕКТ SET БЛОКИРОВКА = ") + c.write);
    EXPECT_EQ(Count("ОБЪЕКТ WHERE БЛОКИРОВКА = " + std::to_string(c.stored)), 2);
    db_.Execute(std::string("INSERT INTO КЛЮЧИ (ЗАБЛОКИРОВАН) VALUES (") + c.write + ")");
    EXPECT_EQ(db_.OpenRecordset("SELECT ЗАБЛОКИРОВАН FROM КЛЮЧИ ORDER BY КОД_КЛЮЧА DESC")[0].ToLong(), c.stored);
  }
  // A blocked key is found by "= True" whatever number set it.
  db_.Execute("UPDATE ОБЪЕКТ SET БЛОКИРОВКА = 1 WHERE КОД_ОБЪЕКТА = 1");
  EXPECT_EQ(Count("ОБЪЕКТ WHERE БЛОКИРОВКА = True"), 1);
  // The column can still be dropped.
  db_.Execute("ALTER TABLE ОБЪЕКТ DROP COLUMN БЛОКИРОВКА");
  EXPECT_EQ(ErrorOf([&] { db_.OpenRecordset("SELECT БЛОКИРОВКА FROM ОБЪЕКТ"); }), err::TooFewParameters);
}

}  // namespace
}  // namespace vx::db
