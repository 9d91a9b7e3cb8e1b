#pragma once
// An up-down control: two arrows that step a value within a range, without
// a text field of its own (a window shows the value in a text box beside
// it). It takes no focus, so the keyboard stays with the window's fields.
// The value never leaves the range: a value set outside it, or a range that
// leaves it outside, moves it to the nearest end. Every change of the
// value, whoever makes it, is reported once by valueChanged; setting the
// value it already has reports nothing.
#include <QSpinBox>

namespace vx::ui {

class UpDown : public QSpinBox {
 public:
  // A value from `min` to `max` (starting at `min`), moved `increment` at
  // a click of an arrow.
  explicit UpDown(QWidget* parent = nullptr, int min = 0, int max = 99, int increment = 1);
};

}  // namespace vx::ui
