#pragma once
// The room a title needs in a window's title bar, so that a window or box is
// made wide enough to show its title whole.
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QString>

namespace vx::ui {

// The frame's icon, close button and margins beside a title, in pixels.
inline constexpr int kTitleBarButtons = 96;

// The text in a bold face (title bars often use one) and the frame's icon
// and close button.
inline int TitleRoom(const QString& title) {
  QFont bold = QApplication::font();
  bold.setBold(true);
  return QFontMetrics(bold).horizontalAdvance(title) + kTitleBarButtons;
}

}  // namespace vx::ui
