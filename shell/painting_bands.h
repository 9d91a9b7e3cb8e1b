#pragma once
// Painting in bands of lines. Qt's raster engine hands every fill of more
// than 95 lines (spans) to its thread pool and waits for it: the first time
// it starts the pool's threads, and each time it waits until they have been
// scheduled, which on a busy machine costs far more than painting a small
// picture or a progress bar's frame here. The same picture painted in bands
// of fewer lines stays on the painting thread and is the same, pixel for
// pixel.
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <algorithm>

namespace vx::shell {

inline constexpr int kPaintBand = 64;

// Draws `pixmap` at (x, y) a band of lines at a time.
inline void DrawPixmapInBands(QPainter& painter, int x, int y, const QPixmap& pixmap) {
  for (int top = 0; top < pixmap.height(); top += kPaintBand)
    painter.drawPixmap(x, y + top, pixmap, 0, top, pixmap.width(), std::min(kPaintBand, pixmap.height() - top));
}

// The application's style, but a progress bar's groove is drawn in columns
// a band wide: drawn whole, its outline along a wide bar is handed to the
// thread pool at every repaint. Set on a progress bar as its own style
// (owned by it).
class BandedProgressStyle final : public QProxyStyle {
 public:
  explicit BandedProgressStyle(QObject* owner);
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override;
};

}  // namespace vx::shell
