/*
 * Remembers the focused control when made and returns the focus to it at most once.
 */
#include "platform/ui/focus_return.h"

#include <QApplication>
#include <QWidget>

namespace vx::ui {

FocusReturn::FocusReturn() : focus_(QApplication::focusWidget()) {}

FocusReturn::~FocusReturn() { Restore(); }

void FocusReturn::Restore() {
  QWidget* control = focus_;
  // Cleared first, so the destructor running after an explicit Restore does nothing.
  focus_ = nullptr;
  if (control && !QApplication::focusWidget() && control->isEnabled() && control->isVisible())
    control->setFocus(Qt::OtherFocusReason);
}

}  // namespace vx::ui
