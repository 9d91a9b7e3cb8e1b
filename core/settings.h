#pragma once
// The workstation settings and the start values of the shared state, loaded
// twice at start-up (before the main window is loaded, and again once the
// data file is connected), and the two constant tables of the panel links.
#include <array>
#include <cstdint>

#include "core/shared_state.h"

namespace vx::core {

// The published Dallas/Maxim 1-Wire CRC-8 table (x^8 + x^5 + x^4 + 1,
// reflected 0x8C): entry i is the CRC of the single byte i from 0.
const std::array<std::uint8_t, 256>& Crc8TableValues();
// The table of the panel packet scrambler: a constant of the program; the
// scrambler, its reverse and the panel (which receives it when a type-11
// panel is programmed) use the same 128 bytes.
const std::array<std::uint8_t, 128>& ScrambleTableValues();

void FillCrc8Table(SharedState& state);
void FillScrambleTable(SharedState& state);

// Reads the first row of НАСТРОЙКИ through state.LocalBase and sets every
// start value: the ports (ПОРТ_ТМ as a 16-bit integer, ПОРТ_IP and ПОРТ_PR as
// bytes), the Touch Memory port type 1, the help page "outline_0.htm", the
// tree window's name, the handles of the progress window when it is loaded,
// the three field colours, the selection arrays (classes 0 to 27, all 0) and
// the two tables. Every step that fails is skipped: a missing table, row or
// column, a Null or a value that does not fit leaves that value as it was.
// Reports nothing.
void LoadSettings(SharedState& state);

}  // namespace vx::core
