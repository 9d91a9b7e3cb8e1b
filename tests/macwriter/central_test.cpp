// The central pool on a PostgreSQL server: permission check, allocation with
// reuse after 60 seconds, the pool's end, the look-up of a device's address,
// an address taken out of the pool and then marked, a server that is slow
// or silent, and allocation by many workstations at once.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "central_server.h"
#include "counted_clock.h"
#include "link_cutter.h"
#include "macwriter/central.h"
#include "support/pg_relay.h"

namespace vx::macwriter {
namespace {

class CentralPool : public ::testing::Test {
 protected:
  void SetUp() override {
    VX_REQUIRE_TEST_SERVER();
    pool = std::make_unique<test::PoolDatabase>();
    ASSERT_TRUE(conn.Open(pool->ConnectString(), "", "", &error)) << error;
  }
  std::string Row(std::int64_t id) {
    return pool->Text("SELECT TypeDevice || ';' || UserID || ';' || WorkStation || ';' || Status FROM TMAC WHERE ID=" +
                      std::to_string(id));
  }
  std::unique_ptr<test::PoolDatabase> pool;
  CentralConnection conn;
  std::string error;
};

TEST_F(CentralPool, UsersAreCountedByBoundNames) {
  pool->Exec("INSERT INTO Users VALUES ('ivanov', 'ws-07'), ('o''brien', 'ws-08')");
  EXPECT_EQ(conn.CountUsers("ivanov", "ws-07"), 1);
  EXPECT_EQ(conn.CountUsers("ivanov", "ws-08"), 0);
  EXPECT_EQ(conn.CountUsers("o'brien", "ws-08"), 1);
  // A name made to look like SQL stays a name.
  EXPECT_EQ(conn.CountUsers("x' or '1'='1", "x' or '1'='1"), 0);
  pool->Exec("DROP TABLE Users");
  EXPECT_FALSE(conn.CountUsers("ivanov", "ws-07"));  // the query failing is not a permission
}

TEST_F(CentralPool, AnEmptyPoolGivesANewRowWithStatusZero) {
  const Allocation a = conn.Allocate(2, "Ivanov", "WS-07");
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.id, 1);
  EXPECT_EQ(Row(a.id), "2;Ivanov;WS-07;0");  // names as read, not lower case
  const Allocation b = conn.Allocate(1, "Ivanov", "WS-07");
  EXPECT_EQ(b.id, 2);  // a fresh reservation is not reused
}

// Row 5 is stamped a second inside the limit: the server's clock may pass a
// whole second between the insert and the allocation.
TEST_F(CentralPool, AReservationIsReusedOnlyAfterSixtyWholeSecondsLowestFirst) {
  pool->Exec(
      "INSERT INTO TMAC (ID, TypeDevice, UserID, DateTime, WorkStation, Status) OVERRIDING SYSTEM VALUE VALUES"
      " (5, 1, 'a', now() - interval '59 seconds', 'w', 0),"
      " (7, 1, 'b', now() - interval '61 seconds', 'w', 0),"
      " (6, 1, 'c', now() - interval '10 minutes', 'w', 2),"
      " (9, 1, 'd', now() - interval '2 hours', 'w', 0);"
      "SELECT setval(pg_get_serial_sequence('tmac', 'id'), 9)");
  Allocation a = conn.Allocate(3, "Petrov", "WS-09");
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.id, 7);  // 5 is not yet 60 s old, 6 is written
  EXPECT_EQ(Row(7), "3;Petrov;WS-09;0");
  EXPECT_EQ(pool->Text("SELECT now() - DateTime < interval '5 seconds' FROM TMAC WHERE ID=7"), "t");  // re-stamped
  a = conn.Allocate(3, "Petrov", "WS-09");
  EXPECT_EQ(a.id, 9);
  a = conn.Allocate(3, "Petrov", "WS-09");
  EXPECT_EQ(a.id, 10);  // nothing stale is left: a new row
  EXPECT_EQ(Row(5), "1;a;w;0");
}

// A server made by the earlier script had only the identifier-order index
// of the reservations; running the script again gives it the index of the
// stale ones and drops the old one, its rows untouched.
TEST_F(CentralPool, TheScriptRunAgainGivesAnEarlierServerTheIndexOfStaleReservations) {
  pool->Exec(
      "DROP INDEX tmac_stale; CREATE INDEX tmac_reserved ON TMAC (ID) WHERE Status = 0;"
      "INSERT INTO TMAC (TypeDevice, UserID, WorkStation) VALUES (1, 'a', 'w')");
  std::ifstream script(std::string(VX_SOURCE_DIR) + "/data/torvel/central.sql");
  std::stringstream text;
  text << script.rdbuf();
  pool->Exec(text.str());
  pool->Exec(text.str());
  EXPECT_EQ(pool->Text("SELECT string_agg(indexname, ',' ORDER BY indexname) FROM pg_indexes WHERE tablename = 'tmac'"),
            "tmac_pkey,tmac_stale");
  EXPECT_EQ(pool->Number("SELECT Count(*) FROM TMAC"), 1);
}

// With only fresh reservations in the table, before the server has gathered
// statistics of it and after, the search for a stale one reads none of
// them: the planner is given no way to walk the table by identifier.
TEST_F(CentralPool, TheSearchForAStaleReservationPassesNoFreshOne) {
  ASSERT_TRUE(conn.Allocate(1, "u", "w").ok);  // the session holds the statement
  pool->Exec(
      "INSERT INTO TMAC (TypeDevice, UserID, WorkStation, Status) SELECT 1, 'u', 'w', 2 FROM generate_series(1, 8);"
      "INSERT INTO TMAC (TypeDevice, UserID, DateTime, WorkStation) SELECT 1, 'u', now() - (2000 - i) * interval "
      "'1 millisecond', 'w' FROM generate_series(1, 2000) AS i");
  PGconn* h = conn.Handle();
  auto run = [h](const char* sql) {
    PGresult* r = PQexec(h, sql);
    std::string text;
    for (int i = 0; i < PQntuples(r); ++i) text += PQgetvalue(r, i, 0);
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK || PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    return ok ? text : std::string("failed");
  };
  for (const char* statistics : {"", "ANALYZE TMAC"}) {
    SCOPED_TRACE(*statistics ? "after ANALYZE" : "no statistics yet");
    if (*statistics) pool->Exec(statistics);
    ASSERT_EQ(run("BEGIN"), "");
    const std::string plan = run("EXPLAIN (ANALYZE, FORMAT JSON) EXECUTE torvel_allocate(1, 'u', 'w')");
    run("ROLLBACK");
    ASSERT_NE(plan, "failed");
    int removed = 0;
    const std::string key = "\"Rows Removed by Filter\": ";
    for (auto at = plan.find(key); at != std::string::npos; at = plan.find(key, at + 1))
      removed += std::stoi(plan.substr(at + key.size()));
    EXPECT_LT(removed, 10) << plan;
  }
}

TEST_F(CentralPool, ThePoolsEndStopsAllocation) {
  pool->Exec("SELECT setval(pg_get_serial_sequence('tmac', 'id'), 16777214)");
  Allocation a = conn.Allocate(1, "u", "w");
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.id, 16777215);
  a = conn.Allocate(1, "u", "w");
  EXPECT_FALSE(a.ok);
  EXPECT_TRUE(a.poolExhausted) << a.error;
  EXPECT_EQ(pool->Number("SELECT Count(*) FROM TMAC WHERE ID > 16777215"), 0);
  // A stale reservation still serves once the new identifiers are used up.
  pool->Exec("UPDATE TMAC SET DateTime = now() - interval '2 minutes'");
  a = conn.Allocate(1, "u", "w");
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.id, 16777215);
}

TEST_F(CentralPool, FailuresAreReportedNotTurnedIntoAnIdentifier) {
  pool->Exec("DROP TABLE TMAC");
  const Allocation a = conn.Allocate(1, "u", "w");
  EXPECT_FALSE(a.ok);
  EXPECT_FALSE(a.poolExhausted);
  EXPECT_EQ(a.id, 0);
  EXPECT_FALSE(a.error.empty());
  EXPECT_FALSE(conn.IsWritten(1));
  // The connection still works for the next statement.
  EXPECT_EQ(conn.CountUsers("u", "w"), 0);
}

// An address is taken out of the pool by its own workstation before it is
// sent, and marked written once a device is read back holding it: by that
// workstation, or (a device read holding an address sent and never
// confirmed) by any.
TEST_F(CentralPool, AnAddressIsTakenOutOfThePoolThenMarked) {
  const Allocation a = conn.Allocate(1, "Ivanov", "WS-07");
  ASSERT_TRUE(a.ok);
  EXPECT_EQ(conn.IsWritten(a.id), false);
  EXPECT_FALSE(conn.MarkWritten(a.id, "Ivanov", "WS-07"));  // never sent
  EXPECT_FALSE(conn.MarkSent(a.id, "Petrov", "WS-09"));     // not theirs
  EXPECT_TRUE(conn.MarkSent(a.id, "Ivanov", "WS-07", &error)) << error;
  EXPECT_TRUE(conn.MarkSent(a.id, "Ivanov", "WS-07", &error)) << error;  // run again: the same
  EXPECT_EQ(Row(a.id), "1;Ivanov;WS-07;1");
  EXPECT_FALSE(conn.MarkWritten(a.id, "Petrov", "WS-09"));
  EXPECT_TRUE(conn.MarkWritten(a.id, "Ivanov", "WS-07", &error)) << error;
  EXPECT_EQ(conn.IsWritten(a.id), true);
  EXPECT_FALSE(conn.MarkWritten(a.id, "Ivanov", "WS-07"));  // written already
  EXPECT_EQ(Row(a.id), "1;Ivanov;WS-07;2");

  const Allocation b = conn.Allocate(2, "Ivanov", "WS-07");
  ASSERT_TRUE(conn.MarkSent(b.id, "Ivanov", "WS-07"));
  EXPECT_FALSE(conn.MarkWritten(b.id, "Petrov", "WS-09", &error, Holder::Own));
  EXPECT_TRUE(conn.MarkWritten(b.id, "Petrov", "WS-09", &error, Holder::Any)) << error;
  EXPECT_EQ(Row(b.id), "2;Ivanov;WS-07;2");  // the row keeps who sent it
  const Allocation c = conn.Allocate(3, "Ivanov", "WS-07");
  EXPECT_FALSE(conn.MarkWritten(c.id, "Petrov", "WS-09", &error, Holder::Any));  // never sent
}

// A marking asked about later (its answer lost) counts as committed only
// when the address's row says so: marked written, with the stamp that
// marking gave it. The number of its transaction alone proves nothing: after
// a crash the server gives a lost transaction's number to a new one, which
// commits something else.
TEST_F(CentralPool, AMarkingIsConfirmedByItsRowNotByItsTransactionsNumber) {
  const Allocation a = conn.Allocate(1, "Ivanov", "WS-07");
  const Allocation b = conn.Allocate(1, "Ivanov", "WS-07");
  ASSERT_TRUE(a.ok && b.ok);
  ASSERT_TRUE(conn.MarkSent(a.id, "Ivanov", "WS-07"));
  ASSERT_TRUE(conn.MarkSent(b.id, "Ivanov", "WS-07"));
  std::string txid, stamp;
  const Marking m = conn.Mark(a.id, "Ivanov", "WS-07", Holder::Own, [&](const std::string& t, const std::string& s) {
    txid = t;
    stamp = s;
    return true;
  });
  ASSERT_TRUE(m.marked) << m.error;
  EXPECT_EQ(m.txid, txid);
  EXPECT_EQ(m.stamp, stamp);
  ASSERT_EQ(stamp.size(), 20u) << stamp;
  EXPECT_EQ(stamp, pool->Text("SELECT to_char(DateTime AT TIME ZONE 'UTC', 'YYYYMMDDHH24MISSUS') FROM TMAC WHERE "
                              "ID=" +
                              std::to_string(a.id)));
  EXPECT_EQ(conn.Committed(a.id, txid, stamp, &error), true) << error;
  // Another row's stamp, or another time on this row: not this marking.
  EXPECT_EQ(conn.Committed(b.id, txid, stamp, &error), false) << error;
  EXPECT_EQ(conn.Committed(a.id, txid, "20000101000000000000", &error), false) << error;
  // A number that a transaction which committed something else holds, for
  // the row still taken out of the pool: not marked.
  const std::string other = pool->Text("SELECT txid_current()");
  EXPECT_EQ(pool->Text("SELECT txid_status(" + other + ")"), "committed");
  EXPECT_EQ(conn.Committed(b.id, other, stamp, &error), false) << error;
  // Marked meanwhile by another marking (a device read holding it): not
  // this one either.
  ASSERT_TRUE(conn.MarkWritten(b.id, "Petrov", "WS-09", &error, Holder::Any)) << error;
  EXPECT_EQ(conn.Committed(b.id, other, stamp, &error), false) << error;
}

// A marking rolled back at its caller's word (what it needs to ask about it
// later could not be kept) leaves the address taken out of the pool, not
// marked.
TEST_F(CentralPool, AMarkingItsCallerCannotRecordIsNotCommitted) {
  const Allocation a = conn.Allocate(1, "Ivanov", "WS-07");
  ASSERT_TRUE(a.ok && conn.MarkSent(a.id, "Ivanov", "WS-07"));
  const Marking m =
      conn.Mark(a.id, "Ivanov", "WS-07", Holder::Own, [](const std::string&, const std::string&) { return false; });
  EXPECT_FALSE(m.marked);
  EXPECT_TRUE(m.unrecorded);
  EXPECT_FALSE(m.unknown);
  EXPECT_EQ(Row(a.id), "1;Ivanov;WS-07;1");
  EXPECT_TRUE(conn.MarkWritten(a.id, "Ivanov", "WS-07", &error)) << error;
}

// A reservation taken over after 60 seconds cannot be sent by its first
// holder; an address sent is never handed out again, however old.
TEST_F(CentralPool, AnAddressSentIsNeverHandedOutAgain) {
  const Allocation a = conn.Allocate(1, "Ivanov", "WS-07");
  const Allocation b = conn.Allocate(1, "Ivanov", "WS-07");
  ASSERT_TRUE(a.ok && b.ok);
  ASSERT_TRUE(conn.MarkSent(a.id, "Ivanov", "WS-07"));
  pool->Exec("UPDATE TMAC SET DateTime = now() - interval '1 day'");
  const Allocation c = conn.Allocate(1, "Petrov", "WS-09");
  EXPECT_EQ(c.id, b.id);  // the stale reservation, not the address sent
  EXPECT_FALSE(conn.MarkSent(b.id, "Ivanov", "WS-07", &error));
  EXPECT_EQ(error, "адрес больше не зарезервирован за этой рабочей станцией (его взяла другая)");
  EXPECT_EQ(conn.Allocate(1, "Petrov", "WS-09").id, b.id + 1);
}

TEST_F(CentralPool, TheLookUpGivesTheRowOfAnAddress) {
  const Allocation a = conn.Allocate(3, "Ivanov", "WS-07");
  Lookup l = conn.Look(a.id);
  ASSERT_TRUE(l.ok) << l.error;
  ASSERT_TRUE(l.row);
  EXPECT_EQ(l.row->status, kReserved);
  EXPECT_EQ(l.row->typeDevice, 3);
  EXPECT_EQ(l.row->user, "Ivanov");
  EXPECT_EQ(l.row->workstation, "WS-07");
  l = conn.Look(a.id + 1);
  EXPECT_TRUE(l.ok);
  EXPECT_FALSE(l.row);
  pool->Exec("DROP TABLE TMAC");
  l = conn.Look(a.id);
  EXPECT_FALSE(l.ok);
  EXPECT_FALSE(l.lost);
  EXPECT_FALSE(l.error.empty());
}

// The program's own reasons are Russian; the server's text is passed on.
TEST_F(CentralPool, ItsOwnReasonsAreRussian) {
  const auto russian = [](const std::string& text) {
    return !text.empty() &&
           std::none_of(text.begin(), text.end(), [](char ch) { return std::isalpha(static_cast<unsigned char>(ch)); });
  };
  CentralConnection never;
  const Allocation a = never.Allocate(1, "u", "w");
  EXPECT_TRUE(a.lost);
  EXPECT_TRUE(russian(a.error)) << a.error;
  EXPECT_FALSE(never.MarkSent(1, "u", "w", &error));
  EXPECT_TRUE(russian(error)) << error;
  EXPECT_FALSE(never.MarkWritten(1, "u", "w", &error));
  EXPECT_TRUE(russian(error)) << error;
  const Allocation b = conn.Allocate(1, "u", "w");
  EXPECT_FALSE(conn.MarkWritten(b.id, "u", "w", &error));
  EXPECT_TRUE(russian(error)) << error;
  pool->Exec("UPDATE TMAC SET UserID='x'");
  EXPECT_FALSE(conn.MarkSent(b.id, "u", "w", &error));
  EXPECT_TRUE(russian(error)) << error;
  pool->Exec("SELECT setval(pg_get_serial_sequence('tmac', 'id'), 16777215)");
  const Allocation c = conn.Allocate(1, "u", "w");
  EXPECT_TRUE(c.poolExhausted);
  EXPECT_NE(c.error.find("ERROR"), std::string::npos) << c.error;  // the server's refusal, as it gave it
}

// The connection asks the server to end a statement that runs past the
// time-out, and keeps its TCP link alive, so that a peer gone is noticed.
TEST_F(CentralPool, TheConnectionCarriesKeepalivesAndAStatementTimeOut) {
  CentralConnection c;
  ASSERT_TRUE(c.Open(pool->ConnectString(), "", "", &error, std::chrono::milliseconds(7000))) << error;
  PGresult* r = PQexec(c.Handle(), "SHOW statement_timeout");
  ASSERT_EQ(PQresultStatus(r), PGRES_TUPLES_OK);
  EXPECT_STREQ(PQgetvalue(r, 0, 0), "7s");
  PQclear(r);
  // A session the program left inside a transaction is ended by the server.
  r = PQexec(c.Handle(), "SHOW idle_in_transaction_session_timeout");
  ASSERT_EQ(PQresultStatus(r), PGRES_TUPLES_OK);
  EXPECT_STREQ(PQgetvalue(r, 0, 0), "7s");
  PQclear(r);
  std::map<std::string, std::string> options;
  PQconninfoOption* info = PQconninfo(c.Handle());
  for (PQconninfoOption* o = info; o && o->keyword; ++o)
    if (o->val) options[o->keyword] = o->val;
  PQconninfoFree(info);
  EXPECT_EQ(options["keepalives"], "1");
  EXPECT_EQ(options["keepalives_idle"], "5");
  EXPECT_EQ(options["keepalives_interval"], "2");
  EXPECT_EQ(options["keepalives_count"], "3");
  EXPECT_EQ(options["connect_timeout"], "7");
  EXPECT_EQ(options["tcp_user_timeout"], "7000");
  // A connection string's own setting wins.
  CentralConnection own;
  ASSERT_TRUE(own.Open(pool->ConnectString() + " connect_timeout=30", "", "", &error)) << error;
  info = PQconninfo(own.Handle());
  for (PQconninfoOption* o = info; o && o->keyword; ++o)
    if (o->val) options[o->keyword] = o->val;
  PQconninfoFree(info);
  EXPECT_EQ(options["connect_timeout"], "30");
}

// A statement that runs past the time-out is ended by the server. Its
// refusal is heard within the program's second of grace, as with the
// program's own 8 s.
TEST_F(CentralPool, AStatementStuckOnALockEndsAtTheTimeOut) {
  CentralConnection c;
  ASSERT_TRUE(c.Open(pool->ConnectString(), "", "", &error, std::chrono::milliseconds(4000))) << error;
  const Allocation a = c.Allocate(1, "u", "w");
  ASSERT_TRUE(a.ok);
  PGconn* holder = conn.Handle();
  PQclear(PQexec(holder, "BEGIN"));
  PQclear(PQexec(holder, ("SELECT * FROM TMAC WHERE ID=" + std::to_string(a.id) + " FOR UPDATE").c_str()));
  EXPECT_FALSE(c.MarkSent(a.id, "u", "w", &error));
  EXPECT_NE(error.find("statement timeout"), std::string::npos) << error;
  EXPECT_FALSE(c.Lost());
  PQclear(PQexec(holder, "ROLLBACK"));
  EXPECT_TRUE(c.MarkSent(a.id, "u", "w", &error)) << error;
}

// A server that falls silent, every link kept open (a link opened meanwhile
// never answered either): each statement ends within the time-out (twice:
// it runs again once on a link opened anew) with the link said to be lost,
// and the connection serves again once the server speaks.
TEST_F(CentralPool, ASilentServerEndsEachStatementAsALostLink) {
  struct Case {
    const char* what;
    const char* text;  // the statement after which the server is silent
    std::function<bool(CentralConnection&, std::int64_t)> run;
  };
  const Case cases[] = {
      {"allocation", "torvel_allocate", [](CentralConnection& c, std::int64_t) { return c.Allocate(1, "u", "w").ok; }},
      {"look-up", "FROM TMAC WHERE", [](CentralConnection& c, std::int64_t id) { return c.Look(id).ok; }},
      {"taking out of the pool", "Status=1",
       [](CentralConnection& c, std::int64_t id) { return c.MarkSent(id, "u", "w"); }},
      {"marking", "Status=2", [](CentralConnection& c, std::int64_t id) { return c.MarkWritten(id, "u", "w"); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    test::LinkCutter relay(pool->ConnectString());
    CentralConnection c;
    ASSERT_TRUE(c.Open(relay.ConnectString(), "", "", &error, test::kLeastServerTimeOut)) << error;
    std::int64_t id = 0;
    if (std::string(k.what) != "allocation") {
      const Allocation a = c.Allocate(1, "u", "w");
      ASSERT_TRUE(a.ok) << a.error;
      id = a.id;
      if (std::string(k.what) == "marking") {
        ASSERT_TRUE(c.MarkSent(id, "u", "w"));
      }
    }
    relay.SilenceAfter(k.text, test::Silence::AnswerOf, std::chrono::milliseconds(20000));
    EXPECT_FALSE(k.run(c, id));
    EXPECT_EQ(relay.Silences(), 1);
    EXPECT_EQ(relay.GaveUp(), 0);
    EXPECT_TRUE(c.Lost());
    relay.Speak();
    EXPECT_TRUE(k.run(c, id));
  }
}

// With a deadline set, a silent server holds no statement past it: each
// statement, its run again and the link opened anew share what is left, and
// past the deadline nothing is sent at all. The clock counts the waits that
// ran out.
TEST_F(CentralPool, ADeadlineEndsEveryWaitOfAStatement) {
  struct Case {
    const char* what;
    test::PgRelay::Withhold withhold;
    const char* text;
    std::function<bool(CentralConnection&, std::int64_t)> run;
  };
  using W = test::PgRelay::Withhold;
  const Case cases[] = {
      {"allocation", W::Answer, "torvel_allocate",
       [](CentralConnection& c, std::int64_t) { return c.Allocate(1, "u", "w").ok; }},
      {"look-up", W::Answer, "FROM TMAC WHERE", [](CentralConnection& c, std::int64_t id) { return c.Look(id).ok; }},
      {"taking out of the pool", W::Answer, "Status=1",
       [](CentralConnection& c, std::int64_t id) { return c.MarkSent(id, "u", "w"); }},
      {"marking", W::Answer, "Status=2",
       [](CentralConnection& c, std::int64_t id) { return c.MarkWritten(id, "u", "w"); }},
      {"marking's commit", W::Commit, "Status=2",
       [](CentralConnection& c, std::int64_t id) { return c.MarkWritten(id, "u", "w"); }},
      {"a new link", W::Startup, "", [](CentralConnection& c, std::int64_t id) { return c.Look(id).ok; }},
  };
  // Longer than one wait for an answer (the time-out and its grace), shorter
  // than two.
  constexpr auto kDeadline = test::kLeastServerTimeOut * 5 / 3;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    test::PgRelay relay(pool->ConnectString());
    CountedClock clock;
    CentralConnection c;
    c.SetClock(clock);
    ASSERT_TRUE(c.Open(relay.ConnectString(), "", "", &error, test::kLeastServerTimeOut)) << error;
    const Allocation a = c.Allocate(1, "u", "w");
    ASSERT_TRUE(a.ok) << a.error;
    ASSERT_TRUE(c.MarkSent(a.id, "u", "w"));
    relay.Add(k.withhold, k.text);
    // A new link is needed: the open one ends.
    if (k.withhold == W::Startup) pool->EndSessions();
    c.SetDeadline(clock.Now() + kDeadline);
    EXPECT_FALSE(k.run(c, a.id));
    EXPECT_TRUE(c.Lost());
    EXPECT_LE(clock.Now() - WaitClock::TimePoint{}, kDeadline);
    const int withheld = relay.Withheld();
    EXPECT_GE(withheld, 1);
    // Past the deadline nothing goes out.
    clock.RanOut(kDeadline);
    EXPECT_FALSE(k.run(c, a.id));
    EXPECT_EQ(relay.Withheld(), withheld);
    relay.PassAll();
    c.SetDeadline(std::nullopt);
    EXPECT_TRUE(k.run(c, a.id));
  }
}

// The server ended the session: each statement opens it again, once, and
// runs; while the database refuses sessions each fails and says why.
TEST_F(CentralPool, AnEndedSessionIsOpenedAgainByTheNextStatement) {
  const Allocation a = conn.Allocate(1, "u", "w");
  ASSERT_TRUE(a.ok) << a.error;
  pool->EndSessions();
  EXPECT_EQ(conn.IsWritten(a.id), false);
  pool->EndSessions();
  EXPECT_TRUE(conn.MarkSent(a.id, "u", "w", &error)) << error;
  pool->EndSessions();
  EXPECT_TRUE(conn.MarkWritten(a.id, "u", "w", &error)) << error;
  pool->EndSessions();
  const Allocation b = conn.Allocate(1, "u", "w");
  EXPECT_TRUE(b.ok) << b.error;
  EXPECT_EQ(b.id, 2);
  pool->RefuseConnections(true);
  pool->EndSessions();
  const Allocation c = conn.Allocate(1, "u", "w");
  EXPECT_FALSE(c.ok);
  EXPECT_TRUE(c.lost);
  EXPECT_NE(c.error.find("not currently accepting connections"), std::string::npos) << c.error;
  EXPECT_FALSE(conn.IsWritten(a.id));
  EXPECT_FALSE(conn.MarkSent(b.id, "u", "w", &error));
  EXPECT_TRUE(conn.Lost());
  EXPECT_FALSE(error.empty());
  pool->RefuseConnections(false);
  EXPECT_TRUE(conn.MarkSent(b.id, "u", "w", &error)) << error;
  EXPECT_TRUE(conn.MarkWritten(b.id, "u", "w", &error)) << error;
  EXPECT_TRUE(conn.IsOpen());
}

// The allocation's statement is prepared once on a session and used from
// then on; a session the server ended (a restart) gets it again at the next
// allocation, and so does one that lost its prepared statements.
TEST_F(CentralPool, TheAllocationIsPreparedOncePerSession) {
  // When this session prepared the allocation; "" when it holds no such
  // statement.
  auto preparedAt = [&] {
    PGresult* r =
        PQexec(conn.Handle(), "SELECT prepare_time FROM pg_prepared_statements WHERE statement LIKE '%SKIP LOCKED%'");
    std::string at = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 ? PQgetvalue(r, 0, 0) : "";
    PQclear(r);
    return at;
  };
  EXPECT_EQ(preparedAt(), "");
  ASSERT_TRUE(conn.Allocate(1, "u", "w").ok);
  const std::string first = preparedAt();
  ASSERT_NE(first, "");
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(conn.Allocate(1, "u", "w").ok);
  EXPECT_EQ(preparedAt(), first) << "prepared again on the same session";

  pool->EndSessions();
  const Allocation afterRestart = conn.Allocate(2, "u", "w");
  ASSERT_TRUE(afterRestart.ok) << afterRestart.error;
  EXPECT_EQ(Row(afterRestart.id), "2;u;w;0");
  EXPECT_NE(preparedAt(), "");

  PQclear(PQexec(conn.Handle(), "DEALLOCATE ALL"));
  const Allocation afterDiscard = conn.Allocate(3, "u", "w");
  ASSERT_TRUE(afterDiscard.ok) << afterDiscard.error;
  EXPECT_EQ(Row(afterDiscard.id), "3;u;w;0");
  EXPECT_NE(preparedAt(), "");
  EXPECT_EQ(pool->Number("SELECT count(*) FROM TMAC"), 6);
}

TEST_F(CentralPool, AServerThatCannotBeReachedDoesNotOpen) {
  CentralConnection c;
  EXPECT_FALSE(c.Open("host=/nonexistent/socket/dir dbname=x", "u", "p", &error));
  EXPECT_FALSE(c.IsOpen());
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(c.Open("this is not a connection string", "", "", &error));
}

// Eight workstations with their own connections take 10,000 addresses
// together, some of them stale reservations: no identifier twice, none lost.
TEST_F(CentralPool, EightWorkstationsNeverShareAnIdentifier) {
  constexpr int kClients = 8, kEach = 1250, kStale = 400;
  pool->Exec(
      "INSERT INTO TMAC (TypeDevice, UserID, DateTime, WorkStation) SELECT 1, 'old', now() - interval '5 minutes', "
      "'old' "
      "FROM generate_series(1, " +
      std::to_string(kStale) + ")");
  std::vector<std::vector<std::int64_t>> got(kClients);
  std::vector<std::string> failures(kClients);
  std::vector<std::thread> threads;
  for (int c = 0; c < kClients; ++c) {
    threads.emplace_back([&, c] {
      CentralConnection mine;
      std::string e;
      if (!mine.Open(pool->ConnectString(), "", "", &e)) {
        failures[c] = e;
        return;
      }
      const std::string ws = "WS-" + std::to_string(c);
      for (int i = 0; i < kEach; ++i) {
        const Allocation a = mine.Allocate(1 + c % 3, "user" + std::to_string(c), ws);
        if (!a.ok) {
          failures[c] = a.error;
          return;
        }
        got[c].push_back(a.id);
        // Every fifth address is written, as a device confirmed it.
        const std::string user = "user" + std::to_string(c);
        if (i % 5 == 0 && !(mine.MarkSent(a.id, user, ws) && mine.MarkWritten(a.id, user, ws))) failures[c] = "marking";
      }
    });
  }
  for (auto& t : threads) t.join();
  for (const auto& f : failures) ASSERT_EQ(f, "");
  std::set<std::int64_t> all;
  std::size_t total = 0;
  for (const auto& g : got) {
    total += g.size();
    all.insert(g.begin(), g.end());
  }
  EXPECT_EQ(total, 10000u);
  EXPECT_EQ(all.size(), 10000u) << "an identifier was handed out twice";
  // The stale reservations were used up first, and every row is one handed
  // out: none lost, none left stale.
  EXPECT_EQ(pool->Number("SELECT Count(*) FROM TMAC"), 10000);
  EXPECT_EQ(pool->Number("SELECT Count(*) FROM TMAC WHERE UserID='old'"), 0);
  EXPECT_EQ(pool->Number("SELECT Count(*) FROM TMAC WHERE Status=2"), kClients * ((kEach + 4) / 5));
  EXPECT_EQ(*all.begin(), 1);
  EXPECT_EQ(*all.rbegin(), 10000);
}

}  // namespace
}  // namespace vx::macwriter
