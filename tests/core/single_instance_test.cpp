// The single-instance lock: one holder at a time, and a holder that dies
// (killed, not ending cleanly) never blocks the next start.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <QTemporaryDir>
#include <csignal>
#include <string>

#include "core/single_instance.h"
#include "support/child_process.h"

namespace vx::core {
namespace {

// A second Acquire by the same object succeeds, but another object on the same path fails until
// the holder calls Release.
TEST(InstanceLock, OneHolderAtATime) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("ventrix.lock").toStdString();
  InstanceLock a, b;
  ASSERT_TRUE(a.Acquire(path));
  EXPECT_TRUE(a.Acquire(path)) << "the holder may take it again";
  EXPECT_FALSE(b.Acquire(path));
  a.Release();
  EXPECT_TRUE(b.Acquire(path));
}

TEST(InstanceLock, AHolderThatIsKilledReleasesIt) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("ventrix.lock").toStdString();
  // The child reports through the pipe once it holds the lock, so the parent never tries before
  // the child has had its turn.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = vx::testing::ForkAlone();
  ASSERT_GE(child, 0);
  if (child == 0) {
    InstanceLock held;
    const char ok = held.Acquire(path) ? 'y' : 'n';
    (void)!write(ready[1], &ok, 1);
    // The child blocks forever and never calls Release, so only SIGKILL can end it.
    for (;;) pause();
  }
  ASSERT_EQ(vx::testing::ReadFromChild(ready[0], child), 'y');
  InstanceLock mine;
  EXPECT_FALSE(mine.Acquire(path));
  kill(child, SIGKILL);
  // Reaping the child makes sure it has fully ended before the parent tries the lock again.
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(mine.Acquire(path));
  close(ready[0]);
  close(ready[1]);
}

// A trailing slash names the same lock, while a folder whose name only shares a prefix gets
// another lock.
TEST(InstanceLockPath, IsOnePerProgramFolder) {
  EXPECT_EQ(InstanceLockPath("/opt/ventrix"), InstanceLockPath("/opt/ventrix/"));
  EXPECT_NE(InstanceLockPath("/opt/ventrix"), InstanceLockPath("/opt/ventrix2"));
}

}  // namespace
}  // namespace vx::core
