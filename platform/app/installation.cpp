#include "platform/app/installation.h"

#include <QCoreApplication>
#include <QSettings>

#include "platform/db/connect_text.h"

#ifndef VX_DEFAULT_DB_PASSWORD
#error "VX_DEFAULT_DB_PASSWORD must be defined by the build"
#endif

namespace vx::app {

std::string ProgramFolder() { return QCoreApplication::applicationDirPath().toStdString(); }

std::string DatabasePassword(const std::string& programFolder) {
  QSettings ini(QString::fromStdString(programFolder + "/ventrix.ini"), QSettings::IniFormat);
  return ini.value("Database/Password", QStringLiteral(VX_DEFAULT_DB_PASSWORD)).toString().toStdString();
}

std::string PasswordConnect(const std::string& programFolder) {
  return vx::db::ConnectPart("pwd", DatabasePassword(programFolder));
}

}  // namespace vx::app
