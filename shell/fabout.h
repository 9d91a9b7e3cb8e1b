#pragma once
// FAbout: the about box, shown modally by the main window.
#include <QWidget>

#include "platform/ui/window_registry.h"

class QFrame;
class QLabel;
class QPushButton;

namespace vx::shell {

class FAbout : public QWidget, public ui::FormEvents {
  Q_OBJECT
 public:
  static constexpr char kFormName[] = "FAbout";

  FAbout();

  QLabel* Image1;
  QLabel* lblTitle;
  QLabel* Label1;
  QLabel* lblVersion;
  QFrame* Line1;
  QLabel* lblDisclaimer;
  QPushButton* cmdOK;  // default and cancel button

  void FormLoad() override;
  void cmdOK_Click();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace vx::shell
