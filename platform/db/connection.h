#pragma once
// The shared state of one open database connection (private to the layer).
#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/db/jet_sql.h"
#include "platform/db/lock_file.h"
#include "platform/db/recordset.h"
#include "platform/db/value.h"

namespace vx::db {

// Written into every database file this layer creates (header bytes 68 to
// 71); a file without it is not opened.
inline constexpr std::uint32_t kApplicationId = 0x56584451;  // "VXDQ"

struct Relation;

struct Connection {
  sqlite3* db = nullptr;
  std::string path;
  std::string connect;
  bool exclusive = false;
  bool readOnly = false;
  int transactionDepth = 0;
  // Levels of a transaction that a failure has rolled back whole, whose
  // callers' Rollbacks are still to come and are taken as done.
  int rolledBackLevels = 0;
  // The system's cause of the failure after which SQLite gave the open
  // transaction up (ENOSPC for a full disk; 0 for none known): the
  // transaction's later statements and its commit are refused for it.
  int lostTransactionCause = 0;
  long recordsAffected = 0;
  // How often the log has been moved into the file and emptied (or that
  // tried) through this connection: a copy of the file's bytes does so first.
  std::uint64_t logsEmptied = 0;
  DatabaseLock lock;

  // Links: each linked file is attached once under its own schema name; a
  // table of an attached file is reachable only when a link names it.
  struct Attached {
    std::string schema;  // "vxlink1", …
    std::string path;
    std::vector<std::string> tables;  // source tables that links name
  };
  std::vector<Attached> attached;
  int nextSchema = 1;

  // Re-reads the link catalogue: attaches the files it names and sets the
  // reachable tables. Broken links stay unreachable, they do not fail.
  void LoadLinks();
  // Detaches every file the links attached: the connection no longer reads
  // nor holds them, and their tables are unreachable until LoadLinks.
  void DetachLinks();
  // Re-creates the saved queries as views of this connection.
  void LoadQueries();
  // Drops every cached statement (after the reachable tables changed).
  void ForgetStatements();
  void Exec(const std::string& sql);
  // Rolls back whatever transaction SQLite holds open, every level of it,
  // after a commit or a statement failed: the connection can begin again
  // and the levels' Rollbacks still to come are taken as done.
  void AbandonTransaction() noexcept;
  // Rolls back whatever transaction SQLite holds open, keeping the count of
  // levels: the transaction is lost, and its later statements are refused
  // (RequireTransactionKept) until the callers' Rollbacks end it.
  void LoseTransaction() noexcept;
  // Runs a statement on a savepoint of the layer's own (SAVEPOINT, RELEASE,
  // ROLLBACK TO), prepared once and kept like any other statement: a
  // transaction of a few reads costs no parsing.
  void Savepoint(const std::string& sql);
  // Begins a savepoint of the layer's own (`kept`: its statement prepared
  // once, as Savepoint's). A SAVEPOINT that fails (interrupted, a busy
  // file) may have been made all the same: the engine looks for an
  // interrupt after the savepoint is open, and does not undo it. A failed
  // begin leaves nothing open: the engine's transaction that the SAVEPOINT
  // began is rolled back, a savepoint made inside one already open is
  // released, before the error is raised.
  void BeginSavepoint(const std::string& savepoint, bool kept);
  // Undoes a savepoint begun by BeginSavepoint after a failure inside it
  // (rolled back to and released); where the engine cannot do that, the
  // transaction is lost (LoseTransaction), so that nothing of the savepoint
  // is committed by what comes after it.
  void UndoSavepoint(const std::string& savepoint) noexcept;
  // Releases a savepoint of the layer's own; where that commits and the
  // commit fails, the whole transaction is rolled back before the error is
  // raised.
  void Release(const std::string& savepoint);
  // Refuses a statement (3043) while a transaction is open by the count but
  // SQLite has rolled it back after a failed statement: run on its own, the
  // statement would commit by itself, and the transaction would end half
  // done. The callers' Rollbacks end the lost transaction.
  void RequireTransactionKept() const;
  // Whether a table column is a counter; asked of SQLite once per column
  // until the statements are forgotten.
  bool IsAutoIncrement(const char* schema, const char* table, const char* column);

  // What a row set needs to know of a prepared statement's columns.
  struct Columns {
    std::vector<FieldInfo> fields;
    std::vector<bool> isDate;
    std::vector<bool> typedByValue;  // expressions: typed from their values
    std::string schema, table;       // the table written to
    bool updatable = false;
  };
  std::shared_ptr<const Columns> ColumnsOf(sqlite3_stmt* stmt) const;
  void RememberColumns(sqlite3_stmt* stmt, std::shared_ptr<const Columns> columns);

  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  void Close();
  void RequireOpen() const;

  // The translation of a Jet text, cached by text.
  std::shared_ptr<const TranslatedSql> Translate(std::string_view jet);
  // A prepared statement for an SQLite text, cached; reset and unbound.
  // Returns nullptr and leaves the error on the handle when `quiet`.
  sqlite3_stmt* Prepare(const std::string& sql, bool quiet = false);
  // Binds `params` to the statement's '?' markers; 3061 when the statement
  // asks for more values than given (such as an unexpanded placeholder).
  void Bind(sqlite3_stmt* stmt, const std::vector<Value>& params);
  // Runs a prepared action statement to its end.
  void Step(sqlite3_stmt* stmt);
  // Raises the DbError for the handle's last failure.
  [[noreturn]] void Fail(int rc, std::string_view sql = {});
  // Raises the DbError of a failure `rc` with SQLite's `message`, with the
  // system's cause of a failure of the disk; a failure after which SQLite
  // gave the open transaction up is remembered as the transaction's cause.
  [[noreturn]] void Fail(int rc, const std::string& message, std::string_view sql);

 private:
  std::unordered_map<std::string, std::shared_ptr<const TranslatedSql>> translations_;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
  std::unordered_map<std::string, bool> autoIncrement_;
  std::unordered_map<sqlite3_stmt*, std::shared_ptr<const Columns>> columns_;
};

// Run on an existing file's connection once its password is checked and
// before anything is written to it; what it raises ends the opening.
using BeforeWrites = std::function<void(const std::shared_ptr<Connection>&)>;
// Opens the SQLite connection on a checked path, after the connection has
// become a holder of the database (connection.cpp). A file opened read-only
// and exclusively is read as it stands, nothing made beside it, unless a log
// or journal beside it holds changes. Without `attachLinks` the files its
// links name are left alone until LoadLinks.
std::shared_ptr<Connection> OpenConnection(const std::string& path, bool exclusive, bool readOnly, bool create,
                                           const std::string& connect, const BeforeWrites& beforeWrites = {},
                                           bool attachLinks = true);
// Runs SQL on a handle, raising the engine's error for a failure.
void ExecRaw(sqlite3* db, const char* sql);
// Reads one column of a stepped statement as a Value; REAL values of a date
// column come back as dates.
Value ColumnValue(sqlite3_stmt* stmt, int column, bool isDate);
// Binds one value to a statement parameter (1-based).
void BindValue(sqlite3_stmt* stmt, int index, const Value& v);
// Maps an SQLite failure (code and message) to the engine's error. A
// failure of the disk takes its system cause, `systemError` (what
// sqlite3_system_errno gives after an input/output error): a disk without
// room is named as such.
[[noreturn]] void RaiseSqlite(int rc, const std::string& message, std::string_view sql = {}, int systemError = 0);
// The system's cause of a failure `rc` of a handle: ENOSPC for SQLite's
// "disk full", the handle's errno for an input/output error, else 0.
int SystemCause(sqlite3* db, int rc);
// Double-quotes an identifier for SQLite.
std::string QuoteName(std::string_view name);
// Checks the database's password against the connect text's pwd (3031).
void CheckPassword(sqlite3* db, const std::string& schema, const std::string& connect);
// Stores a password check for `password` in the database ("" removes it).
void SetPassword(sqlite3* db, const std::string& password);
// The SQLite text with every non-ASCII name that the schema spells in
// another case written as the schema spells it (aliases after AS and
// function names are left alone).
std::string ResolveNames(Connection& c, const std::string& sql);
// The relations of the connection's main file, from its catalogue, in the
// order they were made (none without the catalogue).
std::vector<Relation> ReadRelations(Connection& c);
// Changes a column's declaration in place (ALTER TABLE … ALTER COLUMN).
void AlterColumnInPlace(Connection& c, const TranslatedSql::AlterColumn& change);
// Installs the authorizer that keeps unlinked tables of linked files away.
void InstallAuthorizer(Connection& c);

}  // namespace vx::db
