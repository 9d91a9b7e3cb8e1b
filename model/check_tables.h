#pragma once
// The two constant tables of the panel links: the check sum of 1-Wire
// identifiers and images, and the scrambler of the panel packets.
#include <array>
#include <cstdint>

namespace vx::model {

// The published Dallas/Maxim 1-Wire CRC-8 table (x^8 + x^5 + x^4 + 1,
// reflected 0x8C): entry i is the CRC of the single byte i from 0.
const std::array<std::uint8_t, 256>& Crc8TableValues();
// The table of the panel packet scrambler: a constant of the program; the
// scrambler, its reverse and the panel (which receives it when a type-11
// panel is programmed) use the same 128 bytes.
const std::array<std::uint8_t, 128>& ScrambleTableValues();

// Copies of the tables, for code that keeps its own.
void FillCrc8Table(std::array<std::uint8_t, 256>& table);
void FillScrambleTable(std::array<std::uint8_t, 128>& table);

}  // namespace vx::model
