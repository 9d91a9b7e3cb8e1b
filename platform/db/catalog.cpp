// Table definitions and links, relations, saved queries, the password check
// and compaction: what the engine keeps about a database besides its rows.
// Each is kept in a catalogue table of the file ("vx_links", "vx_relations",
// "vx_queries", "vx_password"), which the table-definition walk leaves out.
#include <sqlite3.h>

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/engine_file.h"
#include "platform/db/held_file.h"
#include "platform/db/jet_functions.h"
#include "platform/db/recordset.h"

namespace fs = std::filesystem;

namespace vx::db {

namespace {

constexpr const char* kRelationTriggerPrefix = "vx_rel_";

// Strips only ASCII spaces at either end, not tabs or other blanks, so " a b " becomes "a b".
std::string Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

// Two names are the same when CompareText puts them equal, and every catalogue lookup in this file
// goes through it rather than through an SQL comparison.
bool SameName(std::string_view a, std::string_view b) { return CompareText(a, b) == 0; }

// substr clamps to the length of s, so a prefix longer than s compares against all of s and gives
// false.
bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// A small statement runner for the catalogue's own SQL (plain SQLite).
class Query {
 public:
  // A failed prepare raises with the SQL text; the throw leaves the constructor unfinished, so the
  // destructor does not run for that object.
  Query(sqlite3* db, const std::string& sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK)
      RaiseSqlite(sqlite3_extended_errcode(db), sqlite3_errmsg(db), sql);
  }
  // Finalizes on destruction, so each Query lives one scope; a temporary such as
  // Query(...).Bind(...).Next() runs one step and is finalized at the end of that full expression.
  ~Query() { sqlite3_finalize(stmt_); }
  // Parameters go to ?1, ?2, ... in call order, so Bind calls must follow the order of the
  // placeholders in the text.
  Query& Bind(const Value& v) {
    BindValue(stmt_, ++bound_, v);
    return *this;
  }
  // Gives true for each row and false on SQLITE_DONE; any other code raises with its system cause.
  // For a statement that returns no rows (INSERT, DELETE, ATTACH), one call runs it through.
  bool Next() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE)
      RaiseSqlite(sqlite3_extended_errcode(db_), sqlite3_errmsg(db_), {},
                  SystemCause(db_, sqlite3_extended_errcode(db_)));
    return false;
  }
  // A NULL column reads as "", so callers here cannot tell NULL from empty text.
  std::string Text(int i) const {
    auto* p = sqlite3_column_text(stmt_, i);
    return p ? reinterpret_cast<const char*>(p) : "";
  }
  // A NULL column reads as 0.
  long long Int(int i) const { return sqlite3_column_int64(stmt_, i); }
  // A NULL column gives a null pointer and a count of 0, so the result is an empty Bytes.
  Bytes Blob(int i) const {
    auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, i));
    return Bytes(p, p + sqlite3_column_bytes(stmt_, i));
  }

 private:
  // Not owned: Next reads the error code and message from it.
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  // The index of the last bound placeholder; starting at 0 makes the first Bind go to index 1.
  int bound_ = 0;
};

// Every table and view of the schema is walked and compared in C++, not with WHERE name = ?, so
// CompareText's matching applies. A view with the name counts too, which is how saved queries
// (temp views) take part in the name checks.
bool TableExists(sqlite3* db, const std::string& schema, const std::string& table) {
  Query q(db, "SELECT name FROM " + QuoteName(schema) + ".sqlite_schema WHERE type IN ('table','view')");
  while (q.Next())
    if (SameName(q.Text(0), table)) return true;
  return false;
}

// The name as the schema spells it, or "" when the table is not there.
std::string SchemaTableName(sqlite3* db, const std::string& schema, const std::string& table) {
  // Only tables, not views. The stored spelling is returned so that later SQL and the metadata
  // calls get the exact name.
  Query q(db, "SELECT name FROM " + QuoteName(schema) + ".sqlite_schema WHERE type = 'table'");
  while (q.Next())
    if (SameName(q.Text(0), table)) return q.Text(0);
  return {};
}

std::vector<FieldInfo> TableFields(sqlite3* db, const std::string& schema, const std::string& table) {
  std::vector<FieldInfo> fields;
  Query q(db, "SELECT name, type, pk FROM pragma_table_info(?, ?) ORDER BY cid");
  q.Bind(Value(table)).Bind(Value(schema));
  while (q.Next()) {
    FieldInfo f = FieldInfoFromDeclared(q.Text(0), q.Text(1));
    int notNull = 0, primary = 0, autoinc = 0;
    sqlite3_table_column_metadata(db, schema.c_str(), table.c_str(), f.name.c_str(), nullptr, nullptr, &notNull,
                                  &primary, &autoinc);
    f.autoIncrement = autoinc != 0;
    // Each field records where it comes from, including the attached schema when it is read
    // through a link.
    f.originSchema = schema, f.originTable = table, f.originColumn = f.name;
    fields.push_back(std::move(f));
  }
  return fields;
}

// Every catalogue DDL says IF NOT EXISTS, so calling this before each insert changes nothing once
// the table is there.
void EnsureCatalog(Connection& c, const char* ddl) { c.Exec(ddl); }

// The primary key collates with JETTEXT, so SQLite itself refuses a second row whose name is equal
// under that collation.
constexpr const char* kLinksDdl =
    "CREATE TABLE IF NOT EXISTS main.vx_links (name TEXT PRIMARY KEY COLLATE JETTEXT, connect TEXT, source TEXT, "
    "attributes INTEGER)";
constexpr const char* kRelationsDdl =
    "CREATE TABLE IF NOT EXISTS main.vx_relations (name TEXT PRIMARY KEY COLLATE JETTEXT, tbl TEXT, ftbl TEXT, "
    "field TEXT, ffield TEXT, attributes INTEGER)";
constexpr const char* kQueriesDdl =
    "CREATE TABLE IF NOT EXISTS main.vx_queries (name TEXT PRIMARY KEY COLLATE JETTEXT, sql TEXT)";

struct LinkRow {
  std::string name, connect, source;
  long attributes = 0;
};

// An absent vx_links means no links: an empty vector rather than a "no such table" error.
std::vector<LinkRow> ReadLinks(sqlite3* db) {
  std::vector<LinkRow> rows;
  if (!TableExists(db, "main", "vx_links")) return rows;
  Query q(db, "SELECT name, connect, source, attributes FROM main.vx_links");
  while (q.Next()) rows.push_back({q.Text(0), q.Text(1), q.Text(2), static_cast<long>(q.Int(3))});
  return rows;
}

// The DATABASE value with spaces trimmed and backslashes turned into '/': "C:\d\a.qdx" becomes
// "C:/d/a.qdx". This string is the key that matches links to attachments, so two links that differ
// only in slashes share one attachment.
std::string LinkedPath(const std::string& connect) {
  std::string p = Trim(ConnectValue(connect, "DATABASE"));
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

// Validates a linked file before it is attached: attaching a missing file
// would create it, a file that is not a database must stay untouched, and
// one reached by a name that is not its only one (RequireOnlyName) would
// get a log of its own beside that name.
void CheckLinkedFile(const std::string& path) {
  // With ec, the filesystem calls do not throw; a failing check counts as "not there".
  std::error_code ec;
  if (path.empty()) Raise(err::InvalidPath, path);
  RequireOnlyName(path);
  // A missing file raises PathNotFound when its parent directory is absent, and FileNotFound
  // otherwise. A bare file name has an empty parent, so it gets FileNotFound.
  if (!fs::exists(path, ec)) {
    fs::path parent = fs::path(path).parent_path();
    if (!parent.empty() && !fs::is_directory(parent, ec)) Raise(err::PathNotFound, path);
    Raise(err::FileNotFound, path);
  }
  // Through the engine's file layer: the file may be open here already
  // (engine_file.h).
  char head[16] = {};
  // The first 16 bytes must be SQLite's header string including its trailing NUL. A file shorter
  // than 16 bytes fails the read count and is also unrecognized.
  if (ReadDatabaseFileBytes(path, 0, head, sizeof head) != 16 ||
      std::string_view(head, 16) != std::string_view("SQLite format 3\0", 16))
    Raise(err::UnrecognizedFormat, path);
}

// SHA-256 over the salt bytes followed by the password bytes. An empty password still hashes the
// salt, so it never matches a hash stored for a real password.
Bytes PasswordHash(const Bytes& salt, const std::string& password) {
  QCryptographicHash h(QCryptographicHash::Sha256);
  h.addData(QByteArrayView(reinterpret_cast<const char*>(salt.data()), static_cast<qsizetype>(salt.size())));
  h.addData(QByteArrayView(password.data(), static_cast<qsizetype>(password.size())));
  QByteArray r = h.result();
  return Bytes(r.begin(), r.end());
}

// SQLite's authorizer, with the Connection as user data (InstallAuthorizer). Only reads and row
// writes are checked. For those, a table in an attached schema must be listed in that attachment's
// tables, which LoadLinks fills only for links whose password held. Otherwise SQLITE_DENY makes
// SQLite fail with "not authorized" or "... is prohibited", and RaiseSqlite turns both into
// InputTableNotFound.
int Authorize(void* user, int action, const char* a1, const char* /*a2*/, const char* dbName, const char* inner) {
  auto* c = static_cast<Connection*>(user);
  // With nothing attached, every action passes; so does one that lacks a database or table name.
  if (c->attached.empty() || !dbName || !a1) return SQLITE_OK;
  if (action != SQLITE_READ && action != SQLITE_INSERT && action != SQLITE_UPDATE && action != SQLITE_DELETE)
    return SQLITE_OK;
  std::string_view table = a1;
  // SQLite's own tables and the catalogue tables pass in any schema, so CheckPassword can read
  // vx_password of a file whose password has not yet held.
  if (StartsWith(table, "sqlite_") || StartsWith(table, "vx_")) return SQLITE_OK;
  // A relation's own trigger may reach every table of its file.
  if (inner && StartsWith(inner, kRelationTriggerPrefix)) return SQLITE_OK;
  // main and temp match no attachment and fall through to SQLITE_OK. For an attached schema, only
  // its listed tables pass. For example, vxlink0 attached for one link whose password failed has
  // an empty list, so every read of its tables is denied.
  for (const auto& a : c->attached) {
    if (a.schema != dbName) continue;
    for (const auto& t : a.tables)
      if (SameName(t, table)) return SQLITE_OK;
    return SQLITE_DENY;
  }
  return SQLITE_OK;
}

// Relation "R" with n = 3 gives "vx_rel_R_3" in double quotes. n runs from 1 to 4, one per trigger
// kind, so DeleteRelation can rebuild every name from the relation name alone.
std::string TriggerName(const std::string& relation, int n) {
  return QuoteName(std::string(kRelationTriggerPrefix) + relation + "_" + std::to_string(n));
}

// RaiseSqlite finds the prefix in the abort message, reads the number, and on the second ':'
// raises that error with the detail; QuoteText makes the whole text one SQL string literal.
std::string RaiseText(int number, const std::string& detail) {
  // "vxerr:<n>::<detail>": the text is made when the error is raised, so a
  // trigger stored in a file speaks the program's language.
  return "SELECT RAISE(ABORT, " + QuoteText(std::string(kErrorPrefix) + std::to_string(number) + "::" + detail) + ")";
}

// An auto-increment field becomes Counter whatever its type. Binary and Text take their size, or
// 255 when the size is 0 or less: size 50 gives "Text(50)" and size 0 gives "Text(255)". A type
// the switch does not cover falls to Text(255).
std::string JetTypeOf(const FieldInfo& f) {
  if (f.autoIncrement) return "Counter";
  switch (f.type) {
    case FieldType::Boolean: return "Bit";
    case FieldType::Byte: return "Byte";
    case FieldType::Integer: return "Short";
    case FieldType::Long: return "Long";
    case FieldType::Currency: return "Currency";
    case FieldType::Single: return "Single";
    case FieldType::Double: return "Double";
    case FieldType::Date: return "Datetime";
    case FieldType::Binary: return "Binary(" + std::to_string(f.size > 0 ? f.size : 255) + ")";
    case FieldType::Text: return "Text(" + std::to_string(f.size > 0 ? f.size : 255) + ")";
    case FieldType::LongBinary: return "LongBinary";
    case FieldType::Memo: return "Memo";
  }
  return "Text(255)";
}

}  // namespace

// ------------------------------------------------------------ connection

std::string QuoteName(std::string_view name) {
  // Each '"' is doubled inside the quotes, so a"b becomes "a""b"; every identifier put into SQL in
  // this file passes through here.
  std::string q = "\"";
  for (char ch : name) {
    if (ch == '"') q += '"';
    q += ch;
  }
  return q + '"';
}

void Connection::Exec(const std::string& sql) {
  // A transaction that SQLite ended on its own is reported before more SQL runs outside it.
  RequireTransactionKept();
  char* msg = nullptr;
  // sqlite3_exec runs every statement in the text. A failure goes through Fail, which records why
  // a transaction was lost before raising.
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg);
  if (rc != SQLITE_OK) {
    std::string m = msg ? msg : sqlite3_errstr(rc);
    sqlite3_free(msg);
    Fail(sqlite3_extended_errcode(db), m, sql);
  }
}

// The Connection itself is the user data, so Authorize always sees the attached list as the latest
// LoadLinks left it.
void InstallAuthorizer(Connection& c) { sqlite3_set_authorizer(c.db, Authorize, &c); }

// Rebuilds attached from vx_links, one attachment per distinct file path. A file attached before
// keeps its schema, and a new one is checked and attached as vxlinkN. Schemas no link names any
// more are detached, and the statement cache is emptied.
void Connection::LoadLinks() {
  std::vector<Attached> next;
  // Each file's password is checked once per password a link gives for it.
  std::vector<std::pair<std::string, bool>> checked;  // schema + '\n' + pwd, outcome
  // Remembers each schema and pwd pair: two links to one file with the same pwd are checked once,
  // and a different pwd is checked on its own. Only a DbError from CheckPassword counts as a
  // failure.
  auto passwordHolds = [&](const std::string& schema, const std::string& connect) {
    const std::string key = schema + '\n' + ConnectValue(connect, "pwd");
    for (const auto& [k, ok] : checked)
      if (k == key) return ok;
    bool ok = true;
    try {
      CheckPassword(db, schema, connect);
    } catch (const DbError&) {
      ok = false;
    }
    checked.emplace_back(key, ok);
    return ok;
  };
  for (const LinkRow& row : ReadLinks(db)) {
    const std::string path = LinkedPath(row.connect);
    auto same = [&](const Attached& a) { return a.path == path; };
    auto it = std::find_if(next.begin(), next.end(), same);
    // The first link for this path in this pass.
    if (it == next.end()) {
      auto old = std::find_if(attached.begin(), attached.end(), same);
      Attached a;
      a.path = path;
      // A file that is already attached keeps its schema and is not checked again.
      if (old != attached.end()) {
        a.schema = old->schema;
      } else {
        try {
          CheckLinkedFile(path);
          // The counter only grows, so a schema name is never reused on this connection, even when
          // the ATTACH fails. The name is built from digits alone, so it goes into the SQL
          // unquoted, while the path is bound.
          a.schema = "vxlink" + std::to_string(nextSchema++);
          Query(db, "ATTACH DATABASE ? AS " + a.schema).Bind(Value(path)).Next();
        } catch (const DbError&) {
          // Nothing is pushed for the failed path, so a later link to the same file tries the
          // check and the ATTACH again.
          continue;  // a broken link: its table stays unreachable
        }
      }
      next.push_back(std::move(a));
      // Points at the entry just pushed; nothing else is pushed before it is used below.
      it = next.end() - 1;
    }
    // Each link carries its own password; a wrong one leaves it unreachable.
    if (passwordHolds(it->schema, row.connect)) it->tables.push_back(row.source);
  }
  // Each old schema that no entry of next carries is detached.
  for (const Attached& a : attached) {
    bool kept = std::any_of(next.begin(), next.end(), [&](const Attached& n) { return n.schema == a.schema; });
    if (!kept) sqlite3_exec(db, ("DETACH DATABASE " + a.schema).c_str(), nullptr, nullptr, nullptr);
  }
  attached = std::move(next);
  // Cached statements may have been prepared against the schemas that just changed.
  ForgetStatements();
}

void Connection::DetachLinks() {
  // A statement kept prepared on a file would keep it from being detached.
  ForgetStatements();
  std::vector<Attached> kept;
  // A DETACH that fails keeps the attachment, tables included, in attached.
  for (Attached& a : attached)
    if (sqlite3_exec(db, ("DETACH DATABASE " + a.schema).c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
      kept.push_back(std::move(a));  // inside a transaction: it stays attached
  attached = std::move(kept);
}

// Each saved query becomes a TEMP view of its name. Temp views end with the connection, so this
// runs at every open. IF NOT EXISTS lets a second call pass, and only the first translated
// statement is used.
void Connection::LoadQueries() {
  if (!TableExists(db, "main", "vx_queries")) return;
  Query q(db, "SELECT name, sql FROM main.vx_queries");
  while (q.Next()) {
    try {
      auto tr = TranslateJetSql(q.Text(1));
      Exec("CREATE TEMP VIEW IF NOT EXISTS " + QuoteName(q.Text(0)) + " AS " + tr.statements.front());
    } catch (const DbError&) {
      // A query that no longer translates stays in the catalogue, unusable.
    }
  }
}

// Works on any schema: main when opening, vxlinkN for a link. No vx_password table, or no row in
// it, means no password. Otherwise the connect text's pwd, empty when absent, is hashed with the
// stored salt and must equal the stored hash.
void CheckPassword(sqlite3* db, const std::string& schema, const std::string& connect) {
  if (!TableExists(db, schema, "vx_password")) return;
  Query q(db, "SELECT salt, hash FROM " + QuoteName(schema) + ".vx_password");
  if (!q.Next()) return;
  if (PasswordHash(q.Blob(0), ConnectValue(connect, "pwd")) != q.Blob(1)) Raise(err::InvalidPassword);
}

// Any stored password is always cleared first. An empty password leaves the table empty, which
// CheckPassword reads as "no password". Otherwise one row is stored: 16 salt bytes from the system
// generator and the hash.
void SetPassword(sqlite3* db, const std::string& password) {
  Query(db, "CREATE TABLE IF NOT EXISTS main.vx_password (salt BLOB, hash BLOB)").Next();
  Query(db, "DELETE FROM main.vx_password").Next();
  if (password.empty()) return;
  Bytes salt(16);
  for (auto& b : salt) b = static_cast<std::uint8_t>(QRandomGenerator::system()->bounded(256));
  Query(db, "INSERT INTO main.vx_password (salt, hash) VALUES (?, ?)")
      .Bind(Value(salt))
      .Bind(Value(PasswordHash(salt, password)))
      .Next();
}

// ------------------------------------------------------- table definitions

bool TableDef::IsLinked() const { return !Trim(connect).empty() && !Trim(sourceTableName).empty(); }

// Only real tables of main, without SQLite's own tables or the vx_ catalogue; links are not listed
// here. GLOB matching is case-sensitive.
std::vector<std::string> Database::TableNames() const {
  Connection& c = Conn();
  std::vector<std::string> names;
  Query q(c.db,
          "SELECT name FROM main.sqlite_schema WHERE type = 'table' AND name NOT GLOB 'sqlite_*' "
          "AND name NOT GLOB 'vx_*'");
  while (q.Next()) names.push_back(q.Text(0));
  return names;
}

// Local tables with their fields come first, then one entry per link. A link gets fields only when
// its file is attached and its source table is found there; otherwise its field list is empty. The
// stable sort keeps a local table before a link whose name compares equal.
std::vector<TableDef> Database::TableDefs() const {
  Connection& c = Conn();
  std::vector<TableDef> defs;
  for (std::string& name : TableNames()) {
    TableDef d;
    d.name = std::move(name);
    defs.push_back(std::move(d));
  }
  for (TableDef& d : defs) d.fields = TableFields(c.db, "main", d.name);
  for (const LinkRow& row : ReadLinks(c.db)) {
    TableDef d;
    d.name = row.name, d.connect = row.connect, d.sourceTableName = row.source, d.attributes = row.attributes;
    // LinkedPath values are unique within attached, because LoadLinks groups links by path, so at
    // most one entry matches.
    for (const auto& a : c.attached)
      if (a.path == LinkedPath(row.connect)) {
        std::string real = SchemaTableName(c.db, a.schema, row.source);
        if (!real.empty()) d.fields = TableFields(c.db, a.schema, real);
      }
    defs.push_back(std::move(d));
  }
  std::stable_sort(defs.begin(), defs.end(),
                   [](const TableDef& a, const TableDef& b) { return CompareText(a.name, b.name) < 0; });
  return defs;
}

void Database::AppendTableDef(const TableDef& def) {
  Connection& c = Conn();
  // A name already taken by a table or view in main or temp (saved queries are temp views), or by
  // a link, is refused.
  if (TableExists(c.db, "main", def.name) || TableExists(c.db, "temp", def.name)) Raise(err::TableExists, def.name);
  for (const LinkRow& row : ReadLinks(c.db))
    if (SameName(row.name, def.name)) Raise(err::TableExists, def.name);

  if (!def.IsLinked()) {
    if (def.fields.empty()) Raise(err::Generic, "Поля не определены — невозможно добавить TableDef или Index.");
    std::string ddl = "CREATE TABLE " + QuoteName(def.name) + " (";
    for (std::size_t i = 0; i < def.fields.size(); ++i)
      ddl += (i ? ", " : "") + QuoteName(def.fields[i].name) + " " + JetTypeOf(def.fields[i]);
    // Goes through Execute rather than the connection's Exec, since the column types are Jet
    // names.
    Execute(ddl + ")");
    return;
  }
  // Names differ only where Jet would make a renaming view; links here keep
  // the source's name, as the program's links always do.
  if (!SameName(Trim(def.sourceTableName), def.name)) Raise(err::Unsupported, def.name);
  const std::string path = LinkedPath(def.connect);
  // The file is checked before the catalogue changes, so a missing or foreign file leaves vx_links
  // untouched.
  CheckLinkedFile(path);
  EnsureCatalog(c, kLinksDdl);
  Query(c.db, "INSERT INTO main.vx_links (name, connect, source, attributes) VALUES (?, ?, ?, ?)")
      .Bind(Value(def.name))
      .Bind(Value(def.connect))
      .Bind(Value(Trim(def.sourceTableName)))
      .Bind(Value(def.attributes))
      .Next();
  try {
    // RefreshLink reloads all links and checks the password and the source table. On any failure
    // the row just inserted is removed and the links are reloaded, so attached matches the
    // catalogue again before the error goes on.
    RefreshLink(def.name);
  } catch (...) {
    Query(c.db, "DELETE FROM main.vx_links WHERE name = ?").Bind(Value(def.name)).Next();
    c.LoadLinks();
    throw;
  }
}

void Database::DetachLinks() { Conn().DetachLinks(); }

void Database::AttachLinks() { Conn().LoadLinks(); }

// Read straight from the catalogue, without fields, whether the files are reachable or not.
std::vector<TableDef> Database::Links() const {
  Connection& c = Conn();
  std::vector<TableDef> out;
  for (const LinkRow& row : ReadLinks(c.db)) {
    TableDef d;
    d.name = row.name, d.connect = row.connect, d.sourceTableName = row.source, d.attributes = row.attributes;
    out.push_back(std::move(d));
  }
  return out;
}

// True only when each listed table is still in its file and the listed count equals the catalogue
// rows. A link dropped for a broken file or a wrong password is missing from every list: with
// three links and one wrong password, reachable is 2 against 3 rows, so the result is false.
bool Database::LinksReachable() const {
  Connection& c = Conn();
  std::size_t reachable = 0;
  for (const auto& a : c.attached) {
    std::vector<std::string> present;
    Query q(c.db, "SELECT name FROM " + QuoteName(a.schema) + ".sqlite_schema WHERE type = 'table'");
    while (q.Next()) present.push_back(q.Text(0));
    for (const std::string& t : a.tables) {
      if (std::none_of(present.begin(), present.end(), [&](const std::string& p) { return SameName(p, t); }))
        return false;
      ++reachable;
    }
  }
  return reachable == ReadLinks(c.db).size();
}

void Database::ReplaceLinks(const std::vector<TableDef>& links) {
  Connection& c = Conn();
  // Everything that can be checked before the catalogue changes.
  for (std::size_t i = 0; i < links.size(); ++i) {
    const TableDef& def = links[i];
    if (!def.IsLinked()) Raise(err::Generic, "Поля не определены — невозможно добавить TableDef или Index.");
    if (!SameName(Trim(def.sourceTableName), def.name)) Raise(err::Unsupported, def.name);
    if (TableExists(c.db, "main", def.name) || TableExists(c.db, "temp", def.name)) Raise(err::TableExists, def.name);
    for (std::size_t j = 0; j < i; ++j)
      if (SameName(links[j].name, def.name)) Raise(err::TableExists, def.name);
  }
  // Each distinct file is checked once, still before the catalogue changes.
  std::vector<std::string> files;
  for (const TableDef& def : links) {
    const std::string path = LinkedPath(def.connect);
    if (std::find(files.begin(), files.end(), path) != files.end()) continue;
    CheckLinkedFile(path);
    files.push_back(path);
  }
  // The catalogue in one savepoint, loaded once; a link that does not reach
  // its table undoes it all.
  c.BeginSavepoint("vx_links", false);
  try {
    EnsureCatalog(c, kLinksDdl);
    // The whole catalogue is replaced, so links left out of the vector are dropped.
    c.Exec("DELETE FROM main.vx_links");
    for (const TableDef& def : links)
      Query(c.db, "INSERT INTO main.vx_links (name, connect, source, attributes) VALUES (?, ?, ?, ?)")
          .Bind(Value(def.name))
          .Bind(Value(def.connect))
          .Bind(Value(Trim(def.sourceTableName)))
          .Bind(Value(def.attributes))
          .Next();
    // After the reload, each link is proven in three steps: its file must be attached, its
    // password must hold, and its source must be a table of the file. Each schema's table list is
    // read once and kept in present.
    c.LoadLinks();
    std::vector<std::pair<std::string, std::vector<std::string>>> present;  // schema, tables
    for (const TableDef& def : links) {
      const std::string path = LinkedPath(def.connect);
      auto a = std::find_if(c.attached.begin(), c.attached.end(), [&](const auto& x) { return x.path == path; });
      // The file passed CheckLinkedFile above, so a missing attachment here means the ATTACH
      // failed.
      if (a == c.attached.end()) Raise(err::UnrecognizedFormat, path);
      const std::string source = Trim(def.sourceTableName);
      if (std::none_of(a->tables.begin(), a->tables.end(), [&](const std::string& t) { return SameName(t, source); }))
        Raise(err::InvalidPassword);
      auto p = std::find_if(present.begin(), present.end(), [&](const auto& x) { return x.first == a->schema; });
      if (p == present.end()) {
        present.emplace_back(a->schema, std::vector<std::string>{});
        p = present.end() - 1;
        Query q(c.db, "SELECT name FROM " + QuoteName(a->schema) + ".sqlite_schema WHERE type = 'table'");
        while (q.Next()) p->second.push_back(q.Text(0));
      }
      if (std::none_of(p->second.begin(), p->second.end(), [&](const std::string& t) { return SameName(t, source); }))
        Raise(err::ObjectNotFound, source);
    }
  } catch (...) {
    // Undoing restores the old rows, and the reload makes the attachments match them again.
    c.UndoSavepoint("vx_links");
    c.LoadLinks();
    throw;
  }
  try {
    // Release abandons the transaction when the release itself fails, which rolls back these rows
    // together with everything else.
    c.Release("vx_links");
  } catch (...) {
    c.LoadLinks();  // the catalogue as the rolled-back file has it
    throw;
  }
}

// A link's name removes only its catalogue row, and the table in the linked file stays. Otherwise
// a local table is dropped, and a missing name or a vx_ catalogue table raises ItemNotFound.
void Database::DeleteTableDef(std::string_view name) {
  Connection& c = Conn();
  for (const LinkRow& row : ReadLinks(c.db)) {
    if (!SameName(row.name, name)) continue;
    Query(c.db, "DELETE FROM main.vx_links WHERE name = ?").Bind(Value(row.name)).Next();
    c.LoadLinks();
    return;
  }
  std::string real = SchemaTableName(c.db, "main", std::string(name));
  if (real.empty() || StartsWith(real, "vx_")) Raise(err::ItemNotFound, std::string(name));
  c.Exec("DROP TABLE main." + QuoteName(real));
  // Cached statements may refer to the dropped table.
  c.ForgetStatements();
}

// When several rows match the name, the last one is used. After the reload, the password is
// checked directly, so a wrong one raises InvalidPassword here instead of just leaving the link
// unreachable. The source table must also exist in the file.
void Database::RefreshLink(std::string_view name) {
  Connection& c = Conn();
  const LinkRow* found = nullptr;
  auto rows = ReadLinks(c.db);
  // found points into rows, which lives until the method returns.
  for (const LinkRow& row : rows)
    if (SameName(row.name, name)) found = &row;
  if (!found) Raise(err::ItemNotFound, std::string(name));
  const std::string path = LinkedPath(found->connect);
  CheckLinkedFile(path);
  c.LoadLinks();
  for (const auto& a : c.attached) {
    if (a.path != path) continue;
    CheckPassword(c.db, a.schema, found->connect);
    if (SchemaTableName(c.db, a.schema, found->source).empty()) Raise(err::ObjectNotFound, found->source);
    return;
  }
  // The file passed its check but has no attachment, so the ATTACH failed.
  Raise(err::UnrecognizedFormat, path);
}

// --------------------------------------------------------------- relations

std::vector<Relation> Database::Relations() const { return ReadRelations(Conn()); }

// rowid order, which is the order of creation; an absent table gives an empty vector.
std::vector<Relation> ReadRelations(Connection& c) {
  std::vector<Relation> out;
  if (!TableExists(c.db, "main", "vx_relations")) return out;
  Query q(c.db, "SELECT name, tbl, ftbl, field, ffield, attributes FROM main.vx_relations ORDER BY rowid");
  while (q.Next()) out.push_back({q.Text(0), q.Text(1), q.Text(2), q.Text(3), q.Text(4), static_cast<long>(q.Int(5))});
  return out;
}

// The name must be new, and both tables must be local tables of main, resolved to their stored
// spelling, with both fields present. When enforced, existing rows are checked for orphans first.
// Then the catalogue row and up to four triggers are made under one savepoint.
void Database::CreateRelation(const Relation& r) {
  Connection& c = Conn();
  for (const Relation& existing : Relations())
    if (SameName(existing.name, r.name)) Raise(err::ObjectExists, r.name);
  const std::string table = SchemaTableName(c.db, "main", r.table);
  const std::string foreign = SchemaTableName(c.db, "main", r.foreignTable);
  if (table.empty()) Raise(err::ItemNotFound, r.table);
  if (foreign.empty()) Raise(err::ItemNotFound, r.foreignTable);
  auto hasField = [&](const std::string& t, const std::string& f) {
    for (const FieldInfo& fi : TableFields(c.db, "main", t))
      if (SameName(fi.name, f)) return true;
    return false;
  };
  if (!hasField(table, r.field)) Raise(err::ItemNotFound, r.field);
  if (!hasField(foreign, r.foreignField)) Raise(err::ItemNotFound, r.foreignField);

  const std::string T = QuoteName(table), F = QuoteName(foreign);
  const std::string pf = QuoteName(r.field), ff = QuoteName(r.foreignField);
  // With DontEnforce, only the catalogue row is written: no orphan check and no triggers.
  const bool enforce = (r.attributes & relation::DontEnforce) == 0;
  if (enforce) {
    // Any non-null foreign value without a matching primary value refuses the relation; for
    // example, a row of F with ff = 7 when T has no pf = 7.
    Query orphan(c.db, "SELECT 1 FROM main." + F + " WHERE " + ff + " IS NOT NULL AND NOT EXISTS (SELECT 1 FROM main." +
                           T + " WHERE " + T + "." + pf + " = " + F + "." + ff + ") LIMIT 1");
    if (orphan.Next()) Raise(err::RelatedRecordRequired, table);
  }

  c.BeginSavepoint("vx_relation", false);
  try {
    EnsureCatalog(c, kRelationsDdl);
    Query(c.db, "INSERT INTO main.vx_relations (name, tbl, ftbl, field, ffield, attributes) VALUES (?, ?, ?, ?, ?, ?)")
        .Bind(Value(r.name))
        .Bind(Value(table))
        .Bind(Value(foreign))
        .Bind(Value(r.field))
        .Bind(Value(r.foreignField))
        .Bind(Value(r.attributes))
        .Next();
    if (enforce) {
      // The WHEN clause shared by trigger 1 (insert) and trigger 2 (update of the foreign field):
      // a non-null foreign value must have a matching row in T.
      const std::string missingParent = " WHEN NEW." + ff + " IS NOT NULL AND NOT EXISTS (SELECT 1 FROM " + T +
                                        " WHERE " + pf + " = NEW." + ff + ") BEGIN " +
                                        RaiseText(err::RelatedRecordRequired, table) + "; END";
      c.Exec("CREATE TRIGGER main." + TriggerName(r.name, 1) + " BEFORE INSERT ON " + F + missingParent);
      c.Exec("CREATE TRIGGER main." + TriggerName(r.name, 2) + " BEFORE UPDATE OF " + ff + " ON " + F + missingParent);
      // Trigger 3 either deletes the child rows after their parent is deleted, or blocks the
      // delete while child rows exist.
      if (r.attributes & relation::DeleteCascade)
        c.Exec("CREATE TRIGGER main." + TriggerName(r.name, 3) + " AFTER DELETE ON " + T + " BEGIN DELETE FROM " + F +
               " WHERE " + ff + " = OLD." + pf + "; END");
      else
        c.Exec("CREATE TRIGGER main." + TriggerName(r.name, 3) + " BEFORE DELETE ON " + T +
               " WHEN EXISTS (SELECT 1 FROM " + F + " WHERE " + ff + " = OLD." + pf + ") BEGIN " +
               RaiseText(err::RelatedRecordsExist, foreign) + "; END");
      // Trigger 4 fires only when the primary value really changes (IS NOT also counts NULL
      // against a value). With cascade it copies the new value into the children; otherwise it
      // blocks the change while children refer to the old value.
      if (r.attributes & relation::UpdateCascade)
        c.Exec("CREATE TRIGGER main." + TriggerName(r.name, 4) + " AFTER UPDATE OF " + pf + " ON " + T + " WHEN OLD." +
               pf + " IS NOT NEW." + pf + " BEGIN UPDATE " + F + " SET " + ff + " = NEW." + pf + " WHERE " + ff +
               " = OLD." + pf + "; END");
      else
        c.Exec("CREATE TRIGGER main." + TriggerName(r.name, 4) + " BEFORE UPDATE OF " + pf + " ON " + T + " WHEN OLD." +
               pf + " IS NOT NEW." + pf + " AND EXISTS (SELECT 1 FROM " + F + " WHERE " + ff + " = OLD." + pf +
               ") BEGIN " + RaiseText(err::RelatedRecordsExist, foreign) + "; END");
    }
  } catch (...) {
    // The catalogue row and any triggers made so far go back together.
    c.UndoSavepoint("vx_relation");
    throw;
  }
  c.Release("vx_relation");
  c.ForgetStatements();
}

void Database::DeleteRelation(std::string_view name) {
  Connection& c = Conn();
  for (const Relation& r : Relations()) {
    if (!SameName(r.name, name)) continue;
    // IF EXISTS lets this run for a relation made without enforcement, which has no triggers.
    // r.name is the spelling used when the triggers were named.
    for (int n = 1; n <= 4; ++n) c.Exec("DROP TRIGGER IF EXISTS main." + TriggerName(r.name, n));
    Query(c.db, "DELETE FROM main.vx_relations WHERE name = ?").Bind(Value(r.name)).Next();
    c.ForgetStatements();
    return;
  }
  Raise(err::ItemNotFound, std::string(name));
}

// ---------------------------------------------------------- saved queries

std::vector<QueryDef> Database::QueryDefs() const {
  Connection& c = Conn();
  std::vector<QueryDef> out;
  if (!TableExists(c.db, "main", "vx_queries")) return out;
  Query q(c.db, "SELECT name, sql FROM main.vx_queries");
  while (q.Next()) out.push_back({q.Text(0), q.Text(1)});
  std::sort(out.begin(), out.end(),
            [](const QueryDef& a, const QueryDef& b) { return CompareText(a.name, b.name) < 0; });
  return out;
}

// The name must not be a saved query or a table or view in main or temp. The translation must be
// exactly one statement that returns rows. The view is made before the row, so SQL that SQLite
// rejects leaves no catalogue entry. The Jet text is stored as given and translated again by
// LoadQueries at each open.
void Database::CreateQueryDef(const std::string& name, const std::string& sql) {
  Connection& c = Conn();
  for (const QueryDef& q : QueryDefs())
    if (SameName(q.name, name)) Raise(err::ObjectExists, name);
  if (TableExists(c.db, "main", name) || TableExists(c.db, "temp", name)) Raise(err::ObjectExists, name);
  auto tr = TranslateJetSql(sql);
  if (!tr.returnsRows || tr.statements.size() != 1) Raise(err::Unsupported, name);
  c.BeginSavepoint("vx_query", false);
  try {
    c.Exec("CREATE TEMP VIEW " + QuoteName(name) + " AS " + tr.statements.front());
    EnsureCatalog(c, kQueriesDdl);
    Query(c.db, "INSERT INTO main.vx_queries (name, sql) VALUES (?, ?)").Bind(Value(name)).Bind(Value(sql)).Next();
  } catch (...) {
    c.UndoSavepoint("vx_query");
    throw;
  }
  c.Release("vx_query");
}

void Database::DeleteQueryDef(std::string_view name) {
  Connection& c = Conn();
  for (const QueryDef& q : QueryDefs()) {
    if (!SameName(q.name, name)) continue;
    // IF EXISTS: a query that failed to translate at open has no view.
    c.Exec("DROP VIEW IF EXISTS temp." + QuoteName(q.name));
    Query(c.db, "DELETE FROM main.vx_queries WHERE name = ?").Bind(Value(q.name)).Next();
    c.ForgetStatements();
    return;
  }
  Raise(err::ItemNotFound, std::string(name));
}

// --------------------------------------------------------------- compaction

void Database::CompactDatabase(const std::string& source, const std::string& destination, const std::string& connect) {
  std::error_code ec;
  // The destination must not exist yet, and its parent directory must.
  if (fs::exists(destination, ec)) Raise(err::DatabaseExists);
  fs::path parent = fs::path(destination).parent_path();
  if (!parent.empty() && !fs::is_directory(parent, ec)) Raise(err::PathNotFound, destination);
  // The source is held with the given connect text and compacted into the destination.
  HeldDatabaseFile::Hold(source, connect).CompactInto(destination);
}

}  // namespace vx::db
