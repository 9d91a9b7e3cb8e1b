#pragma once
// The central pool on the site's PostgreSQL server: the connection opened
// from the settings row, the permission check against `Users`, the
// allocation of an address from `TMAC`, the look-up of a device's address,
// and the two marks of an address written: taken out of the pool before it
// is sent to a device (Status 1), and written once the device has been read
// back holding it (Status 2). User and computer names are always bound as
// values, never written into the SQL.
//
// Allocation is one statement, prepared once per session: it takes over the
// lowest reservation (Status 0) that was stamped more than 60 whole seconds
// ago by the server's clock, or inserts a new row, so that no two
// workstations ever hold the same identifier; identifiers stay within
// 1..16777215 (the suffixes of the address). Rows of Status 1 and 2 are
// never handed out again.
//
// A silent server cannot hold the program: every statement waits at most
// the answer time-out for its answer (the server ends a statement that runs
// longer itself, and the link is cut when the answer does not come), and a
// connection is opened within the same time or not at all; TCP keepalives
// find a peer gone while nothing is asked. A deadline, while one is set (a
// press's budget), cuts every wait short and stops every statement past it.
// A session the program left inside a transaction (its COMMIT lost on the
// way, the client gone) is ended by the server once it has been idle for the
// statement time-out, so that no row stays locked behind it.
//
// A connection the server ended (restarted, crashed, the session
// terminated), the network broke or the time-out cut is opened again by the
// next statement, with the same parameters: before it runs when the end is
// seen already, else when the statement fails on it, once, and the
// statement runs again. Each of them may run twice without harm: an
// allocation whose commit went unanswered leaves its reservation to be
// reused after 60 seconds, and the address used is the one of the run that
// was answered; taking a reservation out of the pool is the same whether it
// ran once or twice; a marking whose commit went unanswered is looked up by
// its transaction on the server (committed: it is marked; aborted: it runs
// again; a session still open waits for the server to end it), and it
// takes only an address taken out of the pool and not yet marked, so no
// address is marked twice. A marking whose outcome stays unknown (the
// server unreachable once the commit was sent) says so, with the
// transaction to ask about later (Committed).
//
// Failures are told in Russian; the server's own text, when there is one,
// follows on a line of its own.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "macwriter/wait_clock.h"

struct pg_conn;
struct pg_result;

namespace vx::macwriter {

// The states of a `TMAC` row.
inline constexpr int kReserved = 0;  // handed out, not sent to a device; reused 60 s after its stamp
inline constexpr int kSent = 1;      // sent to a device, not confirmed: never handed out again
inline constexpr int kWritten = 2;   // read back from the device that holds it

struct Allocation {
  std::int64_t id = 0;  // 1..16777215 when ok
  bool ok = false;
  bool poolExhausted = false;  // no identifier is left
  bool lost = false;           // the server could not be reached
  std::string error;           // why it failed
};

// A row of `TMAC` as the check of a device reads it.
struct PoolRow {
  int status = kReserved;
  int typeDevice = 0;  // 0 when the row gives none
  std::string user, workstation;
};

struct Lookup {
  bool ok = false;             // the query ran
  bool lost = false;           // the server could not be reached
  std::optional<PoolRow> row;  // nullopt: no row of that identifier
  std::string error;
};

// Who may hold the address a marking takes: the workstation itself, or
// anyone (an address a device was read back holding, whoever sent it).
enum class Holder { Own, Any };

// What became of a marking.
struct Marking {
  bool marked = false;
  // The commit was sent and its answer never came: whether it committed is
  // known only to the server, which `txid` and `stamp` let one ask
  // (Committed).
  bool unknown = false;
  // The caller did not let the commit go (beforeCommit): rolled back.
  bool unrecorded = false;
  std::string txid;
  // The stamp the marking gives the row: its transaction's time, UTC,
  // YYYYMMDDhhmmssuuuuuu.
  std::string stamp;
  bool lost = false;  // the server could not be reached
  std::string error;  // why it is not marked
};

class CentralConnection {
 public:
  static constexpr std::chrono::milliseconds kDefaultTimeout{8000};

  CentralConnection() = default;
  ~CentralConnection();
  CentralConnection(const CentralConnection&) = delete;
  CentralConnection& operator=(const CentralConnection&) = delete;

  // Opens the connection. `connect` is a PostgreSQL connection string
  // (key=value pairs or a postgresql:// URI); a non-empty `login` and
  // `password` go in as the user and password. `timeout` bounds the
  // opening (in whole seconds, at least 2; opened anew later, the time-out
  // itself) and, on the server, each statement and each stretch a session
  // stays idle inside a transaction; the program waits a quarter more for
  // each answer, a second at most. The connection string may set its own
  // connect_timeout, keepalives and options. False, with the reason in
  // `error`, when it does not open.
  bool Open(const std::string& connect, const std::string& login, const std::string& password,
            std::string* error = nullptr, std::chrono::milliseconds timeout = kDefaultTimeout);
  bool IsOpen() const;
  void Close();
  // Opens a lost connection again with the parameters of Open, within the
  // time-out (and the deadline); true when it is open (also when it never
  // was lost).
  bool Reconnect(std::string* error = nullptr);
  // The clock the waits are counted by: the steady clock unless set.
  void SetClock(WaitClock& clock) { clock_ = &clock; }
  // While set, no wait lasts past `deadline`, and no statement is sent and
  // no link opened once it has passed: the statement fails as a server that
  // did not answer in time.
  void SetDeadline(std::optional<WaitClock::TimePoint> deadline) { deadline_ = deadline; }
  // While a wait for the server lasts, `serve` runs after every stretch of
  // at most kServeEvery that brought no answer (`waited` true), so that the
  // program serves its window meanwhile; before each statement it runs with
  // `waited` false and serves nothing. Once it returns false (the program is
  // closing) no statement is sent and no wait goes on: the statement fails
  // as stopped, its link cut (the server rolls back what it had not
  // committed), and the next statement opens the link anew.
  static constexpr std::chrono::milliseconds kServeEvery{50};
  void SetServe(std::function<bool(bool waited)> serve) { serve_ = std::move(serve); }
  // Whether the last statement failed because the server could not be
  // reached (not opened again, cut, or silent past the time-out).
  bool Lost() const { return lost_; }
  // Whether the last statement was stopped by `serve`.
  bool Stopped() const { return stopped_; }

  // The rows of `Users` for this user and computer (both compared as
  // given: the caller passes them in lower case); nullopt when the query
  // fails.
  std::optional<std::int64_t> CountUsers(const std::string& login, const std::string& workstation);

  // Reserves an address for a device of `typeDevice` (1..3).
  Allocation Allocate(int typeDevice, const std::string& user, const std::string& workstation);

  // The row of identifier `id`.
  Lookup Look(std::int64_t id);
  // Whether identifier `id` is marked as written; nullopt when the query
  // fails.
  std::optional<bool> IsWritten(std::int64_t id);

  // Takes the reservation `id` of this user and computer out of the pool
  // before its address is sent to a device: from then on no workstation is
  // handed it, whatever becomes of the write. False when the statement
  // fails or the reservation is no longer theirs (taken over after 60
  // seconds).
  bool MarkSent(std::int64_t id, const std::string& user, const std::string& workstation, std::string* error = nullptr);
  // Marks the address `id`, taken out of the pool and held by `holder`, as
  // written. Not marked when the statement fails or the address is not in
  // that state (not sent, written already, or sent by another workstation);
  // unknown when the commit went out and no answer told its outcome.
  // `beforeCommit`, when given, is told the marking's transaction and stamp
  // before its COMMIT is sent (each time one is), so that it can be asked
  // about later whatever becomes of the program meanwhile; when it answers
  // false the marking is rolled back instead (`unrecorded`).
  Marking Mark(std::int64_t id, const std::string& user, const std::string& workstation, Holder holder = Holder::Own,
               const std::function<bool(const std::string& txid, const std::string& stamp)>& beforeCommit = {});
  // Mark, as true when marked.
  bool MarkWritten(std::int64_t id, const std::string& user, const std::string& workstation,
                   std::string* error = nullptr, Holder holder = Holder::Own);
  // Whether the marking of address `id` in transaction `txid`, which
  // stamped its row `stamp`, committed: true when the row is marked written
  // with that stamp, false otherwise (it was rolled back, its session ended
  // before its commit came, or the server lost it), nullopt while that is
  // not known (the server not reached, or that transaction still under
  // way). A session still inside that transaction is waited for, within the
  // time-out, as the server ends it.
  std::optional<bool> Committed(std::int64_t id, const std::string& txid, const std::string& stamp,
                                std::string* error = nullptr);

  pg_conn* Handle() const { return conn_; }

 private:
  // Runs `attempt` (false when it failed); a connection known to be lost is
  // opened again first (false, without running it, when it does not open or
  // was never opened), and one lost while it ran is opened again and
  // `attempt` runs once more. Sets lost_.
  template <class Attempt>
  bool RetriedIfLost(Attempt attempt);
  // Whether the connection has ended, read from what waits on its socket.
  bool Broken();
  // Prepares the allocation on this session unless it is prepared already.
  bool PrepareAllocation(std::string* error);
  // Whether a statement may still be sent: false, and the last statement
  // marked as stopped by the deadline, once the deadline has passed or
  // `serve` says to stop.
  bool MayWait();
  // Runs `serve`; false, and the last statement marked as stopped, when it
  // says to stop.
  bool GoOn(bool waited);
  // The outcome of transaction `txid` on the open link: "committed",
  // "aborted", or another word (empty when the query failed, with `error`).
  // A transaction in progress is asked about again until the server ends
  // its session or the time-out runs out.
  std::string OutcomeOnLink(const std::string& txid, std::string* error);
  // Whether the marking of `id` in `txid` with `stamp` committed, asked on
  // the open link: nullopt when the query failed (`error`) or the
  // transaction is still under way (`underWay`, and `error` says so).
  std::optional<bool> MarkedOnLink(std::int64_t id, const std::string& txid, const std::string& stamp,
                                   std::string* error, bool* underWay);
  // Waits for the whole answer to the statement just sent (`sent` false: it
  // could not be sent), at most the answer time-out (and the deadline); past
  // it the link is cut. The last result of the answer; null when none came.
  struct ResultDeleter {
    void operator()(::pg_result* r) const;
  };
  using Result = std::unique_ptr<::pg_result, ResultDeleter>;
  Result Await(bool sent);
  Result Exec(const char* sql);
  Result Run(const char* sql, const std::vector<std::string>& params);
  // Why result `r` (or, without one, the connection) failed: the server's
  // text, or the time-out that cut the link.
  std::string ErrorOf(const ::pg_result* r) const;
  // Why a statement failed, for its caller: when the server could not be
  // reached (or no reason was kept), the connection's own reason, else
  // `why`.
  std::string Why(const std::string& why) const;

  pg_conn* conn_ = nullptr;
  // The server's limit of a statement; the program waits a second more for
  // an answer, so that a server merely slow ends the statement itself.
  std::chrono::milliseconds timeout_ = kDefaultTimeout;
  // The allocation is prepared on the current session: planned once there,
  // not at every call. A session opened again holds nothing prepared.
  bool allocatePrepared_ = false;
  // The last statement failed for the connection: it could not be opened
  // again, or broke again while the statement ran once more.
  bool lost_ = false;
  // The last wait for an answer ran out of time and cut the link.
  bool timedOut_ = false;
  // The last statement was stopped by the deadline: not sent, or its wait
  // cut short.
  bool outOfTime_ = false;
  // The last statement was stopped by `serve`.
  bool stopped_ = false;
  std::function<bool(bool waited)> serve_;
  WaitClock* clock_ = &SteadyClock();
  std::optional<WaitClock::TimePoint> deadline_;
};

}  // namespace vx::macwriter
