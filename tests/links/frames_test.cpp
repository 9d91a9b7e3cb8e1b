// The frames of both panel families against the bytes their description
// gives, and the reply readers against damaged replies.
#include <gtest/gtest.h>

#include "links/panel_emulators.h"
#include "links/panel_frames.h"
#include "model/check_tables.h"

namespace vx::links {
namespace {

// The scramble table every frame build and descramble in this file uses, taken once so all cases
// share the same values.
const auto& kTable = model::ScrambleTableValues();

// Gives a draw function that returns the listed values in turn and starts over after the last. The
// lambda is not mutable, so the count lives behind a shared pointer, which also keeps every copy
// of the function on one position. The scrambled-frame test shows the order: Draws({55, start})
// gives 55 as the filler, then start.
ScrambleDraw Draws(std::vector<int> values) {
  auto next = std::make_shared<std::size_t>(0);
  return [values, next] { return values[(*next)++ % values.size()]; };
}

// Checks the builder's CRC against the emulator's CRC rather than against the Crc8 under test, so
// one fault shared by both would not pass unseen.
std::uint8_t IndependentCrc(const Bytes& b, std::size_t count) { return testing::OlminEmulator::Crc(b.data(), count); }

// The frame is 25 bytes longer than its body, and byte 1 carries that length. A 230-byte body
// gives 255, the most a byte holds. A 231-byte body would need 256 and must throw, and an empty
// body is refused as well.
TEST(CrcFrame, LengthIsBodyPlus25UpTo255) {
  struct Case {
    std::size_t body;
    bool ok;
  };
  for (const Case& c : {Case{1, true}, Case{230, true}, Case{231, false}, Case{0, false}}) {
    const Bytes body(c.body, 7);
    if (!c.ok) {
      EXPECT_THROW(BuildCrcFrame(body, false, kTable, {}), FrameError) << c.body;
      continue;
    }
    const Bytes f = BuildCrcFrame(body, false, kTable, {});
    EXPECT_EQ(f.size(), c.body + 25);
    EXPECT_EQ(f[1], f.size());
  }
}

// A 4-byte body gives L = 29. Apart from byte 1 (29), byte 3 (2), byte 17 (4), the body from byte
// 22 and the closing CRC, every byte stays zero.
TEST(CrcFrame, ClearFrameHasItsHeaderAndTheCrcOfWhatIsSent) {
  const Bytes body = {120, 1, 2, 3};
  const Bytes f = BuildCrcFrame(body, false, kTable, {});
  const std::size_t L = f.size();
  Bytes expected(L, 0);
  expected[1] = static_cast<std::uint8_t>(L);
  expected[3] = 2;
  expected[17] = 4;
  std::copy(body.begin(), body.end(), expected.begin() + 22);
  expected[L - 1] = IndependentCrc(expected, L - 1);
  EXPECT_EQ(f, expected);
  // Both CRCs must agree over the first L - 1 bytes.
  EXPECT_EQ(Crc8(f.data(), L - 1), f[L - 1]);
}

// The 10-byte body gives L = 35, so the start sits at byte 32 xored with kTable[100 + (35 - 6) %
// 28] = kTable[101]. Bytes 0 to 2 and the filler at L - 2 stay clear. Descrambling must give back
// the clear frame's bytes 3 to L - 4 and the plain start. It is tried with starts 0, 37 and 98.
TEST(CrcFrame, ScrambledFrameKeepsItsClearBytesAndComesBack) {
  const Bytes body = {44, 9, 8, 7, 6, 5, 4, 3, 2, 1};
  for (int start : {0, 37, 98}) {
    const Bytes f = BuildCrcFrame(body, true, kTable, Draws({55, start}));
    const std::size_t L = f.size();
    EXPECT_EQ(f[0], 1);
    EXPECT_EQ(f[1], L);
    EXPECT_EQ(f[2], 0);
    EXPECT_EQ(f[L - 2], 55) << "the filler travels in clear";
    EXPECT_EQ(f[L - 3], start ^ kTable[100 + ((L - 6) % 28)]);
    EXPECT_EQ(f[L - 1], IndependentCrc(f, L - 1));
    Bytes back = f;
    ASSERT_TRUE(DescrambleReply(back, kTable));
    const Bytes clear = BuildCrcFrame(body, false, kTable, {});
    for (std::size_t i = 3; i <= L - 4; ++i) EXPECT_EQ(back[i], clear[i]) << i;
    EXPECT_EQ(back[L - 3], start);
  }
}

// Only the draws differ, so the frames can differ only through the filler and the start.
TEST(CrcFrame, TwoFramesOfOneBodyDiffer) {
  const Bytes body = {46, 1, 2, 3, 4, 5};
  EXPECT_NE(BuildCrcFrame(body, true, kTable, Draws({1, 2})), BuildCrcFrame(body, true, kTable, Draws({3, 4})));
}

TEST(CrcFrame, DescrambleRefusesAStartPastTheTable) {
  Bytes reply = BuildCrcFrame(Bytes(200, 0), false, kTable, {});
  const std::size_t n = reply.size();
  // A start of 120 in clear after the fixed pass: the keyed pass runs past 127.
  reply[n - 3] = static_cast<std::uint8_t>(120 ^ kTable[100 + ((n - 6) % 28)]);
  // The copy shows that a refused descramble writes nothing into the reply, not even part of it.
  const Bytes before = reply;
  EXPECT_FALSE(DescrambleReply(reply, kTable));
  EXPECT_EQ(reply, before);
  Bytes tiny = {1, 2, 3};
  EXPECT_FALSE(DescrambleReply(tiny, kTable));
}

// {7, 2, 0, 0, 0, 0, 246}: the length 7 is the body plus 3, the command is 2, and the check byte
// is 255 - (7 + 2) = 246. A 252-byte body reaches 255 bytes, so 253 must throw. A command outside
// 0 to 255 throws too.
TEST(SumFrame, GoldenBytesAndLimits) {
  EXPECT_EQ(BuildSumFrame(2, {0, 0, 0, 0}), (Bytes{7, 2, 0, 0, 0, 0, 246}));
  EXPECT_EQ(BuildSumFrame(8, Bytes(252, 1)).size(), 255u);
  EXPECT_THROW(BuildSumFrame(8, Bytes(253, 1)), FrameError);
  EXPECT_THROW(BuildSumFrame(256, {0}), FrameError);
  EXPECT_THROW(BuildSumFrame(-1, {0}), FrameError);
}

// The result is 255 minus the sum of every byte but the last, mod 256. {3, 5, x} gives 255 - 8 =
// 247 whatever x is. {200, 100, 0} gives 255 - 44 = 211. An empty buffer gives 255.
TEST(SumCheckByte, LeavesTheLastByteOut) {
  EXPECT_EQ(SumCheckByte(Bytes{3, 5, 99}), 247);
  EXPECT_EQ(SumCheckByte(Bytes{3, 5, 0}), 247);
  EXPECT_EQ(SumCheckByte(Bytes{10, 200}), 245);
  EXPECT_EQ(SumCheckByte(Bytes{200, 100, 0}), 255 - (300 % 256));
  EXPECT_EQ(SumCheckByte(Bytes{}), 255);
}

// Event numbers are written little-endian. A sum past the ring top of 9999 (family 5) or 29999
// (family 7) has that top taken off: 9000 + 1000 gives 1, and 29999 + 1000 gives 1000 (0x03E8).
// Command 23 keeps the low 16 bits of 0x12345. Command 6 writes the clock in BCD, from the seconds
// to the year, into bytes 4 to 9. A body one byte short of the command's fields must throw.
TEST(CommandFields, EventNumbersClockAndShortBodies) {
  const ClockReading clock{2014, 3, 7, 14, 5, 59};
  struct Case {
    int family, command;
    LogPositions log;
    std::size_t size;
    Bytes expect;  // the body after, or empty when refused
  };
  const Case cases[] = {
      {5, 21, {10000, 0, 0, 0}, 3, {0, 1, 0}},
      {5, 21, {9000, 999, 0, 0}, 3, {0, 0x0F, 0x27}},
      {5, 21, {9000, 1000, 0, 0}, 3, {0, 1, 0}},
      {5, 23, {0, 0, 0x12345, 0x0203}, 5, {0, 0x45, 0x23, 0x03, 0x02}},
      {7, 4, {1, 0, 0, 0}, 8, {0, 0, 0, 0, 1, 0, 0, 0}},
      {7, 4, {29999, 0, 0, 0}, 8, {0, 0, 0, 0, 0x2F, 0x75, 0, 0}},
      // A wrapped ring is asked from its offset, round past 29999.
      {7, 4, {1, 1000, 0, 0}, 8, {0, 0, 0, 0, 0xE9, 0x03, 0, 0}},
      {7, 4, {29999, 1000, 0, 0}, 8, {0, 0, 0, 0, 0xE8, 0x03, 0, 0}},
      {7, 4, {28999, 1000, 0, 0}, 8, {0, 0, 0, 0, 0x2F, 0x75, 0, 0}},
      {7, 6, {}, 10, {0, 0, 0, 0, 0x59, 0x05, 0x14, 0x07, 0x03, 0x14}},
      {5, 44, {}, 1, {0}},
      {5, 21, {}, 2, {}},
      {5, 23, {}, 4, {}},
      {7, 4, {}, 7, {}},
      {7, 6, {}, 9, {}},
  };
  // An empty expected body marks a case that must throw.
  for (const Case& c : cases) {
    Bytes body(c.size, 0);
    if (c.expect.empty()) {
      EXPECT_THROW(WriteCommandFields(c.family, c.command, body, c.log, clock), FrameError) << c.command;
      EXPECT_EQ(body, Bytes(c.size, 0)) << "nothing written into a short body";
    } else {
      WriteCommandFields(c.family, c.command, body, c.log, clock);
      EXPECT_EQ(body, c.expect) << c.family << "/" << c.command;
    }
  }
}

// A reply as a panel sends it: status in byte 3, scrambled.
Bytes OlminReplyOf(Bytes body, int status = 0) {
  // Status goes into byte 3 and byte 17 is cleared. From byte 3, body size + 19 bytes are
  // scrambled with filler 5 and start 60.
  Bytes f = BuildCrcFrame(body, false, kTable, {});
  f[3] = static_cast<std::uint8_t>(status);
  f[17] = 0;
  f[0] = 1;
  ScrambleFrame(f, static_cast<int>(body.size()) + 19, 3, kTable, Draws({5, 60}));
  // The CRC is taken again over the scrambled bytes, because scrambling changed what the check
  // covers.
  f.back() = Crc8(f.data(), f.size() - 1);
  return f;
}

// The identifier is read little-endian from body bytes 65 to 68 of a code-121 reply. A 68-byte
// body has no byte 68, so it decodes without a fault but also without an identifier. Every faulted
// case must give code -1.
TEST(OlminReply, FaultsCodesAndTheIdentifier) {
  Bytes identity(72, 0);
  identity[0] = 121;
  identity[65] = 0x78;
  identity[66] = 0x56;
  identity[67] = 0x34;
  identity[68] = 0x12;
  Bytes shortIdentity(68, 0);
  shortIdentity[0] = 121;
  Bytes badCrc = OlminReplyOf({184});
  badCrc.back() ^= 1;
  Bytes wrongLength = OlminReplyOf({184});
  wrongLength[1] = 200;
  // With the CRC made right again, the false length byte is the only fault, and it must read as
  // Short, not BadCheck.
  wrongLength.back() = Crc8(wrongLength.data(), wrongLength.size() - 1);
  struct Case {
    const char* name;
    Bytes reply;
    ReplyFault fault;
    int code;
    std::optional<std::uint32_t> id;
  };
  const Case cases[] = {
      {"ack", OlminReplyOf({184}), ReplyFault::None, 184, {}},
      {"identity", OlminReplyOf(identity), ReplyFault::None, 121, 0x12345678u},
      {"identity without room", OlminReplyOf(shortIdentity), ReplyFault::None, 121, {}},
      {"bad crc", badCrc, ReplyFault::BadCheck, -1, {}},
      {"status", OlminReplyOf({184}, 1), ReplyFault::Status, -1, {}},
      {"two bytes", {0, 2}, ReplyFault::Short, -1, {}},
      {"length byte lies", wrongLength, ReplyFault::Short, -1, {}},
      {"empty", {}, ReplyFault::Short, -1, {}},
  };
  for (const Case& c : cases) {
    const OlminReply r = DecodeOlminReply(c.reply, kTable);
    EXPECT_EQ(r.fault, c.fault) << c.name;
    EXPECT_EQ(r.code, c.code) << c.name;
    EXPECT_EQ(r.identity, c.id) << c.name;
  }
}

// The sent frame is command 6 with body bytes 1, 2, 3, 4. Here 134 must echo those four bytes to
// be Acknowledged, and a wrong echo, code, sum or length asks for a Repeat. With pending 4 the
// echo is not compared. With pending 3 a wrong code is a refusal, not a repeat. With 5 or nothing
// pending, these replies are Foreign.
TEST(PeltanReply, VerdictsByPendingCommand) {
  const Bytes sent = BuildSumFrame(6, {1, 2, 3, 4, 0, 0, 0, 0, 0, 0});
  // Fills the last byte with the sum check, so each case differs only by its named fault.
  auto reply = [](Bytes b) {
    b.back() = SumCheckByte(b);
    return b;
  };
  Bytes badSum = reply({7, 134, 1, 2, 3, 4, 0});
  badSum.back() ^= 1;
  struct Case {
    const char* name;
    Bytes reply;
    int pending;
    PeltanVerdict verdict;
  };
  const Case cases[] = {
      {"ack with echo", reply({7, 134, 1, 2, 3, 4, 0}), 6, PeltanVerdict::Acknowledged},
      {"wrong echo", reply({7, 134, 1, 2, 3, 5, 0}), 6, PeltanVerdict::Repeat},
      {"wrong code", reply({7, 130, 1, 2, 3, 4, 0}), 6, PeltanVerdict::Repeat},
      {"refusal", reply({7, 255, 0, 0, 0, 0, 0}), 6, PeltanVerdict::Refused},
      {"bad sum", badSum, 6, PeltanVerdict::Repeat},
      {"too short to echo", reply({3, 134, 0}), 6, PeltanVerdict::Repeat},
      {"log 4 not compared", reply({7, 132, 9, 9, 9, 9, 0}), 4, PeltanVerdict::Acknowledged},
      {"log 3 wrong code", reply({7, 130, 1, 2, 3, 4, 0}), 3, PeltanVerdict::Refused},
      {"no such request", reply({7, 133, 1, 2, 3, 4, 0}), 5, PeltanVerdict::Foreign},
      {"nothing pending", reply({7, 134, 1, 2, 3, 4, 0}), 0, PeltanVerdict::Foreign},
      {"empty", {}, 6, PeltanVerdict::Repeat},
  };
  for (const Case& c : cases) EXPECT_EQ(JudgePeltanReply(c.reply, sent, c.pending), c.verdict) << c.name;
}

}  // namespace
}  // namespace vx::links
