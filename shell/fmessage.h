#pragma once
// FMessage: the yes/no question window with a long, scrollable message. The
// opener sets FormRegime and the text of TBMessage, shows it modally and
// reads the answer from UserAnswer (1 yes, -1 no), which it then clears.
// A close by other means than the buttons answers "no".
#include <QWidget>
#include <cstdint>

#include "platform/ui/window_registry.h"

class QPlainTextEdit;
class QPushButton;

namespace vx::shell {

class FMessage : public QWidget, public ui::FormEvents {
  Q_OBJECT
 public:
  static constexpr char kFormName[] = "FMessage";

  FMessage();

  // 0 keeps the captions "Да" and "Нет"; 1 shows "ДА" and "НЕТ".
  std::uint8_t FormRegime = 0;

  QPlainTextEdit* TBMessage;
  QPushButton* bOK;
  QPushButton* bCancel;

  void bOK_Click();
  void bCancel_Click();
  // F1 (on key up): the page "outline_32.htm" of Help/HelpFile.chm.
  void ShowHelp();

  // Unloaded without an answer of its buttons: UserAnswer -1 ("no").
  void FormUnload() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool answered_ = false;
};

}  // namespace vx::shell
