#pragma once
// SQL script files: the readable SQL from which the shipped databases and
// test fixtures are built.
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/database.h"

namespace vx::db {

// Splits a script into statements at every ';' outside string literals and
// brackets. Lines whose first non-blank characters are "--" are comments.
// Empty statements are dropped.
std::vector<std::string> SplitSqlScript(std::string_view script);

// Runs every statement of a script file through Execute, in one transaction.
// A failing statement raises its DbError with the file and statement number
// put in front of the description; nothing of the script stays then.
void RunSqlScriptFile(Database& db, const std::string& path);

}  // namespace vx::db
