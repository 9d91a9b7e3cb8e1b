#pragma once
// Sweeps of the program's writing operations over failing writes
// (support/failing_vfs.h): an operation runs once for every write and flush
// it makes, with that one and every later one failing (a disk that fills
// up), until a run meets no failure. After each run the files pass SQLite's
// integrity check, hold either all of the operation or none of it (as the
// operation reported), no passing file is left, and the connection the
// operation used commits the next transaction. An operation can also be run
// in a child process ended before one of its writes (a kill).
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/db/database.h"
#include "platform/db/jet_functions.h"
#include "support/child_process.h"
#include "support/failing_vfs.h"

namespace vx::core::testing {

namespace fs = std::filesystem;

// A raw connection with the layer's functions, for the checks (the file may
// be held exclusively by the operation's own connection).
class RawFile {
 public:
  explicit RawFile(const std::string& path) {
    sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr);
    vx::db::RegisterJetFunctions(db_);
  }
  ~RawFile() { sqlite3_close(db_); }
  RawFile(const RawFile&) = delete;
  RawFile& operator=(const RawFile&) = delete;

  // The column texts of every row of a query, one line per row.
  std::string Lines(const std::string& sql) const {
    std::string out;
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &q, nullptr) != SQLITE_OK) return "error: " + sql;
    while (sqlite3_step(q) == SQLITE_ROW) {
      for (int i = 0; i < sqlite3_column_count(q); ++i) {
        const unsigned char* t = sqlite3_column_text(q, i);
        out += t ? reinterpret_cast<const char*>(t) : "<null>";
        out += '|';
      }
      out += '\n';
    }
    sqlite3_finalize(q);
    return out;
  }
  // The schema and every row of every table, in rowid order; the password
  // check is left out (a compaction salts it anew).
  std::string Dump() const {
    std::string out = Lines("SELECT type, name, sql FROM sqlite_schema ORDER BY type, name");
    std::vector<std::string> tables;
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db_,
                       "SELECT name FROM sqlite_schema WHERE type = 'table' AND name <> 'vx_password' ORDER BY name",
                       -1, &q, nullptr);
    while (q && sqlite3_step(q) == SQLITE_ROW)
      tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
    sqlite3_finalize(q);
    for (const std::string& t : tables) out += t + ":\n" + Lines("SELECT * FROM \"" + t + "\"");
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
};

inline std::string Dump(const std::string& path) { return fs::exists(path) ? RawFile(path).Dump() : "<missing>"; }

// Runs SQL on a file past the layer (its functions registered), as another
// program or an older release would.
inline void RawExec(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK) << path;
  vx::db::RegisterJetFunctions(db);
  char* message = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
      << sql << ": " << (message ? message : "");
  sqlite3_free(message);
  sqlite3_close(db);
}

// Runs SQL on a file in log mode in a process that then dies without
// closing it, as a program that was killed after its commit: the committed
// changes stay in the log beside the file, with the log's index (removed
// when `index` is false, as a copy of the two files alone leaves them).
inline void LeaveInLog(const std::string& path, const std::string& sql, bool index = true) {
  const pid_t child = vx::testing::ForkAlone();
  if (child == 0) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    vx::db::RegisterJetFunctions(db);
    const bool done = sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0", nullptr, nullptr,
                                   nullptr) == SQLITE_OK &&
                      sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    _exit(done ? 0 : 1);
  }
  const int status = vx::testing::WaitForChild(child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << sql;
  ASSERT_GT(fs::file_size(path + "-wal"), 0u);
  if (!index) fs::remove(path + "-shm");
}

// Every byte of a file.
inline std::string FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// The side files that lie beside a database file: its log, the log's index,
// its journal, its lock file.
inline std::vector<std::string> SideFiles(const std::string& path) {
  std::vector<std::string> found;
  const std::string lock = path.size() >= 3 ? path.substr(0, path.size() - 3) + "ldb" : path + ".ldb";
  for (const std::string& side : {path + "-wal", path + "-shm", path + "-journal", lock})
    if (fs::exists(side)) found.push_back(side);
  return found;
}
inline std::string IntegrityCheck(const std::string& path) { return RawFile(path).Lines("PRAGMA integrity_check"); }

// One writing operation and what it touches.
struct Operation {
  std::string name;
  std::function<void()> prepare;   // fresh files, connections open
  std::function<bool()> run;       // true when it reports success; may raise
  std::vector<std::string> files;  // each all-or-nothing
  // The connection the program goes on with; nullptr when the operation
  // leaves none open.
  std::function<vx::db::Database*()> connection;
  // Files that no run may leave behind (a copy being written).
  std::vector<std::string> leftovers = {};
  // False for an operation that keeps the rows as they are (a compaction).
  bool changesRows = true;
};

// What a sweep ran.
struct Sweep {
  long points = 0;  // failure points run (each met its failure)
  long writes = 0;  // writes and flushes of the whole operation
};

// The failure points of an operation of `writes` writes and flushes: every
// one with VX_FULL_SWEEP=1 in the environment; otherwise the first and the
// last 8 (where a commit writes its log and flushes) and 8 spread evenly
// between them, so that the suite stays quick under the sanitizers.
inline std::vector<long> FailurePoints(long writes) {
  std::vector<long> points;
  const bool full = std::getenv("VX_FULL_SWEEP") && std::string(std::getenv("VX_FULL_SWEEP")) == "1";
  constexpr long kEdge = 8, kBetween = 8;
  for (long n = 1; n <= writes + 1; ++n) {
    const bool edge = n <= kEdge || n > writes - kEdge;
    const long stride = std::max<long>(1, (writes - 2 * kEdge) / kBetween);
    if (full || edge || (n - kEdge) % stride == 0) points.push_back(n);
  }
  return points;
}

// Runs `op` failing from each failure point in turn, until a run meets no
// failure; checks every run.
inline Sweep RunSweep(const Operation& op) {
  // The whole operation, once, for what "all" is.
  op.prepare();
  std::vector<std::string> before, whole;
  for (const auto& f : op.files) before.push_back(Dump(f));
  vx::testing::StopFailingWrites();
  EXPECT_TRUE(op.run()) << op.name;
  Sweep sweep;
  sweep.writes = vx::testing::WritesCounted();
  for (const auto& f : op.files) whole.push_back(Dump(f));
  if (op.changesRows) {
    EXPECT_NE(before, whole) << op.name << " writes nothing";
  }

  for (long n : FailurePoints(sweep.writes)) {
    op.prepare();
    bool reported = false;
    std::string raised;
    bool failed = false;
    {
      vx::testing::FailingWrites full(n);
      try {
        reported = op.run();
      } catch (const std::exception& e) {
        raised = e.what();
      }
      failed = vx::testing::WriteFailed();
    }
    if (!failed) {
      EXPECT_TRUE(reported) << op.name << ": a run without a failure failed: " << raised;
      break;
    }
    ++sweep.points;
    const std::string at = op.name + ", failing from write " + std::to_string(n);
    for (size_t i = 0; i < op.files.size(); ++i) {
      const std::string& f = op.files[i];
      if (fs::exists(f)) {
        EXPECT_EQ(IntegrityCheck(f), "ok|\n") << at << ": " << f;
      }
      const std::string now = Dump(f);
      if (reported)
        EXPECT_TRUE(now == whole[i]) << at << ": reported done, " << f << " is not whole";
      else
        EXPECT_TRUE(now == before[i]) << at << ": reported failed (" << raised << "), " << f << " changed";
    }
    for (const auto& f : op.leftovers) EXPECT_FALSE(fs::exists(f)) << at << ": " << f << " left behind";
    if (!reported && !raised.empty()) {
      EXPECT_EQ(raised.find("BeginTrans"), std::string::npos) << at << ": " << raised;
    }
    // The next transaction on the same connection commits.
    if (vx::db::Database* db = op.connection(); db && db->IsOpen()) {
      try {
        EXPECT_FALSE(db->InTransaction()) << at;
        db->BeginTrans();
        db->Execute("CREATE TABLE vx_probe (N Long)");
        db->Execute("INSERT INTO vx_probe (N) VALUES (7)");
        db->CommitTrans();
      } catch (const std::exception& e) {
        ADD_FAILURE() << at << ": the next transaction fails: " << e.what();
      }
      EXPECT_EQ(RawFile(db->Name()).Lines("SELECT N FROM vx_probe"), "7|\n") << at;
    }
    if (::testing::Test::HasFailure()) break;  // one run's failures tell enough
  }
  return sweep;
}

// Runs `run` in a child process in which `arm` has first readied its end
// at a write, with status kKilledAtWrite; true when the child was ended
// so, false when it finished first. A child that raises, or ends any other
// way, fails the test; `point` names the point in the failure.
inline bool KilledInChild(const std::string& point, const std::function<void()>& arm,
                          const std::function<void()>& run) {
  const pid_t child = vx::testing::ForkAlone();
  if (child == 0) {
    arm();
    try {
      run();
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  const int status = vx::testing::WaitForChild(child);
  EXPECT_TRUE(WIFEXITED(status)) << point;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  EXPECT_TRUE(code == 0 || code == vx::testing::kKilledAtWrite) << point << ": exit " << code;
  return code == vx::testing::kKilledAtWrite;
}

// Runs `run` in a child process that is ended before its write number `at`
// (support/failing_vfs.h); true when the child was ended there, false when
// it finished first. A child that raises fails the test.
inline bool KilledAtWrite(long at, const std::function<void()>& run) {
  return KilledInChild(
      "write " + std::to_string(at), [at] { vx::testing::EndProcessAtWrite(at); }, run);
}

// Prints what a sweep ran and checks it met a failure at all.
inline void Report(const Operation& op, const Sweep& s) {
  std::printf("[ sweep    ] %s: %ld failure points of %ld writes and flushes\n", op.name.c_str(), s.points, s.writes);
  EXPECT_GT(s.points, 0) << op.name;
}

}  // namespace vx::core::testing
