#pragma once
// Windows designed without a control box (the progress, message, about and
// reminder windows, the search window ...): no close, minimise or maximise
// button and no system menu; the user can neither move nor resize them.
//
// A top-level window gets the window flags for that and, on X11, the
// window manager's hints that take away moving, resizing and closing (set
// each time before the window is mapped). A child window of the main
// window's MDI area keeps its frame where the program put it: presses on
// the frame itself (title and border) are swallowed.
//
// A close the window manager forces all the same reaches the window as a
// close event; each window turns it into its safe answer.
class QWidget;

namespace vx::ui {

void MakeFixedFrame(QWidget* window);
// Whether MakeFixedFrame was applied to the window (or its frame).
bool HasFixedFrame(const QWidget* window);

}  // namespace vx::ui
