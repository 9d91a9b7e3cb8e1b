/*
 * Reads the installation's torvel.ini from the program folder through QSettings in INI format,
 * opening it afresh on each call, and asks the system for the host name and the login name of the
 * effective user. A value missing from the file falls back to the password given by the build, or
 * leaves that port out of the map.
 */
#include "macwriter/installation.h"

#include <pwd.h>
#include <unistd.h>

#include <QSettings>

#ifndef VX_TORVEL_DB_PASSWORD
#error "VX_TORVEL_DB_PASSWORD must be defined by the build"
#endif

namespace vx::macwriter {

namespace {

QString IniPath(const std::string& folder) { return QString::fromStdString(folder + "/torvel.ini"); }

}  // namespace

std::string LocalDatabasePassword(const std::string& programFolder) {
  QSettings ini(IniPath(programFolder), QSettings::IniFormat);
  return ini.value("Database/Password", QStringLiteral(VX_TORVEL_DB_PASSWORD)).toString().toStdString();
}

serial::PortMap InstalledPortMap(const std::string& programFolder) {
  QSettings ini(IniPath(programFolder), QSettings::IniFormat);
  serial::PortMap map;
  ini.beginGroup("Ports");
  for (const QString& key : ini.childKeys()) {
    // Only COMn keys with a positive n and a path that is not blank enter the map, so
    // "com3=/dev/ttyUSB0" gives map[3], while "COM0" and "COMx" are skipped.
    if (!key.startsWith(QLatin1String("COM"), Qt::CaseInsensitive)) continue;
    bool ok = false;
    const int n = key.mid(3).toInt(&ok);
    const QString path = ini.value(key).toString().trimmed();
    if (ok && n >= 1 && !path.isEmpty()) map[n] = path.toStdString();
  }
  return map;
}

std::string ComputerName() {
  char buf[256] = {};
  // One byte is held back so that the zeroed buffer stays terminated even when a long name is cut
  // short.
  if (gethostname(buf, sizeof buf - 1) != 0) return {};
  return buf;
}

std::string NetUserName() {
  passwd pw{};
  passwd* found = nullptr;
  char buf[4096];
  if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &found) != 0 || !found || !found->pw_name) return {};
  return found->pw_name;
}

}  // namespace vx::macwriter
