#include "platform/ui/twips.h"

#include <QWidget>
#include <cmath>

namespace vx::ui {

int TwipsToPixels(double twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }

double PixelsToTwips(int pixels) { return static_cast<double>(pixels) * kTwipsPerPixel; }

QPoint TwipsToPoint(double left, double top) { return {TwipsToPixels(left), TwipsToPixels(top)}; }

QSize TwipsToSize(double width, double height) { return {TwipsToPixels(width), TwipsToPixels(height)}; }

QRect TwipsToRect(double left, double top, double width, double height) {
  return {TwipsToPoint(left, top), TwipsToSize(width, height)};
}

double ScaleWidth(const QWidget* w) { return w ? PixelsToTwips(w->contentsRect().width()) : 0; }

double ScaleHeight(const QWidget* w) { return w ? PixelsToTwips(w->contentsRect().height()) : 0; }

}  // namespace vx::ui
