#include "macwriter/central.h"

#include <libpq-fe.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "macwriter/mac_address.h"

namespace vx::macwriter {

namespace {

using Clock = std::chrono::steady_clock;

bool Ok(const PGresult* r) {
  if (!r) return false;
  const auto s = PQresultStatus(r);
  return s == PGRES_TUPLES_OK || s == PGRES_COMMAND_OK;
}

std::optional<std::int64_t> Int64(const char* text) {
  std::int64_t v = 0;
  const char* end = text + std::char_traits<char>::length(text);
  auto [p, ec] = std::from_chars(text, end, v);
  if (ec != std::errc{} || p != end) return std::nullopt;
  return v;
}

std::string Trimmed(const char* text) {
  std::string s = text ? text : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// The reuse of the lowest stale reservation, or a new row, in one
// statement. A stale reservation is locked before it is taken (rows another
// allocation holds are skipped), so two allocations never take one row; a
// new row takes the next identity. The 60 seconds count whole seconds of
// the server's clock, as the reservations were stamped: the whole seconds
// between the stamp and now exceed 60 exactly when the stamp lies before
// now's whole second less 60 s, a range the index tmac_stale reads
// directly. The stale rows are sorted by identifier after they are read
// ("ID + 0"): walking the identifiers in order instead would pass every
// fresh reservation on the way. The pool's range is tested as "ID + 0" for
// the same reason: written plainly it lets the planner read the stale rows
// through the primary key instead, which passes every row of the table
// (a choice it makes whenever its statistics see only fresh reservations).
constexpr char kAllocate[] = R"sql(
WITH reuse AS (
  SELECT ID FROM TMAC
   WHERE Status = 0 AND ID + 0 BETWEEN 1 AND 16777215
     AND DateTime < date_trunc('second', now()) - interval '60 seconds'
   ORDER BY ID + 0
   LIMIT 1
   FOR UPDATE SKIP LOCKED),
taken AS (
  UPDATE TMAC SET DateTime = now(), TypeDevice = $1::integer, UserID = $2, WorkStation = $3
    FROM reuse WHERE TMAC.ID = reuse.ID
  RETURNING TMAC.ID),
added AS (
  INSERT INTO TMAC (TypeDevice, UserID, DateTime, WorkStation)
  SELECT $1::integer, $2, now(), $3 WHERE NOT EXISTS (SELECT 1 FROM taken)
  RETURNING ID)
SELECT ID FROM taken UNION ALL SELECT ID FROM added)sql";

// The name the allocation is prepared under on a session.
constexpr char kAllocateName[] = "torvel_allocate";

// The reservation of this workstation, or an address it took out of the
// pool already (a run again), is taken out of the pool.
constexpr char kMarkSent[] =
    "UPDATE TMAC SET DateTime=now(), Status=1 "
    "WHERE ID=$1::bigint and Status IN (0, 1) and UserID=$2 and WorkStation=$3";
// An address taken out of the pool, by this workstation or by any, is
// marked written; the transaction's number tells a commit that went
// unanswered.
constexpr char kMarkOwn[] =
    "UPDATE TMAC SET DateTime=now(), Status=2 "
    "WHERE ID=$1::bigint and Status=1 and UserID=$2 and WorkStation=$3 RETURNING txid_current()";
constexpr char kMarkAny[] =
    "UPDATE TMAC SET DateTime=now(), Status=2 WHERE ID=$1::bigint and Status=1 RETURNING txid_current()";

// The server's code of an error: "26000" a prepared statement that the
// session does not hold.
std::string StateOf(const PGresult* r) {
  const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
  return state ? state : "";
}

const char kNotHeld[] = "адрес больше не зарезервирован за этой рабочей станцией (его взяла другая)";
const char kNotSent[] = "адрес не ожидает отметки: он не был отправлен в устройство или уже отмечен";
const char kNoConnection[] = "соединение с сервером адресов не открыто";

}  // namespace

void CentralConnection::ResultDeleter::operator()(pg_result* r) const { PQclear(r); }

CentralConnection::~CentralConnection() { Close(); }

bool CentralConnection::Open(const std::string& connect, const std::string& login, const std::string& password,
                             std::string* error, std::chrono::milliseconds timeout) {
  Close();
  timeout_ = timeout;
  const long ms = static_cast<long>(timeout.count());
  const std::string seconds = std::to_string(std::max(2L, (ms + 999) / 1000));
  const std::string millis = std::to_string(ms);
  // The server ends a statement that runs past the time-out itself.
  const std::string options = "-c statement_timeout=" + millis;
  // Earlier keywords give way to the connection string, later ones win.
  // Keepalives: a peer gone while nothing is asked is found within about
  // 11 s; data left unacknowledged ends the link after the time-out.
  std::vector<const char*> keys = {
      "connect_timeout",  "application_name", "keepalives", "keepalives_idle", "keepalives_interval",
      "keepalives_count", "tcp_user_timeout", "options",    "dbname"};
  std::vector<const char*> values = {seconds.c_str(), "torvel",       "1", "5", "2", "3", millis.c_str(),
                                     options.c_str(), connect.c_str()};
  if (!login.empty()) keys.push_back("user"), values.push_back(login.c_str());
  if (!password.empty()) keys.push_back("password"), values.push_back(password.c_str());
  keys.push_back(nullptr);
  values.push_back(nullptr);
  conn_ = PQconnectdbParams(keys.data(), values.data(), 1);
  if (conn_ && PQstatus(conn_) == CONNECTION_OK) return true;
  if (error) *error = conn_ ? Trimmed(PQerrorMessage(conn_)) : "недостаточно памяти";
  Close();
  return false;
}

bool CentralConnection::IsOpen() const { return conn_ && PQstatus(conn_) == CONNECTION_OK; }

bool CentralConnection::Broken() {
  if (!conn_) return true;
  // A server that went away (a restart, a crash, the session ended) leaves
  // the status good until libpq reads the socket again, also after the
  // statement that met it failed: reading what waits, without blocking,
  // finds the end of the connection.
  if (PQstatus(conn_) == CONNECTION_OK) PQconsumeInput(conn_);
  return PQstatus(conn_) != CONNECTION_OK;
}

bool CentralConnection::Reconnect(std::string* error) {
  if (!conn_) {
    if (error) *error = kNoConnection;
    return false;
  }
  if (!Broken()) return true;
  allocatePrepared_ = false;  // a new session holds no prepared statement
  timedOut_ = false;
  // Bounded by the connection's connect_timeout.
  PQreset(conn_);
  if (PQstatus(conn_) == CONNECTION_OK) return true;
  if (error) *error = Trimmed(PQerrorMessage(conn_));
  return false;
}

template <class Attempt>
bool CentralConnection::RetriedIfLost(Attempt attempt) {
  lost_ = false;
  for (int run = 0; run < 2; ++run) {
    if (!Reconnect()) {
      lost_ = true;
      return false;
    }
    if (attempt()) return true;
    if (!Broken()) return false;  // the server refused it: running it again changes nothing
  }
  lost_ = true;
  return false;
}

void CentralConnection::Close() {
  if (conn_) PQfinish(conn_);
  conn_ = nullptr;
  allocatePrepared_ = false;
}

CentralConnection::Result CentralConnection::Await(bool sent) {
  Result last;
  if (!sent) return last;
  const auto deadline = Clock::now() + timeout_ + std::chrono::seconds(1);
  for (;;) {
    while (PQisBusy(conn_)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0 && !timedOut_) {
        // The server is silent: the link is cut, so that libpq sees it
        // ended and the next statement opens it again.
        timedOut_ = true;
        ::shutdown(PQsocket(conn_), SHUT_RDWR);
      }
      if (!timedOut_) {
        pollfd p{PQsocket(conn_), POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) timedOut_ = true;
      }
      if (!PQconsumeInput(conn_)) break;  // the link ended: the result says so
    }
    PGresult* r = PQgetResult(conn_);
    if (!r) break;
    last.reset(r);
  }
  return last;
}

CentralConnection::Result CentralConnection::Exec(const char* sql) { return Await(PQsendQuery(conn_, sql) == 1); }

CentralConnection::Result CentralConnection::Run(const char* sql, const std::vector<std::string>& params) {
  std::vector<const char*> values;
  for (const auto& p : params) values.push_back(p.c_str());
  return Await(
      PQsendQueryParams(conn_, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0) == 1);
}

std::string CentralConnection::Why(const std::string& why) const {
  return lost_ || why.empty() ? ErrorOf(nullptr) : why;
}

std::string CentralConnection::ErrorOf(const pg_result* r) const {
  if (timedOut_) return "сервер адресов не ответил за " + std::to_string((timeout_.count() + 999) / 1000 + 1) + " с";
  const char* text = r ? PQresultErrorMessage(r) : nullptr;
  if (!text || !*text) text = conn_ ? PQerrorMessage(conn_) : kNoConnection;
  return Trimmed(text);
}

bool CentralConnection::PrepareAllocation(std::string* error) {
  if (allocatePrepared_) return true;
  Result r = Await(PQsendPrepare(conn_, kAllocateName, kAllocate, 3, nullptr) == 1);
  if (!Ok(r.get())) {
    *error = ErrorOf(r.get());
    return false;
  }
  allocatePrepared_ = true;
  return true;
}

std::optional<std::int64_t> CentralConnection::CountUsers(const std::string& login, const std::string& workstation) {
  if (!conn_) return std::nullopt;
  Result r = Run("SELECT Count(*) FROM Users WHERE Login=$1 and WorkStation=$2", {login, workstation});
  if (!Ok(r.get()) || PQntuples(r.get()) < 1) return std::nullopt;
  return Int64(PQgetvalue(r.get(), 0, 0));
}

Allocation CentralConnection::Allocate(int typeDevice, const std::string& user, const std::string& workstation) {
  Allocation a;
  const std::string kind = std::to_string(typeDevice);
  const char* const values[] = {kind.c_str(), user.c_str(), workstation.c_str()};
  auto execute = [&] { return Await(PQsendQueryPrepared(conn_, kAllocateName, 3, values, nullptr, nullptr, 0) == 1); };
  RetriedIfLost([&] {
    a = {};
    if (!PrepareAllocation(&a.error)) return false;
    // One transaction, so that an identifier past the pool is given back.
    Result begin = Exec("BEGIN");
    if (!Ok(begin.get())) {
      a.error = ErrorOf(begin.get());
      return false;
    }
    Result r = execute();
    if (StateOf(r.get()) == "26000") {
      // The session lost the statement without being opened again (its
      // prepared statements discarded): prepared anew, once.
      Result rollback = Exec("ROLLBACK");
      allocatePrepared_ = false;
      if (!PrepareAllocation(&a.error)) return false;
      Result again = Exec("BEGIN");
      if (!Ok(again.get())) {
        a.error = ErrorOf(again.get());
        return false;
      }
      r = execute();
    }
    std::optional<std::int64_t> id;
    if (Ok(r.get()) && PQntuples(r.get()) == 1) id = Int64(PQgetvalue(r.get(), 0, 0));
    if (!id || *id < 1 || *id > kPoolSize) {
      if (Ok(r.get())) {
        a.poolExhausted = id && *id > kPoolSize;
        a.error = a.poolExhausted ? "адреса выделенного диапазона закончились" : "сервер не выдал адрес";
      } else {
        a.error = ErrorOf(r.get());
        // The server refuses identities past the pool (check constraint).
        a.poolExhausted = StateOf(r.get()) == "23514";
      }
      Result rollback = Exec("ROLLBACK");
      return false;
    }
    Result commit = Exec("COMMIT");
    if (!Ok(commit.get())) {
      a.error = ErrorOf(commit.get());
      return false;
    }
    a.id = *id;
    a.ok = true;
    return true;
  });
  if (!a.ok) {
    a.lost = lost_;
    a.error = Why(a.error);
  }
  return a;
}

Lookup CentralConnection::Look(std::int64_t id) {
  Lookup l;
  RetriedIfLost([&] {
    Result r =
        Run("SELECT Status, TypeDevice, UserID, WorkStation FROM TMAC WHERE ID=$1::bigint", {std::to_string(id)});
    if (!Ok(r.get())) {
      l.error = ErrorOf(r.get());
      return false;
    }
    l.ok = true;
    l.row.reset();
    if (PQntuples(r.get()) < 1) return true;
    PoolRow row;
    row.status = static_cast<int>(Int64(PQgetvalue(r.get(), 0, 0)).value_or(-1));
    row.typeDevice = static_cast<int>(Int64(PQgetvalue(r.get(), 0, 1)).value_or(0));
    row.user = PQgetvalue(r.get(), 0, 2);
    row.workstation = PQgetvalue(r.get(), 0, 3);
    l.row = row;
    return true;
  });
  if (!l.ok) {
    l.lost = lost_;
    l.error = Why(l.error);
  }
  return l;
}

std::optional<bool> CentralConnection::IsWritten(std::int64_t id) {
  const Lookup l = Look(id);
  if (!l.ok) return std::nullopt;
  return l.row && l.row->status == kWritten;
}

bool CentralConnection::MarkSent(std::int64_t id, const std::string& user, const std::string& workstation,
                                 std::string* error) {
  std::string why;
  const bool taken = RetriedIfLost([&] {
    Result r = Run(kMarkSent, {std::to_string(id), user, workstation});
    if (!Ok(r.get())) {
      why = ErrorOf(r.get());
      return false;
    }
    if (std::string(PQcmdTuples(r.get())) != "1") {
      why = kNotHeld;
      return false;
    }
    return true;
  });
  if (!taken && error) *error = Why(why);
  return taken;
}

bool CentralConnection::MarkWritten(std::int64_t id, const std::string& user, const std::string& workstation,
                                    std::string* error, Holder holder) {
  std::string why;
  // The transaction of a marking whose commit went unanswered: the server
  // alone knows whether it committed. A marking made is not run again: it
  // would find the address marked and read as not marked.
  std::string unanswered;
  const bool marked = RetriedIfLost([&] {
    if (!unanswered.empty()) {
      Result r = Run("SELECT txid_status($1::bigint)", {unanswered});
      if (!Ok(r.get()) || PQntuples(r.get()) != 1) {
        why = ErrorOf(r.get());
        return false;
      }
      const std::string outcome = PQgetisnull(r.get(), 0, 0) ? "unknown" : PQgetvalue(r.get(), 0, 0);
      if (outcome == "committed") return true;
      if (outcome != "aborted") {
        // Still running in the session that was cut off: not known to be
        // marked, and not to be marked twice.
        why = "исход отметки на сервере неизвестен (" + outcome + ")";
        return false;
      }
      unanswered.clear();
    }
    Result begin = Exec("BEGIN");
    if (!Ok(begin.get())) {
      why = ErrorOf(begin.get());
      return false;
    }
    Result r = holder == Holder::Own ? Run(kMarkOwn, {std::to_string(id), user, workstation})
                                     : Run(kMarkAny, {std::to_string(id)});
    if (!Ok(r.get()) || PQntuples(r.get()) != 1) {
      why = Ok(r.get()) ? (holder == Holder::Own ? kNotHeld : kNotSent) : ErrorOf(r.get());
      if (Ok(r.get()) && holder == Holder::Own) {
        // Say which: another workstation holds it, or it is not waiting.
        Result row = Run("SELECT Status FROM TMAC WHERE ID=$1::bigint and UserID=$2 and WorkStation=$3",
                         {std::to_string(id), user, workstation});
        if (Ok(row.get()) && PQntuples(row.get()) == 1) why = kNotSent;
      }
      Result rollback = Exec("ROLLBACK");
      return false;
    }
    unanswered = PQgetvalue(r.get(), 0, 0);
    Result commit = Exec("COMMIT");
    if (!Ok(commit.get())) {
      why = ErrorOf(commit.get());
      return false;
    }
    return true;
  });
  if (!marked && error) *error = Why(why);
  return marked;
}

}  // namespace vx::macwriter
