#pragma once
// The central pool on the site's PostgreSQL server: the connection opened
// from the settings row, the permission check against `Users`, the
// allocation of an address from `TMAC`, the check of a device's address
// and the marking of a written one. User and computer names are always
// bound as values, never written into the SQL.
//
// Allocation is one statement, prepared once per session: it takes over the lowest reservation that
// was stamped more than 60 whole seconds ago by the server's clock and never
// written, or inserts a new row, so that no two workstations ever hold the
// same identifier; identifiers stay within 1..16777215 (the suffixes of the
// address).
//
// A connection the server ended (restarted, crashed, the session
// terminated) or the network broke is opened again by the next statement,
// with the same parameters: before it runs when the end is seen already,
// else when the statement fails on it, once, and the statement runs again.
// Each of them may run twice without harm: an allocation whose commit went
// unanswered leaves its reservation to be reused after 60 seconds, and the
// address used is the one of the run that was answered; a marking whose
// commit went unanswered is looked up by its transaction on the server
// (committed: it is marked; aborted: it runs again), and it takes only a
// reservation still open, so no address is marked twice.
#include <cstdint>
#include <optional>
#include <string>

struct pg_conn;

namespace vx::macwriter {

struct Allocation {
  std::int64_t id = 0;  // 1..16777215 when ok
  bool ok = false;
  bool poolExhausted = false;  // no identifier is left
  bool lost = false;           // the server could not be reached
  std::string error;           // the server's text when it failed
};

class CentralConnection {
 public:
  CentralConnection() = default;
  ~CentralConnection();
  CentralConnection(const CentralConnection&) = delete;
  CentralConnection& operator=(const CentralConnection&) = delete;

  // Opens the connection. `connect` is a PostgreSQL connection string
  // (key=value pairs or a postgresql:// URI); a non-empty `login` and
  // `password` go in as the user and password. Without a connect_timeout of
  // its own the connection gives up after 15 seconds. False, with the
  // server's text in `error`, when it does not open.
  bool Open(const std::string& connect, const std::string& login, const std::string& password,
            std::string* error = nullptr);
  bool IsOpen() const;
  void Close();
  // Opens a lost connection again with the parameters of Open; true when it
  // is open (also when it never was lost).
  bool Reconnect(std::string* error = nullptr);

  // The rows of `Users` for this user and computer (both compared as
  // given: the caller passes them in lower case); nullopt when the query
  // fails.
  std::optional<std::int64_t> CountUsers(const std::string& login, const std::string& workstation);

  // Reserves an address for a device of `typeDevice` (1..3).
  Allocation Allocate(int typeDevice, const std::string& user, const std::string& workstation);

  // Whether identifier `id` is marked as written; nullopt when the query
  // fails.
  std::optional<bool> IsWritten(std::int64_t id);

  // Marks the reservation `id` of this user and computer as written. False
  // when the statement fails or the reservation is no longer theirs (it was
  // taken over after 60 seconds, or is written already).
  bool MarkWritten(std::int64_t id, const std::string& user, const std::string& workstation,
                   std::string* error = nullptr);

  pg_conn* Handle() const { return conn_; }

 private:
  // Runs `attempt` (false when it failed); a connection known to be lost is
  // opened again first (false, without running it, when it does not open),
  // and one lost while it ran is opened again and `attempt` runs once more.
  // Sets lost_.
  template <class Attempt>
  bool RetriedIfLost(Attempt attempt);
  // Whether the connection has ended, read from what waits on its socket.
  bool Broken();
  // Prepares the allocation on this session unless it is prepared already.
  bool PrepareAllocation(std::string* error);

  pg_conn* conn_ = nullptr;
  // The allocation is prepared on the current session: planned once there,
  // not at every call. A session opened again holds nothing prepared.
  bool allocatePrepared_ = false;
  // The last statement failed for the connection: it could not be opened
  // again, or broke again while the statement ran once more.
  bool lost_ = false;
};

}  // namespace vx::macwriter
