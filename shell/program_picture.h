#pragma once
// The program's pictures, drawn rather than shipped as files: the emblem of
// the icon and of the about box, and the background of the main window's
// right half.
#include <QIcon>
#include <QPixmap>
#include <QSize>

class QPainter;

namespace vx::shell {

// The emblem: a shield with a check mark.
QPixmap ProgramPicture(int size);
QIcon ProgramIcon();
// The background behind the cards, painted onto `painter` over the area of
// `size` at its origin, with `emblem` (BackgroundEmblem of that size) in
// the middle.
void PaintBackground(QPainter& painter, const QSize& size, const QPixmap& emblem);
QPixmap BackgroundEmblem(const QSize& size);

}  // namespace vx::shell
