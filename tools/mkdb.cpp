// Builds a database file from SQL scripts:
//   vx_mkdb [--password <word>] <out.qdx> <script.sql>...
//
// Each script runs statement by statement through the database layer, in one
// transaction per script. The file is written as <out.qdx>.new and renamed
// only when every script ran, so a failing script leaves no half-made
// database (an existing output stays as it was). A failure is reported as
// "<script>:<line>: error <number>: <text>" with the statement after it, and
// the exit status is 1.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/db/connect_text.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/script.h"

namespace {

namespace fs = std::filesystem;

// Removes a database file with the files the engine keeps beside it.
void RemoveDatabaseFiles(const std::string& path) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(path + suffix, ec);
  if (path.size() > 3) fs::remove(path.substr(0, path.size() - 3) + "ldb", ec);
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  std::string connect;
  if (argc > 2 && std::string(argv[1]) == "--password") {
    connect = vx::db::ConnectPart("pwd", argv[2]);
    first = 3;
  }
  if (argc - first < 2) {
    std::fprintf(stderr, "usage: %s [--password <word>] <out.qdx> <script.sql>...\n", argv[0]);
    return 2;
  }
  const std::string out = argv[first];
  const std::string tmp = out + ".new";
  try {
    RemoveDatabaseFiles(tmp);
    {
      auto db = vx::db::Database::Create(tmp, connect);
      for (int i = first + 1; i < argc; ++i) vx::db::RunSqlScriptFile(db, argv[i]);
      db.Close();
    }
    RemoveDatabaseFiles(out);
    fs::rename(tmp, out);
  } catch (const vx::db::ScriptError& e) {
    std::fprintf(stderr, "%s: error %d: %s\n  %s\n", e.Where().c_str(), e.Number(), e.Text().c_str(),
                 e.Statement().c_str());
    RemoveDatabaseFiles(tmp);
    return 1;
  } catch (const vx::db::DbError& e) {
    std::fprintf(stderr, "%s: error %d: %s\n", out.c_str(), e.Number(), e.Description().c_str());
    RemoveDatabaseFiles(tmp);
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", out.c_str(), e.what());
    RemoveDatabaseFiles(tmp);
    return 1;
  }
  return 0;
}
