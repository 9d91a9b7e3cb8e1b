// The up-down control: arrows only, a value kept within its range, every
// change reported once.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <functional>

#include "platform/ui/up_down.h"

namespace vx::ui {
namespace {

// With no increment given the step is one, and the value starts at the minimum; the line edit
// still exists as a child, which is why it can be found, but it stays hidden after show().
TEST(UpDown, StartsAtItsMinimumShowsOnlyArrowsAndTakesNoFocus) {
  UpDown ud(nullptr, 1, 30);
  EXPECT_EQ(ud.value(), 1);
  EXPECT_EQ(ud.minimum(), 1);
  EXPECT_EQ(ud.maximum(), 30);
  EXPECT_EQ(ud.singleStep(), 1);
  EXPECT_EQ(ud.focusPolicy(), Qt::NoFocus);
  ud.show();
  EXPECT_FALSE(ud.findChild<QLineEdit*>()->isVisible());
}

TEST(UpDown, KeepsTheValueInRangeAndReportsEachChangeOnce) {
  // The fourth argument is the increment, so each arrow moves the value by 10 within 0..1430.
  UpDown ud(nullptr, 0, 1430, 10);
  QSignalSpy changes(&ud, &UpDown::valueChanged);
  struct Step {
    const char* what;
    std::function<void()> act;
    int value;
    // Counts are cumulative over all steps before and including this one, not per step.
    int reports;  // valueChanged so far
  };
  // The steps run in order and each starts from the value the previous one left: setMaximum(1420)
  // only moves the value because the step before clamped it to 1430, and setRange(0, 1425) then
  // leaves 1420 alone.
  const Step steps[] = {
      {"an arrow up steps by the increment", [&] { ud.stepUp(); }, 10, 1},
      {"the value it has reports nothing", [&] { ud.setValue(10); }, 10, 1},
      {"above the range goes to the maximum", [&] { ud.setValue(5000); }, 1430, 2},
      {"a range that leaves it outside moves it", [&] { ud.setMaximum(1420); }, 1420, 3},
      {"a range that keeps it moves nothing", [&] { ud.setRange(0, 1425); }, 1420, 3},
      {"below the range goes to the minimum", [&] { ud.setValue(-7); }, 0, 4},
      {"no arrow goes below the minimum", [&] { ud.stepDown(); }, 0, 4},
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(ud.value(), s.value) << s.what;
    EXPECT_EQ(changes.count(), s.reports) << s.what;
  }
  // The last report carries the new value, here the 0 that the clamp to the minimum produced.
  EXPECT_EQ(changes.last().at(0).toInt(), 0);
}

TEST(UpDown, AClickOnAnArrowStepsTheValue) {
  UpDown ud(nullptr, 0, 57);
  ud.resize(21, 21);
  ud.show();
  QStyleOptionSpinBox option;
  option.initFrom(&ud);
  option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
  option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
  // The arrow's rectangle comes from the style with the sub-controls a spin box draws, so the
  // click follows whatever layout the current style gives; an empty rectangle would leave the
  // click nowhere, hence the assertion before clicking.
  const QRect up = ud.style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, &ud);
  ASSERT_FALSE(up.isEmpty());
  QTest::mouseClick(&ud, Qt::LeftButton, {}, up.center());
  // From 0 to 1 by the default increment of one.
  EXPECT_EQ(ud.value(), 1);
}

}  // namespace
}  // namespace vx::ui
