// The two constant tables of the panel links.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "model/check_tables.h"

namespace vx::model {
namespace {

// The CRC-8 of one byte, bit by bit: x^8 + x^5 + x^4 + 1, reflected.
std::uint8_t Crc8OfByte(std::uint8_t b) {
  std::uint8_t crc = b;
  for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<std::uint8_t>((crc >> 1) ^ 0x8C) : crc >> 1;
  return crc;
}

TEST(Crc8Table, IsTheDallasMaximTable) {
  std::array<std::uint8_t, 256> table{};
  FillCrc8Table(table);
  EXPECT_EQ(table, Crc8TableValues());
  for (int i = 0; i < 256; ++i) EXPECT_EQ(table[i], Crc8OfByte(static_cast<std::uint8_t>(i))) << i;
  EXPECT_EQ(table[1], 94);
  EXPECT_EQ(table[2], 188);
  EXPECT_EQ(table[255], 53);
  // A ROM code whose last byte is the CRC of the first seven checks to 0.
  const std::uint8_t rom[8] = {0x02, 0x1C, 0xB8, 0x01, 0x00, 0x00, 0x00, 0xA2};
  std::uint8_t crc = 0;
  for (std::uint8_t b : rom) crc = table[crc ^ b];
  EXPECT_EQ(crc, 0);
}

TEST(ScrambleTable, IsAConstantWithNoNeutralEntry) {
  std::array<std::uint8_t, 128> a{}, b{};
  FillScrambleTable(a);
  FillScrambleTable(b);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, ScrambleTableValues());
  for (int i = 0; i < 128; ++i) EXPECT_NE(a[i], 0) << "entry " << i << " would leave a byte in clear";
}

}  // namespace
}  // namespace vx::model
