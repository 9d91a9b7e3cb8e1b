// Answers of an "Ольмин-100" that do not belong to the exchange under way:
// a write answer that comes after the time-out, and a read reply that
// carries the code of a write answer. Whatever comes, nothing is marked in
// TMAC, logged or said to be written that the device does not hold, and
// the address the device took is not handed out again.
#include <QLabel>
#include <QTimer>

#include "torvel_online_fixture.h"

namespace vx::macwriter {
namespace {

using test::Asked;
using test::DeviceAddress;
using test::DeviceEmulator;
using test::EmulatedKind;

const QString kUnconfirmed = QStringLiteral("Запись адреса 02 A7 C3 00 00 01 не подтверждена. Устройство не ответило.");
constexpr auto kTimeOut = std::chrono::milliseconds(300);

class StrayAnswer : public TorvelOnline {
 protected:
  void SetUp() override {
    TorvelOnline::SetUp();
    adjust = [](TorvelOptions& o) { o.replyTimeout = kTimeOut; };
  }

  // A first press whose device takes 02 A7 C3 00 00 01 and answers the
  // write after the time-out.
  std::unique_ptr<FrmConf> PressWithALateWriteAnswer(DeviceEmulator& device) {
    device.SetWriteReplyDelay(std::chrono::milliseconds(1500));
    auto w = StartOnline(device, EmulatedKind::Olmin);
    w->CmdSet_Click();
    EXPECT_TRUE(WaitUntil([&] { return device.Writes() == 1 && Ended(*w); }));
    // The time-out says that the address sent is not confirmed, and keeps
    // it out of the pool.
    EXPECT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages().value(0).startsWith(kUnconfirmed)) << Messages().join('|').toStdString();
    EXPECT_EQ(device.Address(), Pooled(1));
    return w;
  }
};

// The press ended at its time-out, saying the address is not confirmed: an
// answer that comes after that belongs to no press. Nothing more is said
// (no success after "не подтверждена"), marked or logged; the device holds
// the address, out of the pool, and the next press on it reads it, marks it
// and says so.
TEST_F(StrayAnswer, ALateWriteAnswerAfterThePressEndedChangesNothingAndTheNextPressMarksTheAddress) {
  DeviceEmulator device(EmulatedKind::Olmin, kFresh);
  auto w = PressWithALateWriteAnswer(device);
  const int answers = device.Answers();
  ASSERT_TRUE(WaitUntil([&] { return device.Answers() > answers; }));  // the late answer
  Settle(2 * kTimeOut.count());
  EXPECT_EQ(Messages().size(), 1) << Messages().join('|').toStdString();
  EXPECT_EQ(Rows(), "1:1");
  QStringList lines = LogText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 1) << LogText().toStdString();
  EXPECT_EQ(lines[0].section(';', 0, 0).toStdString(), "02 A7 C3 00 00 01");
  EXPECT_TRUE(lines[0].section(';', 5).startsWith(QStringLiteral("запись не подтверждена"))) << lines[0].toStdString();
  ExpectNothingMarkedThatNoDeviceHolds({&device});

  device.SetWriteReplyDelay(std::chrono::milliseconds(0));
  w->CmdSet_Click();
  ASSERT_TRUE(WaitUntil([&] { return boxes.Shown().size() == 2; }));
  Settle();
  EXPECT_EQ(Messages().size(), 2);
  EXPECT_TRUE(Messages().back().startsWith(QStringLiteral("Данное устройство уже запрограммировано!")))
      << Messages().back().toStdString();
  EXPECT_TRUE(Messages().back().contains(QStringLiteral("02 A7 C3 00 00 01"))) << Messages().back().toStdString();
  EXPECT_EQ(device.Writes(), 1);
  EXPECT_EQ(Rows(), "1:2,2:0");
  lines = LogText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2) << LogText().toStdString();
  EXPECT_EQ(lines[1].split(';').size(), 5) << lines[1].toStdString();
  EXPECT_EQ(lines[1].section(';', 0, 0).toStdString(), "02 A7 C3 00 00 01");
  ExpectNothingMarkedThatNoDeviceHolds({&device});
  ExpectNoAddressInTwoDevices({&device});
}

// Answered only after the next press has ended at its own time-out (the
// device answers in turn, the next press's read behind the late answer):
// nothing of it is taken as the new address written. That press ends, its
// own address never sent; the next one reads the device holding the first
// address, which it marks.
TEST_F(StrayAnswer, ALateWriteAnswerAfterTheNextPressMarksNothing) {
  DeviceEmulator device(EmulatedKind::Olmin, kFresh);
  auto w = PressWithALateWriteAnswer(device);
  w->CmdSet_Click();
  // The read request waits in the device behind the late answer.
  ASSERT_TRUE(WaitUntil([&] { return device.Requests().size() == 3; }));
  ASSERT_TRUE(WaitUntil([&] { return Ended(*w); }));
  Settle(2 * kTimeOut.count());
  EXPECT_EQ(Messages().size(), 1);
  EXPECT_EQ(Rows(), "1:1,2:0");
  EXPECT_EQ(LogText().count(QStringLiteral("\r\n")), 1);
  ExpectNothingMarkedThatNoDeviceHolds({&device});

  device.SetWriteReplyDelay(std::chrono::milliseconds(0));
  w->CmdSet_Click();
  ASSERT_TRUE(WaitUntil([&] { return boxes.Shown().size() == 2; }));
  Settle();
  EXPECT_TRUE(Messages().back().startsWith(QStringLiteral("Данное устройство уже запрограммировано!")))
      << Messages().back().toStdString();
  EXPECT_EQ(device.Address(), Pooled(1));
  EXPECT_EQ(device.Writes(), 1);
  EXPECT_EQ(Rows(), "1:2,2:0,3:0");
  ExpectNothingMarkedThatNoDeviceHolds({&device});
  ExpectNoAddressInTwoDevices({&device});
}

// A write answered late, after its press ended at the time-out, and the
// user pressing again at once: the late answer comes while the next press
// awaits the device's read reply, right before it, both in the port at
// once. The next press drops the late answer, takes its own reply, finds
// the device holding the first address and marks it.
class LateAnswerThenAQuickPress : public StrayAnswer, public ::testing::WithParamInterface<EmulatedKind> {};

TEST_P(LateAnswerThenAQuickPress, TheNextPressTakesItsOwnReplyAndMarksTheAddressTheDeviceHolds) {
  const EmulatedKind kind = GetParam();
  DeviceEmulator device(kind, kFresh);
  // The device takes the address at once and answers when the test lets it;
  // meanwhile it reads no other request.
  device.SetWriteReplyDelay(std::chrono::minutes(10));
  adjust = [](TorvelOptions& o) { o.replyTimeout = std::chrono::milliseconds(1500); };
  auto w = StartOnline(device, kind);
  w->CmdSet_Click();
  ASSERT_TRUE(WaitUntil([&] { return !boxes.Shown().empty(); }));
  EXPECT_TRUE(Messages()[0].startsWith(QStringLiteral("Запись адреса 02 A7 C3 00 00 01 не подтверждена.")))
      << Messages().join('|').toStdString();
  EXPECT_EQ(device.Address(), Pooled(1));

  w->CmdSet_Click();   // its read request is sent and waits behind the late answer
  device.AnswerNow();  // the late answer, then the read reply
  ASSERT_TRUE(WaitUntil([&] { return boxes.Shown().size() == 2; })) << "the second press said nothing";
  Settle();
  EXPECT_EQ(Messages().size(), 2) << Messages().join('|').toStdString();
  EXPECT_TRUE(Messages()[1].startsWith(QStringLiteral("Данное устройство уже запрограммировано!")))
      << Messages()[1].toStdString();
  EXPECT_TRUE(Messages()[1].contains(QStringLiteral("02 A7 C3 00 00 01"))) << Messages()[1].toStdString();
  EXPECT_EQ(device.Address(), Pooled(1));
  EXPECT_EQ(device.Writes(), 1);
  // The write log against TMAC: the first line names the address sent and
  // not confirmed, the second marks it, as TMAC holds it.
  EXPECT_EQ(Rows(), "1:2,2:0");
  const QStringList lines = LogText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2) << LogText().toStdString();
  EXPECT_EQ(lines[0].split(';').size(), 6) << lines[0].toStdString();
  EXPECT_EQ(lines[1].split(';').size(), 5) << lines[1].toStdString();
  for (const QString& line : lines) EXPECT_EQ(line.section(';', 0, 0).trimmed().toStdString(), "02 A7 C3 00 00 01");
  ExpectNothingMarkedThatNoDeviceHolds({&device});
  ExpectNoAddressInTwoDevices({&device});
}

INSTANTIATE_TEST_SUITE_P(Kinds, LateAnswerThenAQuickPress,
                         ::testing::Values(EmulatedKind::Olmin, EmulatedKind::Limvar, EmulatedKind::IpModem),
                         [](const auto& info) { return KindTestName(info.param); });

// Bytes before the reply a press awaits (the end of an answer that came too
// late, noise on the line) are dropped, whatever the kind: the reply is
// found after them, and the write goes on.
class BytesBeforeTheReply : public StrayAnswer, public ::testing::WithParamInterface<EmulatedKind> {};

TEST_P(BytesBeforeTheReply, AreDroppedAndTheReplyIsTaken) {
  const EmulatedKind kind = GetParam();
  DeviceEmulator device(kind, kFresh);
  // Zeros, a preamble cut short, a kind-0 answer code: none begins a reply.
  device.SetBytesBefore(Asked::Read, {0x00, 0x04, 0x00, 0xB8, 0x7D, 0xAA, 0x55, 0xAA});
  auto w = StartOnline(device, kind);
  EXPECT_EQ(PressAndWaitForMessage(*w).toStdString(), kSuccess.toStdString());
  EXPECT_EQ(device.Address(), Pooled(1));
  EXPECT_EQ(Rows(), "1:2");
  const QStringList lines = LogText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 1) << LogText().toStdString();
  EXPECT_EQ(lines[0].split(';').size(), 5);
  ExpectNothingMarkedThatNoDeviceHolds({&device});
}

INSTANTIATE_TEST_SUITE_P(Kinds, BytesBeforeTheReply,
                         ::testing::Values(EmulatedKind::Olmin, EmulatedKind::Limvar, EmulatedKind::IpModem),
                         [](const auto& info) { return KindTestName(info.param); });

// A garbled read reply whose byte 22 reads "written" (184) or "not written"
// (56), with no write request sent, causes nothing: the exchange ends at
// its time-out.
class GarbledReadReply : public StrayAnswer, public ::testing::WithParamInterface<int> {};
class GarbledReadReplyOffline : public TorvelTest, public ::testing::WithParamInterface<int> {};

TEST_P(GarbledReadReply, ToAWriteMarksAndSaysNothing) {
  DeviceEmulator device(EmulatedKind::Olmin, kFresh);
  device.SetReadReplyCode(static_cast<std::uint8_t>(GetParam()));
  auto w = StartOnline(device, EmulatedKind::Olmin);
  w->CmdSet_Click();
  ASSERT_TRUE(WaitUntil([&] { return device.Requests().size() == 1 && Ended(*w); }));
  Settle();
  EXPECT_EQ(Messages().join('|').toStdString(), "");
  EXPECT_EQ(device.Writes(), 0);
  EXPECT_EQ(device.Requests().size(), 1u);
  EXPECT_EQ(Rows(), "1:0");
  EXPECT_EQ(LogText().toStdString(), "");
  ExpectNothingMarkedThatNoDeviceHolds({&device});
}

TEST_P(GarbledReadReplyOffline, ToAReadShowsAndSaysNothing) {
  DeviceEmulator device(EmulatedKind::Olmin, kFresh);
  device.SetReadReplyCode(static_cast<std::uint8_t>(GetParam()));
  auto o = Options(Ports({{1, device.DevicePath()}}));
  o.replyTimeout = kTimeOut;
  auto w = Start(o);
  ASSERT_FALSE(w->Online());
  w->CmdRead_Click();
  ASSERT_TRUE(WaitUntil([&] { return device.Requests().size() == 1 && Ended(*w); }));
  Settle();
  EXPECT_EQ(Messages().join('|').toStdString(), "");
  EXPECT_EQ(Control<QLabel>(*w, "LblMAC")->text().toStdString(), "");
  // A write then takes its own answer.
  device.SetReadReplyCode(125);
  w->CmdSet_Click();
  ASSERT_TRUE(WaitUntil([&] { return !boxes.Shown().empty(); }));
  EXPECT_EQ(Messages().join('|').toStdString(), kSuccess.toStdString());
  EXPECT_EQ(device.Address(), (DeviceAddress{0x02, 0xA7, 0xC3, 0xFF, 0xF0, 0x01}));
}

std::string CodeName(const ::testing::TestParamInfo<int>& info) { return info.param == 184 ? "Written" : "NotWritten"; }

INSTANTIATE_TEST_SUITE_P(Codes, GarbledReadReply, ::testing::Values(184, 56), CodeName);
INSTANTIATE_TEST_SUITE_P(Codes, GarbledReadReplyOffline, ::testing::Values(184, 56), CodeName);

}  // namespace
}  // namespace vx::macwriter
