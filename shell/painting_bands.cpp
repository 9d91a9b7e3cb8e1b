#include "shell/painting_bands.h"

#include <QApplication>
#include <QStyleFactory>
#include <QStyleOption>

namespace vx::shell {

BandedProgressStyle::BandedProgressStyle(QObject* owner)
    : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {
  setParent(owner);
}

void BandedProgressStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                      const QWidget* widget) const {
  if (element != CE_ProgressBarGroove) {
    QProxyStyle::drawControl(element, option, painter, widget);
    return;
  }
  const QRect area = option->rect;
  for (int left = area.left(); left <= area.right(); left += kPaintBand) {
    painter->save();
    painter->setClipRect(QRect(left, area.top(), kPaintBand, area.height()), Qt::IntersectClip);
    QProxyStyle::drawControl(element, option, painter, widget);
    painter->restore();
  }
}

}  // namespace vx::shell
