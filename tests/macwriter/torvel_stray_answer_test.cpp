// Answers of an "Ольмин-100" that do not belong to the exchange under way:
// a write answer that comes after the time-out, and a read reply that
// carries the code of a write answer. Whatever comes, nothing is marked in
// TMAC, logged or said to be written that the device does not hold.
#include <QLabel>
#include <QTimer>

#include "torvel_online_fixture.h"

namespace vx::macwriter {
namespace {

using test::DeviceAddress;
using test::DeviceEmulator;
using test::EmulatedKind;

const std::string kSuccess = "Запись параметров выполнена успешно !";
constexpr auto kTimeOut = std::chrono::milliseconds(300);

DeviceAddress Pooled(int id) {
  return {0x02,
          0xA7,
          0xC3,
          static_cast<std::uint8_t>(id >> 16),
          static_cast<std::uint8_t>(id >> 8),
          static_cast<std::uint8_t>(id)};
}

QString Octets(const DeviceAddress& a) {
  QStringList s;
  for (auto b : a) s << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
  return s.join(' ');
}

// The exchange has ended: answered, or its time-out has run.
bool Ended(FrmConf& w) { return !w.findChild<QTimer*>(QStringLiteral("Timer1"))->isActive(); }

class StrayAnswer : public TorvelOnline {
 protected:
  void SetUp() override {
    TorvelOnline::SetUp();
    adjust = [](TorvelOptions& o) { o.replyTimeout = kTimeOut; };
  }

  // The rows marked written and the addresses of the write log are the
  // address the device holds, or nothing.
  void ExpectNothingMarkedButTheDevice(const DeviceEmulator& device) {
    const std::string marked = pool->Text("SELECT string_agg(ID::text, ',' ORDER BY ID) FROM TMAC WHERE Status=2");
    const DeviceAddress held = device.Address();
    const bool pooled = held[0] == 0x02 && held[1] == 0xA7 && held[2] == 0xC3;
    const int heldId = pooled ? held[3] << 16 | held[4] << 8 | held[5] : -1;
    EXPECT_TRUE(marked.empty() || marked == std::to_string(heldId))
        << "marked " << marked << ", the device holds " << Octets(held).toStdString();
    for (const QString& line : LogText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
      EXPECT_EQ(line.section(';', 0, 0).toStdString(), Octets(held).toStdString()) << line.toStdString();
  }

  // A first press whose device takes 02 A7 C3 00 00 01 and answers the
  // write after the time-out.
  std::unique_ptr<FrmConf> PressWithALateWriteAnswer(DeviceEmulator& device) {
    device.SetWriteReplyDelay(std::chrono::milliseconds(1500));
    auto w = StartOnline(device, EmulatedKind::Olmin);
    w->CmdSet_Click();
    EXPECT_TRUE(WaitUntil([&] { return device.Writes() == 1 && Ended(*w); }));
    EXPECT_TRUE(Messages().isEmpty());  // the time-out says nothing
    EXPECT_EQ(device.Address(), Pooled(1));
    return w;
  }
};

// Answered while the window waits, the late answer is the answer to the
// write: it marks the address the device took.
TEST_F(StrayAnswer, ALateWriteAnswerWhileTheWindowWaitsMarksTheAddressTheDeviceTook) {
  DeviceEmulator device(EmulatedKind::Olmin, kFresh);
  auto w = PressWithALateWriteAnswer(device);
  ASSERT_TRUE(WaitUntil([&] { return !boxes.Shown().empty(); }));
  Settle();
  EXPECT_EQ(Messages().join('|').toStdString(), kSuccess);
  EXPECT_EQ(Rows(), "1:2");
  EXPECT_EQ(LogText().section(';', 0, 0).toStdString(), "02 A7 C3 00 00 01");
  ExpectNothingMarkedButTheDevice(device);
}

// Answered once the next press has sent its read request, the late answer
// and the start of the read reply fill one reply whose byte 22 reads
// "written": it is not taken as the new address written. That press ends at
// its time-out; the next one gives the device an address of its own.
TEST_F(StrayAnswer, ALateWriteAnswerAfterTheNextPressMarksNothing) {
  DeviceEmulator device(EmulatedKind::Olmin, kFresh);
  auto w = PressWithALateWriteAnswer(device);
  w->CmdSet_Click();
  // The read request waits in the device behind the late answer.
  ASSERT_TRUE(WaitUntil([&] { return device.Requests().size() == 3; }));
  ASSERT_TRUE(WaitUntil([&] { return Ended(*w); }));
  Settle(2 * kTimeOut.count());
  EXPECT_EQ(Messages().join('|').toStdString(), "");
  EXPECT_EQ(Rows(), "1:0,2:0");
  EXPECT_EQ(LogText().toStdString(), "");
  ExpectNothingMarkedButTheDevice(device);

  device.SetWriteReplyDelay(std::chrono::milliseconds(0));
  w->CmdSet_Click();
  ASSERT_TRUE(WaitUntil([&] { return !boxes.Shown().empty(); }));
  Settle();
  EXPECT_EQ(Messages().join('|').toStdString(), kSuccess);
  EXPECT_EQ(device.Address(), Pooled(3));
  EXPECT_EQ(Rows(), "1:0,2:0,3:2");
  ExpectNothingMarkedButTheDevice(device);
}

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
  ExpectNothingMarkedButTheDevice(device);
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
  EXPECT_EQ(Messages().join('|').toStdString(), kSuccess);
  EXPECT_EQ(device.Address(), (DeviceAddress{0x02, 0xA7, 0xC3, 0xFF, 0xF0, 0x01}));
}

std::string CodeName(const ::testing::TestParamInfo<int>& info) { return info.param == 184 ? "Written" : "NotWritten"; }

INSTANTIATE_TEST_SUITE_P(Codes, GarbledReadReply, ::testing::Values(184, 56), CodeName);
INSTANTIATE_TEST_SUITE_P(Codes, GarbledReadReplyOffline, ::testing::Values(184, 56), CodeName);

}  // namespace
}  // namespace vx::macwriter
