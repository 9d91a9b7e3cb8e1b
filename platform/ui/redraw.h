#pragma once
// Redraw locking: one window at a time stops repainting while code moves or
// fills it, and repaints once when it is unlocked.
class QWidget;

namespace vx::ui {

// Locks the redrawing of `window`; nullptr unlocks the window that is
// locked. Only one window is locked at a time: locking a second one while
// another is locked fails and returns false, locking nullptr always
// succeeds.
bool LockWindowUpdate(QWidget* window);
// The window whose redrawing is locked now, or nullptr.
QWidget* LockedWindow();

// Locks a window's redrawing for the life of the object (when no other
// window is locked) and unlocks it at the end.
class RedrawLock {
 public:
  explicit RedrawLock(QWidget* window);
  ~RedrawLock();
  RedrawLock(const RedrawLock&) = delete;
  RedrawLock& operator=(const RedrawLock&) = delete;
  bool Locked() const { return locked_; }

 private:
  bool locked_;
};

}  // namespace vx::ui
