// The reply pump, tick by tick, against bytes put on the line by hand: it
// waits for two bytes, reads one frame by its length byte and leaves the
// rest for the next tick, drops a frame that stops half-way and lets the
// time-out run again.
#include <gtest/gtest.h>

#include "core/settings.h"
#include "core/shared_state.h"
#include "links/panel_link.h"
#include "platform/serial/pseudo_terminal.h"

namespace vx::links {
namespace {

using namespace std::chrono_literals;

struct RecordingTimers : ExchangeTimers {
  bool pump = false, timeOut = false;
  void ArmPump() override { pump = true; }
  void DisarmPump() override { pump = false; }
  void ArmTimeOut() override { timeOut = true; }
  void DisarmTimeOut() override { timeOut = false; }
};

class ReplyPump : public ::testing::Test {
 protected:
  void SetUp() override {
    core::Shared().Reset();
    core::Shared().CurrentSelection(model::sel::Type, model::cls::Panel) = 17;
    link.SetTimers(&timers);
    link.Waits().pumpRead = 200ms;
    link.Hooks().handleLogReply = [this] { frames.push_back(link.ReceiveBuffer); };
    link.Hooks().ended = [this](std::optional<ExchangeResult> r) { results.push_back(r); };
    link.Hooks().closeChildForms = [] {};
    link.Port().SetPortMap({{1, line.DevicePath()}});
    link.Port().SetPortNumber(1);
    link.Port().Open();
    link.BeginExchange(Intent::ReadLog, kPeltanFamily, 0);
    link.PendingCommand = 4;  // a log command: its acknowledgements go to the log reading
    timers.ArmPump();
    timers.ArmTimeOut();
  }
  void TearDown() override {
    if (link.Port().IsOpen()) link.Port().Close();
    core::Shared().Reset();
  }
  // Puts bytes on the line and waits until the port holds `waiting` bytes.
  void Put(const Bytes& bytes, int waiting) {
    line.Write(bytes);
    ASSERT_TRUE(link.Port().WaitForInput(waiting, 2s));
  }
  static Bytes Ack(std::uint8_t tag) {
    Bytes b = {7, 132, tag, 0, 0, 0, 0};
    b.back() = SumCheckByte(b);
    return b;
  }

  serial::PseudoTerminal line;
  RecordingTimers timers;
  PanelLink link;
  std::vector<Bytes> frames;
  std::vector<std::optional<ExchangeResult>> results;
};

TEST_F(ReplyPump, OneByteIsNotAReplyYet) {
  Put({7}, 1);
  link.TimerInPocket_Timer();
  EXPECT_TRUE(frames.empty());
  EXPECT_TRUE(timers.pump);
  EXPECT_TRUE(timers.timeOut);
}

TEST_F(ReplyPump, AFrameIsReadByItsLengthAndTheRestWaitsForTheNextTick) {
  Bytes two = Ack(1);
  const Bytes second = Ack(2);
  two.insert(two.end(), second.begin(), second.end());
  Put(two, 14);
  link.TimerInPocket_Timer();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0], Ack(1));
  EXPECT_FALSE(timers.timeOut) << "a reply has begun";
  EXPECT_EQ(link.Port().InBufferCount(), 7);
  link.TimerInPocket_Timer();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1], Ack(2));
}

TEST_F(ReplyPump, AFrameThatStopsHalfWayIsDroppedAndTheTimeOutRunsAgain) {
  Put({7, 132, 1}, 3);
  link.TimerInPocket_Timer();
  EXPECT_TRUE(frames.empty());
  EXPECT_TRUE(results.empty());
  EXPECT_TRUE(timers.pump);
  EXPECT_TRUE(timers.timeOut) << "a panel that says no more still ends the exchange";
  link.TControlTimeOut_Timer();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0], ExchangeResult::NoAnswer);
  EXPECT_FALSE(link.Port().IsOpen());
}

TEST_F(ReplyPump, AShortReplyToAStepNoSequenceSentEndsTheExchange) {
  link.PendingCommand = 6;  // not a log command: a programming step
  Put({2, 0}, 2);
  link.TimerInPocket_Timer();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0], ExchangeResult::PanelError) << "no sequence runs that asked for it";
  EXPECT_FALSE(timers.pump);
  EXPECT_FALSE(timers.timeOut);
}

TEST_F(ReplyPump, TheLengthByteOfAType11FrameIsItsSecond) {
  link.BeginExchange(Intent::Identify, kOlminFamily, 0);
  link.PendingCommand = 120;
  // 26 bytes whose second byte says 26: read whole, then found damaged.
  Bytes frame(26, 0);
  frame[1] = 26;
  frame[22] = 121;
  frame[25] = 0xFF;  // not the CRC
  Put(frame, 26);
  link.TimerInPocket_Timer();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0], ExchangeResult::NoAnswer);
  EXPECT_EQ(link.ReceivedCount(), 26);
}

}  // namespace
}  // namespace vx::links
