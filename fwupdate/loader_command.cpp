/*
 * Builds the loader's path, its argument list and its one-line title from the program folder, the
 * firmware file and the port. LoaderProgram probes two names through InProgramFolder,
 * BuildLoaderCommand checks the port range, and PortText and PortFromText convert between ports
 * and the port list's texts.
 */
#include "fwupdate/loader_command.h"

#include <QFileInfo>

namespace vx::fwupdate {

QString InProgramFolder(const QString& folder, const QString& name) {
  if (folder.endsWith(QLatin1Char('/'))) return folder + name;
  return folder + QLatin1Char('/') + name;
}

QString LoaderProgram(const QString& programFolder) {
  const QString plain = InProgramFolder(programFolder, QString::fromLatin1(kLoaderName));
  if (QFileInfo(plain).isFile()) return plain;
  const QString windows = InProgramFolder(programFolder, QString::fromLatin1(kWindowsLoaderName));
  if (QFileInfo(windows).isFile()) return windows;
  // With neither file there, the plain name comes back, so it is the process start that fails, not
  // this lookup.
  return plain;
}

std::optional<LoaderCommand> BuildLoaderCommand(const QString& loader, const QString& firmwareFile, int port) {
  if (port < kFirstPort || port > kLastPort || firmwareFile.isEmpty()) return std::nullopt;
  return LoaderCommand{loader, {firmwareFile, QStringLiteral("-COM") + QString::number(port)}};
}

QString LoaderCommandLine(const LoaderCommand& command) {
  const QChar quote(u'"');
  QString line = quote + command.program + quote;
  for (qsizetype i = 0; i < command.arguments.size(); ++i) {
    // The file stands in double quotes; the port option does not.
    const QString& arg = command.arguments[i];
    // For C:/fw/a.qfw on port 3 this gives "<loader>" "C:/fw/a.qfw" -COM3.
    line += QLatin1Char(' ') + (i == 0 ? quote + arg + quote : arg);
  }
  return line;
}

std::optional<int> PortFromText(const QString& text) {
  for (int port = kFirstPort; port <= kLastPort; ++port)
    if (text.trimmed().compare(PortText(port), Qt::CaseInsensitive) == 0) return port;
  return std::nullopt;
}

QString PortText(int port) { return QStringLiteral("Com") + QString::number(port); }

}  // namespace vx::fwupdate
