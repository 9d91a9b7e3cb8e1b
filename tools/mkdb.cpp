// Builds a database file from SQL scripts: mkdb <out.qdx> <script.sql>...
// An existing output file is replaced.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/db/database.h"
#include "platform/db/script.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <out.qdx> <script.sql>...\n", argv[0]);
    return 2;
  }
  const std::string out = argv[1];
  const std::string tmp = out + ".new";
  try {
    std::filesystem::remove(tmp);
    auto db = vx::db::Database::Create(tmp);
    for (int i = 2; i < argc; ++i) vx::db::RunSqlScriptFile(db, argv[i]);
    db.Close();
    std::filesystem::rename(tmp, out);
  } catch (const vx::db::DbError& e) {
    std::fprintf(stderr, "mkdb: error %d: %s\n", e.Number(), e.Description().c_str());
    std::filesystem::remove(tmp);
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mkdb: %s\n", e.what());
    std::filesystem::remove(tmp);
    return 1;
  }
  return 0;
}
