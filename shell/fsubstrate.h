#pragma once
// FSubstrate: the picture on the right half of the main window, behind the
// cards. Activating it brings the open card (CurrentForm) back to the front,
// so a click on the background never hides the card.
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

  // Activated or given the focus.
  void Form_Activate();

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

}  // namespace vx::shell
