#include "platform/ui/fixed_frame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QVariant>
#include <QWidget>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#ifdef VX_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include "platform/ui/window_registry.h"

namespace vx::ui {

namespace {

constexpr char kFixedProperty[] = "vxFixedFrame";

constexpr Qt::WindowFlags kControlBox = Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                        Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint |
                                        Qt::WindowContextHelpButtonHint;

// The Motif window-manager hints of a native X11 window: a border and a
// title, and no function at all (no move, resize, minimise, maximise or
// close). Qt sets its own hints when it makes the native window and when
// the flags change, so they are set again before every mapping.
void SetNoFunctionsHints(QWidget* window) {
#ifdef VX_HAVE_XCB
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return;
  xcb_connection_t* c = x11->connection();
  static const char kName[] = "_MOTIF_WM_HINTS";
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(kName), kName), nullptr);
  if (!atom) return;
  enum : std::uint32_t { kFunctions = 1, kDecorations = 2, kBorder = 2, kTitle = 8 };
  const std::uint32_t hints[5] = {kFunctions | kDecorations, 0, kBorder | kTitle, 0, 0};
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), atom->atom, atom->atom, 32,
                      5, hints);
  std::free(atom);
  xcb_flush(c);
#else
  (void)window;
#endif
}

class TopLevelFrame : public QObject {
 public:
  explicit TopLevelFrame(QWidget* window) : QObject(window) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The show event comes before the window is mapped.
    if (event->type() == QEvent::Show && watched->isWidgetType()) SetNoFunctionsHints(static_cast<QWidget*>(watched));
    return QObject::eventFilter(watched, event);
  }
};

// Swallows what would move or resize an MDI child's frame: the mouse on the
// frame itself (its title bar and borders); the window inside gets its own.
class MdiFrame : public QObject {
 public:
  explicit MdiFrame(QWidget* frame) : QObject(frame) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::MouseButtonRelease:
      case QEvent::ContextMenu: return true;
      default: return QObject::eventFilter(watched, event);
    }
  }
};

}  // namespace

void MakeFixedFrame(QWidget* window) {
  if (!window) return;
  QWidget* frame = WindowFrame(window);
  if (frame->property(kFixedProperty).toBool()) return;
  frame->setProperty(kFixedProperty, true);
  const bool visible = frame->isVisible();
  Qt::WindowFlags flags = frame->windowFlags();
  if (!(flags & Qt::FramelessWindowHint)) flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  flags &= ~kControlBox;
  if (auto* sub = qobject_cast<QMdiSubWindow*>(frame)) {
    sub->setWindowFlags(flags);
    sub->setOption(QMdiSubWindow::RubberBandMove, false);
    sub->setOption(QMdiSubWindow::RubberBandResize, false);
    sub->installEventFilter(new MdiFrame(sub));
  } else {
    frame->setWindowFlags(flags | Qt::MSWindowsFixedSizeDialogHint);
    frame->setFixedSize(frame->size());
    frame->installEventFilter(new TopLevelFrame(frame));
  }
  if (visible) frame->show();
}

bool HasFixedFrame(const QWidget* window) {
  return window && WindowFrame(const_cast<QWidget*>(window))->property(kFixedProperty).toBool();
}

}  // namespace vx::ui
