// The readers' bytes: identifier texts, proximity frames, USB reader frames
// and keypad codes, and the USB reader's commands as they go on the wire.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keys/reader_frames.h"

namespace vx::keys {
namespace {

using B = std::vector<std::uint8_t>;

B ProximityFrameOf(char a, char b, B code, int checkDelta = 0) {
  B f(3 + code.size());
  f[0] = 0x02;
  f[1] = static_cast<std::uint8_t>(a);
  f[2] = static_cast<std::uint8_t>(b);
  std::copy(code.begin(), code.end(), f.begin() + 3);
  unsigned sum = 0;
  for (auto x : f) sum += x;
  f.push_back(static_cast<std::uint8_t>((sum + static_cast<unsigned>(checkDelta)) & 0xFF));
  return f;
}

TEST(RomCodeText, PutsTheCrcFirstAndTheFamilyLast) {
  const onewire::Rom rom = {0x0C, 0x01, 0xAB, 0x00, 0x00, 0x00, 0x00, 0x5F};
  EXPECT_EQ(RomCodeText(rom), "5F00000000AB010C");
  // The same key read by the USB reader (kind 1, ROM in line order).
  const B frame = {1, 0x0C, 0x01, 0xAB, 0x00, 0x00, 0x00, 0x00, 0x5F};
  EXPECT_EQ(ParseUsbReaderFrame(frame.data()).identifier, "5F00000000AB010C");
  EXPECT_EQ(KeyMatchPart("5F00000000AB010C"), "00000000AB010C");
  EXPECT_EQ(KeyMatchPart("12345"), "12345");
}

TEST(ProximityFrame, TellsCardsStatusOthersAndBadChecks) {
  struct Case {
    B frame;
    ProximityFrameKind kind;
    std::string identifier;
  };
  const Case cases[] = {
      {ProximityFrameOf('C', 'D', {0x12, 0x34, 0x56, 0x78, 0x9A}), ProximityFrameKind::Card, "XX00123456789A01"},
      {ProximityFrameOf('C', 'D', {0, 0, 0, 0, 0}), ProximityFrameKind::Card, "XX00000000000001"},
      {ProximityFrameOf('S', 'T', {1, 2, 3, 4, 5}), ProximityFrameKind::Status, ""},
      {ProximityFrameOf('P', 'O', {1, 2, 3, 4, 5}), ProximityFrameKind::Status, ""},
      {ProximityFrameOf('Z', 'Z', {1, 2, 3, 4, 5}), ProximityFrameKind::Other, ""},
      {ProximityFrameOf('C', 'D', {0x12, 0x34, 0x56, 0x78, 0x9A}, 1), ProximityFrameKind::BadCheck, ""},
      {ProximityFrameOf('C', 'd', {0x12, 0x34, 0x56, 0x78, 0x9A}), ProximityFrameKind::Other, ""},
  };
  for (const Case& c : cases) {
    const ProximityFrame f = ParseProximityFrame(c.frame.data());
    EXPECT_EQ(f.kind, c.kind) << HexText(c.frame.data(), 9);
    EXPECT_EQ(f.identifier, c.identifier) << HexText(c.frame.data(), 9);
  }
  // A card reads the same through the USB reader (kind 2 or 3).
  for (std::uint8_t kind : {2, 3}) {
    const B usb = {kind, 0xEE, 0xEE, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xEE};
    EXPECT_EQ(ParseUsbReaderFrame(usb.data()).identifier, "XX00123456789A01");
  }
}

TEST(UsbReaderFrame, KeypadCodesAreTheTrailingDigitsLastFirst) {
  struct Case {
    B bytes4to7;
    std::optional<std::string> code;
  };
  const Case cases[] = {
      {{0x00, 0x00, 0x00, 0x00}, "0"},
      {{0x00, 0x00, 0x12, 0x34}, "43210000"},  // the zeros in front of T end up behind
      {{0x00, 0x00, 0x00, 0x10}, "1000000"},   // "01000000": the zero in front goes
      {{0x00, 0x00, 0x0F, 0x12}, "21"},        // stops at the letter F
      {{0x00, 0x00, 0x12, 0x3A}, std::nullopt},
      {{0x98, 0x76, 0x54, 0x32}, "23456789"},
  };
  for (const Case& c : cases) EXPECT_EQ(KeypadCode(c.bytes4to7.data()), c.code) << HexText(c.bytes4to7.data(), 4);
  const B letter = {4, 0, 0, 0, 0x00, 0x00, 0x00, 0x0A, 0};
  const UsbFrame refused = ParseUsbReaderFrame(letter.data());
  EXPECT_TRUE(refused.keypadRefused);
  EXPECT_TRUE(refused.identifier.empty());
  for (std::uint8_t kind : {0, 6, 0x98, 0xFF}) {
    const B other = {kind, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_TRUE(ParseUsbReaderFrame(other.data()).identifier.empty()) << int(kind);
  }
}

TEST(UsbReaderCommand, FramesAndRepliesAreAsTheReaderExpects) {
  EXPECT_EQ(UsbCommandFrame(UsbCommand::Detect), (B{0x98, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x14}));
  EXPECT_EQ(UsbCommandFrame(UsbCommand::WriteStart), (B{0xA0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x21}));
  EXPECT_EQ(UsbCommandFrame(UsbCommand::WriteEnd), (B{0xA0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x14}));
  B pages(64);
  for (std::size_t i = 0; i < pages.size(); ++i) pages[i] = static_cast<std::uint8_t>(i);
  const B page1 = UsbCommandFrame(UsbCommand::WritePage, 1, pages);
  ASSERT_EQ(page1.size(), 35u);
  EXPECT_EQ(page1[0], 0xA1);
  EXPECT_EQ(page1[1], 1);
  EXPECT_EQ(page1[2], 32);
  EXPECT_EQ(page1[33], 63);
  EXPECT_EQ(page1[34], onewire::Crc8(page1.data() + 1, 33)) << "over the page number and the data";

  struct Case {
    UsbCommand command;
    B reply;
    bool accepted;
  };
  const Case cases[] = {
      {UsbCommand::Detect, {0x98, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x55}, true},
      {UsbCommand::Detect, {0x98, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x55}, false},
      {UsbCommand::Detect, {0x98, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x55, 0}, false},
      {UsbCommand::WriteStart, {0, 0, 0, 0, 0, 0, 0, 0x00, 0}, true},
      {UsbCommand::WriteStart, {0, 0, 0, 0, 0, 0, 0, 0x01, 0}, false},
      {UsbCommand::WriteEnd, {0, 0, 0, 0, 0, 0, 0, 0xFF, 0}, true},
      {UsbCommand::WritePage, {0, 0, 0, 0, 0, 0, 0, 0x01, 0}, true},
      {UsbCommand::WritePage, {0, 0, 0, 0, 0, 0, 0, 0x00, 0}, false},
      {UsbCommand::WritePage, {0, 0, 0, 0, 0, 0, 0, 0x01}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UsbReplyAccepted(c.command, c.reply), c.accepted) << HexText(c.reply.data(), c.reply.size());
}

}  // namespace
}  // namespace vx::keys
