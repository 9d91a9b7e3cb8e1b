// Case-insensitive names beyond ASCII. SQLite folds only ASCII letters in
// names, while the program writes Cyrillic table and column names in any
// case ("ЗОНА.Характеристика" for the column ХАРАКТЕРИСТИКА). When SQLite
// cannot find a name, the text is written again with the schema's spelling.
#include <sqlite3.h>

#include <QString>
#include <unordered_map>

#include "platform/db/connection.h"

namespace vx::db {

namespace {

// Unicode case folding through Qt, returned as UTF-8, so that spellings differing only in case,
// Cyrillic ones included, give one key.
std::string Fold(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toCaseFolded().toUtf8().toStdString();
}

// In UTF-8 every byte of a non-ASCII character is 0x80 or above, so one such byte marks text that
// SQLite's ASCII-only folding cannot match.
bool HasNonAscii(std::string_view s) {
  for (unsigned char ch : s)
    if (ch >= 0x80) return true;
  return false;
}

// Every non-ASCII table and column name of the connection's schemas, by its
// folded form; a folded form that two spellings share is left out.
std::unordered_map<std::string, std::string> SchemaNames(Connection& c) {
  std::unordered_map<std::string, std::string> names;
  // Keys at which two different spellings met; they are erased only after every schema is read, so
  // a later third spelling cannot bring the key back.
  std::unordered_map<std::string, bool> ambiguous;
  auto add = [&](const std::string& name) {
    // Pure ASCII names are left out of the map, since SQLite already matches them in any case.
    if (!HasNonAscii(name)) return;
    std::string key = Fold(name);
    auto [it, fresh] = names.emplace(key, name);
    // emplace keeps the first spelling; the same spelling seen again, such as one column name in
    // two tables, does not make the key ambiguous.
    if (!fresh && it->second != name) ambiguous[key] = true;
  };
  // Names are gathered from main, temp and each attached schema, so a name found in any of them
  // can be respelled.
  std::vector<std::string> schemas = {"main", "temp"};
  for (const auto& a : c.attached) schemas.push_back(a.schema);
  for (const std::string& schema : schemas) {
    std::vector<std::string> tables;
    sqlite3_stmt* q = nullptr;
    std::string sql = "SELECT name FROM " + QuoteName(schema) + ".sqlite_schema WHERE type IN ('table','view')";
    // When the prepare fails, that schema adds no names and nothing is raised; finalizing a null
    // statement does nothing.
    if (sqlite3_prepare_v2(c.db, sql.c_str(), -1, &q, nullptr) == SQLITE_OK)
      while (sqlite3_step(q) == SQLITE_ROW)
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
    sqlite3_finalize(q);
    for (const std::string& t : tables) {
      add(t);
      q = nullptr;
      // The table and schema go in as bound parameters, so no quoting of the table name is needed
      // here.
      if (sqlite3_prepare_v2(c.db, "SELECT name FROM pragma_table_info(?, ?)", -1, &q, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(q, 1, t.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(q, 2, schema.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(q) == SQLITE_ROW) add(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
      }
      sqlite3_finalize(q);
    }
  }
  for (const auto& [key, yes] : ambiguous) names.erase(key);
  return names;
}

// Every byte at or above 0x80 counts as part of a name, so a multi-byte Cyrillic name is read as
// one word.
bool IdentChar(unsigned char ch) { return ch >= 0x80 || std::isalnum(ch) || ch == '_' || ch == '$'; }

}  // namespace

// Copies the SQL token by token. String literals pass unchanged; bracketed, double-quoted and bare
// names whose folded form is in the schema map are written with the schema's spelling; everything
// else is copied byte by byte.
std::string ResolveNames(Connection& c, const std::string& sql) {
  // SQL that is all ASCII needs no respelling, and this return also skips reading the schema.
  if (!HasNonAscii(sql)) return sql;
  // The schema is read again on each call that has non-ASCII text.
  const auto names = SchemaNames(c);
  std::string out;
  out.reserve(sql.size());
  std::string previousWord;  // the last significant word, upper-cased
  std::size_t i = 0;
  auto nextSignificant = [&](std::size_t from) {
    while (from < sql.size() && std::isspace(static_cast<unsigned char>(sql[from]))) ++from;
    return from < sql.size() ? sql[from] : '\0';
  };
  auto replace = [&](std::string_view name, std::size_t after) -> std::string {
    // A word after AS names a new alias, and a word followed by '(' is a function call, so neither
    // is looked up.
    if (previousWord == "AS" || nextSignificant(after) == '(' || !HasNonAscii(name)) return std::string(name);
    auto it = names.find(Fold(name));
    return it == names.end() ? std::string(name) : it->second;
  };
  while (i < sql.size()) {
    unsigned char ch = static_cast<unsigned char>(sql[i]);
    if (ch == '\'') {
      std::size_t j = i + 1;
      // A doubled quote is an escaped quote inside the literal. In 'it''s' the scan steps over the
      // pair and stops at the last quote. An unclosed literal is copied to the end of the text.
      while (j < sql.size() && !(sql[j] == '\'' && (j + 1 >= sql.size() || sql[j + 1] != '\'')))
        j += sql[j] == '\'' ? 2 : 1;
      out.append(sql, i, j + 1 - i);
      i = j + 1;
      previousWord.clear();
    } else if (ch == '[' || ch == '"') {
      char close = ch == '[' ? ']' : '"';
      std::size_t j = sql.find(close, i + 1);
      // An unclosed bracket or quote is taken to run to the end of the text.
      if (j == std::string::npos) j = sql.size() - 1;
      std::string_view inner(sql.data() + i + 1, j - i - 1);
      out += static_cast<char>(ch);
      out += close == '"' && inner.find('"') != std::string_view::npos ? std::string(inner) : replace(inner, j + 1);
      out += close;
      i = j + 1;
      previousWord.clear();
    } else if (IdentChar(ch) && !std::isdigit(ch)) {
      std::size_t j = i;
      while (j < sql.size() && IdentChar(static_cast<unsigned char>(sql[j]))) ++j;
      std::string_view word(sql.data() + i, j - i);
      out += replace(word, j);
      previousWord.clear();
      // Upper-cased, so that a lower-case "as" also counts as AS.
      for (char w : word) previousWord += static_cast<char>(std::toupper(static_cast<unsigned char>(w)));
      i = j;
    } else {
      out += static_cast<char>(ch);
      // Spaces keep the last word, so "AS   имя" is still seen as an alias; any other character,
      // such as a comma, clears it.
      if (!std::isspace(ch)) previousWord.clear();
      ++i;
    }
  }
  return out;
}

}  // namespace vx::db
