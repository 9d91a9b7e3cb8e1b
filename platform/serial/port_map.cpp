/*
 * Turns a COM number into a device path; an entry in the map takes precedence over the ttyS
 * numbering.
 */
#include "platform/serial/port_map.h"

namespace vx::serial {

std::string ComDevicePath(int number, const PortMap& map) {
  if (auto it = map.find(number); it != map.end()) return it->second;
  // This check comes after the map lookup, so a map can still name a device for 0 or a negative
  // number.
  if (number < 1) return {};
  return "/dev/ttyS" + std::to_string(number - 1);
}

}  // namespace vx::serial
