#include "platform/ui/redraw.h"

#include <QPointer>
#include <QWidget>

namespace vx::ui {

namespace {
QPointer<QWidget> g_locked;
bool g_wasEnabled = true;
}  // namespace

bool LockWindowUpdate(QWidget* window) {
  if (!window) {
    if (g_locked) g_locked->setUpdatesEnabled(g_wasEnabled);
    g_locked = nullptr;
    return true;
  }
  if (g_locked) return g_locked == window;
  g_wasEnabled = window->updatesEnabled();
  window->setUpdatesEnabled(false);
  g_locked = window;
  return true;
}

QWidget* LockedWindow() { return g_locked; }

RedrawLock::RedrawLock(QWidget* window) : locked_(window && !g_locked && LockWindowUpdate(window)) {}

RedrawLock::~RedrawLock() {
  if (locked_) LockWindowUpdate(nullptr);
}

}  // namespace vx::ui
