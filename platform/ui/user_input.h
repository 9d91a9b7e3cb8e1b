#pragma once
// What counts as the user's own input to a window: the events of the mouse,
// the keyboard (shortcuts and input methods too), touch, tablets and drops.
// A window that must not be used while a piece of work runs drops these and
// keeps every other event (paints, timers, its own closing).
#include <QEvent>

namespace vx::ui {

bool IsUserInput(QEvent::Type type);

}  // namespace vx::ui
