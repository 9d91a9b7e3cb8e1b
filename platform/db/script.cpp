#include "platform/db/script.h"

#include <fstream>
#include <sstream>

namespace vx::db {

std::vector<ScriptStatement> SplitSqlScriptLines(std::string_view script) {
  std::vector<ScriptStatement> out;
  std::string current;
  int line = 1, startLine = 1;
  char quote = 0;  // the open quote or bracket closer, 0 outside
  bool lineStart = true;
  auto flush = [&] {
    auto b = current.find_first_not_of(" \t\r\n");
    if (b != std::string::npos) {
      auto e = current.find_last_not_of(" \t\r\n");
      int first = startLine;
      for (std::size_t k = 0; k < b; ++k)
        if (current[k] == '\n') ++first;
      out.push_back({current.substr(b, e - b + 1), first});
    }
    current.clear();
    startLine = line;
  };
  for (std::size_t i = 0; i < script.size(); ++i) {
    char c = script[i];
    if (quote == 0 && lineStart) {
      std::size_t j = i;
      while (j < script.size() && (script[j] == ' ' || script[j] == '\t')) ++j;
      if (script.substr(j, 2) == "--") {
        std::size_t nl = script.find('\n', j);
        if (nl == std::string_view::npos) break;
        i = nl;
        ++line;
        if (current.find_first_not_of(" \t\r\n") == std::string::npos) current.clear(), startLine = line;
        continue;
      }
    }
    lineStart = c == '\n';
    if (c == '\n') ++line;
    if (quote) {
      current += c;
      if (c == quote) quote = 0;  // a doubled quote reopens at once on the next character
      continue;
    }
    if (c == '\'' || c == '"') quote = c;
    if (c == '[') quote = ']';
    if (c == ';') {
      flush();
      continue;
    }
    current += c;
  }
  flush();
  return out;
}

std::vector<std::string> SplitSqlScript(std::string_view script) {
  std::vector<std::string> out;
  for (auto& s : SplitSqlScriptLines(script)) out.push_back(std::move(s.text));
  return out;
}

void RunSqlScriptFile(Database& db, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Raise(err::FileNotFound, path);
  std::stringstream ss;
  ss << in.rdbuf();
  const auto statements = SplitSqlScriptLines(ss.str());
  db.BeginTrans();
  for (const auto& s : statements) {
    try {
      db.Execute(s.text);
    } catch (const DbError& e) {
      db.Rollback();
      throw ScriptError(e, path + ":" + std::to_string(s.line), s.text);
    }
  }
  db.CommitTrans();
}

}  // namespace vx::db
