#include "platform/ui/up_down.h"

#include <QLineEdit>

namespace vx::ui {

UpDown::UpDown(QWidget* parent, int min, int max, int increment) : QSpinBox(parent) {
  lineEdit()->hide();
  setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  setFocusPolicy(Qt::NoFocus);
  setRange(min, max);
  setSingleStep(increment);
  setValue(min);
}

}  // namespace vx::ui
