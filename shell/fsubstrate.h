#pragma once
// FSubstrate: the picture on the right half of the main window, behind the
// cards. It never covers a window: activated (a click on it, or a window of
// the area that went away), it goes beneath every other window of the area
// and gives the activation back to the window used last before it (the
// open card, the journal that printed …; not the tree window beside it).
#include <QWidget>

#include "platform/ui/window_registry.h"

class QLabel;

namespace vx::shell {

class FSubstrate : public QWidget, public ui::FormEvents {
  Q_OBJECT
 public:
  static constexpr char kFormName[] = "FSubstrate";

  FSubstrate();

  QLabel* Image1;  // the background picture, stretched; clicks fall through

  // Activated or given the focus (run once the activation has finished).
  void Form_Activate();

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

}  // namespace vx::shell
