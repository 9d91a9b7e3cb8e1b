#pragma once
// The program's pictures, drawn rather than shipped as files: the emblem of
// the icon and of the about box, and the background of the main window's
// right half.
#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace vx::shell {

// The emblem: a shield with a check mark.
QPixmap ProgramPicture(int size);
QIcon ProgramIcon();
// The background behind the cards.
QPixmap BackgroundPicture(const QSize& size);

}  // namespace vx::shell
