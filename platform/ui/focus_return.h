#pragma once
// The keyboard focus given back after an operation that disables the window
// it was in (a save under the hourglass): a disabled window takes the focus
// from the control that had it, and nothing gets it back when the window is
// enabled again, so that the keys the user types next go nowhere.
#include <QPointer>

class QWidget;

namespace vx::ui {

// Notes the control that has the keyboard focus when it is made. Restore()
// gives the focus back to it when nothing has taken the focus meanwhile and
// the control is still there, enabled and shown; the object's end does the
// same. Disabling the control afterwards passes the focus on to the next
// control of its window, as Qt does for any control disabled while it has
// the focus.
class FocusReturn {
 public:
  FocusReturn();
  ~FocusReturn();
  FocusReturn(const FocusReturn&) = delete;
  FocusReturn& operator=(const FocusReturn&) = delete;
  void Restore();

 private:
  QPointer<QWidget> focus_;
};

}  // namespace vx::ui
