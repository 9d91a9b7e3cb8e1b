#pragma once
// The lock of the main window while a dialog or card works, the hold that
// keeps it locked for as long as an exchange with a device runs, and the
// closing of the child windows before a command opens its own.
namespace vx::library {

// Disables, in this order, the tree window FTree, the background window
// FSubstrate and the main window's menus MFile, MService, MFindComponent,
// MHelp, MReference and MJournalGroup. Windows that are not loaded are left
// alone. No count is kept.
void LockMainWindow();
// Enables the same eight in the same order; one unlock undoes any number of
// locks. While the main window is held locked (below), the unlock is only
// recorded: the windows and menus stay disabled until the hold ends.
void UnlockMainWindow();

// Holds the main window locked: the two windows (and the tree window the
// shared state names, when it is another) and the six menus are disabled at
// once and stay so whatever enables them meanwhile (an unlock, a card or a
// log window that gives the tree back when it closes); when the last hold
// ends each takes the state last asked of it (its state when the hold began,
// when nothing was asked). Holds nest.
void HoldMainWindowLocked();
void ReleaseMainWindowHold();
bool MainWindowHeld();

// Walks every loaded window: the search window FFind is hidden, every window
// other than FMain, FTree, FSubstrate and FFind is unloaded. A window that
// refuses to unload or fails is skipped.
void CloseChildForms();

}  // namespace vx::library
