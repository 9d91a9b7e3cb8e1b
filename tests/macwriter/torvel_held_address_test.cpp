// Torvel's two promises under everything a device and a network do wrong:
// no address is in two devices (an address sent to a device is never handed
// out again unless it is marked for that device), and none is marked that
// no device holds. Each case runs a window against the emulated device and
// the test server (through a relay where the server falls silent), then
// lets every reservation lapse and has another workstation take what the
// pool offers.
#include <QPushButton>
#include <QRegularExpression>

#include "link_cutter.h"
#include "platform/app/save_file.h"
#include "torvel_online_fixture.h"

namespace vx::macwriter {
namespace {

constexpr auto kTimeOut = std::chrono::milliseconds(300);
constexpr auto kLate = std::chrono::milliseconds(1500);

const auto kAllKinds = ::testing::Values(EmulatedKind::Olmin, EmulatedKind::Limvar, EmulatedKind::IpModem);

class HeldAddress : public TorvelOnline {
 protected:
  void SetUp() override {
    TorvelOnline::SetUp();
    adjust = [](TorvelOptions& o) { o.replyTimeout = kTimeOut; };
  }
  // Whether the write log names the address in any line.
  bool Logged(const DeviceAddress& a) const { return LogText().contains(Octets(a)); }
};

// ---- A device that answers a write as taken and keeps its address ---------

// Only a device read back holding the address is said to be written; online
// nothing is marked, and the address sent stays out of the pool.
class ForgetfulDevice : public HeldAddress, public ::testing::WithParamInterface<std::tuple<EmulatedKind, bool>> {};

TEST_P(ForgetfulDevice, IsNotSaidToBeWritten) {
  const auto [kind, online] = GetParam();
  DeviceEmulator device(kind, kFresh);
  device.SetMisbehaviour(Misbehaviour::Forgets);
  std::unique_ptr<FrmConf> w;
  if (online) {
    w = StartOnline(device, kind);
  } else {
    auto o = Options(Ports({{1, device.DevicePath()}}));
    o.replyTimeout = kTimeOut;
    w = Start(o);
    ChooseKind(*w, static_cast<int>(kind));
    Settle();
  }
  ASSERT_EQ(w->Online(), online);
  w->CmdSet_Click();
  ASSERT_TRUE(WaitUntil([&] { return !Messages().isEmpty() && Ended(*w); }));
  Settle();
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("Запись параметров не выполнена !")});
  EXPECT_EQ(device.Address(), kFresh);
  if (!online) return;
  EXPECT_EQ(Rows(), "1:1");
  EXPECT_TRUE(Logged(Pooled(1))) << LogText().toStdString();
  ExpectNothingMarkedThatNoDeviceHolds({&device});
  ExpectNoAddressInTwoDevices({&device});
}

INSTANTIATE_TEST_SUITE_P(Cases, ForgetfulDevice, ::testing::Combine(kAllKinds, ::testing::Bool()),
                         [](const auto& info) {
                           return KindTestName(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) ? "Online" : "Offline");
                         });

// ---- A write the device does not answer -----------------------------------

enum class Unanswered {
  LateAnswerThenAPress,  // the answer comes after the time-out, and the user has pressed again
  DeviceSilent,          // the device takes the address and never answers
  PortVanishes,          // the device takes the address and is unplugged
};

class UnansweredWrite : public HeldAddress,
                        public ::testing::WithParamInterface<std::tuple<EmulatedKind, Unanswered>> {};

TEST_P(UnansweredWrite, KeepsTheAddressSentOutOfThePool) {
  const EmulatedKind kind = std::get<0>(GetParam());
  const Unanswered how = std::get<1>(GetParam());
  DeviceEmulator device(kind, kFresh);
  if (how == Unanswered::LateAnswerThenAPress) {
    device.SetWriteReplyDelay(kLate);
  } else {
    device.SetBeforeAnswer([&device, how](const DeviceBytes& r) {
      if (device.AskedBy(r) != Asked::Write) return;
      device.SetAddress(device.AddressWrittenBy(r));
      if (how == Unanswered::PortVanishes)
        device.Vanish();
      else
        device.SetMisbehaviour(Misbehaviour::Silent);
    });
  }
  auto w = StartOnline(device, kind);
  w->CmdSet_Click();
  ASSERT_TRUE(WaitUntil([&] { return device.Address() == Pooled(1) && Ended(*w); }));
  if (how == Unanswered::LateAnswerThenAPress) w->CmdSet_Click();
  Settle(static_cast<int>(kLate.count() + 4 * kTimeOut.count()));
  ASSERT_TRUE(WaitUntil([&] { return Ended(*w); }));
  EXPECT_EQ(device.Address(), Pooled(1));
  EXPECT_TRUE(Logged(Pooled(1))) << LogText().toStdString();
  EXPECT_FALSE(Messages().contains(kSuccess)) << Messages().join('|').toStdString();
  ExpectNothingMarkedThatNoDeviceHolds({&device});
  ExpectNoAddressInTwoDevices({&device});
}

std::string UnansweredName(const ::testing::TestParamInfo<std::tuple<EmulatedKind, Unanswered>>& info) {
  static const char* const hows[] = {"LateAnswerThenAPress", "DeviceSilent", "PortVanishes"};
  return KindTestName(std::get<0>(info.param)) + hows[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Cases, UnansweredWrite,
                         ::testing::Combine(kAllKinds,
                                            ::testing::Values(Unanswered::LateAnswerThenAPress,
                                                              Unanswered::DeviceSilent, Unanswered::PortVanishes)),
                         UnansweredName);

// ---- A device that answers reads while a slow write runs ------------------

// The first press's write is answered after the time-out; the second press
// finds the device answering its read at once (holding the first address
// already, or still its own) and refusing its write, whose answer comes
// after the first one's: an answer that names no address, or the wrong one,
// is not the second write's.
class SlowWriter : public HeldAddress, public ::testing::WithParamInterface<std::tuple<EmulatedKind, bool>> {};

TEST_P(SlowWriter, ALateAnswerIsNotTakenForTheNextWrite) {
  const auto [kind, atOnce] = GetParam();
  DeviceEmulator device(kind, kFresh);
  device.SetSlowWrite({kLate, true, atOnce});
  auto w = StartOnline(device, kind);
  w->CmdSet_Click();
  ASSERT_TRUE(WaitUntil([&] { return Ended(*w); }));
  w->CmdSet_Click();
  // Every answer given, and every time-out run.
  Settle(static_cast<int>(kLate.count() + 4 * kTimeOut.count()));
  ASSERT_TRUE(WaitUntil([&] { return Ended(*w); }));
  EXPECT_EQ(device.Address(), Pooled(1));
  EXPECT_EQ(device.Writes(), 1);
  EXPECT_TRUE(Logged(Pooled(1))) << LogText().toStdString();
  EXPECT_FALSE(Messages().contains(kSuccess)) << Messages().join('|').toStdString();
  ExpectNothingMarkedThatNoDeviceHolds({&device});
  ExpectNoAddressInTwoDevices({&device});
}

INSTANTIATE_TEST_SUITE_P(Cases, SlowWriter, ::testing::Combine(kAllKinds, ::testing::Bool()), [](const auto& info) {
  return KindTestName(std::get<0>(info.param)) +
         (std::get<1>(info.param) ? "TakesTheAddressAtOnce" : "TakesItAtTheEnd");
});

// ---- Garbled answers --------------------------------------------------------

// A "Лимвар" whose answer to the command that choosing the kind sends
// reads as "address written" (136): nobody pressed, nothing is allocated,
// written, marked or said.
TEST_F(HeldAddress, AGarbledAnswerToTheStartWritesNothing) {
  DeviceEmulator device(EmulatedKind::Limvar, kFresh);
  device.SetReplyCode(Asked::Start, 136);
  auto w = StartOnline(device, EmulatedKind::Limvar);
  ASSERT_TRUE(WaitUntil([&] { return device.Answers() >= 1; }));
  Settle(4 * static_cast<int>(kTimeOut.count()));
  EXPECT_EQ(device.Requests().size(), 1u);
  EXPECT_EQ(device.Writes(), 0);
  EXPECT_EQ(Rows(), "");
  EXPECT_EQ(Messages().join('|').toStdString(), "");
  EXPECT_EQ(LogText().toStdString(), "");
}

// The read reply of a press garbled into a write answer: kind 1 136, kind 2
// any code but 1. It is not the answer awaited: nothing is marked, logged or
// said, and the press ends at its time-out.
class GarbledRead : public HeldAddress, public ::testing::WithParamInterface<EmulatedKind> {};

TEST_P(GarbledRead, IsNotTakenForAWriteAnswer) {
  const EmulatedKind kind = GetParam();
  DeviceEmulator device(kind, kFresh);
  device.SetReplyCode(Asked::Read, kind == EmulatedKind::Limvar ? 136 : 2);
  auto w = StartOnline(device, kind);
  w->CmdSet_Click();
  ASSERT_TRUE(WaitUntil([&] { return device.Answers() >= 1 && Ended(*w); }));
  Settle(2 * static_cast<int>(kTimeOut.count()));
  EXPECT_EQ(device.Writes(), 0);
  EXPECT_EQ(Rows(), "1:0");
  EXPECT_EQ(Messages().join('|').toStdString(), "");
  EXPECT_EQ(LogText().toStdString(), "");
  EXPECT_TRUE(Control<QPushButton>(*w, "CmdSet")->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Kinds, GarbledRead, ::testing::Values(EmulatedKind::Limvar, EmulatedKind::IpModem),
                         [](const auto& info) { return KindTestName(info.param); });

// ---- A rewrite that finds its address marked for another device ------------

// The first marking is refused; before the rewrite reads the device, its
// address is marked by another workstation for a device of its own (as a
// program that handed it out again would). The rewrite names the duplicate,
// logs it, and gives the device an address of its own. A duplicate's line
// the log cannot take (a full disk) is said in the one message that names
// the duplicate.
class RewriteFindsADuplicate : public HeldAddress,
                               public ::testing::WithParamInterface<std::tuple<EmulatedKind, bool>> {
 protected:
  void TearDown() override { app::SetWriteFault(std::nullopt); }
};

TEST_P(RewriteFindsADuplicate, NamesItLogsItAndWritesAFreshAddress) {
  const EmulatedKind kind = std::get<0>(GetParam());
  const bool logFails = std::get<1>(GetParam());
  // The device answers once the test's statements on the pool are done.
  adjust = [](TorvelOptions& o) { o.replyTimeout = std::chrono::milliseconds(4000); };
  pool->Exec(R"(CREATE SEQUENCE refusals;
                CREATE FUNCTION refuse_first_mark() RETURNS trigger AS $$
                BEGIN IF NEW.Status = 2 AND nextval('refusals') = 1 THEN RAISE EXCEPTION 'marking refused'; END IF;
                RETURN NEW; END $$ LANGUAGE plpgsql;
                CREATE TRIGGER refuse_first_mark BEFORE UPDATE ON TMAC FOR EACH ROW
                EXECUTE FUNCTION refuse_first_mark())");
  DeviceEmulator device(kind, kFresh);
  DeviceEmulator others(kind, Pooled(1));  // the other workstation's device
  std::string hookError;
  // At the first read after the refusal: the rewrite's check.
  device.SetBeforeAnswer([&, done = false](const DeviceBytes& r) mutable {
    if (done || device.AskedBy(r) != Asked::Read) return;
    try {
      if (pool->Text("SELECT is_called FROM refusals") != "t") return;
      done = true;
      pool->Exec("UPDATE TMAC SET Status=2, UserID='Petrov', WorkStation='WS-09' WHERE ID=1");
      // The next write to a file is the duplicate's line.
      if (logFails) app::SetWriteFault(app::WriteFault{app::WriteStep::Write, 1, ENOSPC});
    } catch (const std::exception& e) {
      hookError = e.what();
    }
  });
  auto w = StartOnline(device, kind);
  w->CmdSet_Click();
  ASSERT_TRUE(WaitUntil([&] { return Messages().contains(kSuccess) || (Ended(*w) && !Messages().isEmpty()); }));
  Settle();
  EXPECT_EQ(hookError, "");
  const QString said = Messages().join('|');
  EXPECT_TRUE(said.contains(QStringLiteral("дубликат"))) << said.toStdString();
  EXPECT_TRUE(said.contains(Octets(Pooled(1)))) << said.toStdString();
  EXPECT_EQ(Messages().back(), kSuccess);
  if (logFails) {
    ASSERT_EQ(Messages().size(), 2) << said.toStdString();
    EXPECT_TRUE(Messages()[0].contains(QStringLiteral("дубликат")) && Messages()[0].contains(kCannotAppend) &&
                Messages()[0].contains(QStringLiteral("Недостаточно места на диске.")))
        << Messages()[0].toStdString();
  }
  EXPECT_NE(device.Address(), Pooled(1));
  EXPECT_EQ(pool->Text("SELECT Status FROM TMAC WHERE ID=" + std::to_string(PoolIdOf(device.Address()))), "2");
  bool logged = false;
  for (const QString& line : LogLines())
    logged = logged || (line.section(';', 0, 0).trimmed() == Octets(Pooled(1)) && line.contains("дубликат"));
  EXPECT_EQ(logged, !logFails) << LogText().toStdString();
  ExpectNothingMarkedThatNoDeviceHolds({&device, &others});
  ExpectNoAddressInTwoDevices({&device, &others});
}

INSTANTIATE_TEST_SUITE_P(Kinds, RewriteFindsADuplicate,
                         ::testing::Values(std::tuple(EmulatedKind::Olmin, false),
                                           std::tuple(EmulatedKind::Limvar, false),
                                           std::tuple(EmulatedKind::IpModem, false),
                                           std::tuple(EmulatedKind::Olmin, true)),
                         [](const auto& info) {
                           return KindTestName(std::get<0>(info.param)) + (std::get<1>(info.param) ? "LogFull" : "");
                         });

// ---- Torvel's own texts -----------------------------------------------------

// A marking refused because the reservation was taken over meanwhile, with
// no rewrite allowed: the user reads why in Russian.
TEST_F(HeldAddress, AFailedMarkingIsToldInRussian) {
  // The device answers only after the server took the reservation over: a
  // statement's round trip must not pass for a silent device.
  adjust = [](TorvelOptions& o) { o.replyTimeout = std::chrono::milliseconds(4000); };
  DeviceEmulator device(EmulatedKind::Olmin, kFresh);
  std::string hookError;
  device.SetBeforeAnswer([&](const DeviceBytes& r) {
    if (device.AskedBy(r) != Asked::Write) return;
    try {
      pool->Exec("UPDATE TMAC SET UserID='Petrov', WorkStation='WS-09' WHERE ID=1");
    } catch (const std::exception& e) {
      hookError = e.what();
    }
  });
  auto w = StartOnline(device, EmulatedKind::Olmin, false);
  w->CmdSet_Click();
  ASSERT_TRUE(WaitUntil([&] { return !Messages().isEmpty() && Ended(*w); }));
  Settle();
  EXPECT_EQ(hookError, "");
  ASSERT_EQ(Messages().size(), 1) << Messages().join('|').toStdString();
  for (QString line : Messages()[0].split('\n')) {
    line.remove(QRegularExpression(QStringLiteral("[0-9A-F]{2}( [0-9A-F]{2}){5}")));
    EXPECT_FALSE(line.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,}")))) << line.toStdString();
  }
  ExpectNothingMarkedThatNoDeviceHolds({&device});
}

// ---- A server that falls silent --------------------------------------------

// The server stops answering at one statement of a press, every link kept
// open (and a link opened meanwhile never answered): the press ends by
// itself, says the link is lost, and leaves the pool's promises kept.
struct SilentAt {
  const char* name;
  const char* text;  // what the program sends just before the silence
  test::Silence where;
  bool written;  // the device was written before it
};

void PrintTo(const SilentAt& c, std::ostream* os) { *os << c.name; }

class SilentServer : public HeldAddress, public ::testing::WithParamInterface<SilentAt> {
 protected:
  void SetUp() override {
    HeldAddress::SetUp();
    if (IsSkipped()) return;
    cutter = std::make_unique<test::LinkCutter>(pool->ConnectString());
    connect = cutter->ConnectString();
    adjust = [](TorvelOptions& o) {
      o.replyTimeout = kTimeOut;
      o.serverTimeout = test::kLeastServerTimeOut;
    };
  }
  std::unique_ptr<test::LinkCutter> cutter;
};

TEST_P(SilentServer, ThePressEndsByItselfWithTheLostLinkText) {
  const SilentAt c = GetParam();
  // An address of the pool that the pool has no row of: the device is
  // checked, and written.
  DeviceEmulator device(EmulatedKind::Olmin, Pooled(0xABCDEF));
  auto w = StartOnline(device, EmulatedKind::Olmin);
  ASSERT_TRUE(loaded);
  cutter->SilenceAfter(c.text, c.where, std::chrono::milliseconds(20000));
  w->CmdSet_Click();
  ASSERT_TRUE(WaitUntil([&] { return !Messages().isEmpty() && Ended(*w); }, 60000));
  Settle();
  EXPECT_EQ(cutter->Silences(), 1);
  EXPECT_EQ(cutter->GaveUp(), 0) << "the program waited for the silent server until the relay gave up";
  EXPECT_TRUE(Messages().back().contains(kNoServer)) << Messages().join('|').toStdString();
  EXPECT_TRUE(Control<QPushButton>(*w, "CmdSet")->isEnabled());
  EXPECT_EQ(device.Writes(), c.written ? 1 : 0);
  if (c.written) {
    EXPECT_TRUE(Logged(Pooled(1))) << LogText().toStdString();
  }
  cutter->Speak();
  w->Unload();
  ExpectNothingMarkedThatNoDeviceHolds({&device});
  ExpectNoAddressInTwoDevices({&device});
}

INSTANTIATE_TEST_SUITE_P(Points, SilentServer,
                         ::testing::Values(SilentAt{"Allocation", "torvel_allocate", test::Silence::AnswerOf, false},
                                           SilentAt{"Check", "FROM TMAC WHERE", test::Silence::AnswerOf, false},
                                           SilentAt{"TakingOutOfThePool", "Status=1", test::Silence::AnswerOf, false},
                                           SilentAt{"Marking", kMarking, test::Silence::AnswerOf, true},
                                           SilentAt{"MarkingsCommitAnswer", kMarking, test::Silence::CommitAnswer,
                                                    true},
                                           SilentAt{"MarkingsCommit", kMarking, test::Silence::CommitRequest, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx::macwriter
