#pragma once
// A Torvel window started online against a fresh pool database on the test
// server, with the user permitted, and the two promises of the pool checked
// against the devices: no address is in two devices (none that a device
// holds is handed out again, however long one waits), and none is marked
// written that no device holds.
#include <QTimer>

#include "central_server.h"
#include "macwriter/central.h"
#include "support/pg_relay.h"
#include "torvel_fixture.h"
#include "torvel_test_support.h"

namespace vx::macwriter {

inline const char* const kKindNames[] = {"Ольмин-100", "Лимвар", "IP-модем"};

inline const QString kNoServer = QStringLiteral("Нет связи с сервером адресов.");

// The exchange has ended: answered, or its time-out has run.
inline bool Ended(FrmConf& w) { return !w.findChild<QTimer*>(QStringLiteral("Timer1"))->isActive(); }

class TorvelOnline : public TorvelTest {
 protected:
  void SetUp() override {
    VX_REQUIRE_TEST_SERVER();
    pool = std::make_unique<test::PoolDatabase>();
    // The permission is kept in lower case; the workstation reads its
    // names in mixed case.
    pool->Exec("INSERT INTO Users VALUES ('ivanov', 'ws-07')");
  }
  // `rewrite`: whether a write whose address is not marked is made once more.
  std::unique_ptr<FrmConf> StartOnline(test::DeviceEmulator& device, test::EmulatedKind kind, bool rewrite = true) {
    MakeLocalMdb(connect.empty() ? pool->ConnectString() : connect, "", "", 1, kKindNames[static_cast<int>(kind)]);
    auto o = Options(Ports({{1, device.DevicePath()}}));
    o.rewriteUnmarked = rewrite;
    return StartWith(std::move(o), kind);
  }
  // The window started with `o` and the options of the next start, on a
  // device of `kind` on COM 1.
  std::unique_ptr<FrmConf> StartWith(TorvelOptions o, test::EmulatedKind kind) {
    if (adjust) adjust(o);
    auto w = Start(std::move(o));
    if (kind == test::EmulatedKind::Limvar) {
      // The answer to command 1 is taken in before the test goes on.
      WaitUntil([&] { return w->IsUnloaded() || (w->InFrame().size() == 32 && w->InFrame()[8] == 129); });
    }
    return w;
  }
  // The program's link to the pool goes through a relay that withholds what
  // the test tells it to.
  void LinkThroughARelay() {
    relay = std::make_unique<test::PgRelay>(pool->ConnectString());
    connect = relay->ConnectString();
  }
  // The pool's addresses, "ID:Status" in the order of their IDs.
  std::string Rows() const { return TmacRows(*pool); }
  // Sessions the server keeps inside a transaction that lost its COMMIT.
  std::int64_t IdleInTransaction() const {
    return pool->Number(
        "SELECT Count(*) FROM pg_stat_activity WHERE datname = current_database() AND state LIKE 'idle in "
        "transaction%'");
  }
  // "Записать" pressed; the text of the message it shows within `ms`
  // milliseconds (empty when none shows).
  QString PressAndWaitForMessage(FrmConf& w, int ms = 15000) {
    const auto before = boxes.Shown().size();
    w.CmdSet_Click();
    if (!WaitUntil([&] { return boxes.Shown().size() > before; }, ms)) return {};
    Settle();
    return boxes.Shown().back().text;
  }

  // No address that a device holds is handed out again: once every
  // reservation has lapsed (60 s of the server's clock, here made to have
  // passed), another workstation takes every address the pool offers
  // again, and none is one of them.
  void ExpectNoAddressInTwoDevices(std::initializer_list<const test::DeviceEmulator*> devices) {
    std::set<int> held;
    for (const auto* d : devices) {
      if (const int id = PoolIdOf(d->Address())) {
        EXPECT_TRUE(held.insert(id).second) << "two devices hold " << id;
      }
    }
    // A row held by a session that never ends fails the test, not hangs it.
    pool->Exec("SET lock_timeout = '10s'; UPDATE TMAC SET DateTime = DateTime - interval '2 minutes'");
    CentralConnection other;
    std::string error;
    ASSERT_TRUE(other.Open(pool->ConnectString(), "", "", &error)) << error;
    const std::int64_t rows = pool->Number("SELECT Count(*) FROM TMAC");
    for (std::int64_t i = 0; i <= rows; ++i) {
      const Allocation a = other.Allocate(1, "Petrov", "WS-09");
      ASSERT_TRUE(a.ok) << a.error;
      EXPECT_FALSE(held.count(static_cast<int>(a.id)))
          << "the pool hands out " << Octets(Pooled(static_cast<int>(a.id))).toStdString() << ", held by a device";
    }
  }

  // Every address marked written is one a device holds, and so is every
  // address of a plain line of the write log (a line of six fields names an
  // address that is not, or not yet, marked).
  void ExpectNothingMarkedThatNoDeviceHolds(std::initializer_list<const test::DeviceEmulator*> devices) {
    std::set<std::string> held;
    for (const auto* d : devices) held.insert(std::to_string(PoolIdOf(d->Address())));
    const std::string marked = pool->Text("SELECT string_agg(ID::text, ',' ORDER BY ID) FROM TMAC WHERE Status=2");
    for (const QString& id : QString::fromStdString(marked).split(',', Qt::SkipEmptyParts))
      EXPECT_TRUE(held.count(id.toStdString())) << "marked " << id.toStdString() << ", held by no device";
    for (const QString& line : LogLines()) {
      const QStringList fields = line.split(';');
      if (fields.size() != 5) continue;
      bool found = false;
      for (const auto* d : devices) found = found || fields[0].trimmed() == Octets(d->Address());
      EXPECT_TRUE(found) << "logged as written, held by no device: " << line.toStdString();
    }
  }

  // The press's own result (the last paragraph of its last message: what
  // it learnt of an earlier marking comes first) says the device was
  // written or found programmed, and TMAC holds the address the device
  // holds as written.
  void ExpectTheDevicesAddressMarked(const test::DeviceEmulator& device) {
    const QString result = Messages().back().section(QStringLiteral("\n\n"), -1);
    EXPECT_TRUE(result == kSuccess || result.startsWith(kProgrammed)) << Messages().join('|').toStdString();
    EXPECT_EQ(pool->Text("SELECT Status FROM TMAC WHERE ID=" + std::to_string(PoolIdOf(device.Address()))), "2")
        << Rows();
  }

  std::unique_ptr<test::PoolDatabase> pool;
  std::unique_ptr<test::PgRelay> relay;        // see LinkThroughARelay
  std::function<void(TorvelOptions&)> adjust;  // options of the next start
  std::string connect;                         // the program's connection string, else the pool's
};

inline std::string KindTestName(test::EmulatedKind kind) {
  static const char* const names[] = {"Olmin", "Limvar", "IpModem"};
  return names[static_cast<int>(kind)];
}

}  // namespace vx::macwriter
