#pragma once
// FReminding: the reminder that a changed panel must be reprogrammed, shown
// modally by MarkPanelChanged. ReminderSetting is True while "Не показывать
// больше это сообщение" is ticked.
//
// "ДА" closes the window and starts the programming of the panel the
// reminder tells of (library::RemindedPanel, else the current panel) the
// way its programming menu offers it (ReminderProgramming), once the
// operation that showed the reminder is over: the menu's command runs
// through the command registry, on the panel's selection, under the
// exchange claim as from the menu (refused with the usual message while
// another exchange runs). A panel its menu offers no way for is left as it
// is: "ДА" then only closes the window.
#include <QWidget>
#include <cstdint>
#include <optional>

#include "editors/panel_card_rules.h"
#include "model/commands.h"
#include "platform/ui/window_registry.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace vx::shell {

// The item of a panel's programming menu (`menu`, ExportMenuFor) that "ДА"
// runs: through the COM port for types 11 and 17, to the key for the
// other types; with `programmer` (Option2, "USB-программатор") to the USB
// programmer where the menu has that item. A menu whose key and programmer
// items are disabled leaves "в файл" where it is shown. Nothing when the
// menu offers no way.
std::optional<model::CommandId> ReminderProgramming(bool programmer, const editors::ExportMenuState& menu);

// Programs `panel` as "ДА" does (ReminderProgramming, the current panel's
// selection moved to it for the command and put back after), at once.
void ProgramRemindedPanel(std::int32_t panel, bool programmer);

class FReminding : public QWidget, public ui::FormEvents {
  Q_OBJECT
 public:
  static constexpr char kFormName[] = "FReminding";

  FReminding();

  QPlainTextEdit* Text1;
  QCheckBox* Check1;
  QPushButton* bOK;
  QPushButton* bCancel;
  QRadioButton* Option1;  // hidden, chosen at start
  QRadioButton* Option2;  // hidden; disabled for panel types below 8

  void FormLoad() override;
  void Check1_Click();
  void bOK_Click();
  void bCancel_Click();
  void Option1_Click();
  void Option2_Click();
  // F1 (on key up): the page "outline_32.htm" of Help/HelpFile.chm.
  void ShowHelp();
  // The panel "ДА" programs.
  std::int32_t Panel() const { return panel_; }

 private:
  std::int32_t panel_ = 0;
};

}  // namespace vx::shell
