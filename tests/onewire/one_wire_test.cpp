// The 1-Wire layer: its two CRCs against published check values, the page
// packet, the in-memory adapter's sessions and keys, and OWFS's simulated
// adapter when this build has OWFS.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/onewire/one_wire.h"

namespace vx::onewire {
namespace {

TEST(OneWireCrc, MatchesPublishedCheckValues) {
  // A ROM code with its CRC byte: the CRC-8 over the first seven bytes is
  // the eighth, and over all eight it is 0.
  const std::uint8_t rom[] = {0x02, 0x1C, 0xB8, 0x01, 0x00, 0x00, 0x00, 0xA2};
  EXPECT_EQ(Crc8(rom, 7), 0xA2);
  EXPECT_EQ(Crc8(rom, 8), 0x00);
  const std::string digits = "123456789";
  const auto* d = reinterpret_cast<const std::uint8_t*>(digits.data());
  EXPECT_EQ(Crc8(d, digits.size()), 0xA1);        // CRC-8/MAXIM check value
  EXPECT_EQ(Crc16(d, digits.size(), 0), 0xBB3D);  // CRC-16/ARC check value
  EXPECT_EQ(Crc16(nullptr, 0, 0x1234), 0x1234) << "no bytes leave the seed";
}

TEST(OneWirePacket, CarriesLengthDataAndInvertedCrcSeededWithThePage) {
  const std::vector<std::uint8_t> data = {1, 2, 3};
  struct Case {
    int page;
  };
  for (const Case c : {Case{0}, Case{3}, Case{105}}) {
    const Bytes packet = EncodePacket(c.page, data.data(), data.size());
    ASSERT_EQ(packet.size(), 6u);
    EXPECT_EQ(packet[0], 3);
    // Worked by hand: CRC-16 bit by bit from the page number as the seed.
    std::uint16_t crc = static_cast<std::uint16_t>(c.page);
    for (std::uint8_t b : {std::uint8_t{3}, std::uint8_t{1}, std::uint8_t{2}, std::uint8_t{3}}) {
      for (int bit = 0; bit < 8; ++bit) {
        const bool mix = ((crc ^ (b >> bit)) & 1) != 0;
        crc = static_cast<std::uint16_t>(crc >> 1);
        if (mix) crc ^= 0xA001;
      }
    }
    crc = static_cast<std::uint16_t>(~crc);
    EXPECT_EQ(packet[4], crc & 0xFF) << c.page;
    EXPECT_EQ(packet[5], crc >> 8) << c.page;
    EXPECT_EQ(DecodePacket(c.page, packet), data);
    EXPECT_FALSE(DecodePacket(c.page + 1, packet)) << "the page is part of the check";
  }
  const std::vector<std::uint8_t> tooLong(30, 7);
  EXPECT_TRUE(EncodePacket(0, tooLong.data(), tooLong.size()).empty());
  EXPECT_FALSE(DecodePacket(0, {}));
  EXPECT_FALSE(DecodePacket(0, {40, 1, 2}));
}

TEST(MemoryAdapter, FindsTheKeyOnItsReaderAndWritesItsPages) {
  MemoryAdapter adapter;
  const Rom rom = {0x0C, 1, 2, 3, 4, 5, 6, 0x77};
  // No reader on the port: a session starts, the line is not ready.
  std::int32_t s = adapter.StartSession(2, 1);
  ASSERT_GE(s, 1);
  EXPECT_NE(adapter.Setup(s), 1);
  adapter.EndSession(s);

  adapter.AttachReader(2);
  s = adapter.StartSession(2, 1);
  EXPECT_EQ(adapter.Setup(s), 1);
  EXPECT_LT(adapter.Next(s), 1) << "no key on the reader";
  adapter.EndSession(s);

  adapter.Touch(2, rom);
  s = adapter.StartSession(2, 1);
  ASSERT_EQ(adapter.Setup(s), 1);
  ASSERT_GE(adapter.Next(s), 1);
  Rom read{};
  ASSERT_EQ(adapter.ReadRom(s, read), 1);
  EXPECT_EQ(read, rom);
  const std::uint8_t data[] = {9, 8, 7};
  EXPECT_EQ(adapter.WritePacket(s, 4, data, 3), 3);
  EXPECT_EQ(DecodePacket(4, adapter.KeyOn(2)->pages.at(4)), Bytes(data, data + 3));
  adapter.FailWrites(2, 5);
  EXPECT_NE(adapter.WritePacket(s, 5, data, 3), 3);
  adapter.RemoveAfterWrites(2, 1);
  EXPECT_EQ(adapter.WritePacket(s, 6, data, 3), 3);
  EXPECT_NE(adapter.WritePacket(s, 7, data, 3), 3) << "the key was taken away";
  EXPECT_EQ(adapter.KeyOn(2), nullptr);
  adapter.EndSession(s);
  EXPECT_EQ(adapter.OpenSessions(), 0);
  EXPECT_EQ(adapter.StartSession(0, 1), 0) << "port 0 is no reader";
}

TEST(AdapterChoice, FollowsTheSetting) {
  EXPECT_NE(dynamic_cast<MemoryAdapter*>(AdapterFromSetting("memory").get()), nullptr);
  EXPECT_EQ(AdapterFromSetting("tmex"), nullptr);
  EXPECT_EQ(AdapterFromSetting("owfs") != nullptr, HaveOwfs());
}

// OWFS's own simulated adapter: keys of the families asked for, with ROM
// codes whose CRC is right, found and read through the same calls.
TEST(OwfsAdapter, FindsAndReadsTheSimulatedKeys) {
  if (!HaveOwfs()) GTEST_SKIP() << "built without OWFS";
  auto adapter = AdapterFromSetting("owfs:--fake=0C,0C");
  ASSERT_NE(adapter, nullptr);
  const std::int32_t s = adapter->StartSession(1, 1);
  ASSERT_GE(s, 1);
  if (adapter->Setup(s) != 1) GTEST_SKIP() << "OWFS's simulated adapter does not start here";
  int found = 0;
  while (adapter->Next(s) >= 1) {
    Rom rom{};
    ASSERT_EQ(adapter->ReadRom(s, rom), 1);
    EXPECT_EQ(rom[0], 0x0C);
    EXPECT_EQ(Crc8(rom.data(), 7), rom[7]);
    const std::uint8_t data[] = {1, 2, 3, 4};
    EXPECT_EQ(adapter->WritePacket(s, found, data, 4), 4) << "the simulated memory takes a page";
    ++found;
  }
  EXPECT_EQ(found, 2);
  adapter->EndSession(s);
}

}  // namespace
}  // namespace vx::onewire

namespace vx::onewire {
namespace {

TEST(OwfsAdapter, AMissingAdapterStartsNoSession) {
  if (!HaveOwfs()) GTEST_SKIP() << "built without OWFS";
  auto adapter = AdapterFromSetting("owfs", {{4, "/nonexistent/ttyS3"}});
  ASSERT_NE(adapter, nullptr);
  EXPECT_LT(adapter->StartSession(4, 1), 1);
  EXPECT_LT(adapter->StartSession(4, 1), 1) << "and quietly again at the next poll";
  EXPECT_LT(adapter->StartSession(0, 1), 1);
}

}  // namespace
}  // namespace vx::onewire
