#include "platform/ui/window_fit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QVariant>
#include <QWindow>
#include <algorithm>
#include <vector>

#include "platform/ui/fixed_frame.h"
#include "platform/ui/window_registry.h"

namespace vx::ui {

namespace {

constexpr char kCancelProperty[] = "vxCancelButton";
constexpr char kEscapeClosesProperty[] = "vxEscapeCloses";
// The least a window's controls need (QSize), kept once they scroll.
constexpr char kNeededProperty[] = "vxFitNeeded";
constexpr char kFitScrollName[] = "FitScroll";
constexpr char kFitContentName[] = "FitContent";

// The frame a window manager draws before it has told its size: a title bar
// and borders at least as large as the usual ones.
constexpr QMargins kFrameEstimate(6, 32, 6, 6);

// The windows of the program that are fitted: its windows and dialogs, not
// the menus, lists, tips and bands Qt shows as windows of their own.
bool IsFittedWindow(const QWidget* w) {
  if (!w->isWindow() || qobject_cast<const QMenu*>(w)) return false;
  const Qt::WindowType type = w->windowType();
  return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool || type == Qt::Sheet;
}

bool Usable(const QWidget* w, const QWidget* except) {
  return w && w != except && w->isVisible() && IsFittedWindow(w) && !w->isMinimized();
}

// The rectangle `size` moved as little as possible to lie inside `room`
// (its top left corner inside when it is larger).
QPoint Clamped(QPoint at, QSize size, const QRect& room) {
  const int x = std::max(room.left(), std::min(at.x(), room.right() + 1 - size.width()));
  const int y = std::max(room.top(), std::min(at.y(), room.bottom() + 1 - size.height()));
  return {x, y};
}

bool Fits(QSize size, QSize room) { return size.width() <= room.width() && size.height() <= room.height(); }

bool Resizable(const QWidget* w) {
  if (HasFixedFrame(w)) return false;
  if (const QLayout* layout = w->layout(); layout && layout->sizeConstraint() == QLayout::SetFixedSize) return false;
  return w->minimumSize() != w->maximumSize();
}

// The least size of a window's controls: what its layout needs, or for
// controls placed by the program the size it was designed with.
QSize Needed(const QWidget* content, QSize designed, bool fixed) {
  if (fixed || !content->layout()) return designed.expandedTo(content->minimumSize());
  return content->minimumSizeHint().expandedTo(content->minimumSize()).expandedTo(QSize(0, 0));
}

// Moves the controls of `w` into a scroll area that fills the window (a
// main window's central widget, or every control of any other window but
// its menu bar, with its layout). Returns the area; the least size of what
// it shows is kept on the window.
QScrollArea* WrapInScrollArea(QWidget* w, bool fixed) {
  const QSize designed = w->size();
  auto* area = new QScrollArea;
  area->setObjectName(QString::fromLatin1(kFitScrollName));
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  QSize needed;
  if (auto* main = qobject_cast<QMainWindow*>(w)) {
    QWidget* central = main->takeCentralWidget();
    if (!central) {
      delete area;
      return nullptr;
    }
    needed = Needed(central, central->size(), fixed);
    central->setMinimumSize(needed);
    area->setWidget(central);
    main->setCentralWidget(area);
    needed.rheight() += designed.height() - central->height();
  } else {
    QLayout* layout = w->layout();
    QWidget* menu = layout ? layout->menuBar() : nullptr;
    const int menuHeight = menu ? menu->sizeHint().height() : 0;
    // The content is made inside the window, so that the controls moved
    // into it keep their order of the Tab key.
    auto* content = new QWidget(w);
    content->setObjectName(QString::fromLatin1(kFitContentName));
    // The layout first, with the controls it holds (a control taken from
    // its window alone would leave the layout), then the controls placed
    // by the program where they stand. Each shows with the content unless
    // it was hidden.
    if (layout) {
      if (menu) layout->setMenuBar(nullptr);
      content->setLayout(layout);
    }
    const QObjectList children = w->children();
    for (QObject* o : children) {
      auto* child = qobject_cast<QWidget*>(o);
      if (!child || child == content || child->isWindow() || child == menu) continue;
      const QRect at = child->geometry();
      child->setParent(content);
      child->setGeometry(at);
    }
    const QSize inner(designed.width(), designed.height() - menuHeight);
    content->resize(inner);
    needed = Needed(content, inner, fixed);
    content->setMinimumSize(needed);
    w->setMinimumSize(0, 0);
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    area->setParent(w);
    auto* outer = new QVBoxLayout(w);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (menu) outer->setMenuBar(menu);
    outer->addWidget(area);
    area->setWidget(content);
    needed.rheight() += menuHeight;
  }
  area->show();
  w->setProperty(kNeededProperty, needed);
  return area;
}

// Sizes `w` to the room: a window larger than it is made smaller when its
// controls allow, else its controls scroll.
void FitSize(QWidget* w, QSize room) {
  QScrollArea* area = FitScrollArea(w);
  const bool fixed = !Resizable(w) || (area && w->minimumSize() == w->maximumSize());
  if (!area) {
    if (Fits(w->size(), room)) return;
    const QSize least = w->minimumSize().expandedTo(w->minimumSizeHint());
    if (!fixed && Fits(least, room)) {
      w->resize(w->size().boundedTo(room));
      return;
    }
    area = WrapInScrollArea(w, fixed);
    if (!area) return;
  }
  const QSize needed = w->property(kNeededProperty).toSize();
  const int bar = area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area);
  bool across = needed.width() > room.width(), down = needed.height() > room.height();
  if (down && needed.width() + bar > room.width()) across = true;
  if (across && needed.height() + bar > room.height()) down = true;
  const QSize whole = needed + QSize(down ? bar : 0, across ? bar : 0);
  const QSize size = whole.boundedTo(room);
  if (fixed) {
    w->setFixedSize(size);
  } else {
    w->setMinimumSize(size.boundedTo(QSize(160, 120)));
    w->setMaximumSize(whole);
    w->resize(size);
  }
}

// Places `w` (its frame `margins` around it) inside `room`: over its owner
// when its code gave it no place. The client area is placed, not the frame:
// window managers differ in where they put a frame asked for by its corner.
void Place(QWidget* w, const QRect& room, const QMargins& margins) {
  const QSize frame = w->size().grownBy(margins);
  const QPoint corner(margins.left(), margins.top());
  QPoint at = w->geometry().topLeft() - corner;
  if (!w->testAttribute(Qt::WA_Moved)) {
    QWidget* owner = w->parentWidget() ? w->parentWidget()->window() : OwnerWindow(w);
    const QRect over = owner && owner->isVisible() ? owner->frameGeometry() : room;
    at = QPoint(over.x() + (over.width() - frame.width()) / 2, over.y() + (over.height() - frame.height()) / 2);
  }
  const QRect client(Clamped(at, frame, room) + corner, w->size());
  if (client != w->geometry() || !w->testAttribute(Qt::WA_Moved)) w->setGeometry(client);
}

// The watcher of every window: fits a window as it is shown (the show event
// comes before the window is mapped) and gives Escape to its cancel button.
class WindowFitter : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Show:
        if (watched->isWidgetType() && IsFittedWindow(static_cast<QWidget*>(watched)))
          FitToScreen(static_cast<QWidget*>(watched));
        break;
      case QEvent::KeyPress:
        if (watched->isWidgetType() && Escape(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event)))
          return true;
        break;
      default: break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  // Escape reaching a window that names what it does (after its controls
  // left it unused): true when it was taken.
  static bool Escape(QWidget* w, const QKeyEvent* key) {
    if (key->key() != Qt::Key_Escape || (key->modifiers() & ~Qt::KeypadModifier)) return false;
    if (const QVariant cancel = w->property(kCancelProperty); cancel.isValid()) {
      auto* button = qobject_cast<QAbstractButton*>(cancel.value<QObject*>());
      if (button && button->isEnabled() && button->isVisibleTo(w)) button->click();
      return true;
    }
    if (w->property(kEscapeClosesProperty).toBool()) {
      WindowFrame(w)->close();
      return true;
    }
    return false;
  }
};

QPointer<WindowFitter>& Fitter() {
  static QPointer<WindowFitter> fitter;
  return fitter;
}

}  // namespace

void InstallWindowFit() {
  if (Fitter() || !QCoreApplication::instance()) return;
  Fitter() = new WindowFitter;
  Fitter()->setParent(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(Fitter());
}

void SetCancelButton(QWidget* window, QAbstractButton* button) {
  if (!window) return;
  window->setProperty(kCancelProperty, button ? QVariant::fromValue(static_cast<QObject*>(button)) : QVariant());
  if (button)
    QObject::connect(button, &QObject::destroyed, window, [window, button] {
      if (window->property(kCancelProperty).value<QObject*>() == button) window->setProperty(kCancelProperty, {});
    });
}

QAbstractButton* CancelButton(const QWidget* window) {
  return window ? qobject_cast<QAbstractButton*>(window->property(kCancelProperty).value<QObject*>()) : nullptr;
}

void SetEscapeCloses(QWidget* window) {
  if (window) window->setProperty(kEscapeClosesProperty, true);
}

QWidget* OwnerWindow(const QWidget* except) {
  if (QWidget* modal = QApplication::activeModalWidget(); Usable(modal, except)) return modal;
  if (QWidget* active = QApplication::activeWindow(); Usable(active, except)) return active;
  const std::vector<QWidget*> forms = LoadedForms();
  for (auto it = forms.rbegin(); it != forms.rend(); ++it)
    if (QWidget* window = WindowFrame(*it)->window(); Usable(window, except)) return window;
  QWidget* any = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (Usable(w, except)) {
      if (qobject_cast<QMainWindow*>(w)) return w;
      if (!any) any = w;
    }
  return any;
}

QRect ScreenRoom(const QWidget* window) {
  if (!window) return {};
  QScreen* screen = nullptr;
  if (window->testAttribute(Qt::WA_Moved))
    screen = QGuiApplication::screenAt(QRect(window->pos(), window->size()).center());
  if (!screen && window->parentWidget()) screen = window->parentWidget()->window()->screen();
  if (!screen)
    if (QWidget* owner = OwnerWindow(window)) screen = owner->screen();
  if (!screen) screen = window->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

QMargins FrameMargins(const QWidget* window) {
  if (!window || (window->windowFlags() & Qt::FramelessWindowHint)) return {};
  if (const QWindow* handle = window->windowHandle()) {
    const QMargins measured = handle->frameMargins();
    if (!measured.isNull()) return measured;
  }
  return kFrameEstimate;
}

void FitToScreen(QWidget* window) {
  if (!window || !window->isWindow()) return;
  if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
  const QRect room = ScreenRoom(window);
  if (room.isEmpty()) return;
  const QMargins margins = FrameMargins(window);
  FitSize(window, room.size().shrunkBy(margins));
  Place(window, room, margins);
}

QScrollArea* FitScrollArea(const QWidget* window) {
  if (!window) return nullptr;
  return window->findChild<QScrollArea*>(QString::fromLatin1(kFitScrollName), Qt::FindDirectChildrenOnly);
}

}  // namespace vx::ui
