#pragma once
// The printed cards of a panel ("Карточка прибора") and of a site
// ("Карточка объекта") on the default printer, and the print command of
// the main window's context menu (command 15) that prints the card of the
// selected panel or site.
#include "core/command_registry.h"

namespace vx::reports {

// The card of the selected panel (CurrentSelection(0, 2)): title, number,
// description (wrapped within the page), type and date of the report, its
// settings as stored (not as edited in an open card), then its zones, keys,
// outputs and, for panel types other than 17, partitions. Prints nothing when the printer is not
// ready. A failure (the panel's record included) is shown, the card stops
// and its document is discarded.
void PrintPanelCard();

// The card of the selected site (CurrentSelection(0, 1)): title, number and
// name (wrapped within the page), type, date of the report, its equipment,
// keys and personnel.
// Failures as for the panel card.
void PrintObjectCard();

// Command 15: the card of the selected site (CurrentClassId 1) or panel
// (2); nothing for any other class.
void PrintSelectedCard();

// Offers command 15 (model::command::Context(model::cmd::Print)) and the
// list printers (RegisterListPrinters).
void RegisterPrintCommands(core::CommandRegistry& commands);

}  // namespace vx::reports
