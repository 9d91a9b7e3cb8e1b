/*
 * Keeps one scratch data file per process and the helpers the SQL targets run it with. The
 * constructor builds a template from the shipped scripts in a fresh temporary folder, and OpenWork
 * copies it to a work file that every connection limits through LimitWork. Begin resets the shared
 * step counter and opens a transaction; End rolls it back or rebuilds the work file when a
 * rollback cannot restore it. FreshCopy and the two MakeTemplate helpers write further files into
 * the same folder, which is removed at exit.
 */
#include "fuzz/support/scratch_database.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/db/error.h"
#include "platform/db/recordset.h"
#include "platform/db/script.h"
#include "platform/db/value.h"

namespace vx::fuzz {
namespace {

namespace fs = std::filesystem;

constexpr int kStepsPerCall = 1000;
// 5,000,000 steps at one call per 1000 steps gives 5000 handler calls before an input is
// interrupted.
constexpr long kMaxProgressCalls = ScratchDatabase::kWorkSteps / kStepsPerCall;
// 1 << 22 is 4,194,304 bytes, the largest text, blob or statement the engine accepts.
constexpr int kMaxLength = 1 << 22;

// Kept outside the object because the exit handler takes no arguments.
std::string g_folder;

void RemoveFolder() {
  std::error_code ec;
  if (!g_folder.empty()) fs::remove_all(g_folder, ec);
}

// A copy that a signal interrupted is started again, up to this many times
// (the fuzzer's timers interrupt system calls now and then).
constexpr int kCopyAttempts = 100;

long g_progress = 0;
// Shared by every limited connection; a nonzero return makes the engine interrupt the running
// statement.
int Progress(void*) { return ++g_progress > kMaxProgressCalls ? 1 : 0; }

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "scratch database: %s\n", what.c_str());
  std::abort();
}

}  // namespace

// Only an interrupted copy is retried; success or any other error returns at once, and after 100
// interruptions `ec` still holds the interruption.
void CopyFile(const std::string& from, const std::string& to, std::error_code& ec) {
  for (int attempt = 0; attempt < kCopyAttempts; ++attempt) {
    ec.clear();
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec != std::errc::interrupted) return;
  }
}

ScratchDatabase& ScratchDatabase::Get() {
  static ScratchDatabase instance;
  return instance;
}

ScratchDatabase::ScratchDatabase() {
  // A tmpfs where there is one: the work file is written at every input.
  const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string pattern = (base / "vx-fuzz-XXXXXX").string();
  // mkdtemp overwrites the XXXXXX in `pattern` itself, so the string then holds the real folder
  // name.
  if (mkdtemp(pattern.data()) == nullptr) Fail("cannot make a temporary folder");
  folder_ = g_folder = pattern;
  // Registered only after the folder exists, so the handler never removes a path that was never
  // made.
  std::atexit(RemoveFolder);
  template_ = folder_ + "/template.qdx";
  work_ = folder_ + "/work.qdx";
  copy_ = folder_ + "/copy.qdx";
  try {
    db::Database made = db::Database::Create(template_);
    db::RunSqlScriptFile(made, VX_SOURCE_DIR "/data/integrity.sql");
    db::RunSqlScriptFile(made, VX_SOURCE_DIR "/data/reference_sync.sql");
    // The front end's own tables too, as if linked: one file answers the
    // program's SQL of both.
    db::RunSqlScriptFile(made, VX_SOURCE_DIR "/data/localbase.sql");
    made.Close();
  } catch (const db::DbError& e) {
    Fail("cannot make the template: " + e.Description());
  }
  OpenWork();
}

void ScratchDatabase::OpenWork() {
  // Closed first so the old work file can be removed and overwritten.
  db_.Close();
  std::error_code ec;
  // Stale journal files beside the work path would otherwise be applied to the fresh copy; removal
  // errors are ignored because CopyFile clears `ec`.
  for (const char* side : {"", "-wal", "-shm"}) fs::remove(work_ + side, ec);
  CopyFile(template_, work_, ec);
  if (ec) Fail("cannot copy the template: " + ec.message());
  try {
    db_ = db::Database::Open(work_);
  } catch (const db::DbError& e) {
    Fail("cannot open the work file: " + e.Description());
  }
  LimitWork(db_);
}

void ScratchDatabase::LimitWork(const db::Database& database) {
  sqlite3_progress_handler(database.Handle(), kStepsPerCall, Progress, nullptr);
  sqlite3_limit(database.Handle(), SQLITE_LIMIT_LENGTH, kMaxLength);
  sqlite3_limit(database.Handle(), SQLITE_LIMIT_SQL_LENGTH, kMaxLength);
}

void ScratchDatabase::NewInput() { g_progress = 0; }

db::Database& ScratchDatabase::Begin() {
  if (!db_.IsOpen()) OpenWork();
  NewInput();
  db_.BeginTrans();
  return db_;
}

void ScratchDatabase::End() {
  // Autocommit reads 0 only while the engine still holds a transaction; if a statement committed
  // or ended it, the data may have changed and the file is rebuilt.
  bool whole = db_.IsOpen() && db_.InTransaction() && sqlite3_get_autocommit(db_.Handle()) == 0;
  try {
    while (db_.IsOpen() && db_.InTransaction()) db_.Rollback();
  } catch (const db::DbError&) {
    whole = false;
  }
  if (!whole) OpenWork();
}

std::string ScratchDatabase::FreshCopy(const std::string& from) {
  std::error_code ec;
  for (const char* side : {"", "-wal", "-shm"}) fs::remove(copy_ + side, ec);
  CopyFile(from.empty() ? template_ : from, copy_, ec);
  if (ec) Fail("cannot copy the template: " + ec.message());
  // A target working on the copy gets a full step budget here too.
  NewInput();
  return copy_;
}

std::string ScratchDatabase::MakeTemplateFromScripts(const std::string& name, const std::vector<std::string>& scripts) {
  const std::string path = folder_ + "/" + name;
  std::error_code ec;
  // Starting from a copy, so the scripts add to the full schema.
  CopyFile(template_, path, ec);
  if (ec) Fail("cannot copy the template: " + ec.message());
  try {
    db::Database made = db::Database::Open(path);
    for (const std::string& script : scripts) db::RunSqlScriptFile(made, VX_SOURCE_DIR "/data/" + script);
    made.Close();
  } catch (const db::DbError& e) {
    Fail("cannot make " + name + ": " + e.Description());
  }
  return path;
}

std::string ScratchDatabase::MakeTemplate(const std::string& name, const std::vector<std::string>& statements) {
  const std::string path = folder_ + "/" + name;
  try {
    db::Database made = db::Database::Create(path);
    // All statements run in one transaction, and a failing one aborts the run.
    made.BeginTrans();
    for (const std::string& statement : statements) made.Execute(statement);
    made.CommitTrans();
    made.Close();
  } catch (const db::DbError& e) {
    Fail("cannot make " + name + ": " + e.Description());
  }
  return path;
}

void ReadAll(db::Database& database, std::string_view sql) {
  db::Recordset rs = database.OpenRecordset(sql);
  std::size_t total = 0;
  // The texts are summed only so that every value is converted; the total is never used.
  for (const db::FieldInfo& f : rs.Fields()) total += f.name.size();
  while (!rs.Eof()) {
    for (int i = 0; i < rs.FieldCount(); ++i) total += rs[i].ToText().size();
    rs.MoveNext();
  }
  if (rs.Updatable() && rs.RecordCount() > 0 && rs.FieldCount() > 0) {
    rs.MoveFirst();
    rs.Edit();
    // Writes the last field's own value back, which goes through the update path while leaving the
    // data unchanged.
    rs.Set(rs.FieldCount() - 1, rs[rs.FieldCount() - 1]);
    rs.Update();
  }
  (void)total;
}

std::vector<std::string> Statements(const std::uint8_t* data, std::size_t size, std::size_t max) {
  std::vector<std::string> all = db::SplitSqlScript(std::string_view(reinterpret_cast<const char*>(data), size));
  if (all.size() > max) all.resize(max);
  return all;
}

}  // namespace vx::fuzz
