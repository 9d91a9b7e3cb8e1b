#pragma once
// The command that starts the firmware loader `flashrun`: the loader in the
// program folder, the firmware file and the port as "-COM<n>".
//
// The loader gets its arguments as a list, never through a shell, so a path
// with spaces, quotes or any other character reaches it whole as one
// argument. The one-line form ("<loader>" "<file>" -COM<n>) is only shown
// (as the title of the loader's console window); nothing parses it.
#include <QString>
#include <QStringList>
#include <optional>

namespace vx::fwupdate {

inline constexpr int kFirstPort = 1;
inline constexpr int kLastPort = 16;

// The loader's names in the program folder, in the order they are looked
// for: "flashrun", then the Windows-named "flashrun.exe".
inline constexpr char kLoaderName[] = "flashrun";
inline constexpr char kWindowsLoaderName[] = "flashrun.exe";

struct LoaderCommand {
  QString program;        // the loader's full path
  QStringList arguments;  // {firmware file, "-COM<n>"}
  bool operator==(const LoaderCommand&) const = default;
};

// `folder` joined with `name` by one "/" (none added when the folder already
// ends in one, as the root "/" does).
QString InProgramFolder(const QString& folder, const QString& name);

// The loader of the program folder: "flashrun" when that file exists there,
// else "flashrun.exe" when that one does, else the path of "flashrun" (whose
// start then fails).
QString LoaderProgram(const QString& programFolder);

// The command for `firmwareFile` on port `port`. Refused (nullopt) when the
// port lies outside 1..16 or no file is named.
std::optional<LoaderCommand> BuildLoaderCommand(const QString& loader, const QString& firmwareFile, int port);

// The command as one line: the loader in double quotes, a space, the file in
// double quotes, " -COM" and the port in decimal digits.
QString LoaderCommandLine(const LoaderCommand& command);

// The port a text of the port list names: "Com1" … "Com16" (letters in any
// case, spaces around ignored); nullopt for any other text.
std::optional<int> PortFromText(const QString& text);

// The text of the port list's entry for `port` ("Com3").
QString PortText(int port);

}  // namespace vx::fwupdate
