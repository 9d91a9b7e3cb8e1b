#pragma once
// The window manager's request to close a top-level window (the close
// button of its title bar), seen as it arrives from the window system,
// before Qt decides on it. Qt hands the request to the window as a
// spontaneous close event, except while a modal window blocks the window:
// then it drops the request, and the window never learns of it. The watcher
// learns of every request all the same, on the window's thread, before the
// window's close event (when there is one).
//
// On X11 the request is the WM_DELETE_WINDOW message of the window's
// protocols; on the other platforms nothing is reported.
#include <functional>

class QWindow;

namespace vx::ui {

// Sets the one watcher (an empty function: none). Call once the
// application exists.
void WatchCloseRequests(std::function<void(QWindow*)> watcher);

// Hands a request for `window` to the watcher, as its arrival from the
// window system does (the tests stand in for the window system with it).
void ReportCloseRequest(QWindow* window);

}  // namespace vx::ui
