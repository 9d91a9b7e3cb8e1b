#pragma once
// SQL script files: the readable SQL from which the shipped databases and
// test fixtures are built.
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/database.h"

namespace vx::db {

struct ScriptStatement {
  std::string text;
  int line = 1;  // the line (from 1) on which the statement begins
};

// Splits a script into statements at every ';' outside string literals and
// brackets. Lines whose first non-blank characters are "--" are comments.
// Empty statements are dropped.
std::vector<ScriptStatement> SplitSqlScriptLines(std::string_view script);
std::vector<std::string> SplitSqlScript(std::string_view script);

// A failing statement of a script: its error, where it stands and its text.
class ScriptError : public DbError {
 public:
  ScriptError(const DbError& e, std::string where, std::string statement)
      : DbError(e.Number(), where + ": " + e.Description() + "\n  " + statement),
        where_(std::move(where)),
        text_(e.Description()),
        statement_(std::move(statement)) {}
  const std::string& Where() const { return where_; }  // "<file>:<line>"
  const std::string& Text() const { return text_; }    // the error's own description
  const std::string& Statement() const { return statement_; }

 private:
  std::string where_, text_, statement_;
};

// Runs every statement of a script file through Execute, in one transaction.
// A failing statement raises a ScriptError; nothing of the script stays then.
void RunSqlScriptFile(Database& db, const std::string& path);

}  // namespace vx::db
