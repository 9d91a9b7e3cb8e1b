#pragma once
// Whether a panel can take a new zone. A new alarm loop takes the lowest
// number the panel has free, and that number must be a line of the panel's
// mandatory blocks (ТИП_БЛОКА.ЕМКОСТЬ_ЗОН of the blocks its type always
// has: 16 for a Велорит-16, 24 for a Меркан, 4 for an Ольмин …); a loop
// block's lines come with the block. A temperature sensor is zone 5 of a
// panel of a type that has one (the Ольмин, type 11), and only while no
// zone of the panel has that number.
#include <cstdint>
#include <string>

namespace vx::library {

// The panel types whose panels have a temperature sensor, and its number.
inline constexpr int kTemperatureSensorPanelType = 11;
inline constexpr int kTemperatureSensorNumber = 5;

// Why a new alarm loop cannot be added to the panel, in the user's words;
// empty when it can.
std::string NewLoopRefusal(std::int32_t panel);
// Why the panel's temperature sensor cannot be added; empty when it can.
std::string NewTemperatureSensorRefusal(std::int32_t panel);

}  // namespace vx::library
