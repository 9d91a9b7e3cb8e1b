/*
 * Finds or starts the PostgreSQL server the tests use and makes throw-away databases on it, all
 * through a bash script run with posix_spawnp. TestServer decides once per process, under a mutex:
 * it reads the state file named by VX_PG_STATE, or, when that file is empty or unreadable, starts
 * a server of its own whose state file carries the process id and which a static OwnServer stops
 * at exit. A state file holds either the administrator's connection string or "absent".
 * CrashableServer runs the same script with its own state file and the actions start, crash,
 * recover and stop. PoolDatabase connects as administrator to create a uniquely named database,
 * loads the central schema into it, and opens a fresh connection for each Exec or Text.
 */
#include "central_server.h"

#include <libpq-fe.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace vx::test {

namespace {

// A file that cannot be opened gives "", the same as an empty one. Trailing newlines and spaces
// are cut, so "host=x dbname=postgres\n" comes back without its newline.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) return {};
  std::stringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

const std::string kScript = std::string(VX_SOURCE_DIR) + "/tests/support/pg_test_server";

// Runs the script and waits for it. Plain posix_spawn, so that it also works
// from a static destructor after the application object is gone.
bool RunScript(const std::string& action, const std::string& state) {
  // posix_spawnp takes char* arguments, so each one is first copied into a mutable string. "bash"
  // is looked up on PATH, and the child gets this process's environment.
  std::string bash = "bash", script = kScript, a = action, s = state;
  char* argv[] = {bash.data(), script.data(), a.data(), s.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "bash", nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  // A wait cut short by a signal (EINTR) is retried. Any other waitpid error, a script killed by a
  // signal, or a non-zero exit status all return false.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A server of this process's own, stopped when the process ends.
struct OwnServer {
  std::string state;
  // An empty state means this process started no server, so there is nothing to stop.
  ~OwnServer() {
    if (!state.empty()) RunScript("stop", state);
  }
};

struct PgDeleter {
  void operator()(PGconn* c) const { PQfinish(c); }
};

// Throws when the connection is not OK. The unique_ptr still calls PQfinish on the failed handle
// as the exception unwinds. The notice processor drops server notices, such as those from DROP ...
// IF EXISTS.
std::unique_ptr<PGconn, PgDeleter> Connect(const std::string& connect) {
  std::unique_ptr<PGconn, PgDeleter> c(PQconnectdb(connect.c_str()));
  if (PQstatus(c.get()) != CONNECTION_OK)
    throw std::runtime_error("test server: " + std::string(PQerrorMessage(c.get())));
  PQsetNoticeProcessor(
      c.get(), [](void*, const char*) {}, nullptr);
  return c;
}

// The error text is copied before PQclear, because the message belongs to the result. Both
// "command OK" and "returned rows" count as success.
void ExecOn(PGconn* c, const std::string& sql) {
  PGresult* r = PQexec(c, sql.c_str());
  const auto status = PQresultStatus(r);
  const std::string error = PQresultErrorMessage(r);
  PQclear(r);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) throw std::runtime_error(error + "\n" + sql);
}

}  // namespace

// Every static is set up on the first call, and later calls return the same answer. `why` is
// written only when no server is found and the pointer is non-null.
std::optional<std::string> TestServer(std::string* why) {
  static std::mutex mutex;
  static std::optional<std::string> server;
  static std::string reason;
  static bool decided = false;
  static OwnServer own;
  std::lock_guard lock(mutex);
  if (!decided) {
    decided = true;
    std::string state = VX_PG_STATE;
    if (ReadFile(state).empty()) {
      // Not under the test run's fixture: a server for this process alone.
      state = "/tmp/vx-pg-state." + std::to_string(getpid());
      // own.state is set only when the start succeeds, so the destructor stops only a server that
      // really started.
      if (RunScript("start", state)) own.state = state;
    }
    const std::string text = ReadFile(state);
    // "absent" and an empty state file both give nullopt, with the reason kept for later callers.
    if (text == "absent" || text.empty())
      reason = "PostgreSQL server programs (Debian package postgresql) not installed: central pool not tested";
    else
      server = text;
  }
  if (!server && why) *why = reason;
  return server;
}

CrashableServer::CrashableServer() {
  static std::atomic<int> counter{0};
  // The process id plus a per-process counter give each instance its own state path, so two
  // crashable servers never share one.
  state_ = "/tmp/vx-pg-crashable." + std::to_string(getpid()) + "." + std::to_string(counter++);
  if (!RunScript("start", state_)) throw std::runtime_error("the crashable test server did not start");
  admin_ = ReadFile(state_);
  // rfind(..., 0) tests that the string starts with "host=". Any other content is taken as the
  // script's error text: the server is stopped and that text is thrown.
  if (admin_.rfind("host=", 0) != 0) {
    RunScript("stop", state_);
    throw std::runtime_error("no crashable test server: " + admin_);
  }
}

CrashableServer::~CrashableServer() { RunScript("stop", state_); }

void CrashableServer::Crash() const {
  if (!RunScript("crash", state_)) throw std::runtime_error("the test server did not crash");
}

void CrashableServer::Recover() const {
  if (!RunScript("recover", state_)) throw std::runtime_error("the test server did not start again");
}

PoolDatabase::PoolDatabase()
    : PoolDatabase([] {
        const auto admin = TestServer();
        if (!admin) throw std::runtime_error("no test server");
        return *admin;
      }()) {}

PoolDatabase::PoolDatabase(std::string admin) : admin_(std::move(admin)) {
  static std::atomic<int> counter{0};
  // The name is unique per process and per instance. DROP ... IF EXISTS clears a database left
  // over from an earlier process that had the same pid.
  name_ = "vx_pool_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
  auto c = Connect(admin_);
  ExecOn(c.get(), "DROP DATABASE IF EXISTS " + name_);
  ExecOn(c.get(), "CREATE DATABASE " + name_);
  connect_ = admin_;
  // Requires the administrator string to contain "dbname=postgres", which is 15 characters. For
  // example, "host=/tmp dbname=postgres" becomes "host=/tmp dbname=vx_pool_42_0".
  connect_.replace(connect_.find("dbname=postgres"), 15, "dbname=" + name_);
  Exec(ReadFile(std::string(VX_SOURCE_DIR) + "/data/torvel/central.sql"));
}

PoolDatabase::~PoolDatabase() {
  try {
    auto c = Connect(admin_);
    // WITH (FORCE) ends the sessions still open on the database before dropping it.
    ExecOn(c.get(), "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
  } catch (const std::exception&) {
    // The server is gone already; its folder goes with it.
  }
}

void PoolDatabase::EndSessions() const {
  auto c = Connect(admin_);
  // pg_terminate_backend's second argument waits up to 10000 ms for each session to end. This
  // connection's own backend is left out of the list.
  ExecOn(c.get(), "SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity WHERE datname = '" + name_ +
                      "' AND pid <> pg_backend_pid()");
}

void PoolDatabase::RefuseConnections(bool refuse) const {
  auto c = Connect(admin_);
  // refuse=true sets ALLOW_CONNECTIONS false. Sessions already open are not cut by this.
  ExecOn(c.get(), "ALTER DATABASE " + name_ + " ALLOW_CONNECTIONS " + (refuse ? "false" : "true"));
}

void PoolDatabase::Exec(const std::string& sql) const {
  auto c = Connect(connect_);
  ExecOn(c.get(), sql);
}

std::string PoolDatabase::Text(const std::string& sql) const {
  auto c = Connect(connect_);
  PGresult* r = PQexec(c.get(), sql.c_str());
  std::string out;
  const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
  const std::string error = PQresultErrorMessage(r);
  // Only row 0, column 0 is read. Null or no row leaves out as "".
  if (ok && PQntuples(r) > 0 && !PQgetisnull(r, 0, 0)) out = PQgetvalue(r, 0, 0);
  PQclear(r);
  // The result is cleared first, then a failed status is thrown together with the SQL text.
  if (!ok) throw std::runtime_error(error + "\n" + sql);
  return out;
}

}  // namespace vx::test
