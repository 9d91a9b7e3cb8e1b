#include "platform/ui/close_request.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#ifdef VX_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace vx::ui {

namespace {

std::function<void(QWindow*)>& Watcher() {
  static std::function<void(QWindow*)> watcher;
  return watcher;
}

#ifdef VX_HAVE_XCB
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  if (!reply) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

// The X11 messages of the window manager, read before Qt reads them (it
// goes on reading them as ever).
class WindowManagerMessages final : public QAbstractNativeEventFilter {
 public:
  void Use(xcb_atom_t protocols, xcb_atom_t deleteWindow) {
    protocols_ = protocols;
    deleteWindow_ = deleteWindow;
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The window manager sends its messages (the bit of a sent event set).
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event);
    if (m->format != 32 || m->type != protocols_ || m->data.data32[0] != deleteWindow_) return false;
    for (QWindow* window : QGuiApplication::topLevelWindows())
      if (window->handle() && window->winId() == m->window) {
        ReportCloseRequest(window);
        break;
      }
    return false;
  }

 private:
  xcb_atom_t protocols_ = XCB_ATOM_NONE;
  xcb_atom_t deleteWindow_ = XCB_ATOM_NONE;
};
#endif

// Reads the platform's requests, once for the application.
void ReadPlatformRequests() {
#ifdef VX_HAVE_XCB
  static QPointer<QCoreApplication> readFor;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || readFor == app || QGuiApplication::platformName() != QLatin1String("xcb")) return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return;
  const xcb_atom_t protocols = Atom(x11->connection(), "WM_PROTOCOLS");
  const xcb_atom_t deleteWindow = Atom(x11->connection(), "WM_DELETE_WINDOW");
  if (protocols == XCB_ATOM_NONE || deleteWindow == XCB_ATOM_NONE) return;
  readFor = app;
  // One filter for the process, handed to each application in turn.
  static WindowManagerMessages filter;
  filter.Use(protocols, deleteWindow);
  app->installNativeEventFilter(&filter);
#endif
}

}  // namespace

void WatchCloseRequests(std::function<void(QWindow*)> watcher) {
  Watcher() = std::move(watcher);
  if (Watcher()) ReadPlatformRequests();
}

void ReportCloseRequest(QWindow* window) {
  if (window && Watcher()) Watcher()(window);
}

}  // namespace vx::ui
