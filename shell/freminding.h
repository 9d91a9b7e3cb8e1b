#pragma once
// FReminding: the reminder that a changed panel must be reprogrammed, shown
// modally by MarkPanelChanged. Its only effect outside itself is
// ReminderSetting: True while "Не показывать больше это сообщение" is ticked.
//
// "ДА" starts the transfer of the panel's configuration by the chosen way
// (Option1 the Touch Memory key, Option2 the USB programmer) through the
// transfer handler that the export commands install; without one the
// button is disabled, so that it never promises what it cannot do.
#include <QWidget>
#include <functional>

#include "platform/ui/window_registry.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace vx::shell {

class FReminding : public QWidget, public ui::FormEvents {
  Q_OBJECT
 public:
  static constexpr char kFormName[] = "FReminding";
  // The transfer of the current panel: 0 to a Touch Memory key, 1 through
  // the USB programmer.
  using TransferHandler = std::function<void(int target)>;
  static void SetTransferHandler(TransferHandler handler);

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
};

}  // namespace vx::shell
