#include "platform/ui/cursor.h"

#include <QApplication>
#include <QCursor>
#include <QVariant>
#include <QWidget>

namespace vx::ui {

namespace {

constexpr char kPointerProperty[] = "vxMousePointer";

int g_screenPointer = vbDefault;

Qt::CursorShape ShapeOf(int pointer) {
  switch (pointer) {
    case vbHourglass: return Qt::WaitCursor;
    default: return Qt::ArrowCursor;
  }
}

}  // namespace

void SetMousePointer(QWidget* window, int pointer) {
  if (!window) return;
  window->setProperty(kPointerProperty, pointer);
  if (pointer == vbDefault)
    window->unsetCursor();
  else
    window->setCursor(ShapeOf(pointer));
}

int MousePointer(const QWidget* window) {
  if (!window) return vbDefault;
  const QVariant v = window->property(kPointerProperty);
  return v.isValid() ? v.toInt() : vbDefault;
}

void SetScreenMousePointer(int pointer) {
  if (g_screenPointer != vbDefault) QApplication::restoreOverrideCursor();
  g_screenPointer = pointer;
  if (pointer != vbDefault) QApplication::setOverrideCursor(QCursor(ShapeOf(pointer)));
}

int ScreenMousePointer() { return g_screenPointer; }

HourglassCursor::HourglassCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }

HourglassCursor::~HourglassCursor() { QApplication::restoreOverrideCursor(); }

}  // namespace vx::ui
