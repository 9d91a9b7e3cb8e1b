#pragma once
// The mouse pointer of a window and of the whole screen, with the program's
// pointer numbers: 0 the default pointer, 11 the hourglass.
class QWidget;

namespace vx::ui {

inline constexpr int vbDefault = 0;
inline constexpr int vbArrow = 1;
inline constexpr int vbHourglass = 11;

// The pointer shown over a window and its controls (a window's MousePointer).
// Any number other than 1 and 11 shows the default pointer.
void SetMousePointer(QWidget* window, int pointer);
int MousePointer(const QWidget* window);

// The pointer over every window of the program (the screen's MousePointer).
void SetScreenMousePointer(int pointer);
int ScreenMousePointer();

// The hourglass over the whole program while it lives; the pointer that was
// there before comes back when it ends.
class HourglassCursor {
 public:
  HourglassCursor();
  ~HourglassCursor();
  HourglassCursor(const HourglassCursor&) = delete;
  HourglassCursor& operator=(const HourglassCursor&) = delete;
};

}  // namespace vx::ui
