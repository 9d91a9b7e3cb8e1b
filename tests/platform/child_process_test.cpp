// A child forked by a test once the process runs alone: Qt's image code
// spreads a large conversion over the threads of Qt's global pool, which
// then stay idle for half a minute before they end: the fork ends them
// first.
#include "support/child_process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <QThreadPool>

namespace vx::testing {
namespace {

TEST(ForkAloneTest, ForksAloneAfterQtsImageCodeUsedItsPool) {
  // A picture large enough that Qt converts it in segments on its pool.
  QImage picture(2000, 2000, QImage::Format_ARGB32);
  picture.fill(Qt::darkCyan);
  ASSERT_FALSE(picture.convertToFormat(QImage::Format_RGB16).isNull());
  ASSERT_FALSE(OtherThreads().empty()) << "the conversion used no thread of Qt's pool";

  // ForkAlone fails the test itself when a thread stays.
  const pid_t child = ForkAlone();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(0);
  const int status = WaitForChild(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The pool serves again afterwards.
  EXPECT_FALSE(picture.convertToFormat(QImage::Format_RGB16).isNull());
}

}  // namespace
}  // namespace vx::testing
