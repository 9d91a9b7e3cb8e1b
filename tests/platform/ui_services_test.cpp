// The twips converter, redraw locking and the mouse pointer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "platform/ui/cursor.h"
#include "platform/ui/redraw.h"
#include "platform/ui/twips.h"

namespace vx::ui {
namespace {

TEST(Twips, FifteenTwipsMakeAPixel) {
  struct Case {
    double twips;
    int pixels;
  };
  const Case cases[] = {{0, 0}, {15, 1}, {7, 0}, {8, 1}, {1440, 96}, {5010, 334}, {-15, -1}, {200, 13}};
  for (const Case& c : cases) EXPECT_EQ(TwipsToPixels(c.twips), c.pixels) << c.twips;
  EXPECT_EQ(PixelsToTwips(96), 1440);
  EXPECT_EQ(TwipsToRect(120, 90, 5175, 480), QRect(8, 6, 345, 32));
}

TEST(Twips, ScaleSizesAreTheInnerArea) {
  QWidget w;
  w.resize(200, 100);
  EXPECT_EQ(ScaleWidth(&w), 3000);
  EXPECT_EQ(ScaleHeight(&w), 1500);
}

TEST(Redraw, OneWindowAtATimeAndUnlockRestoresIt) {
  QWidget a, b;
  ASSERT_TRUE(LockWindowUpdate(&a));
  EXPECT_FALSE(a.updatesEnabled());
  EXPECT_FALSE(LockWindowUpdate(&b)) << "a second window cannot be locked while one is";
  EXPECT_TRUE(b.updatesEnabled());
  EXPECT_EQ(LockedWindow(), &a);
  EXPECT_TRUE(LockWindowUpdate(nullptr));
  EXPECT_TRUE(a.updatesEnabled());
  EXPECT_EQ(LockedWindow(), nullptr);
  {
    RedrawLock lock(&b);
    EXPECT_TRUE(lock.Locked());
    EXPECT_FALSE(b.updatesEnabled());
    RedrawLock nested(&a);
    EXPECT_FALSE(nested.Locked());
  }
  EXPECT_TRUE(b.updatesEnabled());
  EXPECT_TRUE(a.updatesEnabled());
}

TEST(Cursor, HourglassOverAWindowAndOverTheProgram) {
  QWidget w;
  SetMousePointer(&w, vbHourglass);
  EXPECT_EQ(MousePointer(&w), vbHourglass);
  EXPECT_EQ(w.cursor().shape(), Qt::WaitCursor);
  SetMousePointer(&w, vbDefault);
  EXPECT_EQ(MousePointer(&w), vbDefault);
  EXPECT_EQ(w.cursor().shape(), Qt::ArrowCursor);

  SetScreenMousePointer(vbHourglass);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  SetScreenMousePointer(vbHourglass);  // twice is still one hourglass
  SetScreenMousePointer(vbDefault);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  {
    HourglassCursor busy;
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace vx::ui
