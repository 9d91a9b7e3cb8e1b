#pragma once
// The PostgreSQL server of the tests: the one the test run started (CTest
// fixture, tests/support/pg_test_server), or one this process starts and
// stops itself when it runs on its own. Each PoolDatabase is a fresh
// database on it with the central schema of data/torvel/central.sql, so
// tests running side by side never share rows.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace vx::test {

// The shortest server time-out a test gives the program in place of its own
// 8 s. A test waits out every silence it makes, so it scales the program's
// time-outs down; but a server that does answer (a new session, a
// statement's answer, a statement ended by the server's own time-out) must
// still be heard within them while the machine runs other tests beside: on
// two cores running four test processes, such an answer has taken more than
// the 750 ms a time-out of 600 ms waits.
inline constexpr std::chrono::milliseconds kLeastServerTimeOut{2000};

// The connection string of the server's administrator; nullopt when the
// server programs are not installed (then `why` says so).
std::optional<std::string> TestServer(std::string* why = nullptr);

// A server of one test's own, which it may crash and start again (the
// shared server serves tests that run side by side).
class CrashableServer {
 public:
  // Raises std::runtime_error when it does not start.
  CrashableServer();
  ~CrashableServer();
  CrashableServer(const CrashableServer&) = delete;
  CrashableServer& operator=(const CrashableServer&) = delete;

  // The connection string of its administrator.
  const std::string& Admin() const { return admin_; }
  // Stops it at once, as a crash does: every session is cut.
  void Crash() const;
  // Starts it again on its folder and socket, after a crash.
  void Recover() const;

 private:
  std::string state_, admin_;
};

class PoolDatabase {
 public:
  // On the server of the test run, or on the server `admin` names.
  PoolDatabase();
  explicit PoolDatabase(std::string admin);
  ~PoolDatabase();
  PoolDatabase(const PoolDatabase&) = delete;
  PoolDatabase& operator=(const PoolDatabase&) = delete;

  // A connection string of this database for the program.
  const std::string& ConnectString() const { return connect_; }
  // Runs SQL (one or more statements); throws std::runtime_error on failure.
  void Exec(const std::string& sql) const;
  // The first field of the first row as text ("" for Null or no row).
  std::string Text(const std::string& sql) const;
  std::int64_t Number(const std::string& sql) const { return std::stoll("0" + Text(sql)); }

  // Ends every session on this database (the program's connection among
  // them) and waits until they are gone; the server itself stays.
  void EndSessions() const;
  // While refused, no session on this database can be opened: to the
  // program the server is gone. Exec and Text fail meanwhile.
  void RefuseConnections(bool refuse) const;

 private:
  std::string admin_, name_, connect_;
};

}  // namespace vx::test

// Skips a test that needs the server when its programs are not installed.
#define VX_REQUIRE_TEST_SERVER()                              \
  do {                                                        \
    std::string why_;                                         \
    if (!::vx::test::TestServer(&why_)) GTEST_SKIP() << why_; \
  } while (0)
