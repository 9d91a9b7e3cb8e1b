#include "shell/key_preview.h"

#include <QChildEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace vx::shell {

namespace {

class KeyUpFilter : public QObject {
 public:
  KeyUpFilter(QWidget* window, std::function<bool(QKeyEvent*)> onKeyUp)
      : QObject(window), onKeyUp_(std::move(onKeyUp)) {
    Watch(window);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ChildAdded) {
      if (QObject* child = static_cast<QChildEvent*>(event)->child(); child && child->isWidgetType())
        Watch(static_cast<QWidget*>(child));
    } else if (event->type() == QEvent::KeyRelease) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (!key->isAutoRepeat() && onKeyUp_(key)) return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void Watch(QWidget* w) {
    w->installEventFilter(this);
    for (QWidget* child : w->findChildren<QWidget*>()) child->installEventFilter(this);
  }
  std::function<bool(QKeyEvent*)> onKeyUp_;
};

}  // namespace

void InstallKeyUpPreview(QWidget* window, std::function<bool(QKeyEvent*)> onKeyUp) {
  if (window) new KeyUpFilter(window, std::move(onKeyUp));
}

}  // namespace vx::shell
