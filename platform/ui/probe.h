#pragma once
// A read-only view of the program's windows for the tests that drive the
// built program from outside (tests/journey): with VX_PROBE naming a socket
// path in the environment, the program listens there and answers each
// connection's request line with what a user would see on the screen.
//
//   "look\n"  one JSON object: every visible top-level window, its controls
//             (class, object name, text, enabled, checked, focus, the place
//             on the screen; for a window of the main window's area whether
//             it is the area's active one), the items of menu bars and
//             menus, the rows of item views in sight, which window is
//             modal, active or popped up, and the widgets the keys go
//             through (the focus widget, then each one holding it, up to
//             its window). The answer is made on the window's thread, so a
//             program that does not answer is not processing its events.
//
// The probe changes nothing in the program: the tests give their input as
// a user does, through the display server. Without VX_PROBE nothing is
// opened. A socket at the path (an earlier run's) is replaced; anything else
// there stays as it is, and then there is no probe.
namespace vx::ui {

// Call once, after the QApplication exists; later calls do nothing.
void InstallProbe();

}  // namespace vx::ui
