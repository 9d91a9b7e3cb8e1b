#pragma once
// COM port numbers and the device files they stand for. COM n is
// /dev/ttyS(n-1) unless the installation maps it elsewhere (COM3 to
// /dev/ttyUSB0, or a pseudo-terminal in tests).
#include <map>
#include <string>

namespace vx::serial {

using PortMap = std::map<int, std::string>;

// The device file of COM `number`: the map's entry when it has one, else
// /dev/ttyS(number-1). Numbers below 1 name no device (empty text).
std::string ComDevicePath(int number, const PortMap& map = {});

}  // namespace vx::serial
