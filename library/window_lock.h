#pragma once
// The lock of the main window while a dialog, a card or an exchange works
// over it, and the closing of the child windows before a command opens its
// own.
#include "core/context_services.h"

namespace vx::library {

// A share of the main window's lock, for as long as the returned hold
// lasts. The hold is the lock's only way in: every holder keeps one (a card
// in edit mode, an exchange with a device, a dialog over the main window, a
// command for as long as it runs, the progress window while it is shown),
// and it is given back when the hold is released or dropped, on every path
// its holder ends by (its OK, its cancel, Escape, the close of its window, a
// failure, an exception).
//
// At the first share the tree window FTree (and the tree window the shared
// state names, when it is another), the background window FSubstrate and
// the main window's menus MFile, MService, MFindComponent, MHelp,
// MReference and MJournalGroup are disabled; while any share is held they
// stay so whatever asks them enabled meanwhile (the end of an exchange, a
// card or a log window that gives the tree back when it closes). When the
// last share goes the windows are enabled and each menu takes the state its
// own code last asked of it (the data menus of a data file that did not
// open stay disabled). So the main window comes back exactly when no holder
// is left, in whatever order they go.
using core::MainWindowHold;
[[nodiscard]] MainWindowHold HoldMainWindow();
// Whether any share is held.
bool MainWindowHeld();

// Walks every loaded window: the search window FFind is hidden, every window
// other than FMain, FTree, FSubstrate and FFind is unloaded. A window that
// refuses to unload or fails is skipped.
void CloseChildForms();

}  // namespace vx::library
