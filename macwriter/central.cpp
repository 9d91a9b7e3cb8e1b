#include "macwriter/central.h"

#include <libpq-fe.h>

#include <charconv>
#include <memory>
#include <vector>

#include "macwriter/mac_address.h"

namespace vx::macwriter {

namespace {

struct ResultDeleter {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

Result Run(PGconn* conn, const char* sql, const std::vector<std::string>& params) {
  std::vector<const char*> values;
  for (const auto& p : params) values.push_back(p.c_str());
  return Result(PQexecParams(conn, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
}

bool Ok(const Result& r) {
  if (!r) return false;
  const auto s = PQresultStatus(r.get());
  return s == PGRES_TUPLES_OK || s == PGRES_COMMAND_OK;
}

std::optional<std::int64_t> Int64(const char* text) {
  std::int64_t v = 0;
  const char* end = text + std::char_traits<char>::length(text);
  auto [p, ec] = std::from_chars(text, end, v);
  if (ec != std::errc{} || p != end) return std::nullopt;
  return v;
}

std::string ErrorOf(PGconn* conn, const Result& r) {
  const char* text = r ? PQresultErrorMessage(r.get()) : nullptr;
  if (!text || !*text) text = PQerrorMessage(conn);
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

// The server's code of an error: "26000" a prepared statement that the
// session does not hold.
std::string StateOf(const Result& r) {
  const char* state = r ? PQresultErrorField(r.get(), PG_DIAG_SQLSTATE) : nullptr;
  return state ? state : "";
}

}  // namespace

CentralConnection::~CentralConnection() { Close(); }

bool CentralConnection::Open(const std::string& connect, const std::string& login, const std::string& password,
                             std::string* error) {
  Close();
  // Earlier keywords give way to the connection string, later ones win.
  std::vector<const char*> keys = {"connect_timeout", "application_name", "dbname"};
  std::vector<const char*> values = {"15", "torvel", connect.c_str()};
  if (!login.empty()) keys.push_back("user"), values.push_back(login.c_str());
  if (!password.empty()) keys.push_back("password"), values.push_back(password.c_str());
  keys.push_back(nullptr);
  values.push_back(nullptr);
  conn_ = PQconnectdbParams(keys.data(), values.data(), 1);
  if (conn_ && PQstatus(conn_) == CONNECTION_OK) return true;
  if (error) *error = conn_ ? PQerrorMessage(conn_) : "out of memory";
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
    if (error) *error = "no connection";
    return false;
  }
  if (!Broken()) return true;
  allocatePrepared_ = false;  // a new session holds no prepared statement
  PQreset(conn_);
  if (PQstatus(conn_) == CONNECTION_OK) return true;
  if (error) *error = ErrorOf(conn_, nullptr);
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

bool CentralConnection::PrepareAllocation(std::string* error) {
  if (allocatePrepared_) return true;
  Result r(PQprepare(conn_, kAllocateName, kAllocate, 3, nullptr));
  if (!Ok(r)) {
    *error = ErrorOf(conn_, r);
    return false;
  }
  allocatePrepared_ = true;
  return true;
}

std::optional<std::int64_t> CentralConnection::CountUsers(const std::string& login, const std::string& workstation) {
  if (!conn_) return std::nullopt;
  Result r = Run(conn_, "SELECT Count(*) FROM Users WHERE Login=$1 and WorkStation=$2", {login, workstation});
  if (!Ok(r) || PQntuples(r.get()) < 1) return std::nullopt;
  return Int64(PQgetvalue(r.get(), 0, 0));
}

Allocation CentralConnection::Allocate(int typeDevice, const std::string& user, const std::string& workstation) {
  Allocation a;
  if (!conn_) {
    a.error = "no connection";
    a.lost = true;
    return a;
  }
  const std::string kind = std::to_string(typeDevice);
  const char* const values[] = {kind.c_str(), user.c_str(), workstation.c_str()};
  RetriedIfLost([&] {
    a = {};
    if (!PrepareAllocation(&a.error)) return false;
    // One transaction, so that an identifier past the pool is given back.
    Result begin(PQexec(conn_, "BEGIN"));
    if (!Ok(begin)) {
      a.error = ErrorOf(conn_, begin);
      return false;
    }
    Result r(PQexecPrepared(conn_, kAllocateName, 3, values, nullptr, nullptr, 0));
    if (StateOf(r) == "26000") {
      // The session lost the statement without being opened again (its
      // prepared statements discarded): prepared anew, once.
      Result rollback(PQexec(conn_, "ROLLBACK"));
      allocatePrepared_ = false;
      if (!PrepareAllocation(&a.error)) return false;
      Result again(PQexec(conn_, "BEGIN"));
      if (!Ok(again)) {
        a.error = ErrorOf(conn_, again);
        return false;
      }
      r = Result(PQexecPrepared(conn_, kAllocateName, 3, values, nullptr, nullptr, 0));
    }
    std::optional<std::int64_t> id;
    if (Ok(r) && PQntuples(r.get()) == 1) id = Int64(PQgetvalue(r.get(), 0, 0));
    if (!id || *id < 1 || *id > kPoolSize) {
      if (Ok(r)) {
        a.poolExhausted = id && *id > kPoolSize;
        a.error = a.poolExhausted ? "pool exhausted" : "no identifier returned";
      } else {
        a.error = ErrorOf(conn_, r);
        // The server refuses identities past the pool (check constraint).
        a.poolExhausted = StateOf(r) == "23514";
      }
      Result rollback(PQexec(conn_, "ROLLBACK"));
      return false;
    }
    Result commit(PQexec(conn_, "COMMIT"));
    if (!Ok(commit)) {
      a.error = ErrorOf(conn_, commit);
      return false;
    }
    a.id = *id;
    a.ok = true;
    return true;
  });
  if (!a.ok) {
    // Lost: why it could not be opened again, or why the statement run
    // again failed.
    a.lost = lost_;
    if (a.lost || a.error.empty()) a.error = ErrorOf(conn_, nullptr);
  }
  return a;
}

std::optional<bool> CentralConnection::IsWritten(std::int64_t id) {
  if (!conn_) return std::nullopt;
  std::optional<bool> written;
  RetriedIfLost([&] {
    Result r = Run(conn_, "SELECT * FROM TMAC WHERE Status=2 and ID=$1::bigint", {std::to_string(id)});
    if (Ok(r)) written = PQntuples(r.get()) > 0;
    return written.has_value();
  });
  return written;
}

bool CentralConnection::MarkWritten(std::int64_t id, const std::string& user, const std::string& workstation,
                                    std::string* error) {
  if (!conn_) {
    if (error) *error = "no connection";
    return false;
  }
  std::string why;
  // The transaction of a marking whose commit went unanswered: the server
  // alone knows whether it committed. A marking made is not run again: it
  // would find its reservation closed and read as not marked.
  std::string unanswered;
  const bool marked = RetriedIfLost([&] {
    if (!unanswered.empty()) {
      Result r = Run(conn_, "SELECT txid_status($1::bigint)", {unanswered});
      if (!Ok(r) || PQntuples(r.get()) != 1) {
        why = ErrorOf(conn_, r);
        return false;
      }
      const std::string outcome = PQgetisnull(r.get(), 0, 0) ? "unknown" : PQgetvalue(r.get(), 0, 0);
      if (outcome == "committed") return true;
      if (outcome != "aborted") {
        // Still running in the session that was cut off: not known to be
        // marked, and not to be marked twice.
        why = "the marking's outcome is " + outcome;
        return false;
      }
      unanswered.clear();
    }
    Result begin(PQexec(conn_, "BEGIN"));
    if (!Ok(begin)) {
      why = ErrorOf(conn_, begin);
      return false;
    }
    Result r = Run(conn_,
                   "UPDATE TMAC SET DateTime=now(), Status=2 "
                   "WHERE ID=$1::bigint and Status=0 and UserID=$2 and WorkStation=$3 RETURNING txid_current()",
                   {std::to_string(id), user, workstation});
    if (!Ok(r) || PQntuples(r.get()) != 1) {
      why = Ok(r) ? "the reservation is no longer held" : ErrorOf(conn_, r);
      Result rollback(PQexec(conn_, "ROLLBACK"));
      return false;
    }
    unanswered = PQgetvalue(r.get(), 0, 0);
    Result commit(PQexec(conn_, "COMMIT"));
    if (!Ok(commit)) {
      why = ErrorOf(conn_, commit);
      return false;
    }
    return true;
  });
  if (!marked && error) *error = why.empty() || lost_ ? ErrorOf(conn_, nullptr) : why;
  return marked;
}

}  // namespace vx::macwriter
