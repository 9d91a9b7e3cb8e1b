#pragma once
// The lock of the main window while a dialog or card works, and the closing
// of the child windows before a command opens its own.
namespace vx::library {

// Disables, in this order, the tree window FTree, the background window
// FSubstrate and the main window's menus MFile, MService, MFindComponent,
// MHelp, MReference and MJournalGroup. Windows that are not loaded are left
// alone. No count is kept.
void LockMainWindow();
// Enables the same eight in the same order; one unlock undoes any number of
// locks.
void UnlockMainWindow();

// Walks every loaded window: the search window FFind is hidden, every window
// other than FMain, FTree, FSubstrate and FFind is unloaded. A window that
// refuses to unload or fails is skipped.
void CloseChildForms();

}  // namespace vx::library
