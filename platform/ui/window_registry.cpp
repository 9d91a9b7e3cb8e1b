#include "platform/ui/window_registry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHash>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QVariant>
#include <algorithm>
#include <stdexcept>

#include "platform/ui/mdi_frame.h"
#include "platform/ui/window_fit.h"

namespace vx::ui {

namespace {

constexpr char kIndexProperty[] = "vxControlIndex";

struct Entry {
  QString name;
  QPointer<QWidget> window;
  bool unloading = false;
};

// Watches the close events of the loaded windows: a window closed by the
// user or by close() is unloaded as UnloadForm would, and may refuse.
class CloseWatcher : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

struct Registry {
  QHash<QString, FormFactory> factories;
  std::vector<Entry> loaded;  // in load order
  QPointer<QMdiArea> mdiArea;
  CloseWatcher watcher;
  ModalScript* script = nullptr;

  Entry* Find(const QString& name) {
    for (auto& e : loaded)
      if (e.window && e.name == name) return &e;
    return nullptr;
  }
  Entry* Find(const QWidget* w) {
    for (auto& e : loaded)
      if (e.window && e.window == w) return &e;
    return nullptr;
  }
  void Forget(const QWidget* w) {
    loaded.erase(
        std::remove_if(loaded.begin(), loaded.end(), [w](const Entry& e) { return !e.window || e.window == w; }),
        loaded.end());
  }
};

Registry& R() {
  static Registry* r = new Registry;  // lives to the end of the process
  return *r;
}

// Runs the unload of a recorded window; `viaClose` when a close event is
// under way (the close itself hides the window).
bool Unload(QWidget* w, UnloadMode mode, bool viaClose) {
  Entry* e = R().Find(w);
  if (!e) return true;
  if (e->unloading) return true;
  auto* events = dynamic_cast<FormEvents*>(w);
  if (events && events->FormQueryUnload(mode)) return false;
  e = R().Find(w);  // the query may have changed the list
  if (!e) return true;
  e->unloading = true;
  QPointer<QWidget> guard(w);
  struct Finish {
    QPointer<QWidget> w;
    bool viaClose;
    ~Finish() {
      R().Forget(w);
      if (!w) return;
      QWidget* frame = WindowFrame(w);
      const bool shown = frame->isVisible();
      if (!viaClose || frame != w) frame->hide();
      // What lay under a child window is painted again at once: a window
      // whose redrawing is locked next (the tree during its build) would
      // otherwise keep the unloaded window's picture.
      if (shown && !frame->isWindow() && frame->parentWidget()) frame->parentWidget()->repaint(frame->geometry());
      frame->deleteLater();
    }
  } finish{guard, viaClose};
  if (events) events->FormUnload();
  return true;
}

}  // namespace

bool CloseWatcher::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Close && watched->isWidgetType()) {
    auto* w = static_cast<QWidget*>(watched);
    Entry* e = R().Find(w);
    if (e && !e->unloading) {
      const UnloadMode mode = event->spontaneous() ? UnloadMode::FormControlMenu : UnloadMode::FormCode;
      if (!Unload(w, mode, true)) {
        event->ignore();
        return true;
      }
    }
  }
  return QObject::eventFilter(watched, event);
}

void RegisterForm(const QString& name, FormFactory factory) { R().factories.insert(name, std::move(factory)); }

bool HasFormFactory(const QString& name) { return R().factories.contains(name); }

QWidget* LoadForm(const QString& name) {
  if (QWidget* w = FindForm(name)) return w;
  auto it = R().factories.constFind(name);
  if (it == R().factories.constEnd()) return nullptr;
  const FormFactory make = it.value();
  return LoadFormWith(name, make);
}

QWidget* LoadFormWith(const QString& name, const FormFactory& make) {
  if (QWidget* w = FindForm(name)) return w;
  QWidget* w = make();
  if (!w) return nullptr;
  w->setObjectName(name);
  R().loaded.push_back(Entry{name, w, false});
  w->installEventFilter(&R().watcher);
  QObject::connect(w, &QObject::destroyed, w, [w] { R().Forget(w); });
  QPointer<QWidget> guard(w);
  if (auto* events = dynamic_cast<FormEvents*>(w)) {
    try {
      events->FormLoad();
    } catch (...) {
      if (guard) {
        R().Forget(w);
        delete WindowFrame(w);
      }
      throw;
    }
  }
  if (!guard || !R().Find(w)) return nullptr;
  return w;
}

QWidget* FindForm(const QString& name) {
  Entry* e = R().Find(name);
  return e && !e->unloading ? e->window.data() : nullptr;
}

bool IsFormLoaded(const QString& name) { return FindForm(name) != nullptr; }

QString FormName(const QWidget* window) {
  Entry* e = R().Find(window);
  return e ? e->name : QString();
}

bool UnloadForm(const QString& name, UnloadMode mode) {
  QWidget* w = FindForm(name);
  return w ? UnloadForm(w, mode) : true;
}

bool UnloadForm(QWidget* window, UnloadMode mode) { return window ? Unload(window, mode, false) : true; }

std::vector<QWidget*> LoadedForms() {
  std::vector<QWidget*> out;
  for (auto& e : R().loaded)
    if (e.window && !e.unloading) out.push_back(e.window);
  return out;
}

void UnloadAllForms() {
  // Children first, so that deleting a parent never deletes a window that
  // is still in the list.
  while (!R().loaded.empty()) {
    Entry e = R().loaded.back();
    R().loaded.pop_back();
    if (e.window) delete WindowFrame(e.window);
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void SetControlIndex(QObject* control, int index) {
  if (control) control->setProperty(kIndexProperty, index);
}

int ControlIndex(const QObject* control) {
  if (!control) return -1;
  const QVariant v = control->property(kIndexProperty);
  return v.isValid() ? v.toInt() : -1;
}

QList<QObject*> ControlArray(const QObject* window, const QString& name) {
  QList<QObject*> out;
  if (!window) return out;
  for (QObject* o : window->findChildren<QObject*>(name))
    if (ControlIndex(o) >= 0) out.append(o);
  std::stable_sort(out.begin(), out.end(),
                   [](const QObject* a, const QObject* b) { return ControlIndex(a) < ControlIndex(b); });
  return out;
}

void SetMdiArea(QMdiArea* area) { R().mdiArea = area; }

QMdiArea* MdiArea() { return R().mdiArea; }

void ScrollMdiAreaHome() {
  if (QMdiArea* area = MdiArea()) {
    area->horizontalScrollBar()->setValue(0);
    area->verticalScrollBar()->setValue(0);
  }
}

namespace {

// A child window hidden by its own code takes its frame with it (showing
// it shows the frame already).
class HideFrameWatcher : public QObject {
 public:
  HideFrameWatcher(QWidget* window, QWidget* frame) : QObject(frame), window_(window), frame_(frame) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::HideToParent && !frame_->isHidden()) frame_->hide();
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget* window_;
  QWidget* frame_;
};

}  // namespace

QWidget* MakeMdiChild(QWidget* window, Qt::WindowFlags flags) {
  if (!window) return nullptr;
  QMdiArea* area = MdiArea();
  if (!area) return window;
  QMdiSubWindow* frame = area->addSubWindow(window, flags | Qt::SubWindow);
  frame->setAttribute(Qt::WA_DeleteOnClose, false);
  frame->setObjectName(window->objectName() + QStringLiteral("Frame"));
  window->installEventFilter(new HideFrameWatcher(window, frame));
  return frame;
}

QWidget* WindowFrame(QWidget* window) {
  if (!window) return nullptr;
  if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()); sub && sub->widget() == window) return sub;
  return window;
}

namespace {

struct WindowHold {
  int count = 0;
  bool wanted = true;  // the state last asked of the window
  QMetaObject::Connection gone;
};

QHash<const QWidget*, WindowHold>& Holds() {
  static QHash<const QWidget*, WindowHold> holds;
  return holds;
}

void SwitchWindow(QWidget* window, bool enabled) {
  QWidget* frame = WindowFrame(window);
  if (frame != window) frame->setEnabled(enabled);
  window->setEnabled(enabled);
}

}  // namespace

void SetWindowEnabled(QWidget* window, bool enabled) {
  if (!window) return;
  if (auto held = Holds().find(window); held != Holds().end()) {
    held->wanted = enabled;
    return;
  }
  SwitchWindow(window, enabled);
}

void HoldWindowDisabled(QWidget* window) {
  if (!window) return;
  WindowHold& hold = Holds()[window];
  if (hold.count++ > 0) return;
  hold.wanted = !window->testAttribute(Qt::WA_Disabled);
  hold.gone = QObject::connect(window, &QObject::destroyed, [window] { Holds().remove(window); });
  SwitchWindow(window, false);
}

void ReleaseWindowHold(QWidget* window) {
  auto held = Holds().find(window);
  if (!window || held == Holds().end() || --held->count > 0) return;
  const bool wanted = held->wanted;
  QObject::disconnect(held->gone);
  Holds().erase(held);
  SwitchWindow(window, wanted);
}

bool WindowHeld(const QWidget* window) { return window && Holds().contains(window); }

bool WindowEnabled(const QWidget* window) { return window && window->isEnabled(); }

void MoveWindow(QWidget* window, const QRect& frame) {
  if (!window) return;
  QWidget* f = WindowFrame(window);
  if (f == window && window->isWindow()) {
    window->setGeometry(frame);  // a window of its own: its client rectangle
  } else if (f != window) {
    // Never smaller than the least size the window asks for: the area
    // scrolls over what does not fit.
    f->setGeometry(QRect(frame.topLeft(), frame.size().expandedTo(window->minimumSize() + MdiFrameExtra(window))));
  } else {
    f->setGeometry(frame);
  }
}

QRect WindowGeometry(QWidget* window) {
  if (!window) return {};
  return WindowFrame(window)->geometry();
}

void SetTopmost(QWidget* window) {
  if (!window) return;
  QWidget* f = WindowFrame(window);
  const bool visible = f->isVisible();
  if (!(f->windowFlags() & Qt::WindowStaysOnTopHint)) {
    f->setWindowFlags(f->windowFlags() | Qt::WindowStaysOnTopHint);
    if (visible) f->show();  // changing the flags hides a window
  }
  f->raise();
}

namespace {

// Room kept between a window and the button it was moved clear of.
constexpr int kClearance = 8;

// The top of a window `height` high placed at `top` in an area `room` high,
// moved below or above `keep` (a control's rows) when it would cover it and
// the area has room for both; `top` otherwise.
int ClearOf(const QRect& keep, int top, int height, int room) {
  if (top > keep.bottom() || top + height <= keep.top()) return top;
  if (keep.bottom() + 1 + kClearance + height <= room) return keep.bottom() + 1 + kClearance;
  if (keep.top() - kClearance - height >= 0) return keep.top() - kClearance - height;
  return top;
}

}  // namespace

void CenterInClientArea(QWidget* window) {
  if (!window) return;
  QWidget* f = WindowFrame(window);
  QMdiArea* area = MdiArea();
  if (!area) {
    CenterOnScreen(window);
    return;
  }
  const QRect client = area->viewport()->rect();
  QSize size = f->size();
  if (f != window && !f->isVisible()) size = f->sizeHint().expandedTo(size);
  QPoint topLeft((client.width() - size.width()) / 2, (client.height() - size.height()) / 2);
  if (f == window && window->isWindow()) {
    f->move(area->viewport()->mapToGlobal(topLeft));
    return;
  }
  // A child window of the area starts in view from its upper left corner
  // (the area scrolls over the rest), and leaves the button that was just
  // pressed in sight when the area has room for both.
  QWidget* focus = QApplication::focusWidget();
  if (qobject_cast<QAbstractButton*>(focus) && focus->isVisible() && area->viewport()->isAncestorOf(focus) &&
      !f->isAncestorOf(focus)) {
    const QRect pressed(focus->mapTo(area->viewport(), QPoint(0, 0)), focus->size());
    if (topLeft.x() <= pressed.right() && topLeft.x() + size.width() > pressed.left())
      topLeft.setY(ClearOf(pressed, topLeft.y(), size.height(), client.height()));
  }
  f->move(std::max(0, topLeft.x()), std::max(0, topLeft.y()));
}

void CenterOnScreen(QWidget* window) {
  if (!window) return;
  QWidget* f = WindowFrame(window);
  // The screen of the window it belongs to, where the user is looking.
  QWidget* owner = f->parentWidget() ? f->parentWidget()->window() : OwnerWindow(f);
  QScreen* screen = owner && owner != f ? owner->screen() : f->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect avail = screen->availableGeometry();
  f->move(avail.center() - QPoint(f->width() / 2, f->height() / 2));
}

// --- modal showing -----------------------------------------------------

namespace {

// Ends a modal loop when its window is hidden.
class HideWatcher : public QObject {
 public:
  explicit HideWatcher(QEventLoop* loop) : loop_(loop) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide) loop_->quit();
    return QObject::eventFilter(watched, event);
  }

 private:
  QEventLoop* loop_;
};

}  // namespace

void ShowModal(QWidget* window) {
  if (!window) return;
  QPointer<QWidget> guard(window);
  QWidget* frame = WindowFrame(window);
  if (ModalScript* script = R().script) {
    script->shown_.append(FormName(window).isEmpty() ? window->objectName() : FormName(window));
    frame->show();
    if (script->next_ < script->actions_.size()) {
      ModalScript::Action act = script->actions_[script->next_++];
      if (act) act(window);
    }
    if (guard && WindowFrame(guard)->isVisible()) WindowFrame(guard)->hide();
    return;
  }
  // Nobody could close a window on the offscreen platform (the tests').
  if (QGuiApplication::platformName() == QLatin1String("offscreen"))
    throw std::logic_error("window " + window->objectName().toStdString() +
                           " shown modally without a ModalScript on the offscreen platform");
  // A window's modality takes effect when it is shown.
  if (frame->isVisible()) frame->hide();
  frame->setWindowModality(Qt::ApplicationModal);
  frame->show();
  frame->raise();
  frame->activateWindow();
  QEventLoop loop;
  HideWatcher watcher(&loop);
  window->installEventFilter(&watcher);
  QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
  if (frame->isVisible()) loop.exec(QEventLoop::DialogExec);
  if (guard) {
    guard->removeEventFilter(&watcher);
    WindowFrame(guard)->setWindowModality(Qt::NonModal);
  }
}

ModalScript::ModalScript() : previous_(R().script) { R().script = this; }

ModalScript::~ModalScript() { R().script = previous_; }

void ModalScript::Then(Action action) { actions_.push_back(std::move(action)); }

}  // namespace vx::ui
