#include "shell/program_picture.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QRadialGradient>
#include <algorithm>

#include "shell/painting_bands.h"

namespace vx::shell {

QPixmap ProgramPicture(int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const double s = size;
  QPainterPath shield;
  shield.moveTo(0.5 * s, 0.04 * s);
  shield.cubicTo(0.66 * s, 0.13 * s, 0.80 * s, 0.15 * s, 0.92 * s, 0.15 * s);
  shield.cubicTo(0.92 * s, 0.58 * s, 0.78 * s, 0.82 * s, 0.5 * s, 0.97 * s);
  shield.cubicTo(0.22 * s, 0.82 * s, 0.08 * s, 0.58 * s, 0.08 * s, 0.15 * s);
  shield.cubicTo(0.20 * s, 0.15 * s, 0.34 * s, 0.13 * s, 0.5 * s, 0.04 * s);
  QLinearGradient g(0, 0, 0, s);
  g.setColorAt(0, QColor(64, 118, 196));
  g.setColorAt(1, QColor(18, 52, 112));
  p.setPen(QPen(QColor(10, 30, 70), std::max(1.0, s / 32)));
  p.setBrush(g);
  p.drawPath(shield);
  QPainterPath tick;
  tick.moveTo(0.30 * s, 0.50 * s);
  tick.lineTo(0.45 * s, 0.66 * s);
  tick.lineTo(0.72 * s, 0.34 * s);
  p.setPen(QPen(Qt::white, std::max(1.5, s / 10), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(tick);
  return pm;
}

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64}) icon.addPixmap(ProgramPicture(size));
  return icon;
}

void PaintBackground(QPainter& painter, const QSize& size, const QPixmap& emblem) {
  const QColor base = QApplication::palette().color(QPalette::Light);
  QLinearGradient g(0, 0, 0, size.height());
  g.setColorAt(0, base);
  g.setColorAt(1, base.darker(112));
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(QRect(QPoint(0, 0), size), g);
  // The emblem, faint, in the middle (in bands: painting_bands.h).
  if (!emblem.isNull()) {
    painter.setOpacity(0.10);
    DrawPixmapInBands(painter, (size.width() - emblem.width()) / 2, (size.height() - emblem.height()) / 2, emblem);
  }
  painter.restore();
}

QPixmap BackgroundEmblem(const QSize& size) {
  const int emblem = std::min(size.width(), size.height()) / 3;
  return emblem >= 16 ? ProgramPicture(emblem) : QPixmap();
}

}  // namespace vx::shell
