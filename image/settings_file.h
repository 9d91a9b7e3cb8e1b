#pragma once
// The settings file (*.qcf): the configuration of one panel for its
// display-and-control unit (БИУ), which imports it from the root folder of
// a USB stick. The program only writes it; its layout is the contract with
// the display unit.
//
// The file is a run of sections with nothing before, between or after
// them. A section is
//   u16 length (the whole section, these 8 framing bytes included),
//   u16 id, the data (at least one byte),
//   u32 sum of the section's bytes before the sum, each taken unsigned,
// all little-endian. Which sections a panel gets depends on the version of
// its display unit (ВЕРСИЯ of its БЛОК of type 9, 0 without one):
//   every version   1 header, 2 fixed image, 3 display names, 4 keys above 255
//   version 2       5 fire zones, 6 notification devices, 7 notification zones
//   version 3       11..17 the executive-device vocabulary (reference tables),
//                   21 blocks, 26 partitions, 22 lines, 23 devices,
//                   24 partition-zone links, 25 functions, 29 system events,
//                   28 situations, 27 reactions
// and last the end section (id 255, one zero byte). Texts are CP1251.
//
// Values that do not fit their field are refused, never cut: a byte field
// takes 0..255, an i16 field -32768..32767, a device of a notification
// zone numbers 1..18; a Null number is written as 0. The one exception is
// the display unit's version in the header, a signed byte (-1 is 0xFF).
//
// Records that others name (sections 22 to 28: executive devices,
// partitions, functions, scenarios, reactions) are named by an identifier,
// the same in every section: the record's key while every key of its kind
// that the file names lies in 1..255 for devices (a line names its device
// in a byte) and 1..65535 for the others; once one lies past, the kind's
// keys are numbered 1, 2, … in key order. So a file whose keys fit is what
// it always was, and a data file whose counters have run past a byte or two
// bytes still gets a file whose names neither clash nor are cut. Only a
// panel naming more records of a kind than that (256 devices) is refused.
#include <QString>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/command_registry.h"

namespace vx::ui {
class FileDialog;
}

namespace vx::image {

using SettingsBytes = std::vector<std::uint8_t>;

// A configuration the settings file cannot carry (a value that does not
// fit its field, a missing panel, a fixed image that cannot be built). The
// text is the Russian sentence the export shows.
struct SettingsRefusal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Makes `out` the section of `data` (never empty) with the given id and
// returns its length, data length + 8. A section longer than 32767 bytes is
// refused (SettingsRefusal).
std::uint16_t FrameSettingsSection(SettingsBytes& out, const SettingsBytes& data, std::uint16_t id);

// The current date and time as an OLE Automation date (local time).
using SettingsClock = std::function<double()>;

// The whole settings file of the panel `panelCode`, built in memory from
// LocalBase (core::Shared()). First deletes the executive devices whose
// block no longer exists, of every panel (committed at once). Building
// section 2 rewrites the image dump "arrProg.bin". The times written into
// lines and devices are taken from `now` (the workstation clock when
// empty). Raises SettingsRefusal or the database layer's DbError; a failed
// build leaves nothing but the orphan deletion behind.
SettingsBytes BuildSettingsContent(std::int32_t panelCode, const SettingsClock& now = {});

// The "в файл" command for the selected panel (CurrentSelection code of
// class 2), on the main window's common dialog CDialog (a dialog of its own
// when there is no main window).
void ExportSettingsFile();

// The command on a given dialog and panel: asks for a bare file name
// (Latin letters, digits and points, at most 25 characters; "/" separates
// folders), asks before replacing an existing file, builds the content,
// writes it whole (a temporary file in the same folder, renamed over the
// target once complete), then marks the panel written (journal operation
// 10) and says how to load the file. Any failure of the build or the write
// is shown in a message box and leaves no file of its own and no mark.
void ExportSettingsFile(ui::FileDialog& dialog, std::int32_t panelCode);

// Writes `bytes` as the whole file `path` (checked on the disk before it
// replaces the target), or leaves the target as it was. False with the
// reason in `error` (a Russian sentence such as "Недостаточно места на
// диске.") when it could not.
bool WriteSettingsFile(const QString& path, const SettingsBytes& bytes, QString* error);

// Test seam: the clock of the command's builds (empty: the workstation
// clock). The disk's failures are injected in platform/app/save_file.
void SetSettingsClock(SettingsClock clock);

// MExportFL (the tree's export submenu) and MExportF (the panel card's
// programming menu) run ExportSettingsFile().
void RegisterSettingsFileCommands(core::CommandRegistry& commands);

}  // namespace vx::image
