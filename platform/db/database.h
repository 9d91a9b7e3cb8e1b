#pragma once
// The database connection: a DAO-like handle over one SQLite file that runs
// the program's Jet SQL. Copies of a Database share one connection (as the
// program's connection variables do); Close() closes it for every copy.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/error.h"
#include "platform/db/value.h"

struct sqlite3;

namespace vx::db {

class Recordset;
struct Connection;

class Database {
 public:
  Database() = default;

  // Opens an existing database file. `connect` is the connect text
  // (";pwd=…"). Raises DbError: 3044 empty path or a folder, 76 missing
  // folder, 3024 missing file, 70 no access, 3343 not a database (the file
  // is left untouched), 3043 an I/O failure.
  static Database Open(const std::string& path, bool exclusive = false, bool readOnly = false,
                       const std::string& connect = {});
  // Creates a new, empty database file; 3204 when the file exists already.
  static Database Create(const std::string& path, const std::string& connect = {});

  bool IsOpen() const;
  void Close();
  const std::string& Name() const;     // the file's path
  const std::string& Connect() const;  // the connect text it was opened with
  bool Exclusive() const;
  bool ReadOnly() const;

  // Runs exactly one action statement (a closing semicolon is allowed).
  // `params` bind the bare '?' markers of the text, in order.
  void Execute(std::string_view sql, const std::vector<Value>& params = {});
  // Rows changed by the last Execute.
  long RecordsAffected() const;
  // A row set over an SQL text or a table (or saved query) name.
  Recordset OpenRecordset(std::string_view sqlOrName, const std::vector<Value>& params = {});

  void BeginTrans();
  void CommitTrans();
  void Rollback();
  bool InTransaction() const;

  // The key given to the last row inserted through this connection.
  std::int64_t LastInsertId() const;

  // The SQLite handle, for the layer's own parts.
  sqlite3* Handle() const;
  std::shared_ptr<Connection> Shared() const { return conn_; }

 private:
  explicit Database(std::shared_ptr<Connection> c) : conn_(std::move(c)) {}
  Connection& Conn() const;
  std::shared_ptr<Connection> conn_;
};

// Splits a connect text such as ";pwd=secret" or
// "MS Access;PWD=x;DATABASE=/p/Integrity.qdx" into its value for `key`
// (case-insensitive); "" when absent.
std::string ConnectValue(std::string_view connect, std::string_view key);

}  // namespace vx::db
