#pragma once
// Torvel's installation settings, kept in "torvel.ini" in its program folder
// (INI format), each with a default, so the file is optional:
//
//   [Database]
//   Password=<the password of local.mdb>
//   [Ports]
//   COM3=/dev/ttyUSB0      ; COM n is /dev/ttyS(n-1) unless named here
#include <string>

#include "platform/serial/port_map.h"

namespace vx::macwriter {

// The password of local.mdb; the default is the word the settings files
// of the sites were made with.
std::string LocalDatabasePassword(const std::string& programFolder);
// The device files of the COM numbers that the installation names.
serial::PortMap InstalledPortMap(const std::string& programFolder);

// The computer's name and the name of the user running the program; empty
// when the system does not give them.
std::string ComputerName();
std::string NetUserName();

}  // namespace vx::macwriter
