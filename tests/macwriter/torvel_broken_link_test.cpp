// Torvel when its session with the central pool ends under it without a
// word: the server crashes and comes back (while the window is idle,
// between the allocation and the check, between the check and the
// marking), or the link breaks after the server committed an allocation or
// a marking that the program never hears of. The statement that meets the
// ended session opens it again and runs once more; the address written is
// the one marked, once, and nothing is handed out twice.
#include <QPushButton>

#include "link_cutter.h"
#include "torvel_online_fixture.h"

namespace vx::macwriter {
namespace {

// How long a press may wait for its message: the server may be coming back.
constexpr int kMessageWait = 30000;

// A server of the test's own, crashed and started again.
class ServerCrash : public TorvelOnline {
 protected:
  void SetUp() override {
    VX_REQUIRE_TEST_SERVER();
    server = std::make_unique<test::CrashableServer>();
    pool = std::make_unique<test::PoolDatabase>(server->Admin());
    pool->Exec("INSERT INTO Users VALUES ('ivanov', 'ws-07')");
    // The device waits for the server to come back before it answers.
    adjust = [](TorvelOptions& o) {
      o.replyTimeout = std::chrono::milliseconds(30000);
      o.pressBudget = std::chrono::milliseconds(120000);
    };
  }
  // Runs on the device's thread: failures are kept for the test to see.
  void CrashAndRecover() {
    try {
      server->Crash();
      server->Recover();
    } catch (const std::exception& e) {
      std::lock_guard lock(hookMutex);
      hookError = e.what();
    }
  }
  void TearDown() override {
    std::lock_guard lock(hookMutex);
    EXPECT_EQ(hookError, "");
  }
  std::unique_ptr<test::CrashableServer> server;
  std::mutex hookMutex;
  std::string hookError;
};

enum class CrashPoint { WhileIdle, BeforeTheCheck, BeforeTheMarking };

class ServerCrashAt : public ServerCrash, public ::testing::WithParamInterface<CrashPoint> {};

// The statement after the crash is the allocation, the check of the device
// or the marking: the first press after it writes and marks one address.
TEST_P(ServerCrashAt, ThePressWritesAndMarksOneAddress) {
  DeviceEmulator device(EmulatedKind::Olmin, kFresh);
  const CrashPoint at = GetParam();
  if (at != CrashPoint::WhileIdle) {
    const std::size_t length = at == CrashPoint::BeforeTheCheck ? 24 : 30;  // the read or the write request
    device.SetBeforeAnswer([this, length, done = false](const DeviceBytes& r) mutable {
      if (done || r.size() != length) return;
      done = true;
      CrashAndRecover();
    });
  }
  auto w = StartOnline(device, EmulatedKind::Olmin);
  ASSERT_TRUE(loaded);
  if (at == CrashPoint::WhileIdle) CrashAndRecover();
  EXPECT_EQ(PressAndWaitForMessage(*w, kMessageWait).toStdString(), kSuccess.toStdString())
      << Messages().join('|').toStdString();
  EXPECT_EQ(Messages().size(), 1);
  EXPECT_EQ(device.Address(), kFirst);
  EXPECT_EQ(device.Writes(), 1);
  EXPECT_EQ(Rows(), "1:2");
  ASSERT_EQ(LogLines().size(), 1);
  EXPECT_EQ(LogLines()[0].section(';', 0, 0).toStdString(), "02 A7 C3 00 00 01");
}

std::string CrashPointName(const ::testing::TestParamInfo<CrashPoint>& info) {
  static const char* const names[] = {"WhileIdle", "BeforeTheCheck", "BeforeTheMarking"};
  return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Points, ServerCrashAt,
                         ::testing::Values(CrashPoint::WhileIdle, CrashPoint::BeforeTheCheck,
                                           CrashPoint::BeforeTheMarking),
                         CrashPointName);

// A server that crashed and is not back: the press says the link is lost
// and touches nothing; once it is back, the next press writes.
TEST_F(ServerCrash, APressWhileItIsDownSaysTheLinkIsLost) {
  DeviceEmulator device(EmulatedKind::Olmin, kFresh);
  auto w = StartOnline(device, EmulatedKind::Olmin);
  ASSERT_TRUE(loaded);
  server->Crash();
  const std::string said = PressAndWaitForMessage(*w, kMessageWait).toStdString();
  EXPECT_EQ(said.rfind("Нет связи с сервером адресов.", 0), 0u) << said;
  EXPECT_EQ(boxes.Shown().back().title, QStringLiteral("Ошибка связи"));
  EXPECT_TRUE(device.Requests().empty());
  EXPECT_TRUE(Control<QPushButton>(*w, "CmdSet")->isEnabled());
  server->Recover();
  EXPECT_EQ(PressAndWaitForMessage(*w, kMessageWait).toStdString(), kSuccess.toStdString());
  EXPECT_EQ(device.Address(), kFirst);
  EXPECT_EQ(Rows(), "1:2");
}

// The link breaks once the server has committed, before the program reads
// the answer: through a relay that holds the answer back.
class CommitUnanswered : public TorvelOnline {
 protected:
  void SetUp() override {
    TorvelOnline::SetUp();
    if (IsSkipped()) return;
    cutter = std::make_unique<test::LinkCutter>(pool->ConnectString());
    connect = cutter->ConnectString();
  }
  std::unique_ptr<test::LinkCutter> cutter;
};

// The marking committed: it is not made again (which would find the
// reservation closed and write the device once more); the press ends as
// written, with its log line.
TEST_F(CommitUnanswered, AMarkingIsLookedUpNotMadeAgain) {
  DeviceEmulator device(EmulatedKind::Olmin, kFresh);
  auto w = StartOnline(device, EmulatedKind::Olmin);
  ASSERT_TRUE(loaded);
  cutter->CutAtCommitAfter(kMarking);
  EXPECT_EQ(PressAndWaitForMessage(*w, kMessageWait).toStdString(), kSuccess.toStdString())
      << Messages().join('|').toStdString();
  EXPECT_EQ(cutter->Cuts(), 1);
  EXPECT_EQ(Messages().size(), 1);
  EXPECT_EQ(device.Writes(), 1);
  EXPECT_EQ(device.Address(), kFirst);
  EXPECT_EQ(Rows(), "1:2");
  ASSERT_EQ(LogLines().size(), 1);
  EXPECT_EQ(LogLines()[0].section(';', 0, 0).toStdString(), "02 A7 C3 00 00 01");
}

// The allocation committed: its reservation is left to lapse after 60
// seconds, and the device gets the address of the allocation run again.
TEST_F(CommitUnanswered, AnAllocationLeavesItsReservationToLapse) {
  DeviceEmulator device(EmulatedKind::Olmin, kFresh);
  auto w = StartOnline(device, EmulatedKind::Olmin);
  ASSERT_TRUE(loaded);
  cutter->CutAtCommitAfter("torvel_allocate");
  EXPECT_EQ(PressAndWaitForMessage(*w, kMessageWait).toStdString(), kSuccess.toStdString())
      << Messages().join('|').toStdString();
  EXPECT_EQ(cutter->Cuts(), 1);
  EXPECT_EQ(device.Writes(), 1);
  EXPECT_EQ(device.Address(), (DeviceAddress{0x02, 0xA7, 0xC3, 0x00, 0x00, 0x02}));
  EXPECT_EQ(Rows(), "1:0,2:2");
  EXPECT_EQ(w->AllocatedId(), 2);
}

}  // namespace
}  // namespace vx::macwriter
