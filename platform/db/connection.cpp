// The connection to one database file: opening it (after it has become a
// holder of the file) with the layer's settings, functions, authorizer,
// links and saved queries; the caches of translations, prepared statements
// and column descriptions; binding values and reading columns; and the one
// place where an SQLite failure becomes the engine's error number.
#include "platform/db/connection.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/db/database.h"
#include "platform/db/engine_file.h"
#include "platform/db/jet_functions.h"

namespace vx::db {

namespace {

constexpr std::size_t kMaxCachedTranslations = 1024;
constexpr std::size_t kMaxCachedStatements = 256;
constexpr int kBusyTimeoutMs = 2000;

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

std::string After(const std::string& s, std::string_view p) {
  auto at = s.find(p);
  if (at == std::string::npos) return {};
  std::string rest = s.substr(at + p.size());
  if (rest.size() >= 2 && (rest.front() == '"' || rest.front() == '\'')) rest = rest.substr(1, rest.size() - 2);
  return rest;
}

// A name as SQLite quotes it in a message ("x", [x], `x`), without the quotes.
std::string Unquoted(std::string name) {
  if (name.size() >= 2) {
    const char open = name.front(), close = name.back();
    if ((open == '"' && close == '"') || (open == '[' && close == ']') || (open == '`' && close == '`') ||
        (open == '\'' && close == '\''))
      name = name.substr(1, name.size() - 2);
  }
  return name;
}

// The column named in a failed length check: length("НАИМЕНОВАНИЕ")<=25.
std::string CheckedColumn(const std::string& message) {
  auto open = message.find("length(");
  std::string rest = message.substr(open + 7);
  auto close = rest.find(')');
  rest = rest.substr(0, close);
  if (rest.size() >= 2 && rest.front() == '"') rest = rest.substr(1, rest.size() - 2);
  return rest;
}

// Where changes that only SQLite can apply lie beside the file (a program
// that stopped writing mid-way, or one that still writes): none, a log
// (-wal), or a journal (-journal) that the engine rolls back as it reads.
enum class LoggedChanges { None, InLog, InJournal };

LoggedChanges ChangesBeside(const std::string& path) {
  std::error_code ec;
  const auto holds = [&](const char* side) {
    const auto size = std::filesystem::file_size(path + side, ec);
    return !ec && size > 0;
  };
  if (holds("-journal")) return LoggedChanges::InJournal;
  return holds("-wal") ? LoggedChanges::InLog : LoggedChanges::None;
}

}  // namespace

void ExecRaw(sqlite3* db, const char* sql) {
  char* msg = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
  if (rc != SQLITE_OK) {
    std::string m = msg ? msg : sqlite3_errstr(rc);
    sqlite3_free(msg);
    RaiseSqlite(rc, m, sql, SystemCause(db, rc));
  }
}

namespace {

// How a connection reads its file.
enum class Reading {
  Ordinary,
  // Read only, no locks, nothing made beside the file (its owner keeps
  // everyone of ours from writing to it meanwhile).
  AsItStands,
  // The file with the changes its log holds, the log read but never written
  // into the file nor removed, and no index of the log made beside it: the
  // index is kept in memory (SQLite does so for a connection that holds the
  // file alone), nothing is checkpointed when the connection closes, and
  // no statement may write.
  LogUnapplied,
};

// Opens the SQLite handle of `c` on its path and proves the file a
// database, with the layer's settings that write nothing.
void OpenHandle(Connection& c, bool create, Reading reading = Reading::Ordinary) {
  const bool asItStands = reading == Reading::AsItStands;
  int flags = (c.readOnly && reading != Reading::LogUnapplied ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) |
              SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOMUTEX;
  if (create) flags |= SQLITE_OPEN_CREATE;
  if (asItStands) flags |= SQLITE_OPEN_URI;
  int rc = sqlite3_open_v2(asItStands ? ImmutableFileUri(c.path).c_str() : c.path.c_str(), &c.db, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string m = c.db ? sqlite3_errmsg(c.db) : sqlite3_errstr(rc);
    int primary = rc & 0xff;
    if (primary == SQLITE_CANTOPEN) {
      if (errno == EACCES) Raise(err::PermissionDenied, c.path);
      RaiseDiskOrNetwork(errno);
    }
    RaiseSqlite(rc, m, {}, SystemCause(c.db, rc));
  }
  // A file we may not write is opened read-only by SQLite without a word;
  // asked for read-write, it is refused before anything reads it, so that
  // no side file (-wal, -shm) is made beside it.
  if ((!c.readOnly || reading == Reading::LogUnapplied) && sqlite3_db_readonly(c.db, "main") == 1)
    Raise(err::PermissionDenied, c.path);
  sqlite3_extended_result_codes(c.db, 1);
  sqlite3_busy_timeout(c.db, kBusyTimeoutMs);
  RegisterJetFunctions(c.db);
  try {
    if (reading == Reading::LogUnapplied) {
      sqlite3_db_config(c.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
      // Before the first read: the log's index then lives in memory.
      ExecRaw(c.db, "PRAGMA main.locking_mode = EXCLUSIVE");
      ExecRaw(c.db, "PRAGMA query_only = 1");
    }
    if (create) ExecRaw(c.db, ("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str());
    // Reading the schema proves the file is a database before anything writes.
    ExecRaw(c.db, "SELECT count(*) FROM sqlite_schema");
    ExecRaw(c.db, "PRAGMA synchronous = FULL");
    ExecRaw(c.db, "PRAGMA foreign_keys = OFF");
    // Temporary structures (statement journals of tables with triggers and
    // checks, sorts) in memory: in files, a bulk insert journals every page
    // it touches into them.
    ExecRaw(c.db, "PRAGMA temp_store = MEMORY");
  } catch (const DbError& e) {
    if (e.Number() == err::UnrecognizedFormat) Raise(err::UnrecognizedFormat, c.path);
    throw;
  }
}

}  // namespace

// Opens the SQLite connection on a checked path, after this connection has
// become a holder of the database.
std::shared_ptr<Connection> OpenConnection(const std::string& path, bool exclusive, bool readOnly, bool create,
                                           const std::string& connect, const BeforeWrites& beforeWrites,
                                           bool attachLinks) {
  auto c = std::make_shared<Connection>();
  c->path = path;
  c->exclusive = exclusive;
  c->readOnly = readOnly;
  c->connect = connect;
  bool held = true;
  try {
    c->lock.Acquire(path, exclusive);
  } catch (const DbError& e) {
    // A database in a folder we cannot write to can still be read.
    if (!(readOnly && e.Number() == err::PermissionDenied)) throw;
    held = false;
  }
  // With no program of ours able to write to it, a file can be read as it
  // stands: SQLite makes no log and no index of a log beside it (a file in
  // log mode would get both, and keep them). A log or journal that holds
  // changes is read the ordinary way, as only SQLite can apply it.
  const LoggedChanges logged = create ? LoggedChanges::None : ChangesBeside(path);
  const bool asItStands = exclusive && held && !create && logged == LoggedChanges::None;
  // The file is known to be ours (its password, and whatever the caller
  // recognises it by) before anything is written to it: the log mode is
  // written into the header of a file that has none, and the first
  // connection that closes writes a log's changes into the file and removes
  // the log. A file held alone that the caller recognises is read for that on
  // a connection of its own that writes nothing and makes nothing beside it
  // (a connection that read a damaged file in log mode would leave its log
  // behind): as it stands, or with its log read as it lies. Only a journal
  // to roll back is read by this connection, before its log mode is set
  // (SQLite rolls it back as it reads).
  bool recognised = create;
  if (beforeWrites && !create && exclusive && held && !readOnly && logged != LoggedChanges::InJournal) {
    auto probe = std::make_shared<Connection>();
    probe->path = path;
    probe->connect = connect;
    probe->readOnly = probe->exclusive = true;
    OpenHandle(*probe, false, asItStands ? Reading::AsItStands : Reading::LogUnapplied);
    CheckPassword(probe->db, "main", connect);
    beforeWrites(probe);
    recognised = true;
  }
  OpenHandle(*c, create, asItStands && readOnly ? Reading::AsItStands : Reading::Ordinary);
  if (create) {
    ExecRaw(c->db, "PRAGMA journal_mode = WAL");
    if (!ConnectValue(connect, "pwd").empty()) SetPassword(c->db, ConnectValue(connect, "pwd"));
  } else {
    if (!recognised) {
      CheckPassword(c->db, "main", connect);
      if (beforeWrites) beforeWrites(c);
    }
    if (!readOnly) ExecRaw(c->db, "PRAGMA journal_mode = WAL");
  }
  InstallAuthorizer(*c);
  if (attachLinks) c->LoadLinks();
  c->LoadQueries();
  return c;
}

// ---------------------------------------------------------------- errors

int SystemCause(sqlite3* db, int rc) {
  switch (rc & 0xff) {
    case SQLITE_FULL: return ENOSPC;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN: return db ? sqlite3_system_errno(db) : 0;
    default: return 0;
  }
}

void RaiseSqlite(int rc, const std::string& message, std::string_view sql, int systemError) {
  // Errors raised by our own SQL functions and triggers: "vxerr:<n>:<text>".
  auto tagged = message.find(kErrorPrefix);
  if (tagged != std::string::npos) {
    const char* p = message.c_str() + tagged + std::strlen(kErrorPrefix);
    char* end = nullptr;
    long n = std::strtol(p, &end, 10);
    if (!end || *end != ':') throw DbError(static_cast<int>(n), message);
    // "vxerr:<n>:" has the error's own text, "vxerr:<n>::<detail>" that text
    // with the detail; any other text (a trigger of an older file) as it is.
    const std::string text(end + 1);
    if (text.empty()) Raise(static_cast<int>(n));
    if (text[0] == ':') Raise(static_cast<int>(n), text.substr(1));
    throw DbError(static_cast<int>(n), text);
  }
  const std::string s(sql);
  switch (rc) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_ROWID: Raise(err::DuplicateKey);
    case SQLITE_CONSTRAINT_CHECK:
      if (message.find("length(") != std::string::npos) Raise(err::ValueTooLong, CheckedColumn(message));
      Raise(err::Generic, EngineFailureText(rc));
    case SQLITE_CONSTRAINT_NOTNULL: Raise(err::FieldRequired, After(message, "failed: "));
    default: break;
  }
  switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: Raise(err::CurrentlyLocked);
    case SQLITE_READONLY: Raise(err::NotUpdatable);
    // A full disk says so; an input/output error whose cause is a disk
    // without room too (a flush, the growth of the shared index).
    case SQLITE_FULL: RaiseDiskOrNetwork(ENOSPC);
    case SQLITE_IOERR: RaiseDiskOrNetwork(systemError);
    // SQLite's own words name no file; the opening names the path itself.
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: Raise(err::UnrecognizedFormat);
    case SQLITE_CANTOPEN: Raise(err::FileNotFound);
    case SQLITE_TOOBIG: Raise(err::ValueTooLong);
    case SQLITE_RANGE: Raise(err::TooFewParameters);
    default: break;
  }
  if (message == "not authorized" || message.find("is prohibited") != std::string::npos)
    Raise(err::InputTableNotFound, s);
  if (StartsWith(message, "no such table: ")) Raise(err::InputTableNotFound, After(message, "no such table: "));
  if (StartsWith(message, "no such view: ")) Raise(err::InputTableNotFound, After(message, "no such view: "));
  if (StartsWith(message, "no such column: ")) Raise(err::TooFewParameters, "Требуется 1.");
  if (StartsWith(message, "no such function: ")) Raise(err::UndefinedFunction, After(message, "no such function: "));
  if (StartsWith(message, "no such index: ")) Raise(err::ItemNotFound, After(message, "no such index: "));
  if (message.find(" has no column named ") != std::string::npos)
    Raise(err::UnknownField, message.substr(message.find(" has no column named ") + 21));
  if (StartsWith(message, "duplicate column name: "))
    Raise(err::FieldExists, After(message, "duplicate column name: "));
  if (const auto end = message.rfind(" already exists"); end != std::string::npos && StartsWith(message, "table "))
    Raise(err::TableExists, Unquoted(message.substr(6, end - 6)));
  if (message.find("syntax error") != std::string::npos || message.find("incomplete input") != std::string::npos ||
      message.find("wrong number of arguments") != std::string::npos || StartsWith(message, "unrecognized token"))
    Raise(err::SyntaxError, s);
  // What has no engine number keeps SQLite's code in a Russian text.
  Raise(err::Generic, EngineFailureText(rc));
}

// ------------------------------------------------------------ connection

Connection::~Connection() { Close(); }

void Connection::Close() {
  ForgetStatements();
  translations_.clear();
  attached.clear();
  if (db) {
    sqlite3_close_v2(db);
    db = nullptr;
  }
  lock.Release();
}

void Connection::AbandonTransaction() noexcept {
  LoseTransaction();
  rolledBackLevels += transactionDepth;
  transactionDepth = 0;
}

void Connection::LoseTransaction() noexcept {
  if (!db || sqlite3_get_autocommit(db)) return;
  // The statements of the connection's cache would keep a read open.
  for (auto& [sql, stmt] : statements_) sqlite3_reset(stmt);
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Connection::RequireTransactionKept() const {
  if (transactionDepth > 0 && sqlite3_get_autocommit(db)) RaiseDiskOrNetwork(lostTransactionCause);
}

void Connection::Savepoint(const std::string& sql) { Step(Prepare(sql)); }

void Connection::BeginSavepoint(const std::string& savepoint, bool kept) {
  const bool outside = sqlite3_get_autocommit(db) != 0;
  try {
    if (kept) {
      Savepoint("SAVEPOINT " + savepoint);
    } else {
      Exec("SAVEPOINT " + savepoint);
    }
  } catch (const DbError&) {
    if (outside) {
      LoseTransaction();
    } else {
      // The name is one of its level alone: when no savepoint was made,
      // the RELEASE finds none and changes nothing.
      sqlite3_exec(db, ("RELEASE " + savepoint).c_str(), nullptr, nullptr, nullptr);
    }
    throw;
  }
}

void Connection::UndoSavepoint(const std::string& savepoint) noexcept {
  const std::string sql = "ROLLBACK TO " + savepoint + "; RELEASE " + savepoint;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) LoseTransaction();
}

void Connection::Release(const std::string& savepoint) {
  try {
    Savepoint("RELEASE " + savepoint);
  } catch (const DbError&) {
    // The engine looks for an interrupt once the statement has run: a
    // transaction that is over by then was committed (a commit that fails
    // is a failure of the disk, and ends it rolled back).
    if ((sqlite3_errcode(db) & 0xff) == SQLITE_INTERRUPT && sqlite3_get_autocommit(db)) return;
    AbandonTransaction();
    throw;
  }
}

void Connection::ForgetStatements() {
  for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
  statements_.clear();
  autoIncrement_.clear();
  columns_.clear();
}

std::shared_ptr<const Connection::Columns> Connection::ColumnsOf(sqlite3_stmt* stmt) const {
  auto it = columns_.find(stmt);
  return it == columns_.end() ? nullptr : it->second;
}

void Connection::RememberColumns(sqlite3_stmt* stmt, std::shared_ptr<const Columns> columns) {
  columns_[stmt] = std::move(columns);
}

bool Connection::IsAutoIncrement(const char* schema, const char* table, const char* column) {
  std::string key = std::string(schema) + '\x1f' + table + '\x1f' + column;
  auto it = autoIncrement_.find(key);
  if (it != autoIncrement_.end()) return it->second;
  int notNull = 0, primary = 0, autoinc = 0;
  sqlite3_table_column_metadata(db, schema, table, column, nullptr, nullptr, &notNull, &primary, &autoinc);
  autoIncrement_.emplace(std::move(key), autoinc != 0);
  return autoinc != 0;
}

void Connection::RequireOpen() const {
  if (!db) Raise(err::ObjectClosed);
}

std::shared_ptr<const TranslatedSql> Connection::Translate(std::string_view jet) {
  std::string key(jet);
  auto it = translations_.find(key);
  if (it != translations_.end()) return it->second;
  auto tr = std::make_shared<const TranslatedSql>(TranslateJetSql(jet));
  if (translations_.size() >= kMaxCachedTranslations) translations_.clear();
  translations_.emplace(std::move(key), tr);
  return tr;
}

sqlite3_stmt* Connection::Prepare(const std::string& sql, bool quiet) {
  RequireOpen();
  RequireTransactionKept();
  auto it = statements_.find(sql);
  if (it != statements_.end()) {
    sqlite3_reset(it->second);
    sqlite3_clear_bindings(it->second);
    return it->second;
  }
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  auto prepare = [&](const std::string& text) {
    if (stmt) sqlite3_finalize(stmt), stmt = nullptr;
    return sqlite3_prepare_v3(db, text.c_str(), static_cast<int>(text.size()), SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
  };
  int rc = prepare(sql);
  // The text the statement was prepared from; `tail` points into it.
  std::string resolved;
  if (rc != SQLITE_OK) {
    // Names are case-insensitive in every script, SQLite's only in ASCII:
    // a Cyrillic name spelled in another case is looked up in the schema.
    const std::string msg = sqlite3_errmsg(db);
    if (StartsWith(msg, "no such column") || StartsWith(msg, "no such table")) {
      resolved = ResolveNames(*this, sql);
      if (resolved != sql && prepare(resolved) == SQLITE_OK) rc = SQLITE_OK;
    }
  }
  if (rc != SQLITE_OK || stmt == nullptr) {
    if (stmt) sqlite3_finalize(stmt);
    if (quiet) return nullptr;
    if (rc == SQLITE_OK) Raise(err::SyntaxError, sql);  // an empty text
    prepare(sql);                                       // the error of the text as written
    if (stmt) sqlite3_finalize(stmt);
    RaiseSqlite(sqlite3_extended_errcode(db), sqlite3_errmsg(db), sql);
  }
  // The translator guarantees one statement; refuse anything after it anyway.
  for (; tail && *tail; ++tail) {
    if (!std::isspace(static_cast<unsigned char>(*tail)) && *tail != ';') {
      sqlite3_finalize(stmt);
      Raise(err::TooManyStatements);
    }
  }
  if (statements_.size() >= kMaxCachedStatements) ForgetStatements();
  statements_.emplace(sql, stmt);
  return stmt;
}

void Connection::Bind(sqlite3_stmt* stmt, const std::vector<Value>& params) {
  int wanted = sqlite3_bind_parameter_count(stmt);
  if (wanted > static_cast<int>(params.size()))
    Raise(err::TooFewParameters, "Требуется " + std::to_string(wanted - static_cast<int>(params.size())) + ".");
  if (wanted < static_cast<int>(params.size())) Raise(err::Generic, "Значений больше, чем параметров в инструкции.");
  for (int i = 0; i < wanted; ++i) BindValue(stmt, i + 1, params[static_cast<std::size_t>(i)]);
}

void Connection::Step(sqlite3_stmt* stmt) {
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) {
    int ext = sqlite3_extended_errcode(db);
    std::string msg = sqlite3_errmsg(db);
    std::string sql = sqlite3_sql(stmt) ? sqlite3_sql(stmt) : "";
    sqlite3_reset(stmt);
    Fail(ext, msg, sql);
  }
  sqlite3_reset(stmt);
}

void Connection::Fail(int rc, std::string_view sql) { Fail(rc, db ? sqlite3_errmsg(db) : "", sql); }

void Connection::Fail(int rc, const std::string& message, std::string_view sql) {
  const int cause = SystemCause(db, rc);
  if (transactionDepth > 0 && db && sqlite3_get_autocommit(db)) lostTransactionCause = cause;
  RaiseSqlite(rc, message, sql, cause);
}

void BindValue(sqlite3_stmt* stmt, int index, const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null: sqlite3_bind_null(stmt, index); break;
    case Value::Kind::Integer: sqlite3_bind_int64(stmt, index, std::get<std::int64_t>(v.raw())); break;
    case Value::Kind::Double: sqlite3_bind_double(stmt, index, std::get<double>(v.raw())); break;
    case Value::Kind::Date: sqlite3_bind_double(stmt, index, std::get<DateValue>(v.raw()).ole); break;
    case Value::Kind::Text: {
      const std::string& s = std::get<std::string>(v.raw());
      sqlite3_bind_text(stmt, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
      break;
    }
    case Value::Kind::Binary: {
      const Bytes& b = std::get<Bytes>(v.raw());
      sqlite3_bind_blob(stmt, index, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
      break;
    }
  }
}

Value ColumnValue(sqlite3_stmt* stmt, int column, bool isDate) {
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER: {
      auto i = sqlite3_column_int64(stmt, column);
      return isDate ? Value::Date(static_cast<double>(i)) : Value(static_cast<long long>(i));
    }
    case SQLITE_FLOAT: {
      double d = sqlite3_column_double(stmt, column);
      return isDate ? Value::Date(d) : Value(d);
    }
    case SQLITE_TEXT:
      return Value(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                               static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))));
    case SQLITE_BLOB: {
      auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, column));
      return Value(Bytes(p, p + sqlite3_column_bytes(stmt, column)));
    }
    default: return Value();
  }
}

}  // namespace vx::db
