#pragma once
// The report the journal window serves and the commands that open it:
// "Журнал администратора" of the menu Журналы (MJAdmin) and of the tree's
// context menu (command 16, preset to the selected component).
#include <array>
#include <cstdint>

#include "core/command_registry.h"
#include "library/list_print.h"

namespace vx::journals {

// (0) the report number the journal window opens, (1) a second value the
// openers set to 4. Both 0 at start.
std::array<std::int32_t, 2>& ReportRequest();

// MJAdmin: closes the child windows, sets ReportRequest to (8, 4), opens
// the journal window.
void OpenAdminJournal();
// The main window's MJournal_Click: the same without setting ReportRequest.
void OpenJournalWindow();
// Command 16: the journal opened on "Результаты" with the component
// condition of the current record of CurrentClassId.
void OpenComponentJournal();

// Registers MJAdmin and MReadFile (the event-log file viewer).
void RegisterJournalCommands(core::CommandRegistry& commands);

// Makes FJournal and FMerkanLog loadable by name and offers its condition rows to the
// journal printer (library::JournalConditionRows).
void RegisterJournalForm();

// The rows of FJournal's condition list; loads and shows the window when it
// is not open (it stays open).
std::vector<library::ConditionRow> JournalWindowConditions();

}  // namespace vx::journals
