#pragma once
// The workstation settings and the start values of the shared state, loaded
// twice at start-up (before the main window is loaded, and again once the
// data file is connected).
#include <cstdint>
#include <map>
#include <string>

#include "core/shared_state.h"

namespace vx::core {

// The ports of the workstation: the Touch Memory reader's port and its type,
// the panels' port and the proximity reader's port. The panel and reader
// links read them; LoadSettings fills them.
struct PortSettings {
  std::int16_t TouchMemoryPort = 0;
  std::int16_t TouchMemoryPortType = 1;
  std::uint8_t PanelPort = 0;
  std::uint8_t ProximityPort = 0;
};
// The program's ports, as LoadSettings left them.
PortSettings& Ports();

// The installation's COM-to-device map: COM n leads to the device file of
// its row in the front end's table PortMap (ComNumber, DevicePath), or to
// /dev/ttyS(n-1) when it has none (serial::ComDevicePath). Every link that
// opens a COM port by number (panels, readers, programmer) takes it from
// here.
using ComPortMap = std::map<int, std::string>;
// The program's map, as LoadSettings left it.
ComPortMap& ComPorts();
// The rows of PortMap with a number of 1..255 and a non-empty path; a
// missing table gives an empty map (every port at its default).
ComPortMap LoadComPortMap(db::Database& localBase);
// Replaces the rows of PortMap by `map` in one transaction (the table is
// made when the front end lacks it). Throws db::DbError.
void SaveComPortMap(db::Database& localBase, const ComPortMap& map);

// Reads the first row of НАСТРОЙКИ through state.LocalBase and sets every
// start value: the ports (ПОРТ_ТМ as a 16-bit integer, ПОРТ_IP and ПОРТ_PR as
// bytes) and the Touch Memory port type 1 into `ports`, the help page
// "outline_0.htm", the tree window's name, the three field colours and the
// selection arrays (classes 0 to 27, all 0). Every step that fails is
// skipped: a missing table, row or column, a Null or a value that does not
// fit leaves that value as it was. Reports nothing.
void LoadSettings(SharedState& state, PortSettings& ports);
// The same into the program's Ports().
void LoadSettings(SharedState& state);

}  // namespace vx::core
