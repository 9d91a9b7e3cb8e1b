#pragma once
// The standard buttons every card shares: their layout for the edit state,
// the check after every change that decides whether the card may be saved,
// and Close, OK, Apply and Edit. All act on CurrentForm and reach its
// buttons by name (the control array "StandartButton"), so any window with
// such an array can be driven.
#include <QString>

class QPushButton;
class QWidget;

namespace vx::forms {

// The button `index` (0 to 4) of a window's StandartButton array, or nullptr.
QPushButton* StandartButton(const QWidget* window, int index);

// Lays the buttons of CurrentForm out for EditState:
//   StateView: 0 "Закрыть", 1 and 2 hidden, 3 shown, 4 shown when captioned;
//   StateNew, StateEdit: 0 "Закрыть", 1 and 2 shown and disabled, 3 and 4 hidden.
// Any other EditState changes nothing. Lets pending events run afterwards.
void SetStandartButtons();
// The same on the card `form`.
void SetStandartButtons(QWidget* form);

// After every change of a card: true at once while FormLoading is set.
// Otherwise visits the text and combo boxes of CurrentForm in collection
// order (only those whose own Visible and Enabled are set and that are not
// read-only): every "'" and ";" of a text box becomes a space (the caret
// stays); an empty text box whose FormControls row makes it required
// (ControlType other than 10), or an empty combo box in RequiredColor,
// disables Apply and OK and gives false. Then, when a loaded parameter has
// no value, button 0 reads "Закрыть" with OK and Apply disabled; else it
// reads "Отменить" with both enabled. True unless a required field is empty.
bool CheckRequiredFields();
// The same check of the card `form`, whatever FormLoading says (the apply
// step runs it once before a save).
bool CheckRequiredFields(QWidget* form);

// The text a typed value keeps: "'" and ";" replaced by a space.
QString CleanTypedText(const QString& text);

// Carries out standard button `index` on CurrentForm: 0 close (every window
// but FMain, FTree, FSubstrate and FFind is unloaded, FFind shown again,
// the tree enabled, the main window unlocked); 1 OK (saves through the
// card's ToApply while Apply is enabled, then closes unless the save
// failed); 2 Apply (saves and stays, in StateEdit); 3 Edit (StateEdit, the
// main window locked, the tree disabled, the fields recoloured). While a
// save runs, FMain is disabled under the hourglass; it is enabled again and
// the pointer restored whatever the save does, a save that raises included
// (its error is shown, and it counts as not saved). Its menu items keep
// their state through it: the lock of the main window's menus stays, and
// every context-menu item stays as the tree's menu rules left it. Every call ends with
// the parameter editor FInput unloaded and FormLoading and PanelChanged
// cleared.
void ExecuteStandartButton(int index);
// The same on the card `card`, which a card's own click passes.
void ExecuteStandartButton(QWidget* card, int index);

}  // namespace vx::forms
