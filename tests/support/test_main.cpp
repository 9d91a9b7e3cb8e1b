// The main of every test executable: databases without disk flushes (see
// no_flush_vfs.h), a QApplication on the offscreen platform (widget tests
// need one; the others do not mind), then the tests.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "support/no_flush_vfs.h"

int main(int argc, char** argv) {
  vx::testing::InstallNoFlushVfs();
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
