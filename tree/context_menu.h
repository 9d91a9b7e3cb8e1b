#pragma once
// The context menu of the component tree: which items of the main window's
// menu MEdit (the control array MContext and the export submenu under
// MContext(10)) a node offers, with which captions and whether they can be
// chosen, read from the metadata table ClassesMenu and evaluated against
// the selection context; the export submenu of a panel follows its type.
#include <QPoint>
#include <QString>
#include <functional>

#include "core/command_registry.h"

class QAction;

namespace vx::tree {

// Finds a menu item of the main window by name and control-array index
// (-1 for an item that is no array element); FMain::MenuItem fits.
using MenuItemFn = std::function<QAction*(const QString& name, int index)>;

// The indices of MContext (command codes).
inline constexpr int kContextIndices[] = {1, 2, 3, 5, 8, 9, 10, 14, 15, 16, 21, 23, 24, 25, 26, 27, 28, 29, 30};

// Prepares the menu for the selected node (CurrentTreeIndex,
// CurrentClassId, CurrentNodeKind, CurrentSelection). True when at least
// one item counts and the menu is to be shown; false when there is none
// and on any failure (no message). MContext(30), the empty item, is hidden
// only when the menu is to be shown.
bool BuildContextMenu(const MenuItemFn& menuItem);

// Builds the menu and pops MEdit's menu up at a global position (not
// waiting for the choice). False when no menu is shown.
bool PopUpContextMenu(const MenuItemFn& menuItem, const QPoint& globalPos);

// The text shown when an item whose command is not part of the program
// yet is chosen.
QString CommandNotAvailableText(const QString& caption);

// Wires the tree to the main window: the right click pops the context
// menu up and a click chooses the card of the node's class
// (SelectCardForm); and offers, as fallbacks in `commands`, a message that
// it is not available yet for every context-menu command (MContext and the
// items of its export and schedule submenus), which runs until the
// subsystem that carries the command out registers it.
void WireContextMenu(const MenuItemFn& menuItem, core::CommandRegistry& commands);
// The same on any window with FMain's MenuItem:
//   vx::tree::WireContextMenu(*fmain, commands);
template <class MainWindow>
void WireContextMenu(MainWindow& main, core::CommandRegistry& commands) {
  WireContextMenu([&main](const QString& name, int index) { return main.MenuItem(name, index); }, commands);
}

}  // namespace vx::tree
