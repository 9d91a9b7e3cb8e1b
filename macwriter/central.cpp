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
// marked written. The transaction's number and the stamp the marking gives
// the row (its transaction's time, in UTC to the microsecond) tell a commit
// that went unanswered: the number says while it is under way, the row
// alone whether it committed (after a crash the server may give a lost
// transaction's number to another one).
#define VX_TMAC_STAMP "to_char(DateTime AT TIME ZONE 'UTC', 'YYYYMMDDHH24MISSUS')"
constexpr char kMarkOwn[] =
    "UPDATE TMAC SET DateTime=now(), Status=2 "
    "WHERE ID=$1::bigint and Status=1 and UserID=$2 and WorkStation=$3 RETURNING txid_current(), " VX_TMAC_STAMP;
constexpr char kMarkAny[] =
    "UPDATE TMAC SET DateTime=now(), Status=2 WHERE ID=$1::bigint and Status=1 RETURNING "
    "txid_current(), " VX_TMAC_STAMP;
constexpr char kMarkedRow[] = "SELECT Status, " VX_TMAC_STAMP " FROM TMAC WHERE ID=$1::bigint";
#undef VX_TMAC_STAMP

// The server's code of an error: "26000" a prepared statement that the
// session does not hold.
std::string StateOf(const PGresult* r) {
  const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
  return state ? state : "";
}

// How much longer than the server's own limit the program waits for an
// answer, so that a server merely slow ends the statement itself: a
// quarter of the limit, a second at most.
std::chrono::milliseconds Grace(std::chrono::milliseconds timeout) {
  return std::min<std::chrono::milliseconds>(std::chrono::seconds(1), timeout / 4);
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
  // The server ends a statement that runs past the time-out itself, and a
  // session left idle inside a transaction as long (a client whose COMMIT
  // was lost on the way, or gone): its locks do not outlive it by hours.
  const std::string options = "-c statement_timeout=" + millis + " -c idle_in_transaction_session_timeout=" + millis;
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

bool CentralConnection::GoOn(bool waited) {
  if (!serve_ || serve_(waited)) return true;
  stopped_ = true;
  outOfTime_ = true;
  return false;
}

bool CentralConnection::MayWait() {
  if (GoOn(false) && (!deadline_ || clock_->Now() < *deadline_)) return true;
  outOfTime_ = true;
  // A transaction left open on the link would be committed by the next
  // statement's COMMIT: the link is cut instead, and the server rolls it
  // back; the next statement opens the link anew.
  const auto state = conn_ ? PQtransactionStatus(conn_) : PQTRANS_UNKNOWN;
  if (state == PQTRANS_INTRANS || state == PQTRANS_INERROR) ::shutdown(PQsocket(conn_), SHUT_RDWR);
  return false;
}

bool CentralConnection::Reconnect(std::string* error) {
  if (!conn_) {
    if (error) *error = kNoConnection;
    return false;
  }
  if (!Broken()) return true;
  allocatePrepared_ = false;  // a new session holds no prepared statement
  timedOut_ = false;
  if (!MayWait()) {
    if (error) *error = ErrorOf(nullptr);
    return false;
  }
  // Opened without blocking, so that the time-out and the deadline bound
  // it (connect_timeout counts whole seconds, and only in a blocking open).
  const auto allowed = Allowed(*clock_, deadline_ ? &*deadline_ : nullptr, timeout_);
  const auto end = Clock::now() + allowed;
  PostgresPollingStatusType state = PQresetStart(conn_) ? PGRES_POLLING_WRITING : PGRES_POLLING_FAILED;
  while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) {
      // Left half open: the next statement starts it again.
      clock_->RanOut(allowed);
      timedOut_ = true;
      outOfTime_ = allowed < timeout_;
      if (error) *error = ErrorOf(nullptr);
      return false;
    }
    pollfd p{PQsocket(conn_), static_cast<short>(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, kServeEvery.count())));
    if (ready < 0 && errno != EINTR) break;
    if (ready == 0) {
      // Left half open, as at the time-out.
      if (!GoOn(true)) {
        if (error) *error = ErrorOf(nullptr);
        return false;
      }
      continue;
    }
    state = PQresetPoll(conn_);
  }
  if (PQstatus(conn_) == CONNECTION_OK) return true;
  if (error) *error = Trimmed(PQerrorMessage(conn_));
  return false;
}

template <class Attempt>
bool CentralConnection::RetriedIfLost(Attempt attempt) {
  lost_ = false;
  outOfTime_ = false;
  stopped_ = false;
  for (int run = 0; run < 2; ++run) {
    if (!Reconnect()) {
      lost_ = true;
      return false;
    }
    if (attempt()) return true;
    // No answer before the deadline: no time is left to run it again.
    if (outOfTime_) {
      lost_ = true;
      return false;
    }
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
  const auto wanted = timeout_ + Grace(timeout_);
  const auto allowed = Allowed(*clock_, deadline_ ? &*deadline_ : nullptr, wanted);
  const auto end = Clock::now() + allowed;
  for (;;) {
    while (PQisBusy(conn_)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0 && !timedOut_) {
        // The server is silent: the link is cut, so that libpq sees it
        // ended and the next statement opens it again.
        clock_->RanOut(allowed);
        timedOut_ = true;
        outOfTime_ = allowed < wanted;
        ::shutdown(PQsocket(conn_), SHUT_RDWR);
      }
      if (!timedOut_) {
        pollfd p{PQsocket(conn_), POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::clamp<long long>(left, 0, kServeEvery.count())));
        if (ready < 0 && errno != EINTR) {
          timedOut_ = true;
        } else if (ready == 0 && !GoOn(true)) {
          // The program is closing: the link is cut as at the time-out.
          timedOut_ = true;
          ::shutdown(PQsocket(conn_), SHUT_RDWR);
        }
      }
      if (!PQconsumeInput(conn_)) break;  // the link ended: the result says so
    }
    PGresult* r = PQgetResult(conn_);
    if (!r) break;
    last.reset(r);
  }
  return last;
}

CentralConnection::Result CentralConnection::Exec(const char* sql) {
  if (!MayWait()) return {};
  return Await(PQsendQuery(conn_, sql) == 1);
}

CentralConnection::Result CentralConnection::Run(const char* sql, const std::vector<std::string>& params) {
  if (!MayWait()) return {};
  std::vector<const char*> values;
  for (const auto& p : params) values.push_back(p.c_str());
  return Await(
      PQsendQueryParams(conn_, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0) == 1);
}

std::string CentralConnection::Why(const std::string& why) const {
  return lost_ || why.empty() ? ErrorOf(nullptr) : why;
}

std::string CentralConnection::ErrorOf(const pg_result* r) const {
  if (stopped_) return "ожидание ответа сервера адресов прервано: программа закрывается";
  if (outOfTime_) return "сервер адресов не ответил за время, отведённое на запись";
  if (timedOut_)
    return "сервер адресов не ответил за " + std::to_string(((timeout_ + Grace(timeout_)).count() + 999) / 1000) + " с";
  const char* text = r ? PQresultErrorMessage(r) : nullptr;
  if (!text || !*text) text = conn_ ? PQerrorMessage(conn_) : kNoConnection;
  return Trimmed(text);
}

bool CentralConnection::PrepareAllocation(std::string* error) {
  if (allocatePrepared_) return true;
  Result r = MayWait() ? Await(PQsendPrepare(conn_, kAllocateName, kAllocate, 3, nullptr) == 1) : Result();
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
  auto execute = [&] {
    if (!MayWait()) return Result();
    return Await(PQsendQueryPrepared(conn_, kAllocateName, 3, values, nullptr, nullptr, 0) == 1);
  };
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

std::string CentralConnection::OutcomeOnLink(const std::string& txid, std::string* error) {
  // The session of a transaction in progress is ended by the server once it
  // has idled that long inside it (idle_in_transaction_session_timeout), or
  // its COMMIT comes after all.
  const auto allowed = Allowed(*clock_, deadline_ ? &*deadline_ : nullptr, timeout_ + Grace(timeout_));
  const auto step = std::max<std::chrono::milliseconds>(std::chrono::milliseconds(10), timeout_ / 8);
  std::chrono::milliseconds waited{0};
  for (;;) {
    Result r = Run("SELECT txid_status($1::bigint)", {txid});
    if (!Ok(r.get()) || PQntuples(r.get()) != 1) {
      *error = ErrorOf(r.get());
      return {};
    }
    const std::string outcome = PQgetisnull(r.get(), 0, 0) ? "unknown" : PQgetvalue(r.get(), 0, 0);
    if (outcome != "in progress" || waited + step > allowed) return outcome;
    for (auto slept = std::chrono::milliseconds(0); slept < step; slept += kServeEvery) {
      ::poll(nullptr, 0, static_cast<int>(std::min(kServeEvery, step - slept).count()));
      if (!GoOn(true)) {
        *error = ErrorOf(nullptr);
        return {};
      }
    }
    clock_->RanOut(step);
    waited += step;
  }
}

std::optional<bool> CentralConnection::MarkedOnLink(std::int64_t id, const std::string& txid, const std::string& stamp,
                                                    std::string* error, bool* underWay) {
  *underWay = false;
  const std::string outcome = OutcomeOnLink(txid, error);
  if (outcome.empty()) return std::nullopt;
  // Its session still open: it may yet commit.
  if (outcome == "in progress") {
    *underWay = true;
    *error = "исход отметки на сервере неизвестен (" + outcome + ")";
    return std::nullopt;
  }
  // Whatever the number's transaction did, the row says whether this
  // marking committed: its Status and the stamp it wrote.
  Result r = Run(kMarkedRow, {std::to_string(id)});
  if (!Ok(r.get())) {
    *error = ErrorOf(r.get());
    return std::nullopt;
  }
  return PQntuples(r.get()) == 1 && Int64(PQgetvalue(r.get(), 0, 0)) == kWritten &&
         std::string(PQgetvalue(r.get(), 0, 1)) == stamp;
}

Marking CentralConnection::Mark(std::int64_t id, const std::string& user, const std::string& workstation, Holder holder,
                                const std::function<bool(const std::string&, const std::string&)>& beforeCommit) {
  Marking m;
  std::string why;
  // The marking whose commit went out unanswered (its transaction and
  // stamp): the server alone knows whether it committed. A marking made is
  // not run again: it would find the address marked and read as not marked.
  std::string unanswered, unansweredStamp;
  m.marked = RetriedIfLost([&] {
    if (!unanswered.empty()) {
      bool underWay = false;
      const std::optional<bool> committed = MarkedOnLink(id, unanswered, unansweredStamp, &why, &underWay);
      if (committed == true) return true;
      // Its session still open, or the server cannot say: not known to be
      // marked, and not to be marked twice.
      if (!committed) return false;
      unanswered.clear();
      unansweredStamp.clear();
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
    const std::string txid = PQgetvalue(r.get(), 0, 0);
    const std::string stamp = PQgetvalue(r.get(), 0, 1);
    if (!MayWait()) {
      // No time left to commit: the link is cut, and the marking ends with
      // its session.
      why = ErrorOf(nullptr);
      return false;
    }
    // Not committed unless the caller kept what it needs to ask about it.
    if (beforeCommit && !beforeCommit(txid, stamp)) {
      m.unrecorded = true;
      why.clear();
      Result rollback = Exec("ROLLBACK");
      return false;
    }
    unanswered = txid;
    unansweredStamp = stamp;
    Result commit = Exec("COMMIT");
    if (!Ok(commit.get())) {
      why = ErrorOf(commit.get());
      // The server answered the commit with a refusal: nothing committed.
      if (!timedOut_ && !Broken()) {
        unanswered.clear();
        unansweredStamp.clear();
      }
      return false;
    }
    m.txid = txid;
    m.stamp = stamp;
    return true;
  });
  if (m.unrecorded) {
    m.marked = false;
    return m;
  }
  if (m.marked && m.txid.empty()) {
    m.txid = unanswered;
    m.stamp = unansweredStamp;
  }
  if (!m.marked) {
    m.lost = lost_;
    m.error = Why(why);
    if (!unanswered.empty()) {
      m.unknown = true;
      m.txid = unanswered;
      m.stamp = unansweredStamp;
    }
  }
  return m;
}

bool CentralConnection::MarkWritten(std::int64_t id, const std::string& user, const std::string& workstation,
                                    std::string* error, Holder holder) {
  const Marking m = Mark(id, user, workstation, holder);
  if (!m.marked && error) *error = m.error;
  return m.marked;
}

std::optional<bool> CentralConnection::Committed(std::int64_t id, const std::string& txid, const std::string& stamp,
                                                 std::string* error) {
  std::string why;
  std::optional<bool> committed;
  bool underWay = false;
  RetriedIfLost([&] {
    committed = MarkedOnLink(id, txid, stamp, &why, &underWay);
    // A marking still under way is an answer too: not known yet.
    return committed.has_value() || underWay;
  });
  if (committed) return committed;
  if (error) *error = underWay ? why : Why(why);
  return std::nullopt;
}

}  // namespace vx::macwriter
