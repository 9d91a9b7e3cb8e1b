#pragma once
// The database connection: a DAO-like handle over one SQLite file that runs
// the program's Jet SQL. Copies of a Database share one connection (as the
// program's connection variables do); Close() closes it for every copy.
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/db/error.h"
#include "platform/db/value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vx::db {

class Recordset;
struct Connection;
struct CopyControl;
struct FieldInfo;

// A table definition: a local table, or a link to a table of another
// database file (the data file) that the front end reaches under `name`.
struct TableDef {
  std::string name;
  std::string connect;          // "MS Access;PWD=…;DATABASE=<path>" for a link
  std::string sourceTableName;  // the linked table's name in that file
  long attributes = 0;
  std::vector<FieldInfo> fields;  // column order; for a new local table, its columns
  // A link: connect text and source name, each trimmed, both non-empty.
  bool IsLinked() const;
};

// Referential integrity between two tables on one field.
struct Relation {
  std::string name;
  std::string table;         // the primary table
  std::string foreignTable;  // the table whose rows refer to it
  std::string field;         // in the primary table
  std::string foreignField;  // in the foreign table
  long attributes = 0;       // RelationAttribute flags
};

namespace relation {
inline constexpr long DontEnforce = 2;
inline constexpr long UpdateCascade = 256;
inline constexpr long DeleteCascade = 4096;
}  // namespace relation

// A saved query: a SELECT kept by name, usable as a table in other SQL.
struct QueryDef {
  std::string name;
  std::string sql;
};

// A row of a query as Database::ForEachRow steps it: each value as a row
// set would hold it, made only for the columns that are read.
class RowReader {
 public:
  int Count() const { return count_; }
  Value operator[](int column) const;  // raises 3265 for a column the row lacks
  // The column's whole number, read without making its Value: nothing when
  // it holds anything else (Null, text, a date column's number…).
  std::optional<std::int64_t> Integer(int column) const;
  bool IsNull(int column) const;

 private:
  friend class Database;
  RowReader(sqlite3_stmt* stmt, const std::vector<bool>& isDate, int count)
      : stmt_(stmt), isDate_(isDate), count_(count) {}
  sqlite3_stmt* stmt_;
  const std::vector<bool>& isDate_;
  int count_;
};

class Database {
 public:
  Database() = default;

  // Opens an existing database file. `connect` is the connect text
  // (";pwd=…"). Raises DbError: 3044 empty path or a folder, 76 missing
  // folder, 3024 missing file, 70 no access, 3343 not a database or a
  // database another program made (its header lacks this layer's application
  // id; either file is left untouched, nothing made beside it), 3043 an I/O
  // failure, 3356 when another connection holds it exclusively or `exclusive`
  // is asked while anyone holds it, 3031 when the database has a password and
  // the connect text another, 3055 when `path` is a symbolic link and 3050
  // when the file has other names too (hard links): the log and the lock
  // file lie beside the name a file is opened by, so a file of several names
  // would have one log for each (engine_file.h, RequireOnlyName). A refused
  // file is left as it was, nothing made beside it.
  //
  // A file opened read-only and exclusively is read as it stands: no byte
  // of it changes and nothing is made beside it (unless a log or journal
  // left beside it holds changes, which SQLite applies as it reads).
  static Database Open(const std::string& path, bool exclusive = false, bool readOnly = false,
                       const std::string& connect = {});
  // The same, with `recognise` run on the open file once its password is
  // checked and before anything is written to it (a file without a log gets
  // its log mode written into its header at the opening): it reads what
  // tells the caller the file is one it takes, and raises what refuses it.
  // Whatever it raises is passed on, the file left as it was.
  static Database Open(const std::string& path, bool exclusive, bool readOnly, const std::string& connect,
                       const std::function<void(Database&)>& recognise);
  // Opens the file as Open does without attaching the files its links name:
  // until AttachLinks its linked tables are unreachable (3078), and the
  // connection neither reads nor holds those files. A front end is opened so
  // while the data file its links name is still to be recognised: that
  // reading needs the file held by no connection but its own (a log of
  // committed changes beside it is read on a connection that asks the
  // engine for the file alone), and a file it refuses is then never read
  // through the links.
  static Database OpenUnlinked(const std::string& path, bool exclusive, bool readOnly, const std::string& connect);
  // Creates a new, empty database file, with the connect text's pwd as its
  // password when there is one; 3204 when the file exists already.
  static Database Create(const std::string& path, const std::string& connect = {});

  bool IsOpen() const;
  void Close();
  const std::string& Name() const;     // the file's path
  const std::string& Connect() const;  // the connect text it was opened with
  bool Exclusive() const;
  bool ReadOnly() const;
  // Holds the file shared from now on, as an Open that was not exclusive
  // would; the connection stays open and no other connection can take the
  // file exclusively in between.
  void Share();

  // Runs exactly one action statement (a closing semicolon is allowed).
  // `params` bind the bare '?' markers of the text, in order.
  void Execute(std::string_view sql, const std::vector<Value>& params = {});
  // Rows changed by the last Execute.
  long RecordsAffected() const;
  // A row set over an SQL text or a table (or saved query) name.
  Recordset OpenRecordset(std::string_view sqlOrName, const std::vector<Value>& params = {});
  // The rows of a query handed to `row` one at a time as they are stepped,
  // no row set kept (what a reader that copies a few values of each row
  // needs); `row` answers false to stop. It must run no statement of this
  // connection. The query's column count; raises as OpenRecordset does.
  int ForEachRow(std::string_view sql, const std::vector<Value>& params,
                 const std::function<bool(const RowReader&)>& row);
  // The first column of the first row as a whole number; `none` when there
  // is no row or the value is Null. A failing statement raises.
  std::int32_t FirstLong(std::string_view sql, const std::vector<Value>& params = {}, std::int32_t none = 0);

  void BeginTrans();
  void CommitTrans();
  void Rollback();
  bool InTransaction() const;

  // Table definitions, local and linked, in name order (the layer's own
  // catalogue tables are not listed).
  std::vector<TableDef> TableDefs() const;
  // The names of the file's own tables (links and the layer's catalogue
  // tables left out), without their fields: one read of the schema.
  std::vector<std::string> TableNames() const;
  // Appends a definition: a link (IsLinked) makes the source table of the
  // other file reachable under `name` (3011 when that file lacks it, 3024
  // when the file is missing, 3031 for a wrong password, 3055 and 3050 for a
  // file reached by a name that is not its only one, as Open); a local one
  // creates the table with its fields. 3010 when the name is taken.
  void AppendTableDef(const TableDef& def);
  // Deletes a definition by name: a link is dropped (the source table stays),
  // a local table is dropped with its rows. 3265 when there is none.
  void DeleteTableDef(std::string_view name);
  // Checks a link again against its file: 3011 when the source table is gone.
  void RefreshLink(std::string_view name);
  // Lets go of the files the links attach (a front end's data file): their
  // tables are unreachable (3078) and this connection neither reads nor
  // holds them until AttachLinks, or until the links change. Outside a
  // transaction.
  void DetachLinks();
  // Attaches the files the links name, as an opening does: a broken link
  // leaves its table unreachable without failing.
  void AttachLinks();
  // The links alone (name, connect text, source table), without their
  // fields: a read of the link catalogue and nothing else.
  std::vector<TableDef> Links() const;
  // Whether every link reaches its table: its file attached, its password
  // right and its source table there.
  bool LinksReachable() const;
  // Replaces every link by `links`, all or nothing, in one write of the
  // catalogue: each file is checked and attached once, each password checked
  // once per file. Raises as AppendTableDef does (3010, 3024, 3031, 3011 …);
  // after a failure the links are as they were.
  void ReplaceLinks(const std::vector<TableDef>& links);

  std::vector<Relation> Relations() const;
  // 3012 when the name exists; 3265 for a missing table or field; 3201 when
  // rows already in the tables break the relation. Nothing is left of a
  // relation that fails.
  void CreateRelation(const Relation& r);
  void DeleteRelation(std::string_view name);  // 3265 when there is none

  std::vector<QueryDef> QueryDefs() const;
  void CreateQueryDef(const std::string& name, const std::string& sql);  // 3012 when it exists
  void DeleteQueryDef(std::string_view name);                            // 3265 when there is none

  // Compacts a closed database into a new file with the same tables, rows,
  // relations, links, saved queries and password (the connect text's pwd
  // becomes the copy's password), in rollback-journal mode. 3204 when the
  // destination exists, 3356 when the source is held open (by a program of
  // ours, or by any SQLite connection: HeldDatabaseFile), 3049 when it fails SQLite's check
  // (nothing is written), 3799 when the disk has no room for the copy; any
  // other failure keeps its number and cause (3043 a disk that fails, 3260
  // a lock). No copy is left after a failure.
  static void CompactDatabase(const std::string& source, const std::string& destination,
                              const std::string& connect = {});

  // Writes a copy of this open database to `destination` through SQLite's
  // backup interface, without closing the connection: written into a
  // temporary file beside it (app::TempFile, `destination` + ".part" unless
  // another copy holds that) and renamed over it when whole, so a failed copy
  // leaves an earlier one as it was. Raises the engine's error (3043 when the
  // copy cannot be written). A copy made `checked` passes SQLite's own check
  // (PRAGMA integrity_check, on the copy) before it takes its place: one that
  // fails it is removed and 3049 raised, the earlier copy left as it was.
  void CopyTo(const std::string& destination, bool checked = false) const;

  // Begins the same copy and may return before it is written. A connection
  // that holds its file exclusively (and is not in a transaction) moves its
  // log into the file here; the file's bytes are then copied, flushed to the
  // disk and renamed into place in another thread, while the caller goes on.
  // Until the returned copy is finished (or its bytes are, FinishReading),
  // the caller keeps the exclusive hold and writes nothing to this file. Any
  // other connection copies at once, as CopyTo.
  //
  // A copy begun `held` is taken ahead of the moment it is meant for: once
  // its bytes are written, it waits to be placed or dropped (PendingCopy),
  // and the caller may write to the file meanwhile (the copy is then of no
  // use: PendingCopy::FileUnchanged says so). A connection that cannot copy
  // its bytes this way begins nothing (the copy returned is not pending).
  class PendingCopy;
  PendingCopy BeginCopyTo(const std::string& destination, bool held = false) const;
  // The same, with the copy checked as CopyTo checks it: in the other
  // thread, after its bytes are read and before it is flushed and renamed,
  // so that a copy of a damaged file never takes an earlier copy's place.
  // `settled`, when given, is called in that thread once the copy is in
  // place or is not to be (failed, damaged, dropped); a copy made at once is
  // settled when this returns, without a call.
  struct CopyOptions {
    bool held = false;
    bool checked = false;
    std::function<void()> settled;
  };
  PendingCopy BeginCopyTo(const std::string& destination, const CopyOptions& options) const;

  // SQLite's own check of the file (PRAGMA integrity_check, or quick_check
  // when `quick`: every page and its structure, not each index against its
  // table), stopped at the first finding: true when the file passes it.
  // Reads only. Raises the engine's error when the check cannot run (a disk
  // that fails), and 3049 for nothing else.
  bool PassesCheck(bool quick = false) const;

  // The key given to the last row inserted through this connection.
  std::int64_t LastInsertId() const;

  // A mark of the rows of the file and of the files linked to it: it
  // changes whenever a row changes, through this connection (an insert,
  // update or delete, committed or not) or through another (a commit).
  // Equal marks: nothing was written between.
  std::pair<std::int64_t, std::int64_t> ChangeMark() const;

  // The SQLite handle, for the layer's own parts.
  sqlite3* Handle() const;
  std::shared_ptr<Connection> Shared() const { return conn_; }

 private:
  explicit Database(std::shared_ptr<Connection> c) : conn_(std::move(c)) {}
  Connection& Conn() const;
  std::shared_ptr<Connection> conn_;
};

// A copy begun by Database::BeginCopyTo. Finish waits until it is written; a
// copy of the file's bytes that failed is then made again through the
// connection, as CopyTo would, and its error raised. A checked copy that
// failed its check is not made again: Finish and FinishReading raise 3049.
// Dropping a pending copy (destroying or assigning over it) only waits until
// it is written.
//
// FinishReading waits only until the file's bytes are all in the copy's
// temporary file: from then on the file may be written again and its hold
// given up, while the other thread flushes the copy to the disk and renames
// it into place (until then an earlier copy stays as it was). Bytes that
// could not be copied are copied again through the connection there, as
// Finish does. A later Finish waits for the copy to be in place and raises
// 3043 with the reason when it could not be flushed or renamed: it is not
// made again, as the file may have changed since its bytes were copied.
class Database::PendingCopy {
 public:
  PendingCopy() = default;
  PendingCopy(PendingCopy&& other) noexcept;
  PendingCopy& operator=(PendingCopy&& other) noexcept;
  ~PendingCopy();

  bool Pending() const { return placed_.valid(); }
  void Finish();
  void FinishReading();

  // A held copy: Place lets it take its place once its bytes are written
  // (as a copy begun without hold); Drop removes its temporary file (an
  // earlier copy stays) and waits until the other thread is done with the
  // file. Finish and FinishReading place it; a held copy let go without
  // either is dropped.
  void Place();
  void Drop();
  // Whether `db` is the connection the copy was begun from, still holding
  // the file exclusively, and nothing has been written to the file since
  // (its log is empty and no row has changed).
  bool FileUnchanged(const Database& db) const;
  // Whether the other thread is done with the copy (Finish then waits for
  // nothing); true for a copy that is not pending.
  bool Settled() const;
  // Lets the copy go without waiting for its check: a check still running
  // stops, and the copy then does not take its place (an earlier copy
  // stays); a copy already checked is placed as Finish would place it. Waits
  // until the other thread is done with the file; raises nothing.
  void Abandon();

 private:
  friend class Database;
  PendingCopy(Database database, std::string destination, std::future<bool> read, std::future<int> placed, bool checked)
      : database_(std::move(database)),
        destination_(std::move(destination)),
        read_(std::move(read)),
        placed_(std::move(placed)),
        checked_(checked) {}
  // Until the copy is written (it reads through the connection's file) and
  // its thread has ended.
  void Wait() const noexcept;
  // The copy made again through the connection, after a failure.
  void CopyAgain();
  // Tells a held copy whether it takes its place; nothing once told.
  void Decide(bool place) noexcept;

  Database database_;
  std::string destination_;
  std::future<bool> read_;   // true when the file's bytes are all in the temporary file
  std::future<int> placed_;  // 0 when the copy is in place; the failure's errno, or < 0 when not read, dropped
                             // or damaged
  bool checked_ = false;
  std::shared_ptr<CopyControl> control_;  // stops a check still running, asks for the bytes
  std::promise<bool> decision_;           // a held copy's: placed (true) or dropped
  bool undecided_ = false;
  std::pair<std::int64_t, std::int64_t> mark_;  // the file's ChangeMark when the copy began
  std::uint64_t logsEmptied_ = 0;               // how often its log had been emptied then
  // The copy's thread, joined once the copy is written: no thread of a
  // copy outlives the wait for it.
  mutable std::thread worker_;
};

// What the head of a file says it is, read beside the engine (nothing
// changed, nothing made beside it): no database (not SQLite's header: a file
// of another kind, or one whose first page is lost), another program's
// database (SQLite's header without this layer's application id), or a
// database of this layer's. Raises 70 when the file may not be read, 3043
// when it cannot be.
enum class FileHead { NoDatabase, OtherProgramsDatabase, LayersDatabase };
FileHead DatabaseFileHead(const std::string& path);

// Splits a connect text such as ";pwd=secret" or
// "MS Access;PWD=x;DATABASE=/p/Integrity.qdx" into its value for `key`
// (case-insensitive); "" when absent.
std::string ConnectValue(std::string_view connect, std::string_view key);

}  // namespace vx::db
