#pragma once
// The commands of the main window by name. A command is the menu item that
// runs it: the item's designed name and its index in its control array
// (-1 outside an array). Subsystems offer their handlers for these through
// core::CommandRegistry; the main window runs them from its menus.
#include <compare>
#include <string_view>

#include "model/codes.h"

namespace vx::model {

struct CommandId {
  std::string_view name;  // a designed menu-item name (a string literal)
  int index = -1;
  auto operator<=>(const CommandId&) const = default;
};

namespace command {
// Файл
inline constexpr CommandId ImportData{"MConvert"};
inline constexpr CommandId PanelLogFile{"MReadFile"};
inline constexpr CommandId Exit{"MFileExit"};
// Сервис
inline constexpr CommandId Settings{"MServiceSetting"};
inline constexpr CommandId BackupDatabase{"MServiceDBCopy"};
inline constexpr CommandId CompactDatabase{"MServiceDBPress"};
inline constexpr CommandId RollBack{"MServiceDBRestore"};
inline constexpr CommandId PostList{"MPost"};
inline constexpr CommandId ObjectTypeList{"MObjectType"};
inline constexpr CommandId DeviceList{"MApplianceType"};
inline constexpr CommandId IdentifyPanel{"MSearchDevice"};
inline constexpr CommandId ReadPanelLog{"MReadLog"};
// Журналы
inline constexpr CommandId AdminJournal{"MJAdmin"};
// Поиск: the search window of one class (Site, Panel, Partition, Key,
// Employee, Division, ExecutiveDevice).
constexpr CommandId Find(int classId) { return {"MFind", classId}; }
// Помощь
inline constexpr CommandId Help{"MHelpHelp"};
inline constexpr CommandId About{"MHelpAbout"};

// The context menu of the tree: the item of a command code (cmd::Add …),
// and the items of its export and schedule submenus.
constexpr CommandId Context(CommandCode code) { return {"MContext", code}; }
inline constexpr CommandId ExportToKey{"MExportKey"};
inline constexpr CommandId ExportToProgrammer{"MExportUSB"};
inline constexpr CommandId ExportThroughPort{"MexportPort"};
inline constexpr CommandId ExportToFile{"MExportFL"};
inline constexpr CommandId ScheduleForDate{"MSheduleDate"};
inline constexpr CommandId HolidaySchedule{"MSheduleHolyday"};
inline constexpr CommandId WeekSchedule{"MSheduleWeek"};

// The programming menus the panel card pops up.
inline constexpr CommandId ProgramOlminThroughPort{"MExportOlminCom"};
inline constexpr CommandId ProgramMerkanToKey{"MExportMerkanTm"};
inline constexpr CommandId ProgramMerkanToProgrammer{"MExportMerkanUsb"};
inline constexpr CommandId ProgramMerkanToFile{"MExportF"};
inline constexpr CommandId ProgramPeltanThroughPort{"MExportPeltanCom"};
inline constexpr CommandId ProgramPeltanToProgrammer{"MExportPeltanUsb"};
}  // namespace command

// The menus (of the menu bar, and submenus) that other parts of the program
// switch on and off or pop up, by their designed names.
namespace menu {
inline constexpr char File[] = "MFile";
inline constexpr char Service[] = "MService";
inline constexpr char Reference[] = "MReference";
inline constexpr char JournalGroup[] = "MJournalGroup";
inline constexpr char FindComponent[] = "MFindComponent";
inline constexpr char Help[] = "MHelp";
inline constexpr char Edit[] = "MEdit";  // the tree's context menu
}  // namespace menu

}  // namespace vx::model
