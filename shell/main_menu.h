#pragma once
// The menus of the main window, as designed: names, control-array indexes,
// captions (trailing spaces kept) and visibility, in order.
#include <vector>

class QMenuBar;

namespace vx::shell {

struct MenuEntry {
  int level;            // 0 a menu of the menu bar, 1 its item, 2 an item of that item's submenu
  const char* name;     // the designed name
  int index;            // the control-array index; -1 outside an array
  const char* caption;  // "-" for a separator (a QAction separator without text)
  bool visible;
};

const std::vector<MenuEntry>& MainMenuTable();

// Builds the menus of the table into a menu bar. Every item (a QAction; a
// submenu's QMenu and its menu action) carries its designed name as object
// name and its index through ui::SetControlIndex. Items that run a command
// start disabled; menus and submenus start enabled.
void BuildMainMenu(QMenuBar* bar);

}  // namespace vx::shell
