// Torvel when its connection to the central pool is lost: between two
// devices, during the allocation, during the marking, and when a failed
// marking is followed by a rewrite that cannot finish. The program stays
// online: no device is written without a fresh reservation, a lost
// connection is opened again when the server is back, and a device that
// may hold an address the pool does not record as written is named to the
// user and in the write log.
#include <QPushButton>
#include <atomic>
#include <mutex>

#include "torvel_online_fixture.h"

namespace vx::macwriter {
namespace {

using test::DeviceAddress;
using test::DeviceBytes;
using test::DeviceEmulator;
using test::EmulatedKind;
using test::Misbehaviour;

const QString kUnmarkedWarning = QStringLiteral("Адрес, записанный в устройство, не удалось отметить на сервере.");
const QString kUnmarkedNote = QStringLiteral("записан в устройство, не отмечен на сервере: адрес не выдаётся повторно");

enum class Request { Read, Write, Other };

// What a request the device received asks for.
Request RequestOf(EmulatedKind kind, const DeviceBytes& r) {
  switch (kind) {
    case EmulatedKind::Olmin: return r.size() == 24 ? Request::Read : r.size() == 30 ? Request::Write : Request::Other;
    case EmulatedKind::Limvar: return r[8] == 3 ? Request::Read : r[8] == 8 ? Request::Write : Request::Other;
    case EmulatedKind::IpModem: return r.size() == 4 ? Request::Read : r.size() == 74 ? Request::Write : Request::Other;
  }
  return Request::Other;
}
bool IsRead(EmulatedKind kind, const DeviceBytes& r) { return RequestOf(kind, r) == Request::Read; }
bool IsWrite(EmulatedKind kind, const DeviceBytes& r) { return RequestOf(kind, r) == Request::Write; }

// The address as the write log and the warning carry it.
QString LogAddress(EmulatedKind kind, const QString& octets) {
  return kind == EmulatedKind::Olmin ? octets : QLatin1Char(' ') + octets;
}

class LostServer : public TorvelOnline {
 protected:
  void TearDown() override {
    if (pool) pool->RefuseConnections(false);
  }

  // The server ends the session of the statement that fires the trigger
  // (an allocation inserting a row, or the marking), the first `times`
  // times. A sequence counts them: it is not undone with the transaction.
  void EndSessionDuring(const char* what, int times) {
    const bool marking = std::string(what) == "marking";
    pool->Exec(std::string("CREATE SEQUENCE session_ends; CREATE FUNCTION end_session() RETURNS trigger AS $$ BEGIN ") +
               (marking ? "IF NEW.Status = 2 THEN " : "IF true THEN ") +
               "IF nextval('session_ends') <= " + std::to_string(times) +
               " THEN PERFORM pg_terminate_backend(pg_backend_pid()); END IF; END IF; RETURN NEW; END $$ "
               "LANGUAGE plpgsql; CREATE TRIGGER end_session BEFORE " +
               (marking ? "UPDATE" : "INSERT") + " ON TMAC FOR EACH ROW EXECUTE FUNCTION end_session()");
  }

  // Every marking is refused by the server.
  void RefuseMarking() {
    pool->Exec(R"(CREATE FUNCTION refuse_mark() RETURNS trigger AS $$
                  BEGIN IF NEW.Status = 2 THEN RAISE EXCEPTION 'marking refused'; END IF; RETURN NEW; END $$
                  LANGUAGE plpgsql;
                  CREATE TRIGGER refuse_mark BEFORE UPDATE ON TMAC FOR EACH ROW EXECUTE FUNCTION refuse_mark())");
  }

  // The server is gone: no session open, none can be opened.
  void CutServer() {
    pool->RefuseConnections(true);
    pool->EndSessions();
  }

  // Cuts the server from the device's thread just before the device answers
  // the `n`th request that `which` picks, so the program meets it at that
  // very step.
  void CutServerBefore(DeviceEmulator& device, std::function<bool(const DeviceBytes&)> which, int n) {
    device.SetBeforeAnswer([this, which = std::move(which), n, seen = 0](const DeviceBytes& r) mutable {
      if (!which(r) || ++seen != n) return;
      try {
        CutServer();
      } catch (const std::exception& e) {
        std::lock_guard lock(hookMutex);
        hookError = e.what();
      }
    });
  }

  // The one line of the write log, split into its fields.
  QStringList LogFields(int line = 0) const {
    const QStringList lines = LogText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    return line < lines.size() ? lines[line].split(';') : QStringList{};
  }

  void ExpectUnmarkedWarning(FrmConf& w, EmulatedKind kind, const QString& octets) {
    ASSERT_EQ(Messages().size(), 1) << Messages().join('|').toStdString();
    EXPECT_TRUE(Messages()[0].startsWith(kUnmarkedWarning)) << Messages()[0].toStdString();
    EXPECT_TRUE(Messages()[0].contains('(' + octets + ')')) << Messages()[0].toStdString();
    EXPECT_EQ(boxes.Shown()[0].icon, ui::vbCritical);
    const QStringList fields = LogFields();
    ASSERT_EQ(fields.size(), 6) << LogText().toStdString();
    EXPECT_EQ(fields[0], LogAddress(kind, octets));
    EXPECT_EQ(fields[1], QString::fromUtf8(kKindNames[static_cast<int>(kind)]));
    EXPECT_EQ(fields[5], kUnmarkedNote);
    EXPECT_TRUE(Control<QPushButton>(w, "CmdSet")->isEnabled());
    EXPECT_TRUE(w.Online());
    std::lock_guard lock(hookMutex);
    EXPECT_EQ(hookError, "");
  }

  std::mutex hookMutex;
  std::string hookError;
};

class LostServerKinds : public LostServer, public ::testing::WithParamInterface<EmulatedKind> {};

// The second device was written with the first one's address, as offline.
TEST_P(LostServerKinds, AConnectionEndedBetweenDevicesIsOpenedAgainAndTheNextDeviceGetsAFreshAddress) {
  const EmulatedKind kind = GetParam();
  DeviceEmulator device(kind, kFresh);
  auto w = StartOnline(device, kind);
  ASSERT_EQ(PressAndWaitForMessage(*w), kSuccess);
  EXPECT_EQ(device.Address(), (DeviceAddress{0x02, 0xA7, 0xC3, 0x00, 0x00, 0x01}));
  pool->EndSessions();
  device.SetAddress(kFresh);  // the next device from the line
  ASSERT_EQ(PressAndWaitForMessage(*w), kSuccess) << Messages().join('|').toStdString();
  EXPECT_EQ(device.Address(), (DeviceAddress{0x02, 0xA7, 0xC3, 0x00, 0x00, 0x02}));
  EXPECT_EQ(pool->Text("SELECT string_agg(ID || ':' || Status, ',' ORDER BY ID) FROM TMAC"), "1:2,2:2");
  EXPECT_EQ(LogFields(1).value(0), LogAddress(kind, "02 A7 C3 00 00 02"));
}

// A marking refused and a rewrite whose allocation fails: the device holds
// 02 A7 C3 00 00 01, out of the pool and not marked as written.
TEST_P(LostServerKinds, AFailedMarkingFollowedByAFailedAllocationNamesTheDeviceAndItsAddress) {
  const EmulatedKind kind = GetParam();
  RefuseMarking();
  pool->Exec(R"(CREATE SEQUENCE inserts;
                CREATE FUNCTION refuse_second() RETURNS trigger AS $$
                BEGIN IF nextval('inserts') > 1 THEN RAISE EXCEPTION 'no more rows'; END IF; RETURN NEW; END $$
                LANGUAGE plpgsql;
                CREATE TRIGGER refuse_second BEFORE INSERT ON TMAC FOR EACH ROW EXECUTE FUNCTION refuse_second())");
  DeviceEmulator device(kind, kFresh);
  auto w = StartOnline(device, kind);
  PressAndWaitForMessage(*w);
  ExpectUnmarkedWarning(*w, kind, "02 A7 C3 00 00 01");
  EXPECT_EQ(device.Address(), (DeviceAddress{0x02, 0xA7, 0xC3, 0x00, 0x00, 0x01}));
  EXPECT_EQ(device.Writes(), 1);
  // Taken out of the pool before it was sent: never handed out again.
  EXPECT_EQ(pool->Text("SELECT string_agg(ID || ':' || Status, ',') FROM TMAC"), "1:1");
}

// The server goes away while the device takes its address: the marking
// cannot reach it, nor can the rewrite's allocation.
TEST_P(LostServerKinds, TheServerGoneDuringTheMarkingNamesTheDeviceAndItsAddress) {
  const EmulatedKind kind = GetParam();
  DeviceEmulator device(kind, kFresh);
  auto w = StartOnline(device, kind);
  CutServerBefore(
      device, [kind](const DeviceBytes& r) { return IsWrite(kind, r); }, 1);
  PressAndWaitForMessage(*w);
  ExpectUnmarkedWarning(*w, kind, "02 A7 C3 00 00 01");
  EXPECT_EQ(device.Address(), (DeviceAddress{0x02, 0xA7, 0xC3, 0x00, 0x00, 0x01}));
  pool->RefuseConnections(false);
  EXPECT_EQ(pool->Text("SELECT string_agg(ID || ':' || Status, ',') FROM TMAC"), "1:1");
}

INSTANTIATE_TEST_SUITE_P(Kinds, LostServerKinds,
                         ::testing::Values(EmulatedKind::Olmin, EmulatedKind::Limvar, EmulatedKind::IpModem),
                         [](const auto& info) { return KindTestName(info.param); });

TEST_F(LostServer, APressWhileTheServerIsGoneSaysSoWritesNothingAndConnectsOnceItIsBack) {
  DeviceEmulator device(EmulatedKind::Olmin, kFresh);
  auto w = StartOnline(device, EmulatedKind::Olmin);
  CutServer();
  const QString said = PressAndWaitForMessage(*w);
  EXPECT_TRUE(said.startsWith(kNoServer)) << said.toStdString();
  EXPECT_EQ(boxes.Shown().back().title, QStringLiteral("Ошибка связи"));
  EXPECT_TRUE(device.Requests().empty());
  EXPECT_EQ(device.Address(), kFresh);
  EXPECT_TRUE(Control<QPushButton>(*w, "CmdSet")->isEnabled());
  EXPECT_TRUE(w->Online());
  pool->RefuseConnections(false);
  ASSERT_EQ(PressAndWaitForMessage(*w), kSuccess);
  EXPECT_EQ(device.Address(), (DeviceAddress{0x02, 0xA7, 0xC3, 0x00, 0x00, 0x01}));
  EXPECT_EQ(pool->Text("SELECT ID || ':' || Status FROM TMAC"), "1:2");
  EXPECT_EQ(LogFields().size(), 5);
}

// A session ended once is opened again and the statement runs again; one
// ended every time leaves the device untouched (allocation) or names it
// (marking).
struct EndedSession {
  const char* during;
  int times;
  const char* said;  // the start of the one message
  int writes;        // of the device
  const char* rows;  // ID:Status of TMAC
};

void PrintTo(const EndedSession& c, std::ostream* os) { *os << c.during << " x" << c.times; }

class SessionEnded : public LostServer, public ::testing::WithParamInterface<EndedSession> {};

TEST_P(SessionEnded, DuringAStatement) {
  const EndedSession c = GetParam();
  EndSessionDuring(c.during, c.times);
  DeviceEmulator device(EmulatedKind::Olmin, kFresh);
  auto w = StartOnline(device, EmulatedKind::Olmin);
  PressAndWaitForMessage(*w);
  ASSERT_EQ(Messages().size(), 1) << Messages().join('|').toStdString();
  EXPECT_TRUE(Messages()[0].startsWith(QString::fromUtf8(c.said))) << Messages()[0].toStdString();
  EXPECT_EQ(device.Writes(), c.writes);
  EXPECT_EQ(pool->Text("SELECT string_agg(ID || ':' || Status, ',' ORDER BY ID) FROM TMAC"), c.rows);
  EXPECT_TRUE(w->Online());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionEnded,
    ::testing::Values(
        // The first insert's identity is spent with its session.
        EndedSession{"allocation", 1, "Запись параметров выполнена успешно !", 1, "2:2"},
        EndedSession{"allocation", 1000, "Нет связи с сервером адресов.", 0, ""},
        EndedSession{"marking", 1, "Запись параметров выполнена успешно !", 1, "1:2"},
        // Each write's marking ends its session: the write and one rewrite.
        EndedSession{"marking", 1000, "Адрес, записанный в устройство, не удалось отметить на сервере.", 2, "1:1,2:1"}),
    [](const auto& info) { return std::string(info.param.during) + (info.param.times == 1 ? "Once" : "Always"); });

// A rewrite after a refused marking that cannot end: the check of the
// device cannot reach the server, the device refuses the new address, or
// it stops answering. Each time the device still holds the first address.
enum class RewriteEnd { CheckFails, DeviceRefuses, DeviceSilent };

class RewriteCannotFinish : public LostServer,
                            public ::testing::WithParamInterface<std::tuple<EmulatedKind, RewriteEnd>> {};

TEST_P(RewriteCannotFinish, TheDeviceAndItsAddressAreNamed) {
  const EmulatedKind kind = std::get<0>(GetParam());
  const RewriteEnd end = std::get<1>(GetParam());
  RefuseMarking();
  DeviceEmulator device(kind, kFresh);
  // The rewrite's request: the second write, or the third read (the
  // check, the read-back of the first write, the rewrite's check).
  const auto rewrites = [kind](bool (*pick)(EmulatedKind, const DeviceBytes&), int nth) {
    return [kind, pick, nth, seen = 0](const DeviceBytes& r) mutable { return pick(kind, r) && ++seen == nth; };
  };
  switch (end) {
    case RewriteEnd::CheckFails:
      CutServerBefore(
          device, [kind](const DeviceBytes& r) { return IsRead(kind, r); }, 3);
      break;
    case RewriteEnd::DeviceRefuses:
      device.SetBeforeAnswer([&device, pick = rewrites(IsWrite, 2)](const DeviceBytes& r) mutable {
        if (pick(r)) device.SetMisbehaviour(Misbehaviour::Refuse);
      });
      break;
    case RewriteEnd::DeviceSilent:
      device.SetBeforeAnswer([&device, pick = rewrites(IsRead, 3)](const DeviceBytes& r) mutable {
        if (pick(r)) device.SetMisbehaviour(Misbehaviour::Silent);
      });
      adjust = [](TorvelOptions& o) { o.replyTimeout = std::chrono::milliseconds(300); };
      break;
  }
  auto w = StartOnline(device, kind);
  PressAndWaitForMessage(*w);
  ExpectUnmarkedWarning(*w, kind, "02 A7 C3 00 00 01");
  EXPECT_EQ(device.Address(), (DeviceAddress{0x02, 0xA7, 0xC3, 0x00, 0x00, 0x01}));
  EXPECT_EQ(device.Writes(), 1);
}

std::string RewriteEndName(const ::testing::TestParamInfo<std::tuple<EmulatedKind, RewriteEnd>>& info) {
  static const char* const ends[] = {"CheckFails", "DeviceRefuses", "DeviceSilent"};
  return KindTestName(std::get<0>(info.param)) + ends[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(
    Ends, RewriteCannotFinish,
    ::testing::Combine(::testing::Values(EmulatedKind::Olmin, EmulatedKind::Limvar, EmulatedKind::IpModem),
                       ::testing::Values(RewriteEnd::CheckFails, RewriteEnd::DeviceRefuses, RewriteEnd::DeviceSilent)),
    RewriteEndName);

}  // namespace
}  // namespace vx::macwriter
