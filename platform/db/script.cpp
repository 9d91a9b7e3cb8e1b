#include "platform/db/script.h"

#include <fstream>
#include <sstream>

namespace vx::db {

std::vector<std::string> SplitSqlScript(std::string_view script) {
  std::vector<std::string> out;
  std::string current;
  char quote = 0;  // the open quote or bracket closer, 0 outside
  bool lineStart = true;
  auto flush = [&] {
    auto b = current.find_first_not_of(" \t\r\n");
    if (b != std::string::npos) {
      auto e = current.find_last_not_of(" \t\r\n");
      out.push_back(current.substr(b, e - b + 1));
    }
    current.clear();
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
        continue;
      }
    }
    lineStart = c == '\n';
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

void RunSqlScriptFile(Database& db, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Raise(err::FileNotFound, path);
  std::stringstream ss;
  ss << in.rdbuf();
  const auto statements = SplitSqlScript(ss.str());
  db.BeginTrans();
  std::size_t n = 0;
  try {
    for (const auto& s : statements) {
      ++n;
      db.Execute(s);
    }
  } catch (const DbError& e) {
    db.Rollback();
    throw DbError(e.Number(), path + ", statement " + std::to_string(n) + ": " + e.Description() + "\n" +
                                  statements[n - 1]);
  }
  db.CommitTrans();
}

}  // namespace vx::db
