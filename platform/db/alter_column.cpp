// ALTER TABLE … ALTER COLUMN: SQLite has no such statement. A change that
// keeps how the column's values are stored (Text(25) to Text(50), Long to
// Byte) only changes the table's declaration, so the declaration text is
// rewritten in place; a change of storage class is refused, and so is one
// that would need other indexes than the table has (a UNIQUE or a key).
//
// A declaration change never changes what a stored row reads: a row written
// before its column was added holds no value for it and reads the column's
// default, so every row gets the value it reads written into it before the
// declaration (and with it the default) changes. Only a change to Yes/No
// turns the values into -1 or 0, as such a column holds them; the Yes/No
// triggers follow the new type. The table and its indexes are checked whole
// after the rewrite.
//
// A column that an enforced relation joins, on either side, keeps its data
// type, as Jet keeps a field that is part of a relationship: the rows are
// rewritten with the triggers off, so values made Yes/No would leave rows
// naming no row of the other table, which neither the relation's check nor
// its cascade would see again. A change that keeps the data type (a Text's
// length, a default) leaves every value as it was and is made.
#include <sqlite3.h>

#include <cctype>

#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/jet_functions.h"
#include "platform/db/jet_translator.h"
#include "platform/db/recordset.h"

namespace vx::db {

namespace {

// The parts of a CREATE TABLE text between its outer parentheses, split at
// top-level commas, as offsets into the text.
std::vector<std::pair<std::size_t, std::size_t>> DefinitionParts(const std::string& sql) {
  std::vector<std::pair<std::size_t, std::size_t>> parts;
  std::size_t open = std::string::npos;
  int depth = 0;
  char quote = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < sql.size(); ++i) {
    char ch = sql[i];
    if (quote) {
      if (ch == quote) quote = 0;
      continue;
    }
    if (ch == '\'' || ch == '"' || ch == '`') {
      quote = ch;
    } else if (ch == '[') {
      quote = ']';
    } else if (ch == '(') {
      if (depth++ == 0) open = i, start = i + 1;
    } else if (ch == ')') {
      if (--depth == 0) {
        parts.emplace_back(start, i);
        break;
      }
    } else if (ch == ',' && depth == 1) {
      parts.emplace_back(start, i);
      start = i + 1;
    }
  }
  if (open == std::string::npos) parts.clear();
  return parts;
}

// The first word of a definition part, without its quotes or brackets.
std::string FirstName(std::string_view part) {
  std::size_t i = 0;
  while (i < part.size() && std::isspace(static_cast<unsigned char>(part[i]))) ++i;
  if (i == part.size()) return {};
  char q = part[i];
  if (q == '"' || q == '[' || q == '`') {
    char close = q == '[' ? ']' : q;
    std::string name;
    for (++i; i < part.size(); ++i) {
      if (part[i] == close) {
        if (close != ']' && i + 1 < part.size() && part[i + 1] == close) {
          name += close;
          ++i;
          continue;
        }
        break;
      }
      name += part[i];
    }
    return name;
  }
  std::size_t b = i;
  while (i < part.size() && !std::isspace(static_cast<unsigned char>(part[i]))) ++i;
  return std::string(part.substr(b, i - b));
}

// The declared type of a definition part: the words after the name up to
// the first constraint keyword.
std::string DeclaredType(std::string_view part) {
  std::string name = FirstName(part);
  std::size_t at = part.find(name);
  std::size_t i = at == std::string_view::npos ? 0 : at + name.size();
  if (i < part.size() && (part[i] == '"' || part[i] == ']' || part[i] == '`')) ++i;
  std::string out;
  std::string word;
  auto flush = [&]() -> bool {
    std::string up;
    for (char ch : word) up += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    for (const char* stop : {"COLLATE", "CHECK", "DEFAULT", "NOT", "NULL", "PRIMARY", "UNIQUE", "CONSTRAINT",
                             "REFERENCES", "GENERATED", "AS"})
      if (up == stop) return false;
    if (!word.empty()) out += (out.empty() ? "" : " ") + word;
    word.clear();
    return true;
  };
  int depth = 0;
  for (; i < part.size(); ++i) {
    char ch = part[i];
    if (ch == '(') ++depth;
    if (ch == ')') --depth;
    if (depth == 0 && std::isspace(static_cast<unsigned char>(ch))) {
      if (!flush()) return out;
    } else {
      word += ch;
    }
  }
  flush();
  return out;
}

enum class Storage { Integer, Real, Text, Blob };

Storage StorageOf(FieldType t) {
  switch (t) {
    case FieldType::Boolean:
    case FieldType::Byte:
    case FieldType::Integer:
    case FieldType::Long: return Storage::Integer;
    case FieldType::Currency:
    case FieldType::Single:
    case FieldType::Double:
    case FieldType::Date: return Storage::Real;
    case FieldType::Text:
    case FieldType::Memo: return Storage::Text;
    default: return Storage::Blob;
  }
}

// The length of the name a definition begins with, leading space included.
std::size_t NameLength(std::string_view definition) {
  std::size_t i = 0;
  while (i < definition.size() && std::isspace(static_cast<unsigned char>(definition[i]))) ++i;
  if (i == definition.size()) return i;
  const char q = definition[i];
  if (q == '"' || q == '[' || q == '`') {
    const char close = q == '[' ? ']' : q;
    for (++i; i < definition.size(); ++i) {
      if (definition[i] != close) continue;
      if (close != ']' && i + 1 < definition.size() && definition[i + 1] == close) {
        ++i;
        continue;
      }
      return i + 1;
    }
    return i;
  }
  while (i < definition.size() && !std::isspace(static_cast<unsigned char>(definition[i]))) ++i;
  return i;
}

// The new definition with the column spelled as the schema spells it: the
// table's indexes and relations name it so, and SQLite matches names
// without regard to case in ASCII only.
std::string Respelled(const std::string& definition, const std::string& written, const std::string& column) {
  if (written == column) return definition;
  std::string rest = definition.substr(NameLength(definition));
  const std::string from = QuoteName(written), to = QuoteName(column);
  for (std::size_t at = rest.find(from); at != std::string::npos; at = rest.find(from, at + to.size()))
    rest.replace(at, from.size(), to);
  return to + rest;
}

// The indexes SQLite makes for a table's own constraints (UNIQUE, a key that
// is not the row's number), each as its name and columns.
std::vector<std::string> ConstraintIndexes(sqlite3* db, const std::string& table) {
  std::vector<std::string> out;
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT l.name, group_concat(i.name, ',') FROM pragma_index_list(?1, 'main') AS l, "
                     "pragma_index_info(l.name, 'main') AS i WHERE l.origin IN ('u', 'pk') GROUP BY l.name "
                     "ORDER BY l.name",
                     -1, &q, nullptr);
  if (!q) return {"?"};
  sqlite3_bind_text(q, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(q) == SQLITE_ROW) {
    const auto* name = sqlite3_column_text(q, 0);
    const auto* columns = sqlite3_column_text(q, 1);
    out.push_back(std::string(name ? reinterpret_cast<const char*>(name) : "") + "(" +
                  (columns ? reinterpret_cast<const char*>(columns) : "") + ")");
  }
  sqlite3_finalize(q);
  return out;
}

// Whether the file's schema, with one table's declaration replaced, still
// reads: every statement of it is made again in an empty database in
// memory. A rewrite that fails this would leave a file that no longer opens.
// The new declaration must also ask for exactly the constraint indexes the
// file has for the table: one it lacks would be read from a page that does
// not exist, and SQLite then takes the file for damaged (and refuses every
// later write of the transaction).
bool SchemaStillReads(sqlite3* db, const std::string& table, const std::string& newSql) {
  sqlite3* mem = nullptr;
  if (sqlite3_open_v2(":memory:", &mem, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    sqlite3_close(mem);
    return false;
  }
  RegisterJetFunctions(mem);
  bool sound = true;
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, "SELECT type, name, sql FROM main.sqlite_schema WHERE sql IS NOT NULL ORDER BY rowid", -1, &q,
                     nullptr);
  while (sound && q && sqlite3_step(q) == SQLITE_ROW) {
    const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
    const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(q, 1));
    if (name.rfind("sqlite_", 0) == 0) continue;  // the engine's own tables
    const std::string sql =
        type == "table" && name == table ? newSql : reinterpret_cast<const char*>(sqlite3_column_text(q, 2));
    sound = sqlite3_exec(mem, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  if (!q) sound = false;
  sqlite3_finalize(q);
  if (sound) sound = ConstraintIndexes(mem, table) == ConstraintIndexes(db, table);
  sqlite3_close(mem);
  return sound;
}

// Turns the triggers of the connection off while it lives (the rows'
// values are written back as they read: no relation or Yes/No trigger has
// anything to do), and back to what they were after.
class TriggersOff {
 public:
  explicit TriggersOff(sqlite3* db) : db_(db) {
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, -1, &was_);  // -1 only reads the setting
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  }
  ~TriggersOff() { sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, was_, nullptr); }
  TriggersOff(const TriggersOff&) = delete;
  TriggersOff& operator=(const TriggersOff&) = delete;

 private:
  sqlite3* db_;
  int was_ = 1;
};

// Writes into every row of the table the value its column reads now, so
// that no row depends on the declared default any more; to a Yes/No column
// -1 or 0, as its triggers would store it.
void WriteValuesIntoRows(Connection& c, const std::string& table, const std::string& column, bool toBit) {
  const std::string col = QuoteName(column);
  const std::string value = toBit ? "CASE WHEN " + col + " IS NULL OR " + col + " = 0 THEN 0 ELSE -1 END" : col;
  TriggersOff off(c.db);
  c.Exec("UPDATE main." + QuoteName(table) + " SET " + col + " = " + value);
}

// The Yes/No triggers of a column, as the file names them (the names keep
// the spelling the column was made with).
std::vector<std::string> BitTriggersOf(Connection& c, const std::string& table, const std::string& column) {
  std::vector<std::string> names;
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(c.db, "SELECT name FROM main.sqlite_schema WHERE type = 'trigger' AND tbl_name = ?", -1, &q,
                     nullptr);
  if (!q) c.Fail(sqlite3_errcode(c.db));
  BindValue(q, 1, Value(table));
  while (sqlite3_step(q) == SQLITE_ROW) {
    const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
    for (char kind : {'i', 'u'})
      if (CompareText(name, jetsql::BitTriggerName(table, column, kind)) == 0) names.push_back(name);
  }
  sqlite3_finalize(q);
  return names;
}

// The table and its indexes, checked whole: every row in every index with
// the values it reads, and every constraint holding.
bool TableSound(Connection& c, const std::string& table) {
  std::string quoted = "'";
  for (char ch : table) quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
  quoted += "'";
  const std::string sql = "PRAGMA main.integrity_check(" + quoted + ")";
  sqlite3_stmt* q = nullptr;
  const bool sound = sqlite3_prepare_v2(c.db, sql.c_str(), -1, &q, nullptr) == SQLITE_OK && q &&
                     sqlite3_step(q) == SQLITE_ROW &&
                     std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(q, 0))) == "ok" &&
                     sqlite3_step(q) == SQLITE_DONE;
  sqlite3_finalize(q);
  return sound;
}

// Undoes a change that failed part-way. Each step runs on its own and is
// checked: the savepoint rolled back, then released, then the schema closed
// to writing again. Where one of them fails, or the transaction the change
// joined can no longer write (SQLite refuses every write of a transaction
// after it took a page for damaged), the whole transaction is rolled back:
// the caller's statements that follow are then refused until it rolls back
// (as after any transaction SQLite has rolled back by itself), and none is
// committed on its own.
void UndoAlter(Connection& c) noexcept {
  auto run = [&](const char* sql) { return sqlite3_exec(c.db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; };
  c.ForgetStatements();
  bool undone = run("ROLLBACK TO vx_alter");
  undone = undone && run("RELEASE vx_alter");
  undone = run("PRAGMA writable_schema = OFF") && undone;
  // A write that changes nothing, in a savepoint of its own, tells whether
  // the transaction still takes writes.
  if (undone && !sqlite3_get_autocommit(c.db))
    undone = run("SAVEPOINT vx_probe") && run("PRAGMA temp.user_version = 0") && run("ROLLBACK TO vx_probe") &&
             run("RELEASE vx_probe");
  if (!undone && !sqlite3_get_autocommit(c.db)) run("ROLLBACK");
  c.ForgetStatements();
}

// The name of an enforced relation that joins the column of the table, on
// the side of the table that is referred to or of the one whose rows refer;
// empty where there is none. The relations catalogue names both sides.
std::string EnforcedRelationOf(Connection& c, const std::string& table, const std::string& column) {
  const auto joins = [&](const std::string& t, const std::string& f) {
    return CompareText(t, table) == 0 && CompareText(f, column) == 0;
  };
  for (const Relation& r : ReadRelations(c))
    if (!(r.attributes & relation::DontEnforce) && (joins(r.table, r.field) || joins(r.foreignTable, r.foreignField)))
      return r.name;
  return {};
}

}  // namespace

void AlterColumnInPlace(Connection& c, const TranslatedSql::AlterColumn& change) {
  std::string table, sql;
  {
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(c.db, "SELECT name, sql FROM main.sqlite_schema WHERE type = 'table'", -1, &q, nullptr);
    while (q && sqlite3_step(q) == SQLITE_ROW) {
      std::string name = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
      if (CompareText(name, change.table) == 0) {
        table = name;
        sql = reinterpret_cast<const char*>(sqlite3_column_text(q, 1));
      }
    }
    sqlite3_finalize(q);
  }
  if (table.empty()) Raise(err::InputTableNotFound, change.table);

  std::string newSql;
  std::string column;
  bool oldBit = false, newBit = false;
  for (auto [b, e] : DefinitionParts(sql)) {
    std::string_view part(sql.data() + b, e - b);
    if (CompareText(FirstName(part), change.column) != 0) continue;
    column = FirstName(part);
    const std::string oldType = DeclaredType(part);
    const std::string newType = DeclaredType(change.definition);
    FieldInfo oldField = FieldInfoFromDeclared(column, oldType);
    FieldInfo newField = FieldInfoFromDeclared(column, newType);
    std::string upper;
    for (char ch : std::string(part)) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // A counter is the row's key itself: it cannot change in place; nor can
    // a column become a key, which would need an index the table lacks.
    std::string newUpper;
    for (char ch : change.definition) newUpper += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (upper.find("PRIMARY KEY") != std::string::npos || newUpper.find("PRIMARY KEY") != std::string::npos ||
        StorageOf(oldField.type) != StorageOf(newField.type))
      Raise(err::Unsupported, change.column);
    if (oldField.type != newField.type) {
      const std::string joined = EnforcedRelationOf(c, table, column);
      if (!joined.empty())
        throw DbError(err::Unsupported, "Невозможно изменить тип данных поля '" + column +
                                            "', так как оно входит в связь '" + joined + "'.");
    }
    oldBit = oldField.type == FieldType::Boolean;
    newBit = newField.type == FieldType::Boolean;
    if (newField.type == FieldType::Text && newField.size > 0) {
      sqlite3_stmt* q = nullptr;
      std::string check = "SELECT 1 FROM main." + QuoteName(table) + " WHERE length(" + QuoteName(column) + ") > " +
                          std::to_string(newField.size) + " LIMIT 1";
      sqlite3_prepare_v2(c.db, check.c_str(), -1, &q, nullptr);
      bool tooLong = q && sqlite3_step(q) == SQLITE_ROW;
      sqlite3_finalize(q);
      if (tooLong) Raise(err::ValueTooLong, column);
    }
    newSql = sql.substr(0, b) + " " + Respelled(change.definition, change.column, column) + sql.substr(e);
    break;
  }
  if (column.empty()) Raise(err::ItemNotFound, change.column);
  if (!SchemaStillReads(c.db, table, newSql)) Raise(err::Unsupported, change.column);

  // The declaration is rewritten on this connection, inside a savepoint of
  // its own, so that it joins a transaction that is open (an upgrade runs
  // whole or not at all). Raising the schema version makes the connection
  // read its schema again before its next statement.
  c.ForgetStatements();
  auto readInt = [&](const char* sql) {
    sqlite3_stmt* q = nullptr;
    int value = 0;
    if (sqlite3_prepare_v2(c.db, sql, -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW)
      value = sqlite3_column_int(q, 0);
    sqlite3_finalize(q);
    return value;
  };
  c.BeginSavepoint("vx_alter", false);
  try {
    // What each row reads, written into it while the old declaration holds.
    WriteValuesIntoRows(c, table, column, newBit && !oldBit);
    if (oldBit && !newBit)
      for (const std::string& trigger : BitTriggersOf(c, table, column))
        c.Exec("DROP TRIGGER main." + QuoteName(trigger));
    const int version = readInt("PRAGMA main.schema_version");
    c.Exec("PRAGMA writable_schema = ON");
    sqlite3_stmt* u = nullptr;
    sqlite3_prepare_v2(c.db, "UPDATE main.sqlite_schema SET sql = ? WHERE type = 'table' AND name = ?", -1, &u,
                       nullptr);
    BindValue(u, 1, Value(newSql));
    BindValue(u, 2, Value(table));
    const int rc = u ? sqlite3_step(u) : SQLITE_ERROR;
    sqlite3_finalize(u);
    if (rc != SQLITE_DONE) c.Fail(rc);
    c.Exec("PRAGMA main.schema_version = " + std::to_string(version + 1));
    c.Exec("PRAGMA writable_schema = OFF");
    // The schema is read again here, and the table is checked whole under
    // the new declaration: its rows against their constraints, its indexes
    // against its rows.
    if (!TableSound(c, table)) Raise(err::Unsupported, change.column);
    if (newBit && !oldBit)
      for (const std::string& trigger : jetsql::BitTriggers(table, column)) c.Exec(trigger);
  } catch (...) {
    UndoAlter(c);
    throw;
  }
  c.Release("vx_alter");
  c.ForgetStatements();
}

}  // namespace vx::db
