#pragma once
// The lock of the main window while a dialog or card works, the hold that
// keeps it locked for as long as an exchange with a device runs, and the
// closing of the child windows before a command opens its own.
#include "core/context_services.h"

namespace vx::library {

// Disables, in this order, the tree window FTree, the background window
// FSubstrate and the main window's menus MFile, MService, MFindComponent,
// MHelp, MReference and MJournalGroup. Windows that are not loaded are left
// alone. No count is kept.
void LockMainWindow();
// Enables the same eight in the same order; one unlock undoes any number of
// locks. While a share of the lock is held (below), the lock and the unlock
// are only recorded: the windows and menus stay disabled until the last
// share goes.
void UnlockMainWindow();

// A share of the main window's lock, for as long as the returned hold
// lasts: a card in edit mode, an exchange with a device and a dialog that
// works over the main window each keep one. At the first share the two
// windows (and the tree window the shared state names, when it is another)
// and the six menus are disabled; while any share is held they stay so
// whatever enables them meanwhile (an unlock, the end of an exchange, a
// card or a log window that gives the tree back when it closes), and when
// the last share goes each takes the state last asked of it (its state when
// the first share was taken, when nothing was asked). So the main window
// comes back only when no holder is left, in whatever order they go.
using core::MainWindowHold;
MainWindowHold HoldMainWindow();
// Whether any share is held.
bool MainWindowHeld();

// Walks every loaded window: the search window FFind is hidden, every window
// other than FMain, FTree, FSubstrate and FFind is unloaded. A window that
// refuses to unload or fails is skipped.
void CloseChildForms();

}  // namespace vx::library
