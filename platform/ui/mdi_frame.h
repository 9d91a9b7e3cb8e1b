#pragma once
// What an MDI child's frame adds around its client area (the title bar and
// the borders of the style in use), so that a window placed by its frame
// knows its client size before the frame has laid it out.
#include <QSize>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QWidget>

#include "platform/ui/window_registry.h"

namespace vx::ui {

inline QSize MdiFrameExtra(QWidget* window) {
  QWidget* frame = WindowFrame(window);
  if (frame == window) return {};
  QStyleOptionTitleBar option;
  option.initFrom(frame);
  const int border = frame->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, frame);
  const int title = frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, frame);
  return {2 * border, title + border};
}

}  // namespace vx::ui
