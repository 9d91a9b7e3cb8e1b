// Translation of Jet SQL into SQLite SQL.
//
// The text is cut into tokens once (string literals, bracketed names and
// date literals are whole tokens, so nothing inside them is ever touched),
// then written out again level by level (a level is the text between a
// pair of parentheses). On its way out each level is cut into segments at
// the operators and keywords that bind looser than Jet's '&' (commas,
// comparisons, AND, LIKE, FROM ...); a segment with '&' in it becomes one
// jet_concat(...) call. Data definition statements have their own small
// parser (Jet types, key constraints, per-table index names).
//
// This file holds the entry points, the shared helpers and the choice of
// path; the tokenizer (jet_sql_tokens.cpp), the general path for queries
// and action statements (jet_sql_dml.cpp) and the DDL parser
// (jet_sql_ddl.cpp) each have their own file.
#include "platform/db/jet_sql.h"

#include <sqlite3.h>

#include <charconv>

#include "platform/db/jet_translator.h"

namespace vx::db::jetsql {

void Append(std::string& out, std::string_view t) {
  if (t.empty()) return;
  if (!out.empty()) {
    char a = out.back(), b = t.front();
    if ((a == '-' && b == '-') || (a == '/' && b == '*')) out.push_back(' ');
  }
  out.append(t);
}

std::string QuoteIdent(std::string_view name) {
  std::string r;
  r.reserve(name.size() + 2);
  r.push_back('"');
  for (char c : name) {
    if (c == '"') r.push_back('"');
    r.push_back(c);
  }
  r.push_back('"');
  return r;
}

std::string FormatDouble(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, r.ptr);
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

bool IsSqliteKeyword(std::string_view w) { return sqlite3_keyword_check(w.data(), static_cast<int>(w.size())) != 0; }

bool IsBoundaryKeyword(std::string_view w) {
  static constexpr std::string_view kWords[] = {
      "SELECT", "FROM",      "WHERE",  "AS",         "ON",   "AND",    "OR",          "NOT",
      "XOR",    "EQV",       "IMP",    "THEN",       "ELSE", "WHEN",   "CASE",        "END",
      "ORDER",  "GROUP",     "BY",     "HAVING",     "SET",  "VALUES", "INTO",        "JOIN",
      "INNER",  "LEFT",      "RIGHT",  "OUTER",      "FULL", "CROSS",  "UNION",       "ALL",
      "LIKE",   "IS",        "IN",     "BETWEEN",    "ASC",  "DESC",   "DISTINCT",    "DISTINCTROW",
      "TOP",    "PERCENT",   "EXISTS", "ANY",        "SOME", "INSERT", "UPDATE",      "DELETE",
      "LIMIT",  "TRANSFORM", "PIVOT",  "PARAMETERS", "WITH", "ESCAPE", "OWNERACCESS", "OPTION"};
  for (auto k : kWords)
    if (Is(w, k)) return true;
  return false;
}

bool IsJetGrammarWord(std::string_view w) {
  static constexpr std::string_view kWords[] = {
      "SELECT", "FROM",   "WHERE",    "AS",      "ON",     "AND",    "OR",    "NOT",    "IS",
      "NULL",   "IN",     "LIKE",     "BETWEEN", "EXISTS", "INSERT", "INTO",  "VALUES", "UPDATE",
      "SET",    "DELETE", "DISTINCT", "ALL",     "ORDER",  "GROUP",  "BY",    "HAVING", "ASC",
      "DESC",   "UNION",  "JOIN",     "INNER",   "LEFT",   "RIGHT",  "OUTER", "FULL",   "CROSS",
      "CASE",   "WHEN",   "THEN",     "ELSE",    "END",    "ESCAPE", "WITH",  "TRUE",   "FALSE"};
  for (auto k : kWords)
    if (Is(w, k)) return true;
  return false;
}

bool IsAggregate(std::string_view w) {
  static constexpr std::string_view kWords[] = {"COUNT", "SUM",   "MIN",    "MAX", "AVG", "FIRST",
                                                "LAST",  "STDEV", "STDEVP", "VAR", "VARP"};
  for (auto k : kWords)
    if (Is(w, k)) return true;
  return false;
}

TranslatedSql Translator::Run() {
  Tokenize();
  sig_.reserve(toks_.size());
  for (size_t i = 0; i < toks_.size(); ++i)
    if (toks_[i].k != K::Space) sig_.push_back(i);
  if (sig_.empty()) Fail();

  const Tok& f = toks_[sig_[0]];
  // A bare table or query name.
  if (sig_.size() == 1 && (f.k == K::Bracket || (f.k == K::Word && !IsBoundaryKeyword(Src(f))))) {
    std::string_view name = Src(f);
    std::string written = f.k == K::Word && IsSqliteKeyword(name) ? "[" + std::string(name) + "]" : std::string(name);
    TranslatedSql r;
    r.statements.push_back("SELECT * FROM " + written);
    r.returnsRows = true;
    r.singleTable = std::string(Unbracket(name));
    r.rowidSelect = "SELECT " + QuoteIdent(Unbracket(name)) + ".rowid AS \"__vx_rowid\", * FROM " + written;
    return r;
  }
  if (f.k == K::Word) {
    std::string_view w = Src(f);
    if (Is(w, "CREATE")) {
      size_t n = SigWordAt(1);
      if (n != npos && Is(Src(toks_[n]), "TABLE")) return CreateTable();
      if (n != npos && (Is(Src(toks_[n]), "INDEX") || Is(Src(toks_[n]), "UNIQUE"))) return CreateIndex();
    } else if (Is(w, "ALTER")) {
      size_t n = SigWordAt(1);
      if (n != npos && Is(Src(toks_[n]), "TABLE")) return AlterTable();
    } else if (Is(w, "DROP")) {
      size_t n = SigWordAt(1);
      if (n != npos && Is(Src(toks_[n]), "INDEX")) return DropIndex();
    }
  }
  return General();
}

}  // namespace vx::db::jetsql

namespace vx::db {

TranslatedSql TranslateJetSql(std::string_view jet) { return jetsql::Translator(jet).Run(); }

std::string JetFunctionSqlName(std::string_view name) {
  static constexpr std::string_view kNames[] = {
      "IIF",    "SWITCH",    "ISNULL",    "NZ",        "FORMAT",      "TRIM",     "LTRIM",      "RTRIM",
      "LEFT",   "RIGHT",     "MID",       "LEN",       "INSTR",       "UCASE",    "LCASE",      "VAL",
      "CLNG",   "CINT",      "CBYTE",     "CSTR",      "CDBL",        "CBOOL",    "CDATE",      "STR",
      "NOW",    "DATE",      "TIME",      "DATEDIFF",  "DATEADD",     "DATEPART", "DATESERIAL", "TIMESERIAL",
      "YEAR",   "MONTH",     "DAY",       "HOUR",      "MINUTE",      "SECOND",   "WEEKDAY",    "INT",
      "FIX",    "SGN",       "CHR",       "ASC",       "SPACE",       "REPLACE",  "STRING",     "STRCOMP",
      "HEX",    "ROUND",     "ISNUMERIC", "FIRST",     "LAST",        "CSNG",     "CCUR",       "CVDATE",
      "ISDATE", "DATEVALUE", "TIMEVALUE", "MONTHNAME", "WEEKDAYNAME", "OCT",      "CHRW",       "ASCW"};
  for (auto k : kNames) {
    if (jetsql::Is(name, k)) {
      std::string r = "jet_";
      r.reserve(4 + name.size());
      for (char c : name) r.push_back(jetsql::Lower(c));
      return r;
    }
  }
  return {};
}

std::string QuoteText(std::string_view text) {
  std::string r;
  r.reserve(text.size() + 2);
  r.push_back('\'');
  for (char c : text) {
    if (c == '\'') r.push_back('\'');
    r.push_back(c);
  }
  r.push_back('\'');
  return r;
}

}  // namespace vx::db
