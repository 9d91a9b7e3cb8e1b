#pragma once
// Creating the parts of a panel that drive executive devices.
//
// CreateReactionZone(type, panel, number): a partition of scenario type
// `type` (3 and above) on the panel's main block (kind 8), with its first
// scenario, event 33 "ПОЖАР, зона реакции №<n>". Number 0 takes the first
// number from 1 to the largest ЛИМИТ of the device types that serve the type
// (ПРИМЕНЯЕМОСТЬ) that no zone of that type on the panel has; a given number
// must be free. The scenario's number is the zone's on a display unit older
// than version 3, else the lowest free scenario number of the panel (1 to
// 1000; 0 without a display unit). Returns the new partition key, or 0 when
// refused (nothing written). Records code, type and number of class 23 in
// CurrentSelection.
//
// CreateAppliance(type, block): an executive device of `type` on a relay
// block (kind 12) of a panel with a display unit: the first device number
// from 1 to 255 free on the panel, one ФУНКЦИЯ row per function of the type
// in its normal state, and the run of output lines the type uses (the
// highest ЛИНИЯ of its line actions): the first run of that many
// consecutive output numbers of the block that all exist and that no device
// holds, each line described "Устройство NNN <type name>". A type 1 device on
// a display unit of version 2 also gets the type-3 reaction zone with its
// number. Returns the new device key, or 0 when refused (not a relay block,
// no display unit, no such type, no free number, no free output, no free
// run of lines; nothing written). Records code, type and number of class 24 in
// CurrentSelection. A block key of 0 or less makes a device with number 0
// and no lines on the selection's panel (the device-type book's sample).
//
// Both run as one transaction on LocalBase, the panel's changed mark
// written in it (a failing statement rolls the call back and reaches the
// caller as db::DbError); once committed, the mark is told of and reminded
// of (PanelChangedMarkCommitted): a device that got its reaction zone twice,
// once for the zone, as a zone made on its own would, and once for itself.
// Neither writes a journal row.
#include <cstdint>

namespace vx::library {

std::int32_t CreateReactionZone(std::int32_t partitionType, std::int32_t panel, std::int32_t number);
std::int32_t CreateAppliance(std::int32_t deviceType, std::int32_t block);

// The event of a reaction zone's first scenario (fire).
inline constexpr int kFireEvent = 33;
inline constexpr int kMaxDeviceNumber = 255;
inline constexpr int kMaxScenarioNumber = 1000;

}  // namespace vx::library
