// Builds a database file from SQL scripts:
//   vx_mkdb [--password <word>] <out.qdx> <script.sql>...
// An existing output file is replaced.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/db/database.h"
#include "platform/db/script.h"

int main(int argc, char** argv) {
  int first = 1;
  std::string connect;
  if (argc > 2 && std::string(argv[1]) == "--password") {
    connect = ";pwd=" + std::string(argv[2]);
    first = 3;
  }
  if (argc - first < 2) {
    std::fprintf(stderr, "usage: %s [--password <word>] <out.qdx> <script.sql>...\n", argv[0]);
    return 2;
  }
  const std::string out = argv[first];
  const std::string tmp = out + ".new";
  try {
    std::filesystem::remove(tmp);
    auto db = vx::db::Database::Create(tmp, connect);
    for (int i = first + 1; i < argc; ++i) vx::db::RunSqlScriptFile(db, argv[i]);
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
