#pragma once
// Key preview: a window sees the key strokes of its controls before they
// do, as the program's windows with KeyPreview on.
#include <QObject>
#include <functional>

class QKeyEvent;
class QWidget;

namespace vx::shell {

// Calls `onKeyUp` for every key released in `window` or any of its
// controls (present and future); returning true swallows the key.
void InstallKeyUpPreview(QWidget* window, std::function<bool(QKeyEvent*)> onKeyUp);

}  // namespace vx::shell
