#pragma once
// Twips, the unit in which the program's windows and controls are laid out:
// 1440 to the inch, so 15 twips make one pixel at 96 dpi. Qt works in
// device-independent pixels (96 dpi logical), so one converter serves every
// window whatever the screen's scaling.
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace vx::ui {

inline constexpr int kTwipsPerPixel = 15;

// Twips to pixels, rounded to the nearest pixel (halves away from zero).
int TwipsToPixels(double twips);
// Pixels to twips.
double PixelsToTwips(int pixels);

QPoint TwipsToPoint(double left, double top);
QSize TwipsToSize(double width, double height);
// A rectangle from the designed Left, Top, Width and Height in twips.
QRect TwipsToRect(double left, double top, double width, double height);

// The inner (client) width and height of a window in twips, as the designed
// ScaleWidth and ScaleHeight give them.
double ScaleWidth(const QWidget* w);
double ScaleHeight(const QWidget* w);

}  // namespace vx::ui
