// The Database handle: checks a path and the file's header before the
// engine touches it, opens or creates through the connection, runs action
// statements (one statement per call, several SQLite statements of one Jet
// statement as one unit) and nested transactions, and reads connect texts.
#include "platform/db/database.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/db/connection.h"
#include "platform/db/engine_check.h"
#include "platform/db/engine_file.h"
#include "platform/db/jet_functions.h"
#include "platform/db/recordset.h"

namespace fs = std::filesystem;

namespace vx::db {

namespace {

// Checks a path before any file is touched, with the engine's error numbers.
// An existing file is also refused when reached by a name that is not its
// only one (RequireOnlyName): a symbolic link, or one of several names.
void CheckPath(const std::string& path, bool mustExist) {
  if (path.empty() || path.find('\0') != std::string::npos) Raise(err::InvalidPath, path);
  if (mustExist) RequireOnlyName(path);
  std::error_code ec;
  fs::path p(path);
  fs::path parent = p.parent_path();
  if (!parent.empty() && !fs::is_directory(parent, ec)) {
    if (fs::exists(parent, ec)) Raise(err::InvalidPath, path);
    Raise(err::PathNotFound, path);
  }
  if (fs::is_directory(p, ec)) Raise(err::InvalidPath, path);
  if (mustExist && !fs::exists(p, ec)) Raise(err::FileNotFound, path);
}

// True when the file starts with the SQLite header and carries this layer's
// application id (every file the layer creates has it, and copies keep it):
// a file that is no database, or another program's database, is only read
// here, never opened by the engine, so never changed and given no side file.
bool HasDatabaseHeader(const std::string& path) { return DatabaseFileHead(path) == FileHead::LayersDatabase; }

// The first word of an SQLite statement, after blanks and comments.
std::string_view FirstWord(std::string_view sql) {
  std::size_t i = 0;
  for (;;) {
    while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
    if (sql.substr(i, 2) == "--") {
      const std::size_t end = sql.find('\n', i);
      i = end == std::string_view::npos ? sql.size() : end + 1;
    } else if (sql.substr(i, 2) == "/*") {
      const std::size_t end = sql.find("*/", i + 2);
      i = end == std::string_view::npos ? sql.size() : end + 2;
    } else {
      break;
    }
  }
  std::size_t e = i;
  while (e < sql.size() && std::isalpha(static_cast<unsigned char>(sql[e]))) ++e;
  return sql.substr(i, e - i);
}

// The program's SQL never attaches files, copies the database elsewhere or
// changes the engine's settings: those the layer does through its own calls.
void RefuseEngineStatement(std::string_view sql) {
  const std::string_view word = FirstWord(sql);
  for (std::string_view refused : {"ATTACH", "DETACH", "VACUUM", "PRAGMA"}) {
    if (word.size() == refused.size() && std::equal(word.begin(), word.end(), refused.begin(), [](char a, char b) {
          return std::toupper(static_cast<unsigned char>(a)) == b;
        }))
      Raise(err::InvalidStatement);
  }
}

}  // namespace

// Read through the engine's file layer: the file may be open in this
// process already, and closing a descriptor of our own would drop the
// engine's locks on it (engine_file.h).
FileHead DatabaseFileHead(const std::string& path) {
  unsigned char head[72] = {};
  const long read = ReadDatabaseFileBytes(path, 0, reinterpret_cast<char*>(head), sizeof head);
  if (read < 0) {
    if (errno == EACCES) Raise(err::PermissionDenied, path);
    Raise(err::DiskOrNetwork, path);
  }
  if (read != sizeof head || std::memcmp(head, "SQLite format 3\0", 16) != 0) return FileHead::NoDatabase;
  const std::uint32_t id = static_cast<std::uint32_t>(head[68]) << 24 | static_cast<std::uint32_t>(head[69]) << 16 |
                           static_cast<std::uint32_t>(head[70]) << 8 | head[71];
  return id == kApplicationId ? FileHead::LayersDatabase : FileHead::OtherProgramsDatabase;
}

// -------------------------------------------------------------- database

Database Database::Open(const std::string& path, bool exclusive, bool readOnly, const std::string& connect) {
  return Open(path, exclusive, readOnly, connect, {});
}

Database Database::Open(const std::string& path, bool exclusive, bool readOnly, const std::string& connect,
                        const std::function<void(Database&)>& recognise) {
  CheckPath(path, true);
  if (!HasDatabaseHeader(path)) Raise(err::UnrecognizedFormat, path);
  BeforeWrites beforeWrites;
  if (recognise)
    beforeWrites = [&recognise](const std::shared_ptr<Connection>& c) {
      Database file(c);
      recognise(file);
    };
  return Database(OpenConnection(path, exclusive, readOnly, false, connect, beforeWrites));
}

Database Database::OpenUnlinked(const std::string& path, bool exclusive, bool readOnly, const std::string& connect) {
  CheckPath(path, true);
  if (!HasDatabaseHeader(path)) Raise(err::UnrecognizedFormat, path);
  return Database(OpenConnection(path, exclusive, readOnly, false, connect, {}, false));
}

Database Database::Create(const std::string& path, const std::string& connect) {
  CheckPath(path, false);
  // Whatever lies at the name is not replaced; a symbolic link (even one
  // pointing nowhere) is not created through either.
  std::error_code ec;
  const fs::file_status there = fs::symlink_status(path, ec);
  if (fs::is_symlink(there)) Raise(err::SymbolicLink, path);
  if (fs::exists(there)) Raise(err::DatabaseExists);
  return Database(OpenConnection(path, false, false, true, connect));
}

Connection& Database::Conn() const {
  if (!conn_ || !conn_->db) Raise(err::ObjectClosed);
  return *conn_;
}

bool Database::IsOpen() const { return conn_ && conn_->db; }

void Database::Close() {
  if (conn_) conn_->Close();
}

const std::string& Database::Name() const { return Conn().path; }
const std::string& Database::Connect() const { return Conn().connect; }
bool Database::Exclusive() const { return Conn().exclusive; }
bool Database::ReadOnly() const { return Conn().readOnly; }

void Database::Share() {
  Connection& c = Conn();
  if (!c.exclusive) return;
  c.lock.Share();
  c.exclusive = false;
}

bool Database::PassesCheck(bool quick) const {
  Connection& c = Conn();
  const CheckOutcome check = RunEngineCheck(c.db, quick);
  if (check.verdict == CheckVerdict::Failed || check.verdict == CheckVerdict::Stopped)
    c.Fail(check.code, "PRAGMA integrity_check");
  return check.verdict == CheckVerdict::Passes;
}

sqlite3* Database::Handle() const { return Conn().db; }
long Database::RecordsAffected() const { return Conn().recordsAffected; }
std::int64_t Database::LastInsertId() const { return sqlite3_last_insert_rowid(Conn().db); }

std::pair<std::int64_t, std::int64_t> Database::ChangeMark() const {
  Connection& c = Conn();
  // The pragma reads the version anew (outside a transaction it begins
  // one), where the pager's own value moves only when a read begins; the
  // statement is reset at once, so no read is left open. The linked files
  // count too: their rows are read through this connection. Each version
  // only grows, so their sum moves whenever one of them does.
  std::int64_t others = -1;
  const auto version = [&c, &others](const std::string& schema) {
    if (sqlite3_stmt* stmt = c.Prepare("PRAGMA " + schema + ".data_version", true)) {
      if (sqlite3_step(stmt) == SQLITE_ROW) others += sqlite3_column_int64(stmt, 0);
      sqlite3_reset(stmt);
    }
  };
  version("main");
  for (const Connection::Attached& a : c.attached) version(a.schema);
  return {sqlite3_total_changes64(c.db), others};
}

bool Database::InTransaction() const { return Conn().transactionDepth > 0; }

void Database::Execute(std::string_view sql, const std::vector<Value>& params) {
  Connection& c = Conn();
  auto tr = c.Translate(sql);
  if (tr->returnsRows) Raise(err::Generic, "Невозможно выполнить запрос на выборку.");
  if (tr->foreignKey) {
    if (!params.empty()) Raise(err::Generic, "В эту инструкцию нельзя подставить значения.");
    const auto& fk = *tr->foreignKey;
    CreateRelation(
        {fk.name, fk.table, fk.foreignTable, fk.field, fk.foreignField,
         (fk.deleteCascade ? relation::DeleteCascade : 0) | (fk.updateCascade ? relation::UpdateCascade : 0)});
    c.recordsAffected = 0;
    return;
  }
  if (tr->alterColumn) {
    if (!params.empty()) Raise(err::Generic, "В эту инструкцию нельзя подставить значения.");
    AlterColumnInPlace(c, *tr->alterColumn);
    c.recordsAffected = 0;
    return;
  }
  for (const std::string& s : tr->statements) RefuseEngineStatement(s);
  if (tr->statements.size() == 1) {
    sqlite3_stmt* stmt = c.Prepare(tr->statements.front());
    c.Bind(stmt, params);
    c.Step(stmt);
    c.recordsAffected = sqlite3_changes(c.db);
    return;
  }
  // Several SQLite statements for one Jet statement: all or nothing.
  if (!params.empty()) Raise(err::Generic, "В эту инструкцию нельзя подставить значения.");
  c.BeginSavepoint("vx_statement", false);
  try {
    for (const std::string& s : tr->statements) c.Step(c.Prepare(s));
  } catch (...) {
    c.UndoSavepoint("vx_statement");
    throw;
  }
  c.Release("vx_statement");
  c.recordsAffected = 0;
}

void Database::BeginTrans() {
  Connection& c = Conn();
  c.RequireTransactionKept();
  // The transaction a failure rolled back is over; its callers' Rollbacks
  // that did not come yet are not owed any more, nor is its cause.
  c.rolledBackLevels = 0;
  if (c.transactionDepth == 0) c.lostTransactionCause = 0;
  c.BeginSavepoint("vx_trans" + std::to_string(c.transactionDepth), true);
  ++c.transactionDepth;
}

void Database::CommitTrans() {
  Connection& c = Conn();
  if (c.transactionDepth == 0) Raise(err::Generic, "CommitTrans или Rollback без BeginTrans.");
  // SQLite rolls a whole transaction back by itself after some failures of
  // a statement (a full disk, an I/O error): releasing the savepoint then
  // would commit nothing, or each later statement on its own.
  if (sqlite3_get_autocommit(c.db)) {
    c.AbandonTransaction();
    RaiseDiskOrNetwork(c.lostTransactionCause);
  }
  // A commit that did not reach the disk leaves SQLite's transaction open:
  // all of it is undone then, down to the outermost level.
  c.Release("vx_trans" + std::to_string(c.transactionDepth - 1));
  --c.transactionDepth;
}

void Database::Rollback() {
  Connection& c = Conn();
  if (c.transactionDepth == 0) {
    // A level of a transaction that a failed commit has rolled back already.
    if (c.rolledBackLevels > 0) {
      --c.rolledBackLevels;
      return;
    }
    Raise(err::Generic, "CommitTrans или Rollback без BeginTrans.");
  }
  if (sqlite3_get_autocommit(c.db)) {
    // SQLite has rolled the whole transaction back after a failed statement.
    c.AbandonTransaction();
    --c.rolledBackLevels;
    return;
  }
  --c.transactionDepth;
  const std::string n = "vx_trans" + std::to_string(c.transactionDepth);
  try {
    c.Savepoint("ROLLBACK TO " + n);
    c.Savepoint("RELEASE " + n);
  } catch (const DbError&) {
    // The level could not be undone on its own (interrupted, the disk):
    // the whole transaction is lost, so that nothing of the level is
    // committed by the levels around it, until their Rollbacks end it.
    c.LoseTransaction();
    throw;
  }
}

}  // namespace vx::db
