#pragma once
// Translation of the program's SQL (the Jet dialect) into SQLite SQL.
//
// The program keeps its SQL texts in the dialect of the engine it was
// designed on, in code and in metadata rows. Each text is translated once
// (the database caches the result) into one or more SQLite statements.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::db {

struct TranslatedSql {
  // Usually one statement. DDL that SQLite spells in several statements
  // (a multi-column ADD COLUMN, a named index constraint) gives several;
  // the database runs them as one unit.
  std::vector<std::string> statements;
  // True for a statement that returns rows (SELECT, or a saved query name).
  bool returnsRows = false;
  // For a SELECT over exactly one table (no join, grouping, DISTINCT, union
  // or aggregate): the table's name, and the same SELECT with the row's key
  // as an extra first column named "__vx_rowid". Empty otherwise.
  std::string singleTable;
  std::string rowidSelect;
  // ALTER TABLE t ALTER COLUMN c <type>: SQLite has no such statement; the
  // database changes the column's definition in place (statements is empty).
  struct AlterColumn {
    std::string table;       // without brackets
    std::string column;      // without brackets
    std::string definition;  // the column's new SQLite definition, name included
  };
  std::optional<AlterColumn> alterColumn;
  // ALTER TABLE t ADD CONSTRAINT n FOREIGN KEY (c) REFERENCES p (k): the
  // database makes the relation n (statements is empty).
  struct ForeignKey {
    std::string name;
    std::string table;         // the referenced (primary) table
    std::string foreignTable;  // the table the constraint is added to
    std::string field, foreignField;
    bool deleteCascade = false, updateCascade = false;
  };
  std::optional<ForeignKey> foreignKey;
};

// Translates one Jet statement. Raises DbError:
//  - 3142 when text other than white space and semicolons follows the end
//    of the first statement (one statement per call);
//  - 3075 for a malformed text the translator itself can see (an unclosed
//    string, bracket, parenthesis or date literal, a bad date literal).
// What the translator leaves alone: string literals, bracketed names, the
// program's own placeholders ("?0102", "?Parametr061") and bare '?' markers
// for bound parameters.
TranslatedSql TranslateJetSql(std::string_view jet);

// The SQL name under which a Jet function of that (case-insensitive) name is
// registered: "jet_" + lower-case name, or "" when it is not a Jet function
// of ours (aggregates such as Count, Sum, Max, Min, Avg stay SQLite's own).
std::string JetFunctionSqlName(std::string_view name);

// The SQLite declared type for a Jet column type (case-insensitive name with
// an optional size: "Text(25)", "Long", "Counter" ...); "" when unknown.
// Declared types keep the Jet name so that field types can be read back
// from the schema, and pick the right SQLite affinity.
std::string DeclaredTypeForJet(std::string_view jetType, int size);

// The whole column definition after the column name, as CREATE TABLE and
// ALTER TABLE ... ADD COLUMN give it: the declared type plus the constraints
// that go with the Jet type ("INTEGER PRIMARY KEY AUTOINCREMENT",
// "BIT INTEGER DEFAULT 0", "TEXT(25) COLLATE JETTEXT CHECK(length(\"Name\")<=25)").
// `column` is the column name without brackets. "" when the type is unknown.
std::string JetColumnDefinition(std::string_view column, std::string_view jetType, int size);

// Quotes a text as an SQL string literal: 'it''s'. The one place where the
// program may put outside text into an SQL text.
std::string QuoteText(std::string_view text);

}  // namespace vx::db
