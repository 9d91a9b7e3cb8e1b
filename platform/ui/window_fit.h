#pragma once
// Every window of the program can be seen whole and left from the keyboard,
// whatever the screen it opens on. One application-wide watcher does it for
// every top-level window, so that no window has to remember it:
//  - a window opens on the screen of the window it belongs to (its parent,
//    else the window the user works in), centred over that window when its
//    code gave it no place, and always with its whole frame inside the
//    screen's available area (the task bar left free), never above or left
//    of it where no window manager would let it be dragged back;
//  - a window that does not fit that area, even at its smallest, shows its
//    controls in a scroll area: the window takes the room there is, up to
//    its designed size, and scrolls over the rest (a control given the
//    keyboard focus scrolls into view);
//  - Escape presses the window's cancel button, as a click on it would (a
//    hidden or disabled one does nothing), or closes a window that has no
//    such button but asks Escape to close it; the controls of a window take
//    Escape first (an open list, an edited cell), and a dialog without
//    either keeps Qt's own Escape (its reject).
// The program's own windows and its boxes, dialogs and help window all pass
// through here; a window in the main window's area is placed by the window
// registry (CenterInClientArea) so that it starts in view as well.
#include <QMargins>
#include <QRect>

class QAbstractButton;
class QScrollArea;
class QWidget;

namespace vx::ui {

// Watches every window of the program from now on. Each program calls it
// once, before it shows its first window; later calls do nothing.
void InstallWindowFit();

// The button that Escape presses in `window` (its close or cancel button,
// the Cancel property of a designed button); nullptr takes it back.
void SetCancelButton(QWidget* window, QAbstractButton* button);
QAbstractButton* CancelButton(const QWidget* window);
// Escape closes `window` as its close box would: for a window that has no
// cancel button.
void SetEscapeCloses(QWidget* window);

// The window a new window or box belongs to: the modal window on screen,
// else the active window, else the program's top-level window shown last.
// Never `except`; nullptr when no window is shown.
QWidget* OwnerWindow(const QWidget* except = nullptr);

// The available area (without task bars) of the screen `window` opens on:
// its own when its code placed it, else its owner's.
QRect ScreenRoom(const QWidget* window);
// What the window manager adds around a top-level window's client area (the
// measured frame once it was shown, else a generous estimate).
QMargins FrameMargins(const QWidget* window);

// Fits and places a top-level window on its screen now (showing a window
// does it).
void FitToScreen(QWidget* window);
// The scroll area that shows a window's controls when they did not fit its
// screen; nullptr for a window that fits.
QScrollArea* FitScrollArea(const QWidget* window);

}  // namespace vx::ui
